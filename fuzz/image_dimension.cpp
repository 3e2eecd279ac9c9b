// GetImageDimension on arbitrary bytes. The first byte picks the extension,
// the rest is the picture. The bytes are read twice: from memory (libFuzzer's
// buffer ends exactly where the input does, so ASan sees any read past it)
// and from a real file; both must give the same size or the same message.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/image_dimension.h"
#include "platform/file_system.h"

namespace {

using teishutsu::Text;

struct Outcome {
    bool ok = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Text message;
    bool operator==(const Outcome&) const = default;
};

template <typename Call>
Outcome Run(Call call) {
    Outcome outcome;
    try {
        outcome.ok = call(outcome.width, outcome.height);
    } catch (const teishutsu::Error& error) {
        outcome.message = error.text();
    }
    return outcome;
}

// One folder for the whole run; the kit path of a file in it.
const std::string& NativeFolder() {
    static const std::string folder = [] {
        std::string pattern = "/tmp/teishutsu-fuzz-image-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const kExtensions[] = {".bmp", ".jpg", ".jpeg", ".wmf",  ".emf", ".gif",
                                              ".png", ".psd", ".tif",  ".TIFF", ".jpe"};
    const std::string extension = kExtensions[data[0] % std::size(kExtensions)];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::string nativePath = NativeFolder() + "/picture" + extension;
    {
        std::ofstream file(nativePath, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file) std::abort();
    }
    const Text path = *teishutsu::KitPathFromNative(nativePath);

    const Outcome fromMemory = Run([&](std::uint32_t& width, std::uint32_t& height) {
        return teishutsu::GetImageDimensionFromBytes(path, bytes, width, height);
    });
    const Outcome fromFile = Run([&](std::uint32_t& width, std::uint32_t& height) {
        return teishutsu::GetImageDimension(path, width, height);
    });
    if (!(fromMemory == fromFile)) std::abort();
    if (fromMemory.ok && (fromMemory.width == 0 || fromMemory.height == 0)) std::abort();
    return 0;
}
