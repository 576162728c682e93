#pragma once
// SipHash with the number of compression and finalisation rounds as
// parameters: the cache's source ids use SipHash-1-3 with zero keys, and the
// published SipHash-2-4 vectors check the same code.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace morvane::cache::detail {

class SipHasher {
public:
    SipHasher(std::uint64_t k0, std::uint64_t k1, int c_rounds, int d_rounds)
        : c_rounds_(c_rounds), d_rounds_(d_rounds) {
        v0_ = k0 ^ 0x736f6d6570736575ULL;
        v1_ = k1 ^ 0x646f72616e646f6dULL;
        v2_ = k0 ^ 0x6c7967656e657261ULL;
        v3_ = k1 ^ 0x7465646279746573ULL;
    }

    // Feeds bytes; successive calls hash their concatenation.
    void write(std::span<const std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) {
            tail_ |= static_cast<std::uint64_t>(b) << (8 * (length_ % 8));
            ++length_;
            if (length_ % 8 == 0) {
                compress(tail_);
                tail_ = 0;
            }
        }
    }

    std::uint64_t finish() const {
        SipHasher copy = *this;
        std::uint64_t last = copy.tail_ | (static_cast<std::uint64_t>(copy.length_ & 0xFF) << 56);
        copy.compress(last);
        copy.v2_ ^= 0xFF;
        for (int i = 0; i < copy.d_rounds_; ++i) copy.round();
        return copy.v0_ ^ copy.v1_ ^ copy.v2_ ^ copy.v3_;
    }

private:
    void compress(std::uint64_t m) {
        v3_ ^= m;
        for (int i = 0; i < c_rounds_; ++i) round();
        v0_ ^= m;
    }

    void round() {
        v0_ += v1_;
        v1_ = std::rotl(v1_, 13);
        v1_ ^= v0_;
        v0_ = std::rotl(v0_, 32);
        v2_ += v3_;
        v3_ = std::rotl(v3_, 16);
        v3_ ^= v2_;
        v0_ += v3_;
        v3_ = std::rotl(v3_, 21);
        v3_ ^= v0_;
        v2_ += v1_;
        v1_ = std::rotl(v1_, 17);
        v1_ ^= v2_;
        v2_ = std::rotl(v2_, 32);
    }

    int c_rounds_;
    int d_rounds_;
    std::uint64_t v0_, v1_, v2_, v3_;
    std::uint64_t tail_ = 0;
    std::uint64_t length_ = 0;
};

}  // namespace morvane::cache::detail
