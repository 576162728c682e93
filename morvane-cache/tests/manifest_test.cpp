/*
 * Checks the binary form of a SourceManifest in both directions: encoding sample_manifest must
 * give exactly the bytes spelled out in kSampleHex, and decoding those bytes must give the
 * manifest back. The two samples state one value twice, by hand, so a change to either needs the
 * same change in the other. The damage tests patch that same byte string at fixed offsets, which
 * move when the path or format text changes length.
 */
#include "morvane/cache/cache.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace morvane::cache;

namespace {

// A high digit waits in nibble until its partner arrives, and -1 means none is waiting, so
// separators may fall anywhere. Only lowercase letters count as digits, and an unpaired last digit
// is dropped.
std::vector<std::uint8_t> from_hex(std::string_view hex) {
    std::vector<std::uint8_t> out;
    int nibble = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else
            continue;  // spaces and separators
        if (nibble < 0) {
            nibble = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(nibble * 16 + v));
            nibble = -1;
        }
    }
    return out;
}

SourceManifest sample_manifest() {
    SourceManifest m;
    m.fingerprint.path = "/videos/clip0001.mp4";  // 20 bytes
    m.fingerprint.size = 0x0102030405060708ULL;
    // The cast must come before the shift, because shifting a 64-bit value by 64 is undefined.
    m.fingerprint.mtime_ns = (static_cast<uint128_t>(0x1122334455667788ULL) << 64) | 0x99aabbccddeeff00ULL;
    m.spec = {1280, 720, "yuv420p"};
    // Just past the 32-bit range: a cursor cut to 32 bits would come out as 0.
    m.write_cursor = 0x0000000100000000ULL;
    m.index[-1] = {0, 100, 7};
    m.index[0] = {100, 0x01020304, 0x10};
    m.index[3000] = {0xfffffffffULL, 1, 0xffffffffffffffffULL};
    return m;
}

// Field by field, as the file format lays them out.
const char* const kSampleHex =
    "1400000000000000"                          // n = 20
    "2f766964656f732f636c6970303030312e6d7034"  // "/videos/clip0001.mp4"
    "0807060504030201"                          // size
    "00ffeeddccbbaa99 8877665544332211"         // mtime_ns, 128 bits
    "00050000"                                  // width 1280
    "d0020000"                                  // height 720
    "0700000000000000"                          // m = 7
    "79757634323070"                            // "yuv420p"
    "0000000001000000"                          // write_cursor
    "0300000000000000"                          // k = 3
    "ffffffffffffffff 0000000000000000 64000000 0700000000000000"
    "0000000000000000 6400000000000000 04030201 1000000000000000"
    "b80b000000000000 ffffffff0f000000 01000000 ffffffffffffffff";

}  // namespace

TEST(Manifest, EncodesTheExactLittleEndianLayout) {
    const auto bytes = encode_manifest(sample_manifest());
    // The fixed fields take 8 + 8 + 16 + 4 + 4 + 8 + 8 + 8 = 64 bytes; each index entry takes 8
    // for its key and 8 + 4 + 8 for its values.
    EXPECT_EQ(bytes.size(), 64u + 20u + 7u + 3u * 28u);
    EXPECT_EQ(bytes.size(), 175u);
    EXPECT_EQ(bytes, from_hex(kSampleHex));
}

TEST(Manifest, DecodesWhatItEncodesAndIgnoresTrailingBytes) {
    auto bytes = from_hex(kSampleHex);
    auto decoded = decode_manifest(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, sample_manifest());

    bytes.insert(bytes.end(), {1, 2, 3, 4, 5});
    decoded = decode_manifest(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, sample_manifest());

    SourceManifest empty;
    auto empty_bytes = encode_manifest(empty);
    EXPECT_EQ(empty_bytes.size(), 64u);
    EXPECT_EQ(decode_manifest(empty_bytes), empty);
}

TEST(Manifest, RejectsEveryFileThatEndsEarly) {
    const auto bytes = from_hex(kSampleHex);
    for (std::size_t len = 0; len < bytes.size(); ++len)
        EXPECT_FALSE(decode_manifest(std::span(bytes).first(len))) << "length " << len;
}

// Damaged or hostile lengths must be refused before anything is allocated
// for them (under AddressSanitizer a huge allocation would abort the test).
TEST(Manifest, RejectsDamagedLengthsAndTexts) {
    struct Case {
        const char* what;
        std::size_t offset;
        std::vector<std::uint8_t> patch;
    };
    const std::vector<std::uint8_t> max64(8, 0xff);
    // Offsets into the sample: 0 path length, 8 path text, 60 format length, 68 format text, 83
    // entry count. The overflowing count is 0x0924924924924925; times 28 it is 2^64 + 12, which
    // wraps to 12 and would seem to fit the 84 bytes that remain.
    const Case cases[] = {
        {"path length 2^64-1", 0, max64},
        {"path length 2^63", 0, {0, 0, 0, 0, 0, 0, 0, 0x80}},
        {"path length one past the file", 0, {175 - 8 + 1, 0, 0, 0, 0, 0, 0, 0}},
        {"format length 2^64-1", 60, max64},
        {"format length past the file", 60, {0xff, 0xff, 0xff, 0, 0, 0, 0, 0}},
        {"entry count 2^64-1", 83, max64},
        {"entry count one too many", 83, {4, 0, 0, 0, 0, 0, 0, 0}},
        {"entry count overflowing times 28", 83, {0x25, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24, 0x09}},
        {"path with a lone continuation byte", 8, {0x80}},
        {"path with an overlong slash", 8, {0xc0, 0xaf}},
        {"path with a surrogate", 8, {0xed, 0xa0, 0x80}},
        {"path with a truncated sequence", 27, {0xe2}},
        {"format above U+10FFFF", 68, {0xf4, 0x90, 0x80, 0x80}},
    };
    const auto good = from_hex(kSampleHex);
    for (const auto& c : cases) {
        auto bytes = good;
        std::copy(c.patch.begin(), c.patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.offset));
        EXPECT_FALSE(decode_manifest(bytes)) << c.what;
    }
    // Valid multi-byte UTF-8 is kept as is.
    auto m = sample_manifest();
    m.fingerprint.path = "/v/\xe2\x82\xac\xf0\x9f\x8e\xac.mp4";
    EXPECT_EQ(decode_manifest(encode_manifest(m)), m);
}

// Random damage never crashes the reader, and whatever it accepts is a
// manifest that encodes and decodes to itself.
TEST(Manifest, SurvivesRandomDamage) {
    const auto good = from_hex(kSampleHex);
    std::mt19937 rng(12345);
    int accepted = 0;
    for (int round = 0; round < 5000; ++round) {
        auto bytes = good;
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < flips; ++i) bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
        // The + 1 lets the new length run from 0, an empty file, up to the full size.
        if (rng() % 3 == 0) bytes.resize(rng() % (bytes.size() + 1));
        auto decoded = decode_manifest(bytes);
        if (!decoded) continue;
        ++accepted;
        // Manifests are compared rather than bytes, since accepted input may carry bytes the
        // reader ignores: a count damaged from 3 to 2 leaves the last 28 bytes trailing.
        ASSERT_EQ(decode_manifest(encode_manifest(*decoded)), decoded);
    }
    // With no accepted round, the check above would never have run.
    EXPECT_GT(accepted, 0);
}
