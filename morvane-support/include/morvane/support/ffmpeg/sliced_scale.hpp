#pragma once
// Resizing whole video frames with swscale's slice threads: the output rows
// are split over threads of the scaler's own, each slice computed with the
// same filters as one pass over the frame, so the samples do not change.

#include "morvane/support/ffmpeg/handles.hpp"

#include <cstddef>

namespace morvane::support::ffmpeg {

// The processors this process may run on (its affinity mask), or the
// machine's count when the mask cannot be read; 0 when neither is known.
std::size_t available_parallelism();

// Threads for resizing to `out_height` rows: at most 8 and the processors
// available, and at least about 120 output rows a slice, so small pictures
// (thumbnails, filmstrip tiles) stay on the calling thread.
int slice_threads_for(int out_height);

struct ScaleSide {
    AVPixelFormat format = AV_PIX_FMT_NONE;
    int width = 0;
    int height = 0;
};

// A scaler with `threads` slice threads (one or fewer: none besides the
// caller's); null when swscale refuses the sizes, formats or flags.
SwsContextPtr make_sliced_scaler(ScaleSide in, ScaleSide out, int flags, int threads);

// Resizes all of `src` into `dst`, whose buffers must already be allocated
// at the scaler's output size and format. `src` may be a frame that only
// points at planes owned elsewhere: it is referenced, never copied. Returns
// FFmpeg's error code, 0 on success.
int scale_sliced(SwsContext* scaler, const AVFrame& src, AVFrame& dst);

}  // namespace morvane::support::ffmpeg
