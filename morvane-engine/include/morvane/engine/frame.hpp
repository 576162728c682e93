#pragma once
// CPU conversions of decoded pictures: into the compositor's YUV layer, into
// RGBA for the CPU fallback path, and to and from the frame cache's packed
// YUV 4:2:0 block. Pure functions; every failure is an EngineError::Preview
// with a fixed text.
//
// Chroma of 4:2:0 is (width / 2) x (height / 2) samples (integer halves), as
// the compositor and the frame cache hold it: with an odd size the last
// column or row has no chroma sample of its own and borrows its neighbour's.

#include "morvane/compositor/layer.hpp"
#include "morvane/decoder/video/frame.hpp"
#include "morvane/engine/error.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <utility>
#include <vector>

namespace morvane::engine {

// Length of the packed block of a width x height frame: the Y plane, then the
// U and V planes, each tightly packed: w * h + 2 * (w / 2) * (h / 2).
std::uint64_t packed_yuv420p_len(std::uint32_t width, std::uint32_t height);

// The frame's visible samples as one block for the frame cache. The block has
// no header; the reader must know the size. Only even, non-zero sizes of
// Yuv420p frames are packed.
std::expected<std::vector<std::uint8_t>, EngineError> pack_yuv420p(const decoder::DecodedFrame& frame);

// A Yuv420p frame of width x height from a packed block (strides w, w / 2,
// w / 2; timestamp 0; studio range, BT.601: the block holds no colour, so the
// reader sets the source's). A block of any other length than
// packed_yuv420p_len(width, height) is refused: a cached payload must match
// the size its source was registered with.
std::expected<decoder::DecodedFrame, EngineError> unpack_yuv420p(std::span<const std::uint8_t> bytes,
                                                                 std::uint32_t width, std::uint32_t height);

// Integer conversion of a Yuv420p frame to opaque RGBA8, in the matrix and
// range the frame names. Fails when the frame lacks a plane or a
// plane is too short for its rows.
std::expected<compositor::RgbaFrame, EngineError> yuv420p_to_rgba(const decoder::DecodedFrame& frame);

// The interleaved chroma of an NV12 frame split into tight U and V planes of
// (width / 2) x (height / 2) bytes each.
struct Nv12Chroma {
    std::vector<std::uint8_t> u;
    std::vector<std::uint8_t> v;
};
std::expected<Nv12Chroma, EngineError> deinterleave_nv12(const decoder::DecodedFrame& frame);

// The compositor's YUV layer content of a Yuv420p or NV12 frame. Yuv420p
// planes are copied whole with their own strides; NV12 chroma is split.
// RGBA frames belong to the CPU path and are refused.
std::expected<compositor::Yuv, EngineError> decoded_to_yuv_layer(const decoder::DecodedFrame& frame);
// The same, moving the Yuv420p planes and the NV12 luma plane out of a frame that is no
// longer needed instead of copying them.
std::expected<compositor::Yuv, EngineError> decoded_to_yuv_layer(decoder::DecodedFrame&& frame);

// Any decoded frame as tightly packed RGBA8, converted on the CPU.
std::expected<compositor::RgbaFrame, EngineError> legacy_decoded_to_rgba(const decoder::DecodedFrame& frame);

}  // namespace morvane::engine
