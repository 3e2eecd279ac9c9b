#include "zip/archive_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/file_handle.h"
#include "platform/file_system.h"

namespace teishutsu::zip {
namespace {

// What the output must hold: writes overwrite and extend, a cut moves the
// position back to the end when it lay beyond it.
struct Model {
    std::vector<std::uint8_t> bytes;
    std::uint64_t position = 0;
    void Write(const std::uint8_t* data, std::size_t sizeBytes) {
        if (position + sizeBytes > bytes.size()) bytes.resize(position + sizeBytes);
        std::memcpy(bytes.data() + position, data, sizeBytes);
        position += sizeBytes;
    }
    void Truncate(std::uint64_t sizeBytes) {
        bytes.resize(sizeBytes);
        position = std::min<std::uint64_t>(position, sizeBytes);
    }
};

std::vector<std::uint8_t> FileBytes(FileHandle& file, std::uint64_t sizeBytes) {
    std::vector<std::uint8_t> bytes(sizeBytes);
    EXPECT_TRUE(file.ReadExactAt(0, bytes.data(), bytes.size()));
    std::uint8_t beyond = 0;
    EXPECT_FALSE(file.ReadExactAt(sizeBytes, &beyond, 1)) << "the file is longer";
    return bytes;
}

// Writes at the end, rewrites of earlier bytes (in the buffer, before it,
// across its end), cuts and writes larger than the buffer, in a seeded mix:
// the file holds what the model holds after every flush.
TEST(FileOutputTest, HoldsWhatWasWrittenWhereverTheBytesWere) {
    Text path;
    FileHandle file = FileHandle::CreateTemporary(SystemTempFolder(), "teishutsu-output-", path);
    ASSERT_TRUE(file.IsOpen());
    FileOutput output(file);
    Model model;
    std::mt19937 random(7);
    std::vector<std::uint8_t> data;
    for (int step = 0; step < 3000; ++step) {
        const auto kind = random() % 10;
        const std::uint64_t size = model.bytes.size();
        if (kind <= 4 || size == 0) {
            // At the end, now and then more than the buffer takes.
            const std::size_t bytes = random() % 50 == 0 ? 300'000 : 1 + random() % 3000;
            data.resize(bytes);
            for (std::uint8_t& byte : data) byte = static_cast<std::uint8_t>(random());
            output.Seek(size);
            model.position = size;
            output.Write(data.data(), data.size());
            model.Write(data.data(), data.size());
        } else if (kind <= 7) {
            // Over earlier bytes, near the end (a header) or anywhere.
            const std::uint64_t back =
                kind == 5 ? random() % size : std::min<std::uint64_t>(size, 1 + random() % 4000);
            const std::uint64_t at = size - back;
            data.resize(1 + random() % 600);
            for (std::uint8_t& byte : data) byte = static_cast<std::uint8_t>(random());
            output.Seek(at);
            model.position = at;
            output.Write(data.data(), data.size());
            model.Write(data.data(), data.size());
        } else if (kind == 8) {
            const std::uint64_t cut = size - std::min<std::uint64_t>(size, random() % 5000);
            output.Truncate(cut);
            model.Truncate(cut);
        } else {
            output.Flush();
            ASSERT_TRUE(FileBytes(file, output.SizeBytes()) == model.bytes) << "step " << step;
        }
        ASSERT_EQ(output.SizeBytes(), model.bytes.size()) << "step " << step;
    }
    output.Flush();
    EXPECT_TRUE(FileBytes(file, output.SizeBytes()) == model.bytes);
}

}  // namespace
}  // namespace teishutsu::zip
