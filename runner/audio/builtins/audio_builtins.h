// The audio_* built-ins scripts call, and the start-up wiring of the runner's audio side.
#pragma once

#include <cstdint>

#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"

// Registers every audio built-in (the Sound group of the built-in table).
void Function_Sound_Init();
// Installs the audio chunk readers and the built-in variable audio_bus_main.
void Audio_InstallRunner();

// Shared by the built-in files.
namespace audio_builtins {

// Registers a built-in whose fixed count is checked before it reads its arguments.
template <BuiltinFunction F, int32_t N>
void Counted(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, N)) F(result, self, other, argc, args);
}

void ResultInt32(RValue& result, int32_t value);
void ResultBool(RValue& result, bool value);
void ResultString(RValue& result, const char* text);
void ResultStruct(RValue& result, KKObjectBase* object);
// A new array of the numbers, as reals or as int32 values.
void ResultArray(RValue& result, const int32_t* values, size_t count, bool asInt32);
// A sound argument read as a reference of type sound (validated by the library unless skip).
int32_t SoundArg(RValue* args, int32_t i, bool skipValidation, bool lenient);
// The live-wallpaper refusal of the recording built-ins.
void RefuseInLiveWallpaper(const char* name);

void RegisterPlayBuiltins();
void RegisterSpaceBuiltins();
void RegisterGroupBuiltins();

}  // namespace audio_builtins
