// The font and text built-ins, and the direct entries compiled scripts call for the text state.
#pragma once

#include <cstdint>

void Font_RegisterBuiltins();

void KKC_DrawSetFont(int32_t index);
void KKC_DrawSetHalign(int32_t value);
void KKC_DrawSetValign(int32_t value);
