/*
 * Checks the encryption engine, and the stream built on it, against ReferenceCipher, a separate
 * model that works one byte at a time. Plain makes repeatable input and VectorSink gathers what
 * EncryptStream puts out. Where bytes must match exactly, a seeded random source makes the header
 * repeatable; where decoding is enough, the system's source is used. The cipher's keys change with
 * the bytes that pass through, so the model has to be fed in the same order as the engine.
 */
#include "zip/zip_encryption.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "reference_cipher.h"

namespace teishutsu {
namespace {

using testing::ReferenceCipher;

// Appends each write, so the header and the data that follows it end up in one run, in the order
// the stream passed them on.
class VectorSink final : public ByteSink {
  public:
    void Write(const std::uint8_t* data, std::size_t sizeBytes) override {
        bytes.insert(bytes.end(), data, data + sizeBytes);
    }
    std::vector<std::uint8_t> bytes;
};

// The i / 251 term keeps the pattern from repeating after 256 bytes: byte 0 is 0, but byte 256 is
// 256 * 7 + 1 = 1793, which is 1 in its low eight bits.
std::vector<std::uint8_t> Plain(std::size_t sizeBytes) {
    std::vector<std::uint8_t> bytes(sizeBytes);
    for (std::size_t i = 0; i < sizeBytes; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

// Covers no password, one letter, punctuation, Shift_JIS bytes above 0x7F (which are negative
// where char is signed) and 303 bytes. The empty one serves the key test only; the tests that make
// a header skip it.
const std::string kPasswords[] = {"", "a", "Wq7!rN2$kT9%", Sjis("表ソ試験パスワード"),
                                  std::string(300, 'x') + "end"};

TEST(ZipEncryptionTest, KeysStartAtTheApplicationNoteValuesAndFollowThePassword) {
    const ZipEncryptEngine::Keys initial = ZipEncryptEngine::KeysForPassword("");
    EXPECT_EQ(initial.key0, 0x12345678U);
    EXPECT_EQ(initial.key1, 0x23456789U);
    EXPECT_EQ(initial.key2, 0x34567890U);
    for (const std::string& password : kPasswords) {
        const ReferenceCipher reference(password);
        const ZipEncryptEngine::Keys keys = ZipEncryptEngine::KeysForPassword(password);
        // Within an update key0 feeds key1 and key1 feeds key2, so the first of the three to
        // differ shows at which step the engine went astray.
        EXPECT_EQ(keys.key0, reference.k0) << password;
        EXPECT_EQ(keys.key1, reference.k1) << password;
        EXPECT_EQ(keys.key2, reference.k2) << password;
    }
}

TEST(ZipEncryptionTest, HeaderAndDataMatchTheReferenceCipher) {
    // The engine's output, header and data, is what the reference makes of
    // the same ten random bytes: the double pass over them, then the check
    // bytes, then the data with the keys the header left.
    const std::uint32_t dosTime = 0xA5C3;
    for (const std::string& password : kPasswords) {
        if (password.empty()) continue;
        SeededRandomSource random(42);
        // Two sources with one seed give the same bytes: the stream draws from one, and the test
        // takes the ten header bytes it needs from the other.
        SeededRandomSource sameRandom(42);
        std::uint8_t randomBytes[10];
        sameRandom.Fill(randomBytes, sizeof(randomBytes));

        VectorSink sink;
        // The time sits in the upper half of the argument, so 0xA5C3 becomes 0xA5C30000. The
        // stream puts out its 12-byte header even if no data follows.
        EncryptStream stream(sink, password, dosTime << 16, random);
        const auto plain = Plain(5000);
        stream.Write(plain.data(), plain.size());

        ReferenceCipher first(password);
        std::vector<std::uint8_t> expected;
        for (const std::uint8_t r : randomBytes) expected.push_back(first.Encrypt(r));
        // The second pass starts again from the password's keys, not from those the first pass
        // left. This one cipher then runs on through the check bytes and the data, 5012 bytes in
        // all.
        ReferenceCipher second(password);
        for (std::uint8_t& h : expected) h = second.Encrypt(h);
        // The low byte goes first: 0xC3 is header byte 10 and 0xA5 is byte 11.
        expected.push_back(second.Encrypt(dosTime & 0xFF));
        expected.push_back(second.Encrypt(dosTime >> 8));
        for (const std::uint8_t p : plain) expected.push_back(second.Encrypt(p));
        EXPECT_EQ(sink.bytes, expected) << password;
    }
}

TEST(ZipEncryptionTest, AHeaderFromThePasswordsKeysIsTheHeaderFromThePassword) {
    for (const std::string& password : kPasswords) {
        if (password.empty()) continue;
        SeededRandomSource random(9);
        SeededRandomSource sameRandom(9);
        ZipEncryptEngine byPassword;
        ZipEncryptEngine byKeys;
        const auto expected = byPassword.CreateHeader(password, 0xBEEFU << 16, random);
        const auto header = byKeys.CreateHeader(ZipEncryptEngine::KeysForPassword(password),
                                                0xBEEFU << 16, sameRandom);
        EXPECT_EQ(header, expected) << password;
        // Equal headers are not enough: the keys left behind encrypt the data, so they have to
        // agree too.
        EXPECT_EQ(byKeys.keys(), byPassword.keys()) << password;
        EXPECT_TRUE(byKeys.ready());
    }
}

TEST(ZipEncryptionTest, TwelfthHeaderByteDecodesToTheHighByteOfTheTime) {
    const std::string password = "Wq7!rN2$kT9%";
    const std::uint32_t dosTime = 0x7B2D;
    VectorSink sink;
    { EncryptStream stream(sink, password, dosTime << 16, SystemRandom()); }
    // Stops the test on a short header, because decoded[10] and decoded[11] are read below.
    ASSERT_EQ(sink.bytes.size(), kEncryptionHeaderBytes);  // an empty entry: the header alone

    ReferenceCipher right(password);
    std::vector<std::uint8_t> decoded;
    for (const std::uint8_t b : sink.bytes) decoded.push_back(right.Decrypt(b));
    EXPECT_EQ(decoded[10], dosTime & 0xFF);
    EXPECT_EQ(decoded[11], dosTime >> 8);

    // A wrong password passes the one-byte check about once in 256 tries.
    int passes = 0;
    for (int i = 0; i < 2000; ++i) {
        ReferenceCipher wrong("wrong" + std::to_string(i));
        std::uint8_t last = 0;
        // All twelve bytes have to be decoded to reach the last one, since each plain byte changes
        // the keys for the next.
        for (const std::uint8_t b : sink.bytes) last = wrong.Decrypt(b);
        if (last == (dosTime >> 8)) ++passes;
    }
    // 2000 / 256 is about 8 expected passes, so 30 leaves ample room for chance while the header
    // stays random from run to run.
    EXPECT_LT(passes, 30);
}

TEST(ZipEncryptionTest, StreamsOfTheSameDataDifferButBothDecode) {
    const std::string password = "secret";
    const auto plain = Plain(1000);
    VectorSink a;
    VectorSink b;
    {
        EncryptStream first(a, password, 0x12340000, SystemRandom());
        first.Write(plain.data(), plain.size());
        EncryptStream second(b, password, 0x12340000, SystemRandom());
        second.Write(plain.data(), plain.size());
    }
    // Both streams have the same password, time and data, so a difference must come from the ten
    // random bytes.
    EXPECT_NE(std::vector<std::uint8_t>(a.bytes.begin(), a.bytes.begin() + 10),
              std::vector<std::uint8_t>(b.bytes.begin(), b.bytes.begin() + 10));
    EXPECT_NE(a.bytes, b.bytes);
    for (const auto* bytes : {&a.bytes, &b.bytes}) {
        // One cipher decodes the header and the data, because the data continues with the keys the
        // header left.
        ReferenceCipher cipher(password);
        std::vector<std::uint8_t> decoded;
        for (const std::uint8_t c : *bytes) decoded.push_back(cipher.Decrypt(c));
        EXPECT_EQ(decoded[11], 0x12);
        EXPECT_EQ(std::vector<std::uint8_t>(decoded.begin() + 12, decoded.end()), plain);
    }
}

TEST(ZipEncryptionTest, SplitWritesEqualOneWriteAndLeaveTheCallersBytesAlone) {
    const auto plain = Plain(200'000);  // larger than one internal piece
    VectorSink whole;
    {
        SeededRandomSource random(7);
        EncryptStream stream(whole, "pw", 0, random);
        // Written from a copy that is compared afterwards: encrypting in place inside the caller's
        // buffer would show here.
        auto copy = plain;
        stream.Write(copy.data(), copy.size());
        EXPECT_EQ(copy, plain);
    }
    // Holds single bytes, empty writes and writes of 65536 bytes or more; whatever a split leaves
    // over goes out in one last write.
    const std::vector<std::size_t> splits[] = {{1, 1, 1}, {0, 5, 0, 65536, 3}, {12, 70000, 1}};
    for (const auto& split : splits) {
        VectorSink pieces;
        // The seed used for the whole write, so the headers agree and only the splitting can make
        // a difference.
        SeededRandomSource random(7);
        EncryptStream stream(pieces, "pw", 0, random);
        std::size_t done = 0;
        for (const std::size_t size : split) {
            stream.Write(plain.data() + done, size);
            done += size;
        }
        stream.Write(plain.data() + done, plain.size() - done);
        // Compared while the stream still exists, so the bytes must have reached the sink by the
        // time Write returns.
        EXPECT_EQ(pieces.bytes, whole.bytes);
    }
}

TEST(ZipEncryptionTest, EveryLengthAndEverySplitMatchesTheReferenceByteByByte) {
    // The engine takes two bytes a step: odd lengths, an odd byte left over
    // at the end of one call and taken up by the next, and the keys each
    // call leaves must all be what the byte-by-byte model gives.
    const std::vector<std::size_t> splits[] = {
        {0},        {1}, {2}, {3}, {7}, {64}, {1, 1}, {1, 2, 3}, {3, 5, 0, 2}, {2, 1, 255, 4},
        {999, 1000}};
    const auto plain = Plain(4096);
    for (const std::string& password : kPasswords) {
        if (password.empty()) continue;
        for (const auto& split : splits) {
            SeededRandomSource random(3);
            ZipEncryptEngine engine;
            engine.CreateHeader(password, 0x1234U << 16, random);
            ReferenceCipher reference("");
            // The model takes over the engine's keys after the header, so only the data is
            // compared here and the header is not worked out again.
            reference.k0 = engine.keys().key0;
            reference.k1 = engine.keys().key1;
            reference.k2 = engine.keys().key2;
            std::size_t done = 0;
            for (const std::size_t size : split) {
                // EncodeBuffer overwrites what it is given, so it gets a copy and plain stays as
                // input for the model.
                std::vector<std::uint8_t> bytes(
                    plain.begin() + static_cast<std::ptrdiff_t>(done),
                    plain.begin() + static_cast<std::ptrdiff_t>(done + size));
                engine.EncodeBuffer(bytes.data(), bytes.size());
                for (std::size_t i = 0; i < size; ++i) {
                    // Ends the test at the first wrong byte, as the bytes after it would mostly be
                    // wrong as well.
                    ASSERT_EQ(bytes[i], reference.Encrypt(plain[done + i]))
                        << password << " byte " << done + i;
                }
                done += size;
                const ZipEncryptEngine::Keys expected{reference.k0, reference.k1, reference.k2};
                // Checked after each call and not just at the end: with {3, 5, 0, 2} the keys must
                // be right after 3, 8, 8 and 10 bytes.
                EXPECT_EQ(engine.keys(), expected) << password << " after " << done;
            }
        }
    }
}

TEST(ZipEncryptionTest, EncodeBufferCarriesTheKeysAcrossCalls) {
    SeededRandomSource random(1);
    ZipEncryptEngine engine;
    EXPECT_FALSE(engine.ready());
    engine.CreateHeader("pw", 0, random);
    EXPECT_TRUE(engine.ready());
    // Copied after the header, so both engines start from the same keys and then go on
    // independently.
    ZipEncryptEngine copy = engine;
    auto once = Plain(100);
    engine.EncodeBuffer(once.data(), once.size());
    auto twice = Plain(100);
    copy.EncodeBuffer(twice.data(), 30);
    copy.EncodeBuffer(twice.data() + 30, 70);
    EXPECT_EQ(once, twice);
    EXPECT_EQ(engine.keys(), copy.keys());
}

}  // namespace
}  // namespace teishutsu
