// The dialog built-ins: messages, questions, text and number input, the login, and the file dialogs.
#pragma once

void Dialog_RegisterBuiltins();
