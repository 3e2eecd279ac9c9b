/*
 * Feeds small hand-made picture headers to GetImageDimension and GetImageDimensionFromBytes and
 * checks the size or the exact error text that comes back. Builder functions such as Bmp and Jpeg
 * assemble a header with Bytes, HeaderCases pairs headers with an expected outcome, and one test
 * runs every pair through both the file and the memory route. The other tests cover unsupported
 * extensions, Japanese paths, paths that cannot be opened and files held open elsewhere. The
 * fixture writes the pictures into a scratch folder and hands back their kit paths.
 */
#include "common/image_dimension.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "scratch_folder.h"

#include "common/error.h"
#include "common/kit_path.h"
#include "platform/cp932.h"
#include "platform/file_handle.h"
#include "platform/file_system.h"

namespace teishutsu {
namespace {

namespace fs = std::filesystem;

// Picture headers are built byte by byte here, so each case shows the field
// it is about.
class Bytes {
  public:
    // The view carries its own length, so zero bytes inside it are kept when the caller gives that
    // length, as Tiff does.
    Bytes& Raw(std::string_view text) {
        data_ += text;
        return *this;
    }
    // Only the low 8 bits are kept, which lets the wider writers pass shifted values without
    // masking: Le16(0x1234) writes 34 12, Be16(0x1234) writes 12 34.
    Bytes& U8(unsigned value) {
        data_ += static_cast<char>(value & 0xFFU);
        return *this;
    }
    Bytes& Le16(unsigned value) { return U8(value).U8(value >> 8); }
    Bytes& Le32(std::uint32_t value) { return Le16(value & 0xFFFFU).Le16(value >> 16); }
    Bytes& Be16(unsigned value) { return U8(value >> 8).U8(value); }
    Bytes& Be32(std::uint32_t value) { return Be16(value >> 16).Be16(value & 0xFFFFU); }
    Bytes& Zeros(std::size_t count) {
        data_.append(count, '\0');
        return *this;
    }
    // Works on a copy and leaves the original whole. A size beyond the data pads with zeros
    // instead of cutting, which the TIFF case `claim.tif` relies on to grow from 26 to 28 bytes.
    Bytes Cut(std::size_t sizeBytes) const {
        Bytes cut = *this;
        cut.data_.resize(sizeBytes);
        return cut;
    }
    const std::string& str() const { return data_; }

  private:
    std::string data_;
};

// The size fields start at offset 18. With an `infoSize` of 12 they take 16 bits each, otherwise
// 32, so the height ends at byte 26 and Cut(25) loses its last byte. `infoSize` is only a claim:
// the file is 54 bytes long for 124 as well as for 40.
Bytes Bmp(std::uint32_t infoSize, std::uint32_t width, std::uint32_t height) {
    Bytes b;
    b.Raw("BM").Le32(54).Le32(0).Le32(54).Le32(infoSize);
    if (infoSize == 12) return b.Le16(width).Le16(height).Le16(1).Le16(24);
    return b.Le32(width).Le32(height).Le16(1).Le16(24).Zeros(24);
}

// A JPEG frame header segment with its marker.
Bytes& Frame(Bytes& b, unsigned marker, unsigned width, unsigned height) {
    // The length 17 counts itself: 2 + 1 for precision + 2 for height + 2 for width + 1 for the
    // component count + 9 for three components. Height comes before width, so a reader that swaps
    // them fails.
    return b.Be16(marker).Be16(17).U8(8).Be16(height).Be16(width).U8(3).Zeros(9);
}

Bytes Jpeg(unsigned frameMarker, unsigned width, unsigned height) {
    Bytes b;
    b.Be16(0xFFD8).Be16(0xFFE0).Be16(16).Raw("JFIF").U8(0).Zeros(9);
    b.Be16(0xFFDB).Be16(4).Be16(0);  // a short table segment
    Frame(b, frameMarker, width, height);
    return b.Be16(0xFFD9);
}

// A placeable metafile header with the checksum it needs (or one off).
Bytes Wmf(int left, int top, int right, int bottom, bool goodChecksum = true) {
    // The checksum is the XOR of the ten little-endian words before it, bytes 0 to 19, so it lies
    // at offset 20 and Cut(21) leaves half of it.
    Bytes b;
    b.Le32(0x9AC6CDD7).Le16(0);
    // The mask keeps the low 16 bits of a negative edge: -5 is stored as FFFB, and the expected
    // width 4294967291 is that word sign-extended to 32 bits.
    b.Le16(static_cast<unsigned>(left) & 0xFFFFU).Le16(static_cast<unsigned>(top) & 0xFFFFU);
    b.Le16(static_cast<unsigned>(right) & 0xFFFFU).Le16(static_cast<unsigned>(bottom) & 0xFFFFU);
    b.Le16(1440).Le32(0);
    unsigned checksum = 0;
    for (std::size_t i = 0; i < 20; i += 2) {
        checksum ^= static_cast<unsigned char>(b.str()[i]) |
                    (static_cast<unsigned>(static_cast<unsigned char>(b.str()[i + 1])) << 8);
    }
    return b.Le16(goodChecksum ? checksum : checksum ^ 1U).Zeros(18);
}

Bytes Emf(std::uint32_t right, std::uint32_t bottom, std::string_view signature = " EMF") {
    Bytes b;
    // Left 10 and top 20 are not zero, so subtracting them would show: right 99 has to give width
    // 100, not 90. Right FFFFFFFF plus 1 wraps to 0, the zero-width case.
    b.Le32(1).Le32(108).Le32(10).Le32(20).Le32(right).Le32(bottom);
    // The signature lies at offset 40, after 24 bytes of fields and 16 zeros, so Cut(43) takes its
    // last byte.
    b.Zeros(16).Raw(signature).Zeros(64);
    return b;
}

Bytes Gif(std::string_view version, unsigned width, unsigned height) {
    Bytes b;
    // Width and height end at byte 10, so Cut(9) leaves half of the height.
    return b.Raw("GIF").Raw(version).Le16(width).Le16(height).U8(0).U8(0).U8(0);
}

Bytes Png(std::uint32_t width, std::uint32_t height, std::string_view chunk = "IHDR") {
    Bytes b;
    b.U8(0x89).Raw("PNG\r\n").U8(0x1A).U8(0x0A);
    // Signature, length and chunk name take 16 bytes, so the height ends at byte 24 and Cut(23)
    // breaks it. The last 4 zeros stand where the CRC belongs, so a reader that verified it would
    // fail these cases.
    return b.Be32(13).Raw(chunk).Be32(width).Be32(height).U8(8).U8(2).Zeros(7);
}

Bytes Psd(unsigned version, std::uint32_t width, std::uint32_t height) {
    Bytes b;
    // Height comes before width, which ends at byte 22; Cut(21) takes its last byte.
    b.Raw("8BPS").Be16(version).Zeros(6).Be16(3).Be32(height).Be32(width).Be16(8).Be16(3);
    return b;
}

// A directory entry with a single value. Type 3 is SHORT, 16 bits, and 4 is LONG, 32 bits; Tiff
// lays the value out accordingly.
struct TiffEntry {
    unsigned tag;
    unsigned type;
    std::uint32_t value;
};

// A TIFF whose first directory, at offset 8, holds `entries`; `entryCount`
// may claim more than there are.
Bytes Tiff(bool bigEndian, std::initializer_list<TiffEntry> entries,
           std::optional<unsigned> entryCount = std::nullopt) {
    Bytes b;
    auto u16 = [&](unsigned v) -> Bytes& { return bigEndian ? b.Be16(v) : b.Le16(v); };
    auto u32 = [&](std::uint32_t v) -> Bytes& { return bigEndian ? b.Be32(v) : b.Le32(v); };
    // The explicit length of 4 matters: a view made from the bare literal would end at its zero
    // byte.
    b.Raw(bigEndian ? std::string_view("MM\x00\x2A", 4) : std::string_view("II\x2A\x00", 4));
    u32(8);
    u16(entryCount.value_or(static_cast<unsigned>(entries.size())));
    for (const TiffEntry& entry : entries) {
        u16(entry.tag);
        u16(entry.type);
        u32(1);
        // A SHORT sits at the front of the 4-byte value field in either byte order. Big-endian
        // 1200 is 04 B0 00 00; written as 32 bits it would be 00 00 04 B0, and the first two bytes
        // would read as 0.
        if (entry.type == 3) {
            u16(entry.value);
            u16(0);
        } else {
            u32(entry.value);
        }
    }
    u32(0);
    return b;
}

// The messages as the design words them.
Text InvalidMessage(const Text& path, const char* kind) {
    // The space before the line break belongs to this message and to TiffSizeMessage, but not to
    // the other two; the tests compare the whole text.
    return path + " \r\n" + Sjis("不正な ") + kind + Sjis(" ファイルです。");
}
Text ZeroSizeMessage(const Text& path) {
    return path + "\r\n" + Sjis("画像サイズがゼロです。");
}
Text TiffSizeMessage(const Text& path) {
    return path + " \r\n" + Sjis("サイズの取得に失敗しました。");
}
Text UnsupportedMessage(const Text& path) {
    return path + "\r\n" + Sjis("には対応していません。 ") + Sjis("対応しているファイルは") +
           "\r\n" + "*.bmp, *.jpg, *.jpeg, *.png, *.psd, *.wmf, *.emf, *.gif, *.tif, *.tiff" +
           Sjis(" のみです。");
}

// kSize stands for success, and the other three each select one message builder in the header
// test. kTiffSize is for a TIFF whose directory can be read but does not give both size tags.
enum class Outcome { kSize, kInvalid, kZeroSize, kTiffSize };

// The fields with defaults come last, so an error case can leave them out; its sizes are not
// compared.
struct HeaderCase {
    const char* what;
    const char* fileName;
    Bytes bytes;
    Outcome outcome;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const char* kind = "";  // for kInvalid
};

HeaderCase Size(const char* what, const char* fileName, Bytes bytes, std::uint32_t width,
                std::uint32_t height) {
    return {what, fileName, std::move(bytes), Outcome::kSize, width, height};
}
HeaderCase Invalid(const char* what, const char* fileName, Bytes bytes, const char* kind) {
    return {what, fileName, std::move(bytes), Outcome::kInvalid, 0, 0, kind};
}
HeaderCase Zero(const char* what, const char* fileName, Bytes bytes) {
    return {what, fileName, std::move(bytes), Outcome::kZeroSize};
}

std::vector<HeaderCase> HeaderCases() {
    // 0xFFC4 lies between the frame markers but holds a table. The reader has to skip it by its
    // length, 5, or it would take other bytes for a size.
    Bytes jpegHuffmanFirst;
    jpegHuffmanFirst.Be16(0xFFD8).Be16(0xFFC4).Be16(5).U8(0).U8(1).U8(2);
    Frame(jpegHuffmanFirst, 0xFFC0, 320, 240);

    // The length counts its own two bytes, so 2 is the smallest valid one and the next marker
    // follows at once.
    Bytes jpegLengthTwo;  // an empty segment, then the frame
    jpegLengthTwo.Be16(0xFFD8).Be16(0xFFFE).Be16(2);
    Frame(jpegLengthTwo, 0xFFC1, 33, 44);

    Bytes jpegEndFirst;
    jpegEndFirst.Be16(0xFFD8).Be16(0xFFE0).Be16(4).Be16(0).Be16(0xFFD9).Zeros(8);

    Bytes jpegLengthOne;  // a length below 2 would walk backwards
    jpegLengthOne.Be16(0xFFD8).Be16(0xFFE1).Be16(1).Zeros(20);
    Bytes jpegLengthZero;
    jpegLengthZero.Be16(0xFFD8).Be16(0xFFE1).Be16(0).Zeros(20);

    Bytes jpegPastEnd;  // a segment longer than the file
    jpegPastEnd.Be16(0xFFD8).Be16(0xFFE1).Be16(0xFFF0).Zeros(20);

    Bytes jpegMarkerAtEnd;  // a marker with no length after it
    jpegMarkerAtEnd.Be16(0xFFD8).Be16(0xFFE1).Be16(4).Be16(0).Be16(0xFFE2).U8(0);

    Bytes jpegFrameCut;
    jpegFrameCut.Be16(0xFFD8).Be16(0xFFC0).Be16(17).U8(8).Be16(100);

    Bytes jpegJpgMarker;  // 0xFFC8 (JPG extension) and 0xFFCC (arithmetic table) are no frames
    jpegJpgMarker.Be16(0xFFD8).Be16(0xFFC8).Be16(4).Be16(0).Be16(0xFFCC).Be16(4).Be16(0);
    Frame(jpegJpgMarker, 0xFFCF, 7, 9);

    Bytes tiffOffsetPastEnd;
    // The offset is so close to 2^32 that adding 16 in 32-bit arithmetic wraps to 0; a bounds
    // check done that way would let it through.
    tiffOffsetPastEnd.Raw(std::string_view("II\x2A\x00", 4)).Le32(0xFFFFFFF0U).Zeros(8);

    // The top-down BMP height -480 is expected as 2^32 - 480 = 4294966816. `x.tiff` claims 40
    // entries but holds two, which is enough since reading stops once both sizes are found. In
    // `twice.tif` the repeated width uses up the second find, so the length is not reached and its
    // size stays 0. `claim.tif` ends 6 bytes into the second of three claimed entries.
    return {
        Size("BMP info header", "info.bmp", Bmp(40, 640, 480), 640, 480),
        Size("BMP core header uses 16-bit fields", "core.bmp", Bmp(12, 300, 200), 300, 200),
        Size("BMP top-down height kept as stored", "topdown.bmp",
             Bmp(40, 16, static_cast<std::uint32_t>(-480)), 16, 4294966816U),
        Size("BMP with a v5 header", "v5.bmp", Bmp(124, 2, 3), 2, 3),
        Invalid("BMP signature", "sig.bmp", Bytes().Raw("BA").Raw(Bmp(40, 1, 1).str().substr(2)),
                "BMP"),
        Invalid("BMP header size below 12", "small.bmp", Bmp(11, 1, 1), "BMP"),
        Invalid("BMP shorter than the file header", "short.bmp", Bmp(40, 1, 1).Cut(17), "BMP"),
        Invalid("BMP that ends inside the size fields", "cut.bmp", Bmp(40, 1, 1).Cut(25), "BMP"),
        Zero("BMP width 0", "zero.bmp", Bmp(40, 0, 480)),

        Size("JPEG baseline", "base.jpg", Jpeg(0xFFC0, 640, 480), 640, 480),
        Size("JPEG progressive", "prog.jpg", Jpeg(0xFFC2, 1024, 768), 1024, 768),
        Size("JPEG Huffman table skipped as a segment", "dht.jpg", jpegHuffmanFirst, 320, 240),
        Size("JPEG empty segment", "empty.jpg", jpegLengthTwo, 33, 44),
        Size("JPEG 0xFFC8 and 0xFFCC are segments", "jpgext.jpg", jpegJpgMarker, 7, 9),
        Size("JPEG in capitals", "CAPS.JPEG", Jpeg(0xFFC0, 5, 6), 5, 6),
        Size("JPEG named .jpeg", "long.jpeg", Jpeg(0xFFC0, 5, 6), 5, 6),
        Invalid("JPEG end of image before a frame", "end.jpg", jpegEndFirst, "JPG"),
        Invalid("JPEG segment length 1", "len1.jpg", jpegLengthOne, "JPG"),
        Invalid("JPEG segment length 0", "len0.jpg", jpegLengthZero, "JPG"),
        Invalid("JPEG segment past the end", "past.jpg", jpegPastEnd, "JPG"),
        Invalid("JPEG marker without its length", "tail.jpg", jpegMarkerAtEnd, "JPG"),
        Invalid("JPEG frame header cut short", "frame.jpg", jpegFrameCut, "JPG"),
        Invalid("JPEG without start of image", "soi.jpg", Bytes().Be16(0xFFD9).Zeros(10), "JPG"),
        Invalid("JPEG of one byte", "one.jpg", Bytes().U8(0xFF), "JPG"),
        Invalid("PNG content named .jpg", "png.jpg", Png(10, 10), "JPG"),
        Zero("JPEG width 0", "zero.jpg", Jpeg(0xFFC0, 0, 10)),

        Size("WMF reports right and bottom edges", "box.wmf", Wmf(100, 100, 740, 580), 740, 580),
        Size("WMF negative edge sign-extended", "neg.wmf", Wmf(0, 0, -5, 7), 4294967291U, 7),
        Invalid("WMF wrong checksum", "sum.wmf", Wmf(0, 0, 10, 10, false), "WMF"),
        Invalid("WMF without the placeable key", "key.wmf", Bytes().Le32(0x00090001).Zeros(40),
                "WMF"),
        Invalid("WMF cut before the checksum", "cut.wmf", Wmf(0, 0, 10, 10).Cut(21), "WMF"),
        Zero("WMF width 0", "zero.wmf", Wmf(0, 0, 0, 10)),

        Size("EMF bounds 0 to 99", "b.emf", Emf(99, 99), 100, 100),
        Size("EMF left and top not subtracted", "lt.emf", Emf(199, 49), 200, 50),
        Invalid("EMF signature", "sig.emf", Emf(9, 9, "EMF "), "EMF"),
        Invalid("EMF record type", "type.emf", Bytes().Le32(2).Raw(Emf(9, 9).str().substr(4)),
                "EMF"),
        Invalid("EMF shorter than its header", "short.emf", Emf(9, 9).Cut(43), "EMF"),
        Zero("EMF width 0 (right -1)", "zero.emf", Emf(0xFFFFFFFFU, 9)),

        Size("GIF 89a", "a.gif", Gif("89a", 320, 200), 320, 200),
        Size("GIF 87a", "b.gif", Gif("87a", 1, 2), 1, 2),
        Invalid("GIF 88a", "c.gif", Gif("88a", 1, 2), "GIF"),
        Invalid("GIF in lower case", "d.gif", Bytes().Raw("gif89a").Le16(1).Le16(1), "GIF"),
        Invalid("GIF cut short", "e.gif", Gif("89a", 1, 2).Cut(9), "GIF"),
        Zero("GIF width 0", "zero.gif", Gif("89a", 0, 2)),

        Size("PNG", "a.png", Png(800, 600), 800, 600),
        Invalid("PNG first chunk not IHDR", "b.png", Png(1, 1, "gAMA"), "PNG"),
        Invalid("PNG signature", "c.png",
                Bytes().Raw("\x89PNG\r\n\x1A\x0D").Raw(Png(1, 1).str().substr(8)), "PNG"),
        Invalid("PNG cut inside IHDR", "d.png", Png(1, 1).Cut(23), "PNG"),
        Zero("PNG width 0", "zero.png", Png(0, 5)),

        Size("PSD version 1", "a.psd", Psd(1, 1920, 1080), 1920, 1080),
        Invalid("PSD version 2", "b.psd", Psd(2, 1920, 1080), "PSD"),
        Invalid("PSD signature", "c.psd", Bytes().Raw("8BPT").Raw(Psd(1, 1, 1).str().substr(4)),
                "PSD"),
        Invalid("PSD cut short", "d.psd", Psd(1, 1, 1).Cut(21), "PSD"),
        Zero("PSD width 0", "zero.psd", Psd(1, 0, 10)),

        Size("TIFF little-endian, SHORT width and LONG height", "le.tif",
             Tiff(false, {{254, 4, 0}, {256, 3, 1200}, {257, 4, 70000}}), 1200, 70000),
        Size("TIFF big-endian, SHORT width and LONG height", "be.tif",
             Tiff(true, {{256, 3, 1200}, {257, 4, 70000}}), 1200, 70000),
        Size("TIFF named .tiff, tags after both size tags not read", "x.tiff",
             Tiff(false, {{257, 3, 9}, {256, 3, 8}}, 40), 8, 9),
        Zero("TIFF width of type RATIONAL", "rational.tif",
             Tiff(false, {{256, 5, 1200}, {257, 3, 10}})),
        Zero("TIFF repeated width tag counts twice", "twice.tif",
             Tiff(false, {{256, 3, 5}, {256, 3, 6}, {257, 3, 7}})),
        {"TIFF without the length tag", "nolength.tif", Tiff(false, {{256, 3, 5}, {258, 3, 8}}),
         Outcome::kTiffSize},
        {"TIFF with an empty directory", "empty.tif", Tiff(true, {}), Outcome::kTiffSize},
        Invalid("TIFF byte order marks mixed", "mixed.tif",
                Bytes().Raw(std::string_view("II\x00\x2A", 4)).Le32(8).Zeros(8), "TIF"),
        Invalid("TIFF directory beyond the end", "far.tif", tiffOffsetPastEnd, "TIF"),
        Invalid("TIFF directory claims more entries than the file holds", "claim.tif",
                Tiff(false, {{256, 3, 5}}, 3).Cut(8 + 2 + 12 + 6), "TIF"),
        Invalid("TIFF of four bytes", "four.tif", Bytes().Raw("MM").U8(0).U8(0x2A), "TIF"),
    };
}

class ImageDimensionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = testing_support::MakeScratchFolder("teishutsu-image-");
        ASSERT_FALSE(root_.empty());
        kitRoot_ = *KitPathFromNative(testing_support::NativeOf(root_));
        AddTrailingBackslash(kitRoot_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Writes the picture under `nameUtf8` and gives its kit path.
    Text Write(const std::string& nameUtf8, const std::string& bytes) const {
        const fs::path path = root_ / testing_support::Utf8Path(nameUtf8);
        fs::create_directories(path.parent_path());
        // Binary mode keeps bytes such as the line ends in the PNG signature unchanged on Windows.
        // The unnamed stream closes at the end of the statement; a file still open could be
        // refused as in use.
        std::ofstream(path, std::ios::binary) << bytes;
        return *KitPathFromNative(testing_support::NativeOf(path));
    }

    // The error text of GetImageDimension, or nothing when it succeeded.
    static std::optional<Text> ErrorOf(const Text& path) {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        try {
            GetImageDimension(path, width, height);
        } catch (const Error& error) {
            return error.text();
        }
        return std::nullopt;
    }

    fs::path root_;
    Text kitRoot_;
};

TEST_F(ImageDimensionTest, HeadersOfEveryFormatFromFileAndFromMemory) {
    for (const HeaderCase& c : HeaderCases()) {
        SCOPED_TRACE(c.what);
        const Text path = Write(c.fileName, c.bytes.str());
        // Stays empty for a case that should succeed, so an unexpected error is compared with
        // nothing and its text is printed.
        Text expected;
        switch (c.outcome) {
            case Outcome::kSize:
                break;
            case Outcome::kInvalid:
                expected = InvalidMessage(path, c.kind);
                break;
            case Outcome::kZeroSize:
                expected = ZeroSizeMessage(path);
                break;
            case Outcome::kTiffSize:
                expected = TiffSizeMessage(path);
                break;
        }
        // Both routes get the same path; from memory it still selects the format by extension and
        // appears in the message, so one expected text serves both.
        for (const bool fromMemory : {false, true}) {
            std::uint32_t width = 0;
            std::uint32_t height = 0;
            try {
                const bool result =
                    fromMemory ? GetImageDimensionFromBytes(path, c.bytes.str(), width, height)
                               : GetImageDimension(path, width, height);
                EXPECT_TRUE(result);
                // Reached only when nothing was thrown, so a case that expects an error fails
                // here.
                EXPECT_EQ(c.outcome, Outcome::kSize) << "no error from " << fromMemory;
                EXPECT_EQ(width, c.width);
                EXPECT_EQ(height, c.height);
            } catch (const Error& error) {
                // The first comparison prints readable UTF-8 on failure; the second compares the
                // CP932 bytes themselves, where a display form could hide a difference.
                EXPECT_EQ(Utf8ForDisplay(error.text()), Utf8ForDisplay(expected))
                    << "from memory " << fromMemory;
                EXPECT_EQ(error.text(), expected);
            }
        }
    }
}

TEST_F(ImageDimensionTest, ExtensionsOutsideTheEightFormatsAreUnsupported) {
    // The content is a valid GIF each time, so the refusal rests on the name alone. In
    // `dir.jpg/picture` the dot belongs to the folder, so the file has no extension.
    for (const char* name :
         {"a.jpe", "a.jfif", "a", "a.jpg.txt", "a.", "dir.jpg/picture", "a.bmpx", "a.tga"}) {
        const Text path = Write(name, Gif("89a", 1, 1).str());
        EXPECT_EQ(ErrorOf(path), UnsupportedMessage(path)) << name;
    }
    // Nothing is opened to find out: a missing file gets the same message.
    const Text missing = kitRoot_ + "missing.xyz";
    EXPECT_EQ(ErrorOf(missing), UnsupportedMessage(missing));
}

TEST_F(ImageDimensionTest, MessagesNameTheJapanesePathInShiftJis) {
    // ソ and 表 end in a 0x5C byte; the message keeps the path as given.
    const Text path = Write("ソ/表示.GIF", Gif("88a", 1, 1).str());
    // A bytewise search for the last backslash would stop at the second byte of 表, 95 5C, and take
    // the wrong file name.
    ASSERT_EQ(path, kitRoot_ + Sjis("ソ\\表示.GIF"));
    EXPECT_EQ(ErrorOf(path), InvalidMessage(path, "GIF"));
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const Text good = Write("ソ/表.Png", Png(3, 4).str());
    EXPECT_TRUE(GetImageDimension(good, width, height));
    EXPECT_EQ(width, 3U);
    EXPECT_EQ(height, 4U);
}

TEST_F(ImageDimensionTest, FilesThatCannotBeOpened) {
    const Text openError = Sjis("\" を開けません。");
    struct Case {
        const char* what;
        Text path;
        Text reason;
    };
    // The folder has a picture's extension so that the extension check passes and the open itself
    // fails.
    fs::create_directories(root_ / "folder.png");
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((root_ / "pipe.gif").c_str(), 0600), 0);  // must not block the open
#endif
    const Case cases[] = {
        {"missing", kitRoot_ + "missing.png", SystemErrorText(ENOENT)},
        {"a folder", kitRoot_ + "folder.png", SystemErrorText(EISDIR)},
#ifndef _WIN32
        {"a named pipe", kitRoot_ + "pipe.gif", Sjis("通常のファイルではありません。")},
#endif
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf(c.path), Sjis("ファイル \"") + c.path + openError + c.reason) << c.what;
    }

    // A relative path is expanded from the current folder.
    Text current = *CurrentFolder();
    AddTrailingBackslash(current);
    EXPECT_EQ(ErrorOf("no-such-picture.bmp"), Sjis("ファイル \"") + current +
                                                  "no-such-picture.bmp" + openError +
                                                  SystemErrorText(ENOENT));
}

#ifndef _WIN32
// Held by another descriptor of this process, which the lease sees.
TEST_F(ImageDimensionTest, PictureHeldOpenElsewhereIsNotRead) {
    const Text path = Write("held.jpg", Jpeg(0xFFC0, 8, 8).str());
    // Even a descriptor open only for reading makes the picture count as in use.
    const int holder = ::open((root_ / "held.jpg").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    EXPECT_EQ(ErrorOf(path), Sjis("ファイル \"") + path + Sjis("\" を開けません。") +
                                 Sjis("別のプロセスが使用中です。"));
    ::close(holder);
    // Released again after every read, failed or not.
    EXPECT_EQ(ErrorOf(path), std::nullopt);
    const Text bad = Write("bad.jpg", "nope");
    EXPECT_EQ(ErrorOf(bad), InvalidMessage(bad, "JPG"));
    // The second attempt would end with the in-use message if the first had left its descriptor
    // open after failing.
    EXPECT_EQ(ErrorOf(bad), InvalidMessage(bad, "JPG"));
}
#endif

}  // namespace
}  // namespace teishutsu
