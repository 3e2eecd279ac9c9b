// What one parse of a file costs: the bytes it holds and the model built
// over them. A file of bare CRs once took eighty bytes a line in line
// records, eighty times the file. This program counts every allocation
// (operator new is replaced below), so what the parser allocates is measured
// without depending on the machine.
#include "common/ini_text.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <gtest/gtest.h>

namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void* Allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    const std::size_t live = liveBytes += malloc_usable_size(block);
    std::size_t peak = peakBytes.load();
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
    return block;
}

void Release(void* block) noexcept {
    if (block == nullptr) return;
    liveBytes -= malloc_usable_size(block);
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* block) noexcept {
    Release(block);
}
void operator delete[](void* block) noexcept {
    Release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    Release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    Release(block);
}

namespace teishutsu {
namespace {

// The most a parse allocated above what was live when it began.
class AllocationPeak {
  public:
    AllocationPeak() : base_(liveBytes.load()) { peakBytes = base_; }
    std::size_t Bytes() const { return peakBytes.load() - base_; }

  private:
    std::size_t base_;
};

Text Repeated(const Text& line, std::size_t totalBytes) {
    Text contents;
    contents.reserve(totalBytes);
    while (contents.size() + line.size() <= totalBytes) contents += line;
    return contents;
}

// The model grows with the file, so a mebibyte shows its share as well as
// the 16 MiB the file functions read at most.
constexpr std::size_t kFileBytes = std::size_t{1} << 20;

// Files of the shortest lines of each kind the parser keeps or passes over.
// The model takes at most two bytes per byte of the file, allocated once,
// besides the bytes themselves.
TEST(IniTextTest, AParseTakesAtMostTwiceTheFileBesidesItsBytes) {
    const struct {
        const char* name;
        Text line;
    } cases[] = {
        {"bare CR", "\r"},
        {"bare LF", "\n"},
        {"CR LF", "\r\n"},
        {"keys without a value", "a\r"},
        {"keys with an empty name", "=\r"},
        {"short keys", "k=v\r\n"},
        {"empty section headers", "[]\r"},
        {"comments", ";\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Text contents = Repeated(c.line, kFileBytes);
        const AllocationPeak peak;
        const IniText parsed(std::move(contents));
        EXPECT_LE(peak.Bytes(), 2 * kFileBytes + 4096) << peak.Bytes();
        // Questions allocate no model of their own.
        const AllocationPeak asked;
        EXPECT_EQ(parsed.Value("none", "k", "default"), "default");
        EXPECT_EQ(parsed.Value("", "none", "default"), "default");
        EXPECT_LE(asked.Bytes(), 4096U);
    }
}

// One sort order of four bytes a key, and nothing kept per entry.
TEST(IniTextTest, ASectionOfManyKeysIsWalkedWithoutAModelOfItsEntries) {
    const Text line = "a=1\r";
    const IniText parsed(Repeated(line, kFileBytes));
    const std::size_t keyCount = kFileBytes / line.size();
    std::size_t seen = 0;
    bool allFirstValue = true;
    const AllocationPeak peak;
    parsed.ForEachInSection("", [&](const IniKeyValue& entry) {
        ++seen;
        allFirstValue = allFirstValue && entry.key == "a" && entry.value == "1";
    });
    EXPECT_EQ(seen, keyCount);
    EXPECT_TRUE(allFirstValue);
    EXPECT_LE(peak.Bytes(), 4 * keyCount + 4096);
}

}  // namespace
}  // namespace teishutsu
