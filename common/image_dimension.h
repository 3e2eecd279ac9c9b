// Width and height of a picture, read from its file header without decoding
// it, for BMP, JPEG, placeable Windows metafiles, enhanced metafiles, GIF,
// PNG, Photoshop PSD and TIFF. The format is chosen by the file-name
// extension alone; the content only has to match it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace teishutsu {

// Reads the size of the picture at `path` (a full kit path) into `width` and
// `height`, in the format's own units (pixels; the bounds units for WMF and
// EMF), and returns true. Extensions, without regard to ASCII case: .bmp,
// .jpg, .jpeg, .wmf, .emf, .gif, .png, .psd, .tif, .tiff.
//
// Every failure is an Error whose text (CP932) names `path` as given:
//   unsupported extension  path "\r\n" "には対応していません。 対応しているファイルは"
//                          "\r\n" "*.bmp, *.jpg, … *.tiff" " のみです。"
//   wrong signature, a file shorter than its header, an offset beyond the end
//                          path " \r\n" "不正な " kind " ファイルです。"
//                          (kind BMP, JPG, WMF, EMF, GIF, PNG, PSD, TIF)
//   TIFF without both size tags   path " \r\n" "サイズの取得に失敗しました。"
//   width or height 0      path "\r\n" "画像サイズがゼロです。"
//   the file cannot be opened (missing, not a file, held open by another
//   process)               ファイル "<full path>" を開けません。<reason>
// The file is opened only when no other process holds it open, read and
// closed again in every case.
bool GetImageDimension(const Text& path, std::uint32_t& width, std::uint32_t& height);

// Raises the error GetImageDimension gives a file that is not a picture of
// the kind its extension names (path " \r\n" "不正な JPG ファイルです。"), for
// a caller that finds the data past a valid header cut or corrupt.
[[noreturn]] void RaiseInvalidPicture(const Text& path);

// The same on the bytes of a picture in memory; `path` gives the extension
// and the name in the messages. For the fuzz target and for tests of the
// header rules.
bool GetImageDimensionFromBytes(const Text& path, std::string_view bytes, std::uint32_t& width,
                                std::uint32_t& height);

}  // namespace teishutsu
