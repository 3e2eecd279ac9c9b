#include "zip/paged_buffer.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/error.h"
#include "zip_test_support.h"

namespace teishutsu {
namespace {

using testing::TempFolder;

std::vector<std::string> SwapFilesIn(const testing::fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : testing::fs::directory_iterator(folder)) {
        const std::string name = item.path().filename().string();
        if (name.rfind("VMS", 0) == 0) names.push_back(name);
    }
    return names;
}

std::vector<std::uint8_t> ReadAll(PagedBuffer& buffer) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(buffer.SizeBytes()));
    buffer.Seek(0);
    EXPECT_EQ(buffer.Read(bytes.data(), bytes.size()), bytes.size());
    return bytes;
}

TEST(PagedBufferTest, BehavesAsAPlainByteArrayAcrossSwapping) {
    // Writes, overwrites, seeks, reads and cuts checked against a vector; the
    // buffer grows past 500 KB, five times what it keeps in memory.
    TempFolder swap;
    std::vector<std::uint8_t> model;
    std::size_t peakBytes = 0;
    std::uint32_t state = 12345;
    const auto next = [&](std::uint32_t range) {
        state = state * 1664525U + 1013904223U;
        return (state >> 8) % range;
    };
    {
        PagedBuffer buffer(swap.kit());
        for (int step = 0; step < 3000; ++step) {
            const std::uint32_t action = next(10);
            if (action < 6) {  // write at a random place, often at the end
                const std::size_t at =
                    action < 3 ? model.size() : next(static_cast<std::uint32_t>(model.size() + 1));
                std::vector<std::uint8_t> data(next(9000));
                for (auto& b : data) b = static_cast<std::uint8_t>(next(256));
                buffer.Seek(at);
                buffer.Write(data.data(), data.size());
                if (model.size() < at + data.size()) model.resize(at + data.size());
                std::copy(data.begin(), data.end(),
                          model.begin() + static_cast<std::ptrdiff_t>(at));
                ASSERT_EQ(buffer.Position(), at + data.size());
            } else if (action < 9) {  // read a random range
                const std::size_t at = next(static_cast<std::uint32_t>(model.size() + 1));
                std::vector<std::uint8_t> read(next(12000));
                buffer.Seek(at);
                const std::size_t count = buffer.Read(read.data(), read.size());
                ASSERT_EQ(count, std::min(read.size(), model.size() - at));
                ASSERT_TRUE(std::equal(read.begin(),
                                       read.begin() + static_cast<std::ptrdiff_t>(count),
                                       model.begin() + static_cast<std::ptrdiff_t>(at)));
            } else if (model.size() > 500'000) {  // cut, then the stale bytes must not come back
                const std::size_t size = next(static_cast<std::uint32_t>(model.size()));
                buffer.Truncate(size);
                model.resize(size);
            }
            ASSERT_EQ(buffer.SizeBytes(), model.size());
            peakBytes = std::max(peakBytes, model.size());
        }
        EXPECT_GT(peakBytes, 500'000U);
        EXPECT_EQ(ReadAll(buffer), model);
        EXPECT_TRUE(buffer.HasSwapFile());
        EXPECT_EQ(ExtractFileName(buffer.SwapFilePath()).substr(0, 3), "VMS");
        EXPECT_EQ(ExtractFileDir(buffer.SwapFilePath()), swap.kit());
        // The swap file has no name in the folder while it is in use, so a
        // killed process leaves nothing behind either.
        EXPECT_TRUE(SwapFilesIn(swap.path()).empty());
    }
    EXPECT_TRUE(SwapFilesIn(swap.path()).empty());
}

TEST(PagedBufferTest, TwentyFivePagesStayInMemory) {
    TempFolder swap;
    PagedBuffer buffer(swap.kit());
    const std::vector<std::uint8_t> data(
        PagedBuffer::kPageSizeBytes * PagedBuffer::kMaxResidentPages, 0xAB);
    buffer.Write(data.data(), data.size());
    EXPECT_FALSE(buffer.HasSwapFile());
    const std::uint8_t one = 1;
    buffer.Write(&one, 1);
    EXPECT_TRUE(buffer.HasSwapFile());
}

TEST(PagedBufferTest, CutAndRegrownPagesReadAsWrittenNotAsBefore) {
    TempFolder swap;
    PagedBuffer buffer(swap.kit());
    const std::vector<std::uint8_t> old(300'000, 0x11);
    buffer.Write(old.data(), old.size());
    buffer.Truncate(10);
    const std::vector<std::uint8_t> fresh(200'000, 0x22);
    buffer.Write(fresh.data(), fresh.size());
    std::vector<std::uint8_t> expected(10 + fresh.size(), 0x22);
    std::fill_n(expected.begin(), 10, std::uint8_t{0x11});
    EXPECT_EQ(ReadAll(buffer), expected);
}

TEST(PagedBufferTest, SwapFailuresRaiseTheirMessages) {
    const std::vector<std::uint8_t> data(200'000, 0x5A);
    {
        TempFolder parent;
        const Text missing = parent.kit("missing");
        PagedBuffer buffer(missing);
        try {
            buffer.Write(data.data(), data.size());
            FAIL() << "no error";
        } catch (const Error& error) {
            EXPECT_EQ(error.text(), "VMS: Cannot open swap file " + missing + "\\VMSXXXXXX");
        }
    }
    {
        // A file size limit below what the swap file needs: the write fails.
        TempFolder swap;
        PagedBuffer buffer(swap.kit());
        struct rlimit saved {};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = saved;
        limited.rlim_cur = 8192;
        ::setrlimit(RLIMIT_FSIZE, &limited);
        std::string message;
        try {
            buffer.Write(data.data(), data.size());
        } catch (const Error& error) {
            message = error.text();
        }
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedHandler);
        EXPECT_EQ(message, "VMS: Failed to write 4096 bytes to swap file " + buffer.SwapFilePath());
        EXPECT_EQ(ExtractFileDir(buffer.SwapFilePath()), swap.kit());
    }
}

}  // namespace
}  // namespace teishutsu
