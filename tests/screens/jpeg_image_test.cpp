// Pictures through libjpeg: what decodes, and that nothing that does not
// decode can end the program.
#include "screens/jpeg_image.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include "common/error.h"
#include "screens/screen_test_harness.h"

namespace teishutsu {
namespace {

class JpegImageTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { test::TestApplication(); }
};

QByteArray EncodeJpeg(const QImage& image, int quality = 100) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

QImage Decode(const QByteArray& bytes) {
    return DecodeJpeg(std::span(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                static_cast<std::size_t>(bytes.size())));
}

// Within `tolerance` per channel: JPEG is lossy and decoders may round apart.
::testing::AssertionResult Near(QRgb actual, QColor expected, int tolerance) {
    if (std::abs(qRed(actual) - expected.red()) <= tolerance &&
        std::abs(qGreen(actual) - expected.green()) <= tolerance &&
        std::abs(qBlue(actual) - expected.blue()) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << test::Hex(actual) << " is not within " << tolerance
                                         << " of " << test::Hex(expected.rgb());
}

TEST_F(JpegImageTest, ColourAndGreyPicturesDecodeAsTheyWereWritten) {
    QImage colour(32, 16, QImage::Format_RGB32);
    colour.fill(QColor(200, 40, 20));
    for (int y = 0; y < 16; ++y) {
        for (int x = 16; x < 32; ++x) colour.setPixel(x, y, qRgb(20, 90, 210));
    }
    const QImage decoded = Decode(EncodeJpeg(colour));
    ASSERT_EQ(decoded.size(), colour.size());
    EXPECT_EQ(decoded.format(), QImage::Format_RGB32);
    EXPECT_TRUE(Near(decoded.pixel(4, 4), QColor(200, 40, 20), 6));
    EXPECT_TRUE(Near(decoded.pixel(28, 12), QColor(20, 90, 210), 6));

    QImage grey(8, 8, QImage::Format_Grayscale8);
    grey.fill(QColor(77, 77, 77));
    const QImage greyDecoded = Decode(EncodeJpeg(grey));
    ASSERT_EQ(greyDecoded.size(), QSize(8, 8));
    EXPECT_TRUE(Near(greyDecoded.pixel(3, 3), QColor(77, 77, 77), 2));
}

TEST_F(JpegImageTest, AdobeCmykPictureIsConvertedByHand) {
    // Written by another encoder (ImageMagick), with the Adobe marker and
    // inverted inks: #C83214 on the left half, #1464C8 on the right.
    QFile file(QStringLiteral(TEISHUTSU_TEST_DATA_DIR "/fixtures/cmyk.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QImage cmyk = Decode(file.readAll());
    ASSERT_EQ(cmyk.size(), QSize(16, 8));
    EXPECT_TRUE(Near(cmyk.pixel(2, 2), QColor(0xC8, 0x32, 0x14), 8));
    EXPECT_TRUE(Near(cmyk.pixel(13, 5), QColor(0x14, 0x64, 0xC8), 8));
}

TEST_F(JpegImageTest, BrokenInputGivesANullImageOrWhatCouldBeRead) {
    QImage source(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) source.setPixel(x, y, qRgb(x * 4, y * 4, (x ^ y) * 4));
    }
    const QByteArray good = EncodeJpeg(source, 90);
    QByteArray corrupt = good;
    // A stray marker in the middle of the scan, as a damaged copy may hold.
    corrupt[good.size() / 2] = '\xFF';
    corrupt[good.size() / 2 + 1] = '\xD4';

    struct Case {
        const char* name;
        QByteArray bytes;
        bool decodes;
        bool intact;
    };
    const Case cases[] = {
        {"empty", QByteArray(), false, false},
        {"start marker only", QByteArray("\xFF\xD8", 2), false, false},
        {"start marker and garbage", QByteArray("\xFF\xD8\xFF\x01garbage-garbage", 18), false,
         false},
        {"header cut short", good.left(40), false, false},
        {"a PNG", QByteArray("\x89PNG\r\n\x1A\n", 8), false, false},
        // libjpeg reads past a scan that ends early or holds garbage and pads
        // it: the picture is shown as far as it goes, but it is not intact.
        {"scan cut short", good.left(good.size() - 40), true, false},
        {"scan corrupt", corrupt, true, false},
        {"whole", good, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool intact = !c.intact;
        const QImage image =
            DecodeJpeg(std::span(reinterpret_cast<const unsigned char*>(c.bytes.constData()),
                                 static_cast<std::size_t>(c.bytes.size())),
                       &intact);
        EXPECT_EQ(!image.isNull(), c.decodes);
        EXPECT_EQ(intact, c.intact);
        if (c.decodes) {
            EXPECT_EQ(image.size(), QSize(64, 64));
        }
    }
    // Every prefix of a valid file: never a crash, never an exit.
    for (qsizetype length = 0; length < good.size(); length += 7) (void)Decode(good.left(length));
}

// The pictures whose failure a screen reports: what does not decode whole
// raises the error of a bad header.
TEST_F(JpegImageTest, AReportedPictureThatDoesNotDecodeWholeRaisesTheBadHeaderError) {
    test::TempKit kit;
    QImage source(40, 30, QImage::Format_RGB32);
    source.fill(QColor(90, 30, 160));
    const Text whole = kit.WriteJpeg(QStringLiteral("system/Image/whole.jpg"), source);
    EXPECT_EQ(LoadReportedPicture(whole).size(), QSize(40, 30));

    const QByteArray bytes = EncodeJpeg(source, 90);
    for (const auto& [name, content] :
         {std::pair{"cut.jpg", bytes.left(bytes.size() * 2 / 3)},
          std::pair{"ソース.jpeg", QByteArray("\xFF\xD8\xFF\xE0 broken")},
          std::pair{"fake.png", QByteArray("not a picture")}}) {
        SCOPED_TRACE(name);
        const Text path =
            kit.WriteBytes(QStringLiteral("system/Image/") + QString::fromUtf8(name), content);
        try {
            LoadReportedPicture(path);
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            const std::string kind = std::string(name).ends_with(".png") ? "PNG" : "JPG";
            EXPECT_EQ(error.text(),
                      path + " \r\n" + Sjis("不正な ") + kind + Sjis(" ファイルです。"));
        }
    }
}

TEST_F(JpegImageTest, PictureFilesOfOtherFormatsGoThroughQtAndKitPathsAreCp932) {
    test::TempKit kit;
    ASSERT_TRUE(kit.isValid());
    QImage source(5, 3, QImage::Format_RGB32);
    source.fill(QColor(1, 2, 3));
    source.save(kit.nativePath(QStringLiteral("表示.png")), "PNG");
    const QImage png = LoadPictureFile(kit.KitPath(QStringLiteral("表示.png")));
    ASSERT_EQ(png.size(), QSize(5, 3)) << "a name whose second byte is 0x5C";
    EXPECT_EQ(test::Hex(png.pixel(0, 0)), "#010203");

    const Text jpeg = kit.WriteJpeg(QStringLiteral("system/Image/ソース.jpg"), source);
    EXPECT_EQ(LoadPictureFile(jpeg).size(), QSize(5, 3));
    EXPECT_EQ(LoadJpegFile(jpeg).size(), QSize(5, 3));
    EXPECT_TRUE(LoadPictureFile(kit.KitPath(QStringLiteral("none.jpg"))).isNull());

    // A FIFO or a device in a picture's place is no picture, and never holds
    // the screen up (it was read until the writer came, or for ever).
    const QString fifo = kit.nativePath(QStringLiteral("fifo.jpg"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0644), 0);
    EXPECT_TRUE(LoadPictureFile(kit.KitPath(QStringLiteral("fifo.jpg"))).isNull());
    ASSERT_EQ(::symlink("/dev/zero",
                        kit.nativePath(QStringLiteral("zero.jpg")).toLocal8Bit().constData()),
              0);
    EXPECT_TRUE(LoadJpegFile(kit.KitPath(QStringLiteral("zero.jpg"))).isNull());
}

}  // namespace
}  // namespace teishutsu
