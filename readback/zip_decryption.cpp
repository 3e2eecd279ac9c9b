#include "readback/zip_decryption.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <utility>

namespace teishutsu {
namespace {

// Streams advanced in one loop. Each step of a stream is a chain of about
// 27 cycles but only some 25 instructions, two of them multiplies: eight
// streams keep the core busy (about 6.5 cycles a byte against 27 alone; four
// give 7.8), though their keys no longer all fit in registers.
constexpr std::size_t kLanes = 8;

// The key-stream byte of every key2: it depends on bits 2 to 15 alone (bit
// 1 is set and bit 0 only picks t or t - 1 of the pair t (t + 1)), so a
// look-up of 16 KiB replaces the multiply and the operations around it,
// some of the instructions that bound the lanes.
struct StreamBytes {
    std::array<std::uint8_t, std::size_t{1} << 14> bytes{};
    StreamBytes() {
        for (std::uint32_t i = 0; i < bytes.size(); ++i) {
            const std::uint32_t t = ((i << 2) & 0xFFFFU) | 2U;
            bytes[i] = static_cast<std::uint8_t>((t * (t ^ 1U)) >> 8);
        }
    }
};

struct Step {
    const z_crc_t* table;
    const std::uint8_t* stream;

    static Step Make() {
        static const z_crc_t* const crc = get_crc_table();
        static const StreamBytes streamBytes;
        return {crc, streamBytes.bytes.data()};
    }

    // Decrypts one byte and moves the keys past it.
    std::uint8_t operator()(ZipDecipher::Keys& keys, std::uint8_t cipher) const {
        const auto plain = static_cast<std::uint8_t>(cipher ^ stream[(keys.key2 >> 2) & 0x3FFFU]);
        Update(keys, plain);
        return plain;
    }

    void Update(ZipDecipher::Keys& keys, std::uint8_t plain) const {
        keys.key0 =
            static_cast<std::uint32_t>(table[(keys.key0 ^ plain) & 0xFFU]) ^ (keys.key0 >> 8);
        keys.key1 = (keys.key1 + (keys.key0 & 0xFFU)) * 134775813U + 1U;
        keys.key2 = static_cast<std::uint32_t>(table[(keys.key2 ^ (keys.key1 >> 24)) & 0xFFU]) ^
                    (keys.key2 >> 8);
    }
};

struct Lane {
    ZipDecipher::Keys keys;
    std::uint8_t* data = nullptr;
    std::size_t sizeBytes = 0;
    ZipDecipher* decipher = nullptr;
};

// Advances the first lanes (one for each of `Lanes`) by `steps` bytes each;
// every one of them has at least that many left. The lanes are spelled out
// rather than looped over, so that each one's keys stay in registers; and
// they are locals, which the stores through the data pointers cannot alias.
template <std::size_t... Lanes>
void Advance(Lane* lanes, std::size_t steps, const Step& step,
             [[maybe_unused]] std::index_sequence<Lanes...> laneIndices) {
    std::array<ZipDecipher::Keys, sizeof...(Lanes)> keys = {lanes[Lanes].keys...};
    const std::array<std::uint8_t*, sizeof...(Lanes)> data = {lanes[Lanes].data...};
    for (std::size_t i = 0; i < steps; ++i) {
        ((data[Lanes][i] = step(keys[Lanes], data[Lanes][i])), ...);
    }
    ((lanes[Lanes].keys = keys[Lanes], lanes[Lanes].data += steps, lanes[Lanes].sizeBytes -= steps),
     ...);
}

template <std::size_t... Counts>
void AdvanceAny(std::size_t count, Lane* lanes, std::size_t steps, const Step& step,
                [[maybe_unused]] std::index_sequence<Counts...> counts) {
    ((count == Counts + 1 ? Advance(lanes, steps, step, std::make_index_sequence<Counts + 1>())
                          : void()),
     ...);
}

}  // namespace

ZipDecipher::ZipDecipher(std::string_view password) {
    const Step step = Step::Make();
    for (const char c : password) step.Update(keys_, static_cast<std::uint8_t>(c));
}

void ZipDecipher::Decrypt(std::uint8_t* data, std::size_t sizeBytes) {
    const Step step = Step::Make();
    Keys keys = keys_;
    for (std::size_t i = 0; i < sizeBytes; ++i) data[i] = step(keys, data[i]);
    keys_ = keys;
}

void DecryptTogether(std::span<const DecryptRun> runs) {
    const Step step = Step::Make();
    std::array<Lane, kLanes> lanes{};
    std::size_t active = 0;
    std::size_t next = 0;
    for (;;) {
        while (active < kLanes && next < runs.size()) {
            const DecryptRun& run = runs[next++];
            if (run.sizeBytes > 0) {
                lanes[active++] = {run.decipher->keys(), run.data, run.sizeBytes, run.decipher};
            }
        }
        if (active == 0) return;
        std::size_t steps = lanes[0].sizeBytes;
        for (std::size_t l = 1; l < active; ++l) steps = std::min(steps, lanes[l].sizeBytes);
        AdvanceAny(active, lanes.data(), steps, step, std::make_index_sequence<kLanes>());
        // Finished lanes hand their keys back and make room for the next runs.
        std::size_t kept = 0;
        for (std::size_t l = 0; l < active; ++l) {
            if (lanes[l].sizeBytes == 0) {
                lanes[l].decipher->keys() = lanes[l].keys;
            } else {
                lanes[kept++] = lanes[l];
            }
        }
        active = kept;
    }
}

}  // namespace teishutsu
