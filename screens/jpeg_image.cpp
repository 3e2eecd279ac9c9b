// JPEG through libjpeg. Its default error handler ends the process, so the
// decoder installs one that jumps back (setjmp/longjmp). C++ objects must not
// live in a frame a longjmp leaves, so the decoding is split into two plain
// stages that only touch libjpeg's structures and a caller-owned buffer: the
// header (which gives the size of the QImage the caller then makes) and the
// scan lines.

#include "screens/jpeg_image.h"

#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "common/image_dimension.h"
#include "platform/file_handle.h"
#include "platform/file_system.h"

namespace teishutsu {

namespace {

// A picture larger than this is refused rather than allowed to exhaust the
// memory: 64 megapixels is far beyond any band texture or guide picture.
constexpr std::uint64_t kMaxPixels = 64ULL * 1024 * 1024;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void JumpBack(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings and traces go nowhere; a bad picture is just a missing picture.
void Quiet(j_common_ptr /*info*/) {}

enum class Output { kRgb, kCmyk };

// Stage 1: reads the header and starts decompression. False on any error.
bool StartDecoding(jpeg_decompress_struct* info, const unsigned char* bytes,
                   unsigned long sizeBytes, Output* output) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (setjmp(errors->jump) != 0) return false;
    jpeg_mem_src(info, bytes, sizeBytes);
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return false;
    if (info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK) {
        info->out_color_space = JCS_CMYK;
        *output = Output::kCmyk;
    } else {
        // libjpeg-turbo writes the byte order of QImage::Format_RGB32
        // directly, greyscale included.
        info->out_color_space = JCS_EXT_BGRX;
        *output = Output::kRgb;
    }
    if (static_cast<std::uint64_t>(info->image_width) * info->image_height > kMaxPixels) {
        return false;
    }
    return jpeg_start_decompress(info) == TRUE;
}

// Stage 2: the scan lines into `pixels` (rows of `stride` bytes). CMYK rows
// go through `cmykRow` (4 bytes per pixel) and are converted to RGB: Adobe's
// encoder stores the inks inverted, so red is c * k / 255 there and
// (255 - c) * (255 - k) / 255 otherwise.
bool DecodeLines(jpeg_decompress_struct* info, unsigned char* pixels, std::size_t stride,
                 Output output, unsigned char* cmykRow, bool adobeInverted) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (setjmp(errors->jump) != 0) return false;
    while (info->output_scanline < info->output_height) {
        unsigned char* row = pixels + stride * info->output_scanline;
        JSAMPROW target = output == Output::kRgb ? row : cmykRow;
        if (jpeg_read_scanlines(info, &target, 1) != 1) break;
        if (output == Output::kCmyk) {
            for (std::size_t x = 0; x < info->output_width; ++x) {
                const unsigned char* ink = cmykRow + 4 * x;
                int c = ink[0];
                int m = ink[1];
                int y = ink[2];
                int k = ink[3];
                if (!adobeInverted) {
                    c = 255 - c;
                    m = 255 - m;
                    y = 255 - y;
                    k = 255 - k;
                }
                unsigned char* pixel = row + 4 * x;
                pixel[0] = static_cast<unsigned char>(y * k / 255);  // blue
                pixel[1] = static_cast<unsigned char>(m * k / 255);  // green
                pixel[2] = static_cast<unsigned char>(c * k / 255);  // red
                pixel[3] = 0xFF;
            }
        }
    }
    jpeg_finish_decompress(info);
    return true;
}

bool Abort(jpeg_decompress_struct* info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (setjmp(errors->jump) != 0) return false;
    jpeg_destroy_decompress(info);
    return true;
}

// Far above any picture of a kit's screens; a larger file is no such picture.
constexpr std::uint64_t kMaxPictureBytes = std::uint64_t{64} << 20;

// The picture's bytes, or none when it cannot be shown: a FIFO or a device in
// its place is never opened for reading (it could block the screen or never
// end), and a file above the bound is not read.
std::vector<unsigned char> ReadWholeFile(const Text& kitPath) {
    FileHandle file = FileHandle::Open(kitPath, FileHandle::Mode::kRead);
    const auto info = file.Stat();
    if (!info || info->sizeBytes > kMaxPictureBytes) return {};
    std::vector<unsigned char> bytes(static_cast<std::size_t>(info->sizeBytes));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const auto count = file.Read(bytes.data() + filled, bytes.size() - filled);
        if (!count) return {};
        if (*count == 0) break;
        filled += *count;
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace

QImage DecodeJpeg(std::span<const unsigned char> bytes, bool* intact) {
    if (intact != nullptr) *intact = false;
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return {};
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JumpBack;
    errors.base.output_message = Quiet;
    // Silent, but counting warnings (level -1) as the default handler does:
    // they tell a picture libjpeg stepped over broken data in.
    errors.base.emit_message = [](j_common_ptr common, int level) {
        if (level < 0) ++common->err->num_warnings;
    };
    jpeg_create_decompress(&info);

    Output output = Output::kRgb;
    QImage image;
    if (StartDecoding(&info, bytes.data(), static_cast<unsigned long>(bytes.size()), &output)) {
        image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                       QImage::Format_RGB32);
        if (!image.isNull()) {
            image.fill(Qt::black);
            std::vector<unsigned char> cmykRow(
                output == Output::kCmyk ? std::size_t{4} * info.output_width : 0);
            const bool decoded =
                DecodeLines(&info, image.bits(), static_cast<std::size_t>(image.bytesPerLine()),
                            output, cmykRow.data(), info.saw_Adobe_marker != 0);
            if (!decoded) image = QImage();
            // libjpeg pads a scan cut short and steps over corrupt data,
            // warning each time.
            if (intact != nullptr) {
                *intact = decoded && errors.base.num_warnings == 0 &&
                          info.output_scanline == info.output_height;
            }
        }
    }
    Abort(&info);
    return image;
}

QImage LoadJpegFile(const Text& kitPath) {
    const std::vector<unsigned char> bytes = ReadWholeFile(kitPath);
    return DecodeJpeg(bytes);
}

QImage LoadPictureFile(const Text& kitPath) {
    const std::vector<unsigned char> bytes = ReadWholeFile(kitPath);
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return {};
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return DecodeJpeg(bytes);
    return QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
}

QImage LoadReportedPicture(const Text& kitPath) {
    const std::vector<unsigned char> bytes = ReadWholeFile(kitPath);
    QImage image;
    bool intact = false;
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        image = DecodeJpeg(bytes, &intact);
    } else if (!bytes.empty() && bytes.size() <= static_cast<std::size_t>(INT_MAX)) {
        image = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
        intact = !image.isNull();
    }
    if (image.isNull() || !intact) RaiseInvalidPicture(kitPath);
    return image;
}

}  // namespace teishutsu
