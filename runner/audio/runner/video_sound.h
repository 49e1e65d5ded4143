// The video's sound through the audio library: one play queue of 16-bit stereo at the mixer's rate,
// fed by the video player and paused, scaled and emptied with it.
#pragma once

#include "runner/shell/video/video_player.h"

VideoSoundHooks Audio_VideoSoundHooks();
