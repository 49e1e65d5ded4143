#include "runner/audio/builtins/audio_builtins.h"

#include "runner/audio/runner/audio_chunks.h"
#include "runner/audio/runner/audio_structs.h"
#include "runner/audio/runner/runner_audio.h"
#include "runner/core/error/error.h"
#include "runner/core/gc/collector.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/shell/datafile/game_data.h"

namespace audio_builtins {

void ResultInt32(RValue& result, int32_t value) {
    Arg_ResultInt32(result, value);
}

void ResultBool(RValue& result, bool value) {
    FreeValueIfCounted(&result);
    result = MakeBool(value ? 1 : 0);
}

void ResultString(RValue& result, const char* text) {
    FreeValueIfCounted(&result);
    result.flags = 0;
    RValue_InitString(&result, text);
}

void ResultStruct(RValue& result, KKObjectBase* object) {
    FreeValueIfCounted(&result);
    result.flags = 0;
    result.bits = 0;
    if (object)
        SetValueToObject(&result, object);
    else
        result.kind = VALUE_UNDEFINED;
}

void ResultArray(RValue& result, const int32_t* values, size_t count, bool asInt32) {
    Audio_NewArray(&result, static_cast<int32_t>(count), [&](RValue* cell, int32_t i) {
        FreeValueIfCounted(cell);
        cell->flags = 0;
        if (asInt32) {
            cell->bits = 0;
            cell->i32 = values[i];
            cell->kind = VALUE_INT32;
        } else {
            ConstructValueReal(cell, values[i]);
        }
    });
}

int32_t SoundArg(RValue* args, int32_t i, bool skipValidation, bool lenient) {
    // Without audio no sound exists: the call answers its no-audio value rather than an error.
    skipValidation = skipValidation || !Audio_IsEnabled();
    return static_cast<int32_t>(
        Arg_GetRefChecked(args, i, REFTYPE_SOUND, Audio_SoundExists, skipValidation, lenient));
}

void RefuseInLiveWallpaper(const char* name) {
    GameData_RefusedInWallpaper(name);
}

}  // namespace audio_builtins

void Function_Sound_Init() {
    audio_builtins::RegisterPlayBuiltins();
    audio_builtins::RegisterSpaceBuiltins();
    audio_builtins::RegisterGroupBuiltins();
}

void Audio_InstallRunner() {
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("SOND"), Sound_LoadChunk);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("AUDO"), AudioData_LoadChunk);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("AGRP"), AudioGroup_LoadChunk);
    BuiltinCatalogue_Provide("audio_bus_main", AudioBus_GetMainVariable, nullptr);
}
