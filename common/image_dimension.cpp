#include "common/image_dimension.h"

#include <cerrno>
#include <cstring>

#include "common/error.h"
#include "common/image_dimension_readers.h"
#include "common/kit_path.h"
#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "platform/open_file_probe.h"

namespace teishutsu {
namespace {

using Reader = ImageSize (*)(ImageSource&, const Text&);

struct Format {
    std::string_view extension;
    Reader reader;
};

constexpr Format kFormats[] = {
    {".bmp", ReadBmpSize}, {".jpg", ReadJpegSize}, {".wmf", ReadWmfSize}, {".emf", ReadEmfSize},
    {".gif", ReadGifSize}, {".png", ReadPngSize},  {".psd", ReadPsdSize}, {".tif", ReadTiffSize},
};

// The extension of the file name, from its last "." on, ASCII letters in
// lower case, the long forms folded onto the short ones. A "." is never the
// second byte of a CP932 character, so the search can look at bytes.
std::string NormalisedExtension(const Text& path) {
    const Text name = ExtractFileName(path);
    const std::size_t dot = name.rfind('.');
    if (dot == Text::npos) return {};
    std::string extension = name.substr(dot);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (extension == ".jpeg") return ".jpg";
    if (extension == ".tiff") return ".tif";
    return extension;
}

Reader ReaderFor(const Text& path) {
    const std::string extension = NormalisedExtension(path);
    for (const Format& format : kFormats) {
        if (format.extension == extension) return format.reader;
    }
    throw Error(path + "\r\n" + Sjis("には対応していません。 ") + Sjis("対応しているファイルは") +
                "\r\n" + "*.bmp, *.jpg, *.jpeg, *.png, *.psd, *.wmf, *.emf, *.gif, *.tif, *.tiff" +
                Sjis(" のみです。"));
}

}  // namespace

void RaiseInvalidPicture(const Text& path) {
    std::string kind = NormalisedExtension(path);
    if (!kind.empty()) kind.erase(0, 1);
    for (char& c : kind) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    RaiseInvalidImage(path, kind);
}

namespace {

bool Finish(const Text& path, const ImageSize& size, std::uint32_t& width, std::uint32_t& height) {
    if (size.width == 0 || size.height == 0)
        throw Error(path + "\r\n" + Sjis("画像サイズがゼロです。"));
    width = size.width;
    height = size.height;
    return true;
}

class MemoryImageSource final : public ImageSource {
  public:
    explicit MemoryImageSource(std::string_view bytes) : bytes_(bytes) {}

    bool ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t sizeBytes) override {
        if (offset > bytes_.size() || sizeBytes > bytes_.size() - offset) return false;
        std::memcpy(buffer, bytes_.data() + offset, sizeBytes);
        return true;
    }
    std::uint64_t SizeBytes() const override { return bytes_.size(); }

  private:
    std::string_view bytes_;
};

// The path as the system would expand it: a relative kit path is taken from
// the current folder.
Text FullPath(const Text& path) {
    if (IsAbsoluteKitPath(path)) return path;
    auto folder = CurrentFolder();
    if (!folder) return path;
    AddTrailingBackslash(*folder);
    return *folder + path;
}

[[noreturn]] void RaiseFileError(const Text& path, const char* whatUtf8, const Text& reason) {
    throw Error(Sjis("ファイル \"") + FullPath(path) + "\" " + Sjis(whatUtf8) + reason);
}

const Text& NotARegularFile() {
    static const Text reason = Sjis("通常のファイルではありません。");
    return reason;
}

// Opens the picture for reading alone. POSIX has no open that denies sharing,
// so the probe asks first whether any other process holds the file open.
// Nothing that could block on open (a named pipe, a device) is opened.
FileHandle OpenPictureAlone(const Text& path) {
    const FileHold hold = SystemOpenFileProbe().ProbeOne(path);
    if (hold == FileHold::kHeldElsewhere) {
        RaiseFileError(path, "を開けません。", Sjis("別のプロセスが使用中です。"));
    }
    if (hold == FileHold::kCannotOpen) {
        if (DirectoryExists(path)) RaiseFileError(path, "を開けません。", SystemErrorText(EISDIR));
        if (!FileExists(path) && FileAttributes(path)) {
            RaiseFileError(path, "を開けません。", NotARegularFile());
        }
    }
    FileHandle file = FileHandle::Open(path, FileHandle::Mode::kRead);
    if (!file.IsOpen()) RaiseFileError(path, "を開けません。", SystemErrorText(errno));
    return file;
}

class FileImageSource final : public ImageSource {
  public:
    FileImageSource(const Text& path, FileHandle file, std::uint64_t sizeBytes)
        : path_(path), file_(std::move(file)), sizeBytes_(sizeBytes) {}

    bool ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t sizeBytes) override {
        // The size at opening bounds every read; nothing past it is asked for.
        if (offset > sizeBytes_ || sizeBytes > sizeBytes_ - offset) return false;
        if (!file_.ReadExactAt(offset, buffer, sizeBytes)) {
            RaiseFileError(path_, "を読み込めません。", SystemErrorText(errno));
        }
        return true;
    }
    std::uint64_t SizeBytes() const override { return sizeBytes_; }

  private:
    const Text& path_;
    FileHandle file_;
    std::uint64_t sizeBytes_;
};

}  // namespace

bool GetImageDimension(const Text& path, std::uint32_t& width, std::uint32_t& height) {
    const Reader reader = ReaderFor(path);
    ImageSize size;
    {
        FileHandle file = OpenPictureAlone(path);
        const auto info = file.Stat();
        if (!info) RaiseFileError(path, "を開けません。", SystemErrorText(errno));
        if (!info->isRegularFile) RaiseFileError(path, "を開けません。", NotARegularFile());
        // The source owns the file and closes it on the way out, raising or not.
        FileImageSource source(path, std::move(file), info->sizeBytes);
        size = reader(source, path);
    }
    return Finish(path, size, width, height);
}

bool GetImageDimensionFromBytes(const Text& path, std::string_view bytes, std::uint32_t& width,
                                std::uint32_t& height) {
    const Reader reader = ReaderFor(path);
    MemoryImageSource source(bytes);
    return Finish(path, reader(source, path), width, height);
}

}  // namespace teishutsu
