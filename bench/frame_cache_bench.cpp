// Lookup latency of a cached 720p preview frame beside decoding the same
// frame from its H.264 source: the seek to the keyframe before it and the
// decode forward to it, which is what a cache miss costs. Goal: a hit costs
// at most 0.05x a decode.
//
// The source is generated with the ffmpeg command line into a temporary
// directory: 1280x720 at 24 fps, a keyframe every 48 frames; the frame timed
// lies 40 frames after its keyframe.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include "morvane/cache/cache.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using morvane::cache::FrameCache;
using morvane::cache::FrameSpec;
using morvane::cache::SourceFingerprint;

namespace {

// These sizes must agree with the literal size in main's ffmpeg command, because the decoded frame
// is checked against them.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// Frames 48 to 88 are decoded to reach it, 41 in all, so a change to the command's -g value
// changes what a miss costs here.
constexpr int kTargetFrame = 88;  // keyframe at 48
constexpr int kRounds = 40;

// The libav free functions take the address of the pointer and null it; the deleter's by-value
// parameter provides that address.
struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// Being noreturn, it lets callers use a result straight after the check without an error path.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "frame_cache bench: %s\n", what);
    std::exit(1);
}

// Keeps one demuxer and one decoder open across calls, so a timed decode pays for the seek and the
// decoding but not for opening the file.
class H264Source {
public:
    explicit H264Source(const fs::path& path) {
        AVFormatContext* raw = nullptr;
        if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) fail("cannot open the source");
        // Ownership passes only after a successful open, since avformat_open_input frees the
        // context itself when it fails.
        format_.reset(raw);
        if (avformat_find_stream_info(format_.get(), nullptr) < 0) fail("no stream info");
        const AVCodec* codec = nullptr;
        stream_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (stream_ < 0 || !codec) fail("no video stream");
        codec_.reset(avcodec_alloc_context3(codec));
        avcodec_parameters_to_context(codec_.get(), format_->streams[stream_]->codecpar);
        // Must be set before avcodec_open2 to take effect. With one thread the decode time does
        // not depend on the number of cores.
        codec_->thread_count = 1;
        if (avcodec_open2(codec_.get(), codec, nullptr) < 0) fail("cannot open the decoder");
        const AVRational tb = format_->streams[stream_]->time_base;
        const AVRational fps = format_->streams[stream_]->avg_frame_rate;
        // The length of one frame in stream ticks: at 24 fps and a time base of 1/12288, for
        // example, 512 ticks.
        ticks_per_frame_ = av_rescale_q(1, av_inv_q(fps), tb);
        start_ = format_->streams[stream_]->start_time == AV_NOPTS_VALUE ? 0 : format_->streams[stream_]->start_time;
    }

    // Assumes a constant frame rate. With 512 ticks a frame and a start of 0, frame 88 lies at
    // 45056.
    std::int64_t pts_of(int frame) const { return start_ + frame * ticks_per_frame_; }

    // Seeks to the keyframe at or before the target and decodes forward to it;
    // returns the frame packed as YUV 4:2:0.
    std::vector<std::uint8_t> decode(std::int64_t target) {
        if (av_seek_frame(format_.get(), stream_, target, AVSEEK_FLAG_BACKWARD) < 0) fail("seek failed");
        // Drops the frames and references left from before the seek, and ends the drained state if
        // an earlier call reached the end of the file. Without it a repeated decode could return
        // stale frames.
        avcodec_flush_buffers(codec_.get());
        std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
        std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
        bool draining = false;
        for (;;) {
            // Takes out every ready frame before the next packet is sent, so the decoder has room
            // for it. Frames before the target are decoded only because later ones refer to them,
            // and are then discarded.
            while (avcodec_receive_frame(codec_.get(), frame.get()) == 0) {
                if (frame->best_effort_timestamp >= target) return pack(*frame);
            }
            if (draining) fail("target frame not found");
            if (av_read_frame(format_.get(), packet.get()) < 0) {
                // At the end of the file a null packet makes the decoder release the frames it
                // still holds back. The loop then receives once more, and gives up if the target
                // is not among them.
                avcodec_send_packet(codec_.get(), nullptr);
                draining = true;
                continue;
            }
            if (packet->stream_index == stream_) avcodec_send_packet(codec_.get(), packet.get());
            // Each packet read holds a reference, which has to be released for skipped streams
            // too.
            av_packet_unref(packet.get());
        }
    }

private:
    static std::vector<std::uint8_t> pack(const AVFrame& f) {
        // Alignment 1 leaves out the row padding that decoders add, so the size depends only on
        // the format and dimensions.
        const int size = av_image_get_buffer_size(static_cast<AVPixelFormat>(f.format), f.width, f.height, 1);
        std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
        av_image_copy_to_buffer(out.data(), size, f.data, f.linesize, static_cast<AVPixelFormat>(f.format), f.width,
                                f.height, 1);
        return out;
    }

    std::unique_ptr<AVFormatContext, FormatCloser> format_;
    std::unique_ptr<AVCodecContext, CodecFreer> codec_;
    int stream_ = -1;
    // Both this and the start are in units of the stream's time base, as are the timestamps passed
    // to decode.
    std::int64_t ticks_per_frame_ = 1;
    std::int64_t start_ = 0;
};

// Each round is timed separately, including any checks within the body. With 40 samples, index 20
// is the upper of the two middle values; no average is taken.
template <class F>
double median_us(F&& body) {
    std::vector<double> samples;
    for (int i = 0; i < kRounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        body();
        samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

}  // namespace

int main() {
    std::string tmpl = (fs::temp_directory_path() / "morvane-bench-cache-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs the string's own writable
    // buffer.
    if (!::mkdtemp(tmpl.data())) fail("no temporary directory");
    const fs::path root = tmpl;
    const fs::path source = root / "source.mp4";
    // The fixed GOP settings, with scene-cut detection off, put keyframes at 0, 48 and 96. Five
    // seconds give 120 frames, so the target exists.
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=24 -t 5 -c:v libx264 -preset veryfast "
        "-g 48 -keyint_min 48 -sc_threshold 0 -pix_fmt yuv420p '" +
        source.string() + "'";
    if (std::system(command.c_str()) != 0) fail("ffmpeg could not generate the source");

    H264Source decoder(source);
    const std::int64_t target = decoder.pts_of(kTargetFrame);
    const auto decoded = decoder.decode(target);
    // YUV 4:2:0 takes 1.5 bytes a pixel: 1280 * 720 * 3 / 2 = 1382400 bytes.
    if (decoded.size() != static_cast<std::size_t>(kWidth * kHeight * 3 / 2)) fail("unexpected frame size");

    // Set inside the block below, whose end destroys the cache before decoding is timed and before
    // its directory is removed.
    double hit_us = 0;
    {
        auto cache = FrameCache::create(root / "cache", 1ULL << 30);
        if (!cache) fail("cannot create the cache");
        auto fingerprint = SourceFingerprint::from_path(source);
        if (!fingerprint) fail("no fingerprint");
        auto id = cache->register_source(*fingerprint, FrameSpec{kWidth, kHeight, "yuv420p"});
        if (!id) fail("cannot register the source");
        cache->cache_frame(*id, target, decoded);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The frame may not be readable as soon as cache_frame returns, so this polls for up to 10
        // s. Timing starts only after a lookup has succeeded.
        while (!cache->get(*id, target))
            if (std::chrono::steady_clock::now() > deadline) fail("the frame never reached the cache");
        hit_us = median_us([&] {
            auto hit = cache->get(*id, target);
            if (!hit || hit->size() != decoded.size()) fail("lookup missed");
        });
    }
    // Every round seeks back to the keyframe at 48, so no round profits from the position the
    // previous one reached.
    const double decode_us = median_us([&] {
        if (decoder.decode(target).size() != decoded.size()) fail("decode failed");
    });
    fs::remove_all(root);

    // For example, a 50 us hit beside a 2000 us decode gives 0.025, which meets the goal.
    const double ratio = hit_us / decode_us;
    std::printf("frame_cache: 720p hit %.1f us, seek+decode %.1f us, ratio %.4f (goal <= 0.05): %s\n", hit_us,
                decode_us, ratio, ratio <= 0.05 ? "met" : "missed");
    // A missed goal is only printed; the exit status is 1 only when a step fails.
    return 0;
}
