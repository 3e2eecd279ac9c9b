/*
 * Checks the two stores behind an archive's entry list: a TextArena must give back each text
 * through the ref it returned, and a ZipEntryTable must give back the entries put into it, field
 * by field. Entry makes test entries whose numbers follow from the lengths of their names and
 * paths. The table test ends by deleting an entry and looking at how the others move up.
 */
#include "zip/zip_entry_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text_arena.h"

namespace teishutsu::zip {
namespace {

TEST(TextArena, KeepsEveryTextWhereverItFalls) {
    // Texts that fill a block exactly, spill into the next, outgrow a block,
    // and the empty text, all read back after the arena has grown past them.
    const std::vector<std::string> texts = {
        std::string(65530, 'a'), "123456", "", std::string(200000, 'b'), "after the large one",
        std::string(65536, 'c'), "x",
    };
    // The first two texts make 65530 + 6 = 65536 bytes together, which is also the length of the
    // sixth text on its own.
    TextArena arena;
    std::vector<TextArena::Ref> refs;
    refs.reserve(texts.size());
    for (const std::string& text : texts) refs.push_back(arena.Add(text));
    // Added after the refs were taken, so a ref has to stay good while the arena grows.
    for (int i = 0; i < 5000; ++i) arena.Add("filler " + std::to_string(i));
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(arena.View(refs[i]), texts[i]) << i;
}

ZipEntry Entry(const std::string& storedName, const std::string& sourcePath) {
    ZipEntry entry;
    entry.storedName = storedName;
    entry.sourcePath = sourcePath;
    // An empty source path marks an entry that comes from the archive itself, so it gets no native
    // path either.
    entry.nativeSourcePath = sourcePath.empty() ? std::string() : "/kit/" + storedName;
    entry.crc32 = static_cast<std::uint32_t>(storedName.size() * 7919);
    entry.localHeaderOffset = static_cast<std::uint32_t>(sourcePath.size());
    return entry;
}

TEST(ZipEntryTable, GivesBackEachEntryAsAdded) {
    std::vector<ZipEntry> added = {
        Entry("a.txt", R"(\kit\a.txt)"), Entry(R"(sub\b.txt)", R"(\kit\sub\b.txt)"),
        Entry("other.txt", R"(\elsewhere\renamed.txt)"),  // not folder + stored name
        Entry("read.txt", ""),                            // read from the archive file
    };
    // The length is given because the zero byte would otherwise end the text. The literal is in
    // two parts because "\x00ab" would be read as one escape.
    added[3].extraField = std::string(
        "\xfe\xca\x02\x00"
        "ab",
        6);
    added[3].comment = "entry note";
    added[3].action = ZipEntryAction::kUnchanged;
    // More folders than the table numbers: the rest keep their whole paths.
    for (int i = 0; i < 40; ++i) {
        // These 40 share one stored name, so only their source paths tell them apart.
        added.push_back(Entry("f.txt", "\\kit\\folder" + std::to_string(i) + "\\f.txt"));
    }

    ZipEntryTable table;
    for (std::size_t i = 0; i < added.size(); ++i)
        table.Add(added[i], static_cast<std::uint32_t>(i));
    ASSERT_EQ(table.size(), added.size());
    for (std::size_t i = 0; i < added.size(); ++i) {
        const ZipEntry entry = table.At(i);
        EXPECT_EQ(entry.storedName, added[i].storedName) << i;
        EXPECT_EQ(entry.sourcePath, added[i].sourcePath) << i;
        EXPECT_EQ(table.SourcePath(i), added[i].sourcePath) << i;
        EXPECT_EQ(entry.nativeSourcePath, added[i].nativeSourcePath) << i;
        EXPECT_EQ(entry.extraField, added[i].extraField) << i;
        EXPECT_EQ(entry.comment, added[i].comment) << i;
        EXPECT_EQ(entry.crc32, added[i].crc32) << i;
        EXPECT_EQ(entry.localHeaderOffset, added[i].localHeaderOffset) << i;
        EXPECT_EQ(entry.action, added[i].action) << i;
        // The table hands back the hash passed to Add, which here is simply the index.
        EXPECT_EQ(table.NameHash(i), i);
    }

    // Marks "sub\b.txt"; RemoveDeleted then takes it out, so "other.txt" moves from 2 to 1 and
    // "read.txt" from 3 to 2.
    table.Fields(1).action = ZipEntryAction::kDelete;
    table.RemoveDeleted();
    ASSERT_EQ(table.size(), added.size() - 1);
    EXPECT_EQ(table.StoredName(1), "other.txt");
    EXPECT_EQ(table.At(2).comment, "entry note");
}

}  // namespace
}  // namespace teishutsu::zip
