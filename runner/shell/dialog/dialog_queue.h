// The runner's message, question, input and login dialogs: modal ones that answer at once, and
// asynchronous ones that wait in a queue, are shown one at a time (oldest first) and answer through
// the Dialog event of the asynchronous event queue.
#pragma once

#include <cstdint>

#include "platform/dialog/dialog.h"
#include "runner/shell/async/async_queue.h"

// An asynchronous dialog's request record.
struct DIALOG_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    // For the login, caption holds the default user name and prompt the default password.
    DIALOG_REQ_CONTEXT(DialogKind kind, const char* caption, const char* prompt, const char* defaultText);
    ~DIALOG_REQ_CONTEXT() override;

    DIALOG_REQ_CONTEXT* nextDialog = nullptr;
    char* caption = nullptr;
    char* prompt = nullptr;
    char* defaultText = nullptr;
    DialogKind kind = DIALOG_INPUT;  // input, question, message or login
};

// Modal: true and a new copy of the answer in *out (memory-manager text; an earlier one is freed)
// after OK; false after Cancel, *out unchanged.
bool InputQuery_Modal(const char* caption, const char* prompt, const char* defaultText, char** out);
// 1 after "Yes", 0 after "No".
int32_t Question_Modal(const char* caption, const char* message);

// Asynchronous: each answers its request id at once.
int32_t InputQuery_Async(const char* caption, const char* prompt, const char* defaultText);
int32_t Question_Async(const char* caption, const char* message);
int32_t Message_Async(const char* caption, const char* message);
int32_t Login_Async(const char* defaultUserName, const char* defaultPassword);

// Shows the oldest queued dialog when none is on screen.
void Dialog_ShowNext();
// Finishes the request of the dialog with that id (any thread): its status and answer text.
void Dialog_Complete(int32_t id, int32_t status, const char* text);
// The login's completion: the user name and password; an empty user name counts as cancelled.
void Dialog_CompleteLogin(int32_t id, const char* userName, const char* password);

// Ends the dialog on screen (it answers cancelled), waits for its thread and drops every queued
// dialog's request without an event. Shutdown and tests.
void Dialog_Shutdown();
