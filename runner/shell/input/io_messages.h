// The input side of the window procedure: keyboard, character, mouse, wheel, pointer and
// activation messages turned into calls of the input module. The window procedure calls it for
// every message and keeps what is its own (capture, focus, full screen, sizes, default handling).
#pragma once

#include "platform/window/window.h"

// Modifier bits passed to the key handlers.
constexpr int32_t kIOModifierShift = 1;
constexpr int32_t kIOModifierAlt = 2;
constexpr int32_t kIOModifierControl = 4;

// True when the message was input and the input module took it. For pointer messages, true only
// when a slot matched (a full table or an unknown pointer is left to default handling).
bool IO_HandleWindowMessage(const OsMessage& msg);
