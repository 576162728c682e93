#pragma once
// The FFmpeg layer of morvane-support (handles, set-up) under the encoder's
// short name.

#include "morvane/support/ffmpeg/handles.hpp"
#include "morvane/support/ffmpeg/init.hpp"

namespace morvane::encoder {

namespace ffmpeg = support::ffmpeg;

}  // namespace morvane::encoder
