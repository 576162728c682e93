/*
 * Pins SipHasher to known outputs, first for the 2-4 and 1-3 round counts on whole messages, then
 * for messages fed in pieces. The last test does the same for SourceFingerprint ids, which are
 * SipHash-1-3 values. The expected numbers come from outside the hasher, except in the split test,
 * which compares it with itself and so relies on the fixed values for correctness.
 */
#include "diskcache/siphash.hpp"
#include "morvane/cache/cache.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

using morvane::cache::SourceFingerprint;
using morvane::cache::detail::SipHasher;

namespace {

// The reference key 00 01 .. 0f as the two little-endian halves.
constexpr std::uint64_t kK0 = 0x0706050403020100ULL;
constexpr std::uint64_t kK1 = 0x0f0e0d0c0b0a0908ULL;

// Bytes count up from 0 and would wrap after 255; the longest message used here has 63 bytes.
std::vector<std::uint8_t> counting_message(std::size_t length) {
    std::vector<std::uint8_t> m(length);
    for (std::size_t i = 0; i < length; ++i) m[i] = static_cast<std::uint8_t>(i);
    return m;
}

// Hashes the whole message in a single write. c is the number of rounds per 8-byte block and d the
// number of finishing rounds, so 2, 4 selects SipHash-2-4.
std::uint64_t hash(std::uint64_t k0, std::uint64_t k1, int c, int d, const std::vector<std::uint8_t>& m) {
    SipHasher h(k0, k1, c, d);
    h.write(m);
    return h.finish();
}

}  // namespace

// The published SipHash-2-4 64-bit vectors: key 00..0f, message 00 01 .. (len-1).
TEST(SipHash, MatchesPublishedSipHash24Vectors) {
    // The array index is the message length, so entry 0 belongs to the empty message.
    constexpr std::array<std::uint64_t, 64> expected = {
        0x726fdb47dd0e0e31, 0x74f839c593dc67fd, 0x0d6c8009d9a94f5a, 0x85676696d7fb7e2d, 0xcf2794e0277187b7,
        0x18765564cd99a68d, 0xcbc9466e58fee3ce, 0xab0200f58b01d137, 0x93f5f5799a932462, 0x9e0082df0ba9e4b0,
        0x7a5dbbc594ddb9f3, 0xf4b32f46226bada7, 0x751e8fbc860ee5fb, 0x14ea5627c0843d90, 0xf723ca908e7af2ee,
        0xa129ca6149be45e5, 0x3f2acc7f57c29bdb, 0x699ae9f52cbe4794, 0x4bc1b3f0968dd39c, 0xbb6dc91da77961bd,
        0xbed65cf21aa2ee98, 0xd0f2cbb02e3b67c7, 0x93536795e3a33e88, 0xa80c038ccd5ccec8, 0xb8ad50c6f649af94,
        0xbce192de8a85b8ea, 0x17d835b85bbb15f3, 0x2f2e6163076bcfad, 0xde4daaaca71dc9a5, 0xa6a2506687956571,
        0xad87a3535c49ef28, 0x32d892fad841c342, 0x7127512f72f27cce, 0xa7f32346f95978e3, 0x12e0b01abb051238,
        0x15e034d40fa197ae, 0x314dffbe0815a3b4, 0x027990f029623981, 0xcadcd4e59ef40c4d, 0x9abfd8766a33735c,
        0x0e3ea96b5304a7d0, 0xad0c42d6fc585992, 0x187306c89bc215a9, 0xd4a60abcf3792b95, 0xf935451de4f21df2,
        0xa9538f0419755787, 0xdb9acddff56ca510, 0xd06c98cd5c0975eb, 0xe612a3cb9ecba951, 0xc766e62cfcadaf96,
        0xee64435a9752fe72, 0xa192d576b245165a, 0x0a8787bf8ecb74b2, 0x81b3e73d20b49b6f, 0x7fa8220ba3b2ecea,
        0x245731c13ca42499, 0xb78dbfaf3a8d83bd, 0xea1ad565322a1a0b, 0x60e61c23a3795013, 0x6606d7e446282b93,
        0x6ca4ecb15c5f91e1, 0x9f626da15c9625f3, 0xe51b38608ef25f57, 0x958a324ceb064572,
    };
    for (std::size_t len = 0; len < expected.size(); ++len)
        EXPECT_EQ(hash(kK0, kK1, 2, 4, counting_message(len)), expected[len]) << "length " << len;
}

// SipHash-1-3 values from an independent implementation (OpenSSL's SIPHASH
// MAC with c-rounds 1, d-rounds 3), covering the block boundaries.
TEST(SipHash, MatchesIndependentSipHash13Values) {
    struct Case {
        std::size_t length;
        std::uint64_t expected;
    };
    // SipHash reads 8-byte blocks and puts the leftover bytes in a last block with the length.
    // Lengths 7 and 15 fill that last block; 8 and 16 leave no leftover bytes in it.
    const Case cases[] = {
        {0, 0xabac0158050fc4dc},  {1, 0xc9f49bf37d57ca93},  {7, 0xd3927d989bb11140},  {8, 0x369095118d299a8e},
        {15, 0xd320d86d2a519956}, {16, 0xcc4fdd1a7d908b66}, {63, 0x9d199062b7bbb3a8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hash(kK0, kK1, 1, 3, counting_message(c.length)), c.expected) << "length " << c.length;
    // Zero keys, as the source ids use them.
    EXPECT_EQ(hash(0, 0, 1, 3, {'a', 'b', 'c'}), 0xc03bc3a0042630f2ULL);
}

TEST(SipHash, SplitWritesHashTheirConcatenation) {
    // 41 bytes make five full blocks and one leftover byte.
    const auto message = counting_message(41);
    const std::uint64_t whole = hash(kK0, kK1, 1, 3, message);
    for (std::size_t cut1 = 0; cut1 <= message.size(); cut1 += 3) {
        // Starting at cut1 makes the middle piece empty on the first pass, so empty writes are
        // covered too. Cuts 3 and 8 give pieces of 3, 5 and 33 bytes, where the first block is
        // completed only by the second write.
        for (std::size_t cut2 = cut1; cut2 <= message.size(); cut2 += 5) {
            SipHasher h(kK0, kK1, 1, 3);
            std::span<const std::uint8_t> all(message);
            h.write(all.subspan(0, cut1));
            h.write(all.subspan(cut1, cut2 - cut1));
            h.write(all.subspan(cut2));
            ASSERT_EQ(h.finish(), whole) << cut1 << "/" << cut2;
        }
    }
}

// Ids name files that must stay valid between runs and machines; these were
// computed independently over path, 0xFF, size and mtime.
TEST(SourceFingerprintId, IsStableSipHash13OfPathSizeAndMtime) {
    SourceFingerprint a{"/media/clip.mp4", 1234, 1700000000123456789ULL};
    EXPECT_EQ(a.id(), 0x55ae23569ab9aba3ULL);
    // A two-byte UTF-8 character in the path, together with zero size and time, which still count
    // as hashed input.
    SourceFingerprint b{"caf\xc3\xa9.mov", 0, 0};
    EXPECT_EQ(b.id(), 0xce7761dd217d8855ULL);

    // Any change of path, size or time gives another id.
    SourceFingerprint other_path = a, other_size = a, other_time = a;
    other_path.path += "x";
    other_size.size += 1;
    // A single nanosecond, which would be lost if the time were rounded to seconds before hashing.
    other_time.mtime_ns += 1;
    EXPECT_NE(other_path.id(), a.id());
    EXPECT_NE(other_size.id(), a.id());
    EXPECT_NE(other_time.id(), a.id());
}
