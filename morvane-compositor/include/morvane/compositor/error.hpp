#pragma once
// The compositor's single error type: every failure of layer validation, device set-up
// and read-back is one of these values, each with a fixed message.

#include <cstdint>
#include <string>

namespace morvane::compositor {

class CompositorError {
public:
    enum class Kind {
        NoAdapter,         // "no GPU adapter available"
        RequestDevice,     // "failed to request GPU device: {}"
        InvalidCanvas,     // "invalid canvas dimensions: {}x{}"
        InvalidYuvLayer,   // "invalid YUV layer dimensions: {}x{}"
        RgbaSizeMismatch,  // "layer RGBA buffer size mismatch: got {} bytes, expected {}"
        BufferMapFailed,   // "GPU buffer map failed"
    };

    static CompositorError no_adapter() { return CompositorError(Kind::NoAdapter); }
    static CompositorError request_device(std::string device_error);
    static CompositorError invalid_canvas(std::uint32_t width, std::uint32_t height);
    static CompositorError invalid_yuv_layer(std::uint32_t width, std::uint32_t height);
    static CompositorError rgba_size_mismatch(std::uint64_t got_bytes, std::uint64_t expected_bytes);
    static CompositorError buffer_map_failed() { return CompositorError(Kind::BufferMapFailed); }

    Kind kind() const { return kind_; }
    // Width and height of InvalidCanvas and InvalidYuvLayer; got and expected byte counts of
    // RgbaSizeMismatch; 0 otherwise.
    std::uint64_t first() const { return first_; }
    std::uint64_t second() const { return second_; }
    // The device error text of RequestDevice; empty otherwise.
    const std::string& device_error() const { return device_error_; }

    std::string message() const;

    bool operator==(const CompositorError&) const = default;

private:
    explicit CompositorError(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::uint64_t first_ = 0;
    std::uint64_t second_ = 0;
    std::string device_error_;
};

}  // namespace morvane::compositor
