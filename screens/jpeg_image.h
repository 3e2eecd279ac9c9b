// Pictures of the kit, decoded without ever ending the program: libjpeg with
// an error handler that returns (its default one calls exit()), and Qt's
// readers for the other formats.
#pragma once

#include <QImage>
#include <cstddef>
#include <span>

#include "platform/text.h"

namespace teishutsu {

// A JPEG in memory as a 32-bit RGB image (greyscale, RGB and Adobe CMYK/YCCK
// pictures), or a null image when the bytes are not a JPEG libjpeg can
// decode. Corrupt data that libjpeg can still read past (a truncated scan) is
// decoded as far as it goes, as picture viewers do; `intact`, if given, then
// says false (true only for a picture decoded to its end without a warning).
QImage DecodeJpeg(std::span<const unsigned char> bytes, bool* intact = nullptr);

// The JPEG at a kit path (CP932, "\" separators), or a null image when the
// file is missing, unreadable or not a decodable JPEG.
QImage LoadJpegFile(const Text& kitPath);

// Any picture file of the kit: JPEG through libjpeg, other formats (PNG,
// BMP, GIF) through Qt's readers. A null image when it cannot be read.
QImage LoadPictureFile(const Text& kitPath);

// The same for a picture whose failure the screen reports: one that does not
// decode whole (a JPEG cut short or with corrupt data past a valid header)
// raises the error of a bad header (RaiseInvalidPicture), so the examinee is
// told instead of shown a hole.
QImage LoadReportedPicture(const Text& kitPath);

}  // namespace teishutsu
