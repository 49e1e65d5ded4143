// The dialog built-ins: messages, questions, text and number input, the login, and the file dialogs.
#pragma once

#include <cstdint>

void Dialog_RegisterBuiltins();

// The interaction group's order of built-ins: the dialogs, the high scores, the file dialogs and the
// keyboard and mouse built-ins; the gestures, registered last, follow.
const char* const* Dialog_InteractionGroupOrder(int32_t* count);
