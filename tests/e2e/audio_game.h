// A one-room game with one synthesised tone (sound asset 0) in the data file, and an output device
// the test mixes by hand: shared by the audio end-to-end tests and the audio benchmark.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "runner/audio/device/al.h"
#include "runner/audio/device/alc_device.h"
#include "runner/audio/device/mixer.h"
#include "tests/e2e/harness.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/sond.h"

// A device without a mixing thread (install it with KKAL_SetOutputDeviceOpener).
inline ALCdevice_struct* AudioTest_OpenHandMixedDevice() {
    return new ALCdevice_struct();
}

// Mixes frames of output of the current context's device and answers the loudest sample of the block.
inline int32_t AudioTest_MixPeak(int32_t frames) {
    ALCdevice_struct* device = alcGetCurrentContext()->device;
    std::vector<int16_t> out(static_cast<size_t>(frames) * static_cast<size_t>(device->channelCount));
    Mixer_MixBlock(device, out.data(), frames, true);
    ALCdevice_struct::AdvanceSources(device, frames);
    int32_t peak = 0;
    for (int16_t s : out) peak = std::max(peak, std::abs(static_cast<int32_t>(s)));
    return peak;
}

// The header, code, object and one-room chunks of a game without compiled functions.
inline const CompiledFunctionTable& AudioTest_WriteOneRoom(DataFileWriter& w, const char* displayName,
                                                           const char* roomName) {
    static const CompiledFunctionTable kNoFunctions{nullptr, 0};
    GeneralInfo g;
    g.displayName = displayName;
    g.roomOrder = {0};
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteCompiledCODE(w, kNoFunctions);
    Zvpack_WriteOBJT(w, 17, {});
    RoomInfo room;
    room.name = roomName;
    Zvpack_WriteROOM(w, {room});
    return kNoFunctions;
}

// duration: what the sound record says of its length (-1: not given).
inline E2EOptions AudioTest_ToneGame(double seconds, int32_t rate, float duration = -1.0f) {
    DataFileWriter w;
    const CompiledFunctionTable& functions = AudioTest_WriteOneRoom(w, "e2e audio tone", "rm_tone");
    SoundInfo tone;
    tone.name = "snd_tone";
    tone.groupSlot = 0;
    tone.duration = duration;
    Zvpack_WriteSOND(w, {tone});
    SynthRecipe recipe;
    recipe.seconds = seconds;
    recipe.rate = rate;
    Zvpack_WriteAUDO(w, {Zvpack_EncodeWav(Zvpack_SynthesisePcm(recipe), recipe.rate, 1)});
    Zvpack_WriteAGRP(w, {std::string("audiogroup_default")});
    E2EOptions o;
    o.dataFile = w.Build();
    o.functions = &functions;
    return o;
}
