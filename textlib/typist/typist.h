// The typist (`__vevizuri_class_typist`): reveals one page of a text element over time, runs the
// events the markup placed in it, plays typing sounds and calls the game back. Its methods live once
// in the class's static struct, bound by the constructor in the order of this list.
#pragma once

#include "textlib/support/library_script.h"
#include "textlib/support/names.h"

// clang-format off
#define ZV_TYPIST_METHODS(X)                                                     \
    X(reset, Typist_Reset)                                                       \
    X(in, Typist_In)                                                             \
    X(out, Typist_Out)                                                           \
    X(skip, Typist_Skip)                                                         \
    X(skip_to_pause, Typist_SkipToPause)                                         \
    X(ignore_delay, Typist_IgnoreDelay)                                          \
    X(sound, Typist_Sound)                                                       \
    X(sound_per_char, Typist_SoundPerChar)                                       \
    X(function_per_char, Typist_FunctionPerChar)                                 \
    X(function_on_complete, Typist_FunctionOnComplete)                           \
    X(execution_scope, Typist_ExecutionScope)                                    \
    X(pause, Typist_Pause)                                                       \
    X(unpause, Typist_Unpause)                                                   \
    X(ease, Typist_Ease)                                                         \
    X(character_delay_add, Typist_CharacterDelayAdd)                             \
    X(character_delay_remove, Typist_CharacterDelayRemove)                       \
    X(character_delay_clear, Typist_CharacterDelayClear)                         \
    X(get_skip, Typist_GetSkip)                                                  \
    X(get_ignore_delay, Typist_GetIgnoreDelay)                                   \
    X(get_state, Typist_GetState)                                                \
    X(get_paused, Typist_GetPaused)                                              \
    X(get_position, Typist_GetPosition)                                          \
    X(get_text_element, Typist_GetTextElement)                                   \
    X(get_execution_scope, Typist_GetExecutionScope)                             \
    X(sync_to_sound, Typist_SyncToSound)                                         \
    X(__sync_reset, Typist_SyncReset)                                            \
    X(__associate, Typist_Associate)                                             \
    X(__process_event_stack, Typist_ProcessEventStack)                           \
    X(__play_sound, Typist_PlaySound)                                            \
    X(__execute_function_per_character, Typist_ExecuteFunctionPerCharacter)      \
    X(__execute_function_on_complete, Typist_ExecuteFunctionOnComplete)          \
    X(__tick, Typist_Tick)                                                       \
    X(__set_shader_uniforms, Typist_SetShaderUniforms)                           \
    X(__set_msdf_shader_uniforms, Typist_SetMsdfShaderUniforms)
// clang-format on

namespace zv::textlib {

#define ZV_TYPIST_METHOD_DECLARE(method, function) \
    RValue* function(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
ZV_TYPIST_METHODS(ZV_TYPIST_METHOD_DECLARE)
#undef ZV_TYPIST_METHOD_DECLARE

// A wait is over: the next of the three windows opens at the current head, its tail one smoothness
// behind, while the windows left behind keep fading in.
void Typist_OpenWindowAtHead(Value& typist);

// The model of the element the typist last drew with (built when it has to be).
Value Typist_ElementModel(Value& typist);
// A page's length in the typist's positions: lines when it reveals per line, else characters.
Value Typist_PageLength(Value& typist, Value& page);

}  // namespace zv::textlib
