/*
 * Checks that many ZipCrypto streams decrypted in one DecryptTogether call give the same bytes and
 * the same final key state as each stream run through its own ZipDecipher. The same random files
 * are archived by Info-ZIP, 7-Zip and ZipWriter, and RawEntries cuts each entry's still encrypted
 * data out of the archive. One copy of that data is decrypted together and another alone, both in
 * place, and the results are compared with each other, with the header's check byte and with the
 * source files.
 */
#include "readback/zip_decryption.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zip/random_source.h"
#include "zip/zip_test_support.h"
#include "zip/zip_writer.h"

namespace teishutsu {
namespace {

using testing::Get16;
using testing::Get32;
using testing::Quote;
using testing::RandomBytes;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

const std::string kPassword = "dEcrypt#7q";

// An entry's data as it lies in the archive, found through the central
// directory (application note 4.3.12 and 4.3.16).
struct RawEntry {
    std::string name;
    std::uint32_t flags = 0;
    std::uint32_t method = 0;
    std::uint32_t crc32 = 0;
    std::uint32_t dosTime = 0;
    // For an encrypted entry this begins with the 12-byte encryption header, which the compressed
    // size counts.
    std::string data;
};

std::vector<RawEntry> RawEntries(const std::string& archive) {
    // Searched from the back, since encrypted data earlier in the archive could hold the same four
    // bytes by chance.
    const std::size_t end = archive.rfind("PK\x05\x06");
    std::size_t at = Get32(archive, end + 16);
    std::vector<RawEntry> entries(Get16(archive, end + 10));
    for (RawEntry& entry : entries) {
        entry.flags = Get16(archive, at + 8);
        entry.method = Get16(archive, at + 10);
        entry.dosTime = Get16(archive, at + 12);
        entry.crc32 = Get32(archive, at + 16);
        const std::size_t nameBytes = Get16(archive, at + 28);
        entry.name = archive.substr(at + 46, nameBytes);
        // The data's place comes from the local header's own name and extra lengths, because its
        // extra field may differ in length from the central one. The compressed size is taken from
        // the central record, as a local header may leave it to a data descriptor.
        const std::size_t local = Get32(archive, at + 42);
        const std::size_t data =
            local + 30 + Get16(archive, local + 26) + Get16(archive, local + 28);
        entry.data = archive.substr(data, Get32(archive, at + 20));
        at += 46 + nameBytes + Get16(archive, at + 30) + Get16(archive, at + 32);
    }
    return entries;
}

std::uint8_t* Bytes(std::string& text) {
    return reinterpret_cast<std::uint8_t*>(text.data());
}

// Decrypting streams together gives what decrypting each alone gives, on
// the archives of readers nobody here wrote as on ours: entries of unequal
// lengths (empty, 1 and 12 bytes among them, so that streams start and end
// at every moment of the others), with empty runs between them.
TEST(ZipDecryption, StreamsDecryptedTogetherAreTheStreamsDecryptedAlone) {
    TempFolder temp;
    // The encryption header adds 12 bytes to each when stored, so the streams run to 12, 13, 24,
    // 25, 312, 4109, 70013, 14 and 23 bytes.
    const std::vector<std::size_t> sizes = {0, 1, 12, 13, 300, 4097, 70001, 2, 11};
    std::vector<std::string> sources;
    std::string names;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        sources.push_back(RandomBytes(sizes[i], static_cast<std::uint32_t>(i + 1)));
        WriteFile(temp.path() / "src" / ("f" + std::to_string(i)), sources.back());
        names += " f" + std::to_string(i);
    }
    const std::string src = "cd " + Quote((temp.path() / "src").string()) + " && ";
    struct Maker {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    } const makers[] = {
        {"Info-ZIP zip",
         [&](const std::filesystem::path& out) {
             // Stored with -0, so that what follows the encryption header is the source itself.
             const auto made = testing::Run(src + "zip -q -0 -e -P " + Quote(kPassword) + " " +
                                            Quote(out.string()) + names);
             ASSERT_EQ(made.exitCode, 0) << made.output;
         }},
        {"7-Zip",
         [&](const std::filesystem::path& out) {
             const auto made =
                 testing::Run(src + testing::SevenZip() + " a -bd -tzip -mem=ZipCrypto -mx=0 -p" +
                              Quote(kPassword) + " " + Quote(out.string()) + names);
             ASSERT_EQ(made.exitCode, 0) << made.output;
         }},
        {"ours",
         [&](const std::filesystem::path& out) {
             SeededRandomSource random(9);
             ZipWriter writer(random);
             writer.SetPassword(kPassword);
             writer.SetFileName(*KitPathFromNative(out.string()));
             writer.SetBaseDirectory(temp.kit("src"));
             for (std::size_t i = 0; i < sizes.size(); ++i) {
                 writer.AddFiles("f" + std::to_string(i));
             }
             writer.Save();
             writer.CloseArchive();
         }},
    };
    for (const Maker& maker : makers) {
        SCOPED_TRACE(maker.name);
        const std::filesystem::path archive = temp.path() / (std::string(maker.name) + ".zip");
        maker.make(archive);
        // An ASSERT inside a maker's lambda returns only from that lambda, so the loop has to look
        // for the failure itself.
        if (::testing::Test::HasFatalFailure()) continue;
        const std::vector<RawEntry> entries = RawEntries(ReadFile(archive));
        ASSERT_EQ(entries.size(), sizes.size());

        std::vector<std::string> together;
        together.reserve(entries.size());
        for (const RawEntry& entry : entries) together.push_back(entry.data);
        // Each run has a decipher of its own, kept where the runs point.
        std::vector<ZipDecipher> togetherKeys;
        // The runs point into this vector, two deciphers for each entry, so it must not reallocate
        // while it is filled.
        togetherKeys.reserve(2 * entries.size());
        std::vector<DecryptRun> runs;
        for (std::string& data : together) {
            togetherKeys.emplace_back(kPassword);
            // Entry i has its empty run at index 2i and its data run at 2i + 1; the empty one must
            // leave its keys as the password set them.
            runs.push_back({&togetherKeys.back(), nullptr, 0});
            togetherKeys.emplace_back(kPassword);
            runs.push_back({&togetherKeys.back(), Bytes(data), data.size()});
        }
        DecryptTogether(runs);

        for (std::size_t i = 0; i < entries.size(); ++i) {
            const RawEntry& entry = entries[i];
            SCOPED_TRACE(entry.name);
            ASSERT_EQ(entry.flags & 1U, 1U);
            ZipDecipher alone(kPassword);
            std::string plain = entry.data;
            // In two calls, as a chunked reader makes them.
            const std::size_t cut = plain.size() / 3;
            // The keys carry over from this call to the next. For a 12-byte stream the cut is at
            // 4, inside the encryption header.
            alone.Decrypt(Bytes(plain), cut);
            alone.Decrypt(Bytes(plain) + cut, plain.size() - cut);

            EXPECT_EQ(together[i], plain);
            EXPECT_EQ(togetherKeys[2 * i + 1].keys(), alone.keys());
            EXPECT_EQ(togetherKeys[2 * i].keys(), ZipDecipher(kPassword).keys());
            ASSERT_GE(plain.size(), 12U);
            // The header's last byte repeats the high byte of the CRC, or of the DOS time when
            // flag bit 3 puts the CRC in a descriptor after the data: a CRC of 0xCBF43926 gives
            // 0xCB.
            const std::uint32_t check =
                (entry.flags & 8U) != 0 ? entry.dosTime >> 8 : entry.crc32 >> 24;
            EXPECT_EQ(static_cast<std::uint8_t>(plain[11]), check);
            // Sources are matched by the number in the name, f5 giving 5, so the order of entries
            // in an archive does not matter.
            const std::size_t index = std::stoul(entry.name.substr(1));
            // A deflated entry would decrypt to its compressed stream, which can't be compared
            // with the source directly.
            if (entry.method == 0) {
                EXPECT_EQ(plain.substr(12), sources[index]);
            }
        }
    }
}

}  // namespace
}  // namespace teishutsu
