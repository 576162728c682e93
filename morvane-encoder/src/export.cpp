/*
 * Drives one export from settings to finished file. Creation checks the settings, opens the
 * output, the H.264 encoder and the optional audio track, writes the header and keeps it all in
 * one Impl owned by the VideoExport. Both picture entries turn their input into an AVFrame and
 * share one path that converts it if needed, numbers it, encodes it and drains the encoder;
 * samples go to the audio track. Finishing flushes video, then audio, writes the trailer, closes
 * the file and commits it to its final path.
 */
#include "export_impl.hpp"

#include "ffmpeg.hpp"
#include "morvane/support/log.hpp"

namespace morvane::encoder {
namespace {

constexpr const char* kLogTarget = "morvane_encoder::export";

EncodeError already_finished() { return EncodeError::unsupported("export is already finished"); }

// With null candidates the encoder choice follows prefer_hardware; with a list, that setting is
// ignored. An early return drops the local impl and with it whatever was opened so far.
std::expected<VideoExport, EncodeError> create_with(const std::filesystem::path& output_path,
                                                    const ExportConfig& config,
                                                    const std::vector<EncoderCandidate>* candidates) {
    if (auto init = ffmpeg::ensure_initialised(); !init) {
        return std::unexpected(EncodeError::failed_to_open(init.error()));
    }
    // 4:2:0 chroma has half the width and half the height, so 1920x1080 needs 960x540 chroma
    // planes and an odd side would have no exact half.
    if (config.width == 0 || config.height == 0 || config.width % 2 != 0 || config.height % 2 != 0) {
        return std::unexpected(EncodeError::unsupported("export dimensions must be non-zero and even"));
    }
    if (config.frame_rate.num < 1 || config.frame_rate.den < 1) {
        return std::unexpected(EncodeError::unsupported("export frame rate must be positive"));
    }

    auto impl = std::make_unique<VideoExport::Impl>();
    // Opened ahead of the encoders because global_header, which both of them need at set-up, comes
    // from the output.
    auto output = open_output(output_path);
    if (!output) return std::unexpected(output.error());
    impl->output = std::move(*output);
    AVFormatContext& out = *impl->output.context;

    const AVRational frame_rate{config.frame_rate.num, config.frame_rate.den};
    // The time base is the inverse of the frame rate, so a frame's pts is just its index. At
    // 30000/1001 one tick lasts 1001/30000 s and frame 30 starts at 1.001 s.
    const VideoSettings settings{
        .width = config.width,
        .height = config.height,
        .frame_rate = frame_rate,
        .time_base = av_inv_q(frame_rate),
        .crf = config.crf,
        .bit_rate = config.bit_rate,
        .global_header = impl->output.global_header,
        .matrix = config.matrix,
    };
    auto opened =
        candidates != nullptr
            ? open_first_h264_encoder(*candidates, settings)
            : open_first_h264_encoder(
                  config.prefer_hardware ? HardwarePreference::Preferred : HardwarePreference::NotPreferred, settings);
    if (!opened) return std::unexpected(opened.error());
    impl->encoder = std::move(opened->context);
    impl->encoder_name = opened->codec->name;
    impl->pixel_format = opened->pixel_format;
    impl->encoder_time_base = settings.time_base;
    impl->width = config.width;
    impl->height = config.height;

    AVStream* stream = avformat_new_stream(&out, nullptr);
    if (stream == nullptr) return std::unexpected(EncodeError::failed_to_open(AVERROR(ENOMEM)));
    // Copied only after the encoder is open, when its parameters and any setup data are final.
    if (const int err = avcodec_parameters_from_context(stream->codecpar, impl->encoder.get()); err < 0) {
        return std::unexpected(EncodeError::failed_to_open(err));
    }
    // Hints only: the muxer picks the time base it can store while writing the
    // header; the frame rate lets containers record a default frame duration.
    stream->time_base = settings.time_base;
    stream->avg_frame_rate = frame_rate;
    impl->video_stream = stream->index;

    // The audio stream has to be added before the header is written, since the header describes
    // the streams present at that point.
    if (config.audio_sample_rate) {
        auto audio = AudioTrack::create(out, *config.audio_sample_rate, impl->output.global_header);
        if (!audio) return std::unexpected(audio.error());
        impl->audio.emplace(std::move(*audio));
    }

    if (const int err = avformat_write_header(&out, nullptr); err < 0) {
        return std::unexpected(EncodeError::mux(err));
    }
    // Read back only now, because writing the header may have replaced the hint; packets rescaled
    // to the old value would carry wrong times.
    impl->stream_time_base = out.streams[impl->video_stream]->time_base;
    if (impl->audio) impl->audio->header_written(out);
    return VideoExport(std::move(impl));
}

// Scales the frame to the export size and format when it differs, then
// encodes it as the next frame.
std::expected<void, EncodeError> send_video(VideoExport::Impl& s, AVFrame& input) {
    AVFrame* frame = &input;
    // An encoder that takes YUV420P gets a picture of the export size as it is. One that takes
    // NV12 goes through the conversion even at equal size, because its chroma layout differs.
    if (static_cast<std::uint32_t>(input.width) != s.width || static_cast<std::uint32_t>(input.height) != s.height ||
        s.pixel_format != AV_PIX_FMT_YUV420P) {
        auto converted = writable_video_frame(s.converted_frame, s.pixel_format, s.width, s.height);
        if (!converted) return std::unexpected(EncodeError::encode(converted.error()));
        if (auto r = convert_frame(s.yuv_scaler, input, **converted); !r) return r;
        frame = *converted;
    }
    frame->color_range = AVCOL_RANGE_MPEG;
    // Frames are numbered 0, 1, 2 in the order pushed. The counter moves on only once the encoder
    // has accepted the frame, so frames() does not count a refused one.
    frame->pts = static_cast<std::int64_t>(s.frames);
    if (const int err = avcodec_send_frame(s.encoder.get(), frame); err < 0) {
        return std::unexpected(EncodeError::encode(err));
    }
    ++s.frames;
    // Draining after each send keeps the encoder's output from filling up, which would make it
    // refuse the next frame.
    return drain_encoder(*s.encoder, *s.output.context, s.video_stream, s.encoder_time_base, s.stream_time_base);
}

}  // namespace

std::expected<VideoExport, EncodeError> VideoExport::create(const std::filesystem::path& output_path,
                                                            const ExportConfig& config) {
    return create_with(output_path, config, nullptr);
}

std::expected<VideoExport, EncodeError> create_video_export(const std::filesystem::path& output_path,
                                                            const ExportConfig& config,
                                                            const std::vector<EncoderCandidate>& candidates) {
    return create_with(output_path, config, &candidates);
}

VideoExport::VideoExport(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// A move leaves the source with a null impl_, which is why the methods below test it before use.
VideoExport::VideoExport(VideoExport&&) noexcept = default;
VideoExport& VideoExport::operator=(VideoExport&&) noexcept = default;
// Defined here, where Impl is a complete type, as unique_ptr needs that to delete it.
VideoExport::~VideoExport() = default;

std::expected<void, EncodeError> VideoExport::push_yuv420p(const support::Yuv420pImage& image) {
    if (!impl_ || impl_->finished) return std::unexpected(already_finished());
    Impl& s = *impl_;

    // The picture goes into a frame kept in Impl, so its buffer can serve again for the next push.
    auto input = writable_video_frame(s.input_frame, AV_PIX_FMT_YUV420P, image.width, image.height);
    if (!input) return std::unexpected(EncodeError::encode(input.error()));
    if (auto filled = fill_yuv420p_frame(**input, image.width, image.height, image.y, image.u, image.v); !filled) {
        return filled;
    }
    return send_video(*impl_, **input);
}

std::expected<void, EncodeError> VideoExport::push_yuv420p(const Yuv420pPlanes& picture) {
    if (!impl_ || impl_->finished) return std::unexpected(already_finished());
    auto input = yuv420p_frame_over(picture);
    if (!input) return std::unexpected(input.error());
    return send_video(*impl_, **input);
}

std::expected<void, EncodeError> VideoExport::push_audio(std::span<const float> samples) {
    if (!impl_ || impl_->finished) return std::unexpected(already_finished());
    if (!impl_->audio) return std::unexpected(EncodeError::unsupported("export was created without an audio track"));
    return impl_->audio->push(*impl_->output.context, samples);
}

std::expected<ExportStats, EncodeError> VideoExport::finish(const Landing& landing) {
    if (!impl_ || impl_->finished) return std::unexpected(already_finished());
    Impl& s = *impl_;
    // Set before any work, so a finish that fails halfway cannot be run again and later pushes are
    // refused too.
    s.finished = true;
    AVFormatContext& out = *s.output.context;

    if (const int err = avcodec_send_frame(s.encoder.get(), nullptr); err < 0) {
        return std::unexpected(EncodeError::encode(err));
    }
    if (auto r = drain_encoder(*s.encoder, out, s.video_stream, s.encoder_time_base, s.stream_time_base); !r) {
        return std::unexpected(r.error());
    }
    // Both encoders must be empty before the trailer, as no packet can be written after it.
    if (s.audio) {
        if (auto r = s.audio->finish(out); !r) return std::unexpected(r.error());
    }
    if (const int err = av_write_trailer(&out); err < 0) return std::unexpected(EncodeError::mux(err));
    // Closing flushes what the muxer still buffers; only a complete file may
    // replace the target.
    if (const int err = avio_closep(&out.pb); err < 0) return std::unexpected(EncodeError::mux(err));
    // The move comes last, so a failure in any step above leaves the target path untouched.
    auto landed = s.output.file.commit(landing);
    if (!landed) return std::unexpected(landed.error());

    support::log::debug(kLogTarget, "exported timeline",
                        {support::log::field("frames", s.frames), support::log::field("width", s.width),
                         support::log::field("height", s.height), support::log::field("path", landed->string())});
    // The path is moved out only here, after the log call has read it.
    return ExportStats{s.frames, s.width, s.height, std::move(*landed)};
}

const std::string& VideoExport::video_encoder_name() const {
    // Static, so the returned reference stays valid when there is no Impl to refer into.
    static const std::string none;
    return impl_ ? impl_->encoder_name : none;
}

InputPixelFormat VideoExport::input_pixel_format() const {
    // Any format other than NV12, and a moved-from export as well, reports Yuv420p.
    return impl_ && impl_->pixel_format == AV_PIX_FMT_NV12 ? InputPixelFormat::Nv12 : InputPixelFormat::Yuv420p;
}

std::uint32_t VideoExport::audio_frame_size() const { return impl_ && impl_->audio ? impl_->audio->frame_size() : 0; }

std::uint64_t VideoExport::pending_audio_frames() const {
    return impl_ && impl_->audio ? impl_->audio->pending_frames() : 0;
}

std::uint64_t VideoExport::audio_samples_sent() const {
    return impl_ && impl_->audio ? impl_->audio->samples_sent() : 0;
}

std::uint64_t VideoExport::frames() const { return impl_ ? impl_->frames : 0; }

}  // namespace morvane::encoder
