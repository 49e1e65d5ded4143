// The text element (`__vevizuri_class_element`): what vevizuri() hands the game for one marked-up
// string. Its methods live once in the class's static struct, bound by the constructor in the order
// of this list; each group of methods has its own file here.
#pragma once

#include "textlib/support/library_script.h"
#include "textlib/support/names.h"

// clang-format off
#define ZV_ELEMENT_METHODS(X) \
    X(draw, Element_Draw)                                          \
    X(starting_format, Element_StartingFormat)                     \
    X(align, Element_Align)                                        \
    X(blend, Element_Blend)                                        \
    X(gradient, Element_Gradient)                                  \
    X(fog, Element_Fog)                                            \
    X(flash, Element_Flash)                                        \
    X(origin, Element_Origin)                                      \
    X(transform, Element_Transform)                                \
    X(scale, Element_Scale)                                        \
    X(skew, Element_Skew)                                          \
    X(scale_to_box, Element_ScaleToBox)                            \
    X(wrap, Element_Wrap)                                          \
    X(fit_to_box, Element_FitToBox)                                \
    X(pin_guide_width, Element_PinGuideWidth)                      \
    X(line_height, Element_LineHeight)                             \
    X(line_spacing, Element_LineSpacing)                           \
    X(padding, Element_Padding)                                    \
    X(bezier, Element_Bezier)                                      \
    X(right_to_left, Element_RightToLeft)                          \
    X(region_detect, Element_RegionDetect)                         \
    X(region_set_active, Element_RegionSetActive)                  \
    X(region_get_active, Element_RegionGetActive)                  \
    X(__update_bbox_matrix, Element_UpdateBboxMatrix)              \
    X(get_left, Element_GetLeft)                                   \
    X(get_top, Element_GetTop)                                     \
    X(get_right, Element_GetRight)                                 \
    X(get_bottom, Element_GetBottom)                               \
    X(get_width, Element_GetWidth)                                 \
    X(get_height, Element_GetHeight)                               \
    X(get_bbox, Element_GetBbox)                                   \
    X(get_bbox_revealed, Element_GetBboxRevealed)                  \
    X(page, Element_Page)                                          \
    X(get_page, Element_GetPage)                                   \
    X(get_pages, Element_GetPages)                                 \
    X(get_page_count, Element_GetPageCount)                        \
    X(on_last_page, Element_OnLastPage)                            \
    X(get_wrapped, Element_GetWrapped)                             \
    X(get_text, Element_GetText)                                   \
    X(get_glyph_data, Element_GetGlyphData)                        \
    X(get_glyph_count, Element_GetGlyphCount)                      \
    X(get_line_count, Element_GetLineCount)                        \
    X(pre_update_typist, Element_PreUpdateTypist)                  \
    X(reveal, Element_Reveal)                                      \
    X(get_reveal, Element_GetReveal)                               \
    X(animation_tick_speed, Element_AnimationTickSpeed)            \
    X(animation_speed, Element_AnimationSpeed)                     \
    X(get_animation_speed, Element_GetAnimationSpeed)              \
    X(is_animated, Element_IsAnimated)                             \
    X(animation_sync, Element_AnimationSync)                       \
    X(animation_wave, Element_AnimationWave)                       \
    X(animation_shake, Element_AnimationShake)                     \
    X(animation_rainbow, Element_AnimationRainbow)                 \
    X(animation_wobble, Element_AnimationWobble)                   \
    X(animation_pulse, Element_AnimationPulse)                     \
    X(animation_wheel, Element_AnimationWheel)                     \
    X(animation_cycle, Element_AnimationCycle)                     \
    X(animation_jitter, Element_AnimationJitter)                   \
    X(animation_blink, Element_AnimationBlink)                     \
    X(msdf_shadow, Element_MsdfShadow)                             \
    X(msdf_border, Element_MsdfBorder)                             \
    X(msdf_feather, Element_MsdfFeather)                           \
    X(build, Element_Build)                                        \
    X(refresh, Element_Refresh)                                    \
    X(flush, Element_Flush)                                        \
    X(get_events, Element_GetEvents)                               \
    X(template, Element_Template)                                  \
    X(ignore_command_tags, Element_IgnoreCommandTags)              \
    X(randomize_animation, Element_RandomizeAnimation)             \
    X(z, Element_Z)                                                \
    X(get_z, Element_GetZ)                                         \
    X(overwrite, Element_Overwrite)                                \
    X(debug_draw_bbox, Element_DebugDrawBbox)                      \
    X(__get_model, Element_GetModel)                               \
    X(__set_standard_uniforms, Element_SetStandardUniforms)        \
    X(__set_msdf_uniforms, Element_SetMsdfUniforms)                \
    X(__update_scale_to_box_scale, Element_UpdateScaleToBoxScale)  \
    X(__update_matrix, Element_UpdateMatrix)                       \
    X(typewriter_off, Element_TypewriterOff)                       \
    X(typewriter_reset, Element_TypewriterReset)                   \
    X(typewriter_in, Element_TypewriterIn)                         \
    X(typewriter_out, Element_TypewriterOut)                       \
    X(typewriter_skip, Element_TypewriterSkip)                     \
    X(typewriter_sound, Element_TypewriterSound)                   \
    X(typewriter_sound_per_char, Element_TypewriterSoundPerChar)   \
    X(typewriter_function, Element_TypewriterFunction)             \
    X(typewriter_pause, Element_TypewriterPause)                   \
    X(typewriter_unpause, Element_TypewriterUnpause)               \
    X(typewriter_ease, Element_TypewriterEase)                     \
    X(get_typewriter_state, Element_GetTypewriterState)            \
    X(get_typewriter_paused, Element_GetTypewriterPaused)          \
    X(get_typewriter_pos, Element_GetTypewriterPos)               
// clang-format on

namespace zv::textlib {

#define ZV_ELEMENT_METHOD_DECLARE(method, function) \
    RValue* function(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
ZV_ELEMENT_METHODS(ZV_ELEMENT_METHOD_DECLARE)
#undef ZV_ELEMENT_METHOD_DECLARE

// The smaller of the two scales the element draws its letters at (the box fit, the layout's fit and
// its own post-scale): below 1 the letters are smaller than their font's size.
double Element_LetterScale(Value& me, const Value& model);

// A method not written yet: answers undefined. Each group's file replaces its own.
#define ZV_ELEMENT_PENDING(function)                                            \
    RValue* zv::textlib::function(CInstance*, CInstance*, RValue* result, int, RValue**) { \
        return zv::Return(result, zv::Value());                                 \
    }

}  // namespace zv::textlib
