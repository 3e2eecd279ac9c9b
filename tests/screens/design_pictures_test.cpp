// The design's pictures: their designed sizes, and something drawn in them.
#include "screens/design_pictures.h"

#include <gtest/gtest.h>

#include "screens/screen_test_harness.h"

namespace teishutsu {
namespace {

class DesignPicturesTest : public ::testing::Test {
  protected:
    // A QPixmap needs the application object, so it is made before the test body runs.
    static void SetUpTestSuite() { test::TestApplication(); }
};

TEST_F(DesignPicturesTest, EachPictureHasItsDesignedSizeAndIsDrawn) {
    const struct {
        const char* name;
        // A function pointer, so each picture is drawn inside the loop, under the trace that names
        // it.
        QPixmap (*make)();
        QSize size;
    } pictures[] = {
        {"logo", LogoPicture, {196, 70}},
        {"instruction", ExamEndedInstructionPicture, {348, 62}},
        {"exam heading", ExamInfoHeadingPicture, {75, 18}},
        {"exam frame", ExamInfoFramePicture, {668, 77}},
        {"candidate heading", CandidateInfoHeadingPicture, {97, 19}},
        {"candidate frame", CandidateTableFramePicture, {433, 185}},
        {"caution", CautionPicture, {556, 169}},
        {"all exams ended", AllExamsEndedPicture, {582, 44}},
        {"result frame", ResultFramePicture, {572, 104}},
        {"hand-in notice", HandInNoticePicture, {321, 65}},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.name);
        // One known format with alpha, whatever format the pixmap gives back.
        const QImage image = picture.make().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), picture.size);
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) == 255;
        }
        // More than a fiftieth of the pixels must be fully opaque; half-transparent ones do not
        // count. The logo has 196 x 70 = 13720 pixels, a fiftieth is 274, so it needs at least
        // 275.
        EXPECT_GT(opaque, image.width() * image.height() / 50) << "something is drawn";
    }
    // The caution note keeps out of the rows its panel hides (above row 11).
    const QImage caution = CautionPicture().toImage().convertToFormat(QImage::Format_ARGB32);
    // Rows 0 to 10 must be wholly transparent. ASSERT stops at the first drawn pixel instead of
    // reporting up to 556 x 11 = 6116 of them.
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < caution.width(); ++x) ASSERT_EQ(qAlpha(caution.pixel(x, y)), 0);
    }
}

}  // namespace
}  // namespace teishutsu
