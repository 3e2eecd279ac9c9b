#include "zip/ordered_entry_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/error.h"

namespace teishutsu::zip {
namespace {

class MemoryOutput final : public ArchiveOutput {
  public:
    void Write(const std::uint8_t* data, std::size_t sizeBytes) override {
        if (position_ + sizeBytes > bytes_.size()) bytes_.resize(position_ + sizeBytes);
        std::memcpy(bytes_.data() + position_, data, sizeBytes);
        position_ += sizeBytes;
    }
    void Seek(std::uint64_t position) override { position_ = position; }
    void Truncate(std::uint64_t sizeBytes) override {
        bytes_.resize(sizeBytes);
        position_ = std::min<std::uint64_t>(position_, sizeBytes);
    }
    std::uint64_t SizeBytes() const override { return bytes_.size(); }
    std::string Bytes() const { return std::string(bytes_.begin(), bytes_.end()); }

  private:
    std::vector<std::uint8_t> bytes_;
    std::uint64_t position_ = 0;
};

// Entry k: a header of 8 bytes rewritten at the end (as a local header is),
// then k-dependent data in pieces; every fifth entry is large enough to
// outgrow what an entry may hold before its turn, and every seventh is cut
// back and written again (as a deflate that came out longer is stored).
std::string MakeEntryBytes(std::size_t k) {
    const std::size_t size = k % 5 == 0 ? 100'000 + k * 100 : 1 + k * 37 % 5000;
    std::string bytes = "HEAD" + std::to_string(100000 + k).substr(2);
    bytes.resize(8 + size);
    for (std::size_t i = 0; i < size; ++i) bytes[8 + i] = static_cast<char>('a' + (k + i) % 26);
    return bytes;
}

const std::string& EntryBytes(std::size_t k) {
    static const std::vector<std::string> entries = [] {
        std::vector<std::string> all;
        for (std::size_t i = 0; i < 500; ++i) all.push_back(MakeEntryBytes(i));
        return all;
    }();
    return entries.at(k);
}

void ProduceEntry(std::size_t k, EntrySink& sink) {
    const std::string& bytes = EntryBytes(k);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    sink.Write(reinterpret_cast<const std::uint8_t*>("????????"), 8);
    if (k % 7 == 0) {
        sink.Write(data + 8, std::min<std::size_t>(bytes.size() - 8, 70'000));
        sink.Truncate(8);
    }
    for (std::size_t at = 8; at < bytes.size(); at += 4096) {
        sink.Write(data + at, std::min<std::size_t>(4096, bytes.size() - at));
        if (k % 11 == 3) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    const std::uint64_t end = sink.SizeBytes();
    sink.Seek(0);
    sink.Write(data, 8);
    sink.Seek(end);
}

OrderedWriteLimits Limits(int threads, std::size_t entryBytes, std::size_t totalBytes) {
    OrderedWriteLimits limits;
    limits.threadCount = threads;
    limits.entryMemoryBytes = entryBytes;
    limits.totalMemoryBytes = totalBytes;
    return limits;
}

TEST(OrderedEntryWriter, WritesEveryEntryInOrderWhateverTheThreads) {
    constexpr std::size_t kEntries = 200;
    std::string expected;
    for (std::size_t k = 0; k < kEntries; ++k) expected += EntryBytes(k) + "|";
    for (const int threads : {1, 2, 5, 8}) {
        MemoryOutput output;
        OrderedEntryWriter writer(output, Limits(threads, 64 * 1024, 256 * 1024));
        std::vector<std::uint64_t> starts;
        writer.Run(kEntries, ProduceEntry,
                   [&](std::size_t k, std::uint64_t start) {
                       EXPECT_EQ(k, starts.size());
                       EXPECT_EQ(output.SizeBytes(), start + EntryBytes(k).size());
                       starts.push_back(start);
                       output.Write(reinterpret_cast<const std::uint8_t*>("|"), 1);
                   },
                   {});
        EXPECT_TRUE(output.Bytes() == expected) << threads << " threads";
        EXPECT_EQ(starts.size(), kEntries);
    }
}

// An entry that awaits its turn goes on only once every entry before it is
// in the output, wherever it awaits it (before any byte, after bytes held in
// memory, after it became the head anyway), and the output is as without.
TEST(OrderedEntryWriter, AnEntryThatAwaitsItsTurnGoesOnAfterTheEntriesBeforeIt) {
    constexpr std::size_t kEntries = 120;
    std::string expected;
    for (std::size_t k = 0; k < kEntries; ++k) expected += EntryBytes(k) + "|";
    for (const int threads : {1, 2, 5}) {
        MemoryOutput output;
        OrderedEntryWriter writer(output, Limits(threads, 64 * 1024, 256 * 1024));
        std::atomic<std::size_t> finished{0};
        std::atomic<std::size_t> awaited{0};
        const auto produce = [&](std::size_t k, EntrySink& sink) {
            const auto check = [&] {
                sink.AwaitTurn();
                ++awaited;
                EXPECT_EQ(finished.load(), k) << "entry " << k << ", " << threads << " threads";
            };
            if (k % 3 == 1) check();
            ProduceEntry(k, sink);
            if (k % 3 == 2) check();
        };
        writer.Run(kEntries, produce,
                   [&](std::size_t k, std::uint64_t) {
                       EXPECT_EQ(finished.load(), k);
                       ++finished;
                       output.Write(reinterpret_cast<const std::uint8_t*>("|"), 1);
                   },
                   {});
        EXPECT_TRUE(output.Bytes() == expected) << threads << " threads";
        EXPECT_EQ(awaited.load(), 2 * kEntries / 3);
    }
}

TEST(OrderedEntryWriter, TheFirstErrorStopsEveryThreadAndIsRaised) {
    for (const int threads : {1, 4}) {
        MemoryOutput output;
        OrderedEntryWriter writer(output, Limits(threads, 16 * 1024, 64 * 1024));
        std::size_t finished = 0;
        const auto produce = [](std::size_t k, EntrySink& sink) {
            if (k == 37) throw Error("source 37 failed");
            // Entries that await their turn are stopped there too.
            if (k % 5 == 3) sink.AwaitTurn();
            ProduceEntry(k, sink);
        };
        try {
            writer.Run(
                500, produce, [&](std::size_t, std::uint64_t) { ++finished; }, [] {});
            ADD_FAILURE() << "no error raised with " << threads << " threads";
        } catch (const Error& error) {
            EXPECT_EQ(error.text(), "source 37 failed");
        }
        EXPECT_LE(finished, 37U);
    }
}

}  // namespace
}  // namespace teishutsu::zip
