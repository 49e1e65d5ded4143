#include "runner/shell/dialog/dialog_queue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/dialog/dialog.h"
#include "runner/core/error/console.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/value.h"

namespace {

// Newest first; the last record is the one on screen. Main thread only.
DIALOG_REQ_CONTEXT* g_dialogs = nullptr;
int32_t g_shownId = -1;

// The thread asking a dialog that waits for a person, so that the frame loop goes on meanwhile.
struct Asker {
    std::thread thread;
    ~Asker() { Stop(); }
    void Stop() {
        if (!thread.joinable()) return;
        Dialog_CancelWaiting();
        thread.join();
    }
};
Asker g_asker;

char* Copy(const char* text) {
    return text ? String_Duplicate(text) : nullptr;
}

void FreeText(char** text, bool wipe) {
    if (!*text) return;
    if (wipe) std::memset(*text, 0, std::strlen(*text));
    MemoryManager_FreeDefault(*text);
    *text = nullptr;
}

void Unqueue(DIALOG_REQ_CONTEXT* record) {
    for (DIALOG_REQ_CONTEXT** link = &g_dialogs; *link; link = &(*link)->nextDialog) {
        if (*link == record) {
            *link = record->nextDialog;
            record->nextDialog = nullptr;
            return;
        }
    }
}

// The record of that id in the request list; the caller holds the request lock.
DIALOG_REQ_CONTEXT* FindRequest(int32_t id) {
    for (HTTP_REQ_CONTEXT* r = Async_RequestListHead(); r; r = r->next)
        if (r->id == id) return dynamic_cast<DIALOG_REQ_CONTEXT*>(r);
    return nullptr;
}

// Stores an answer of `size` bytes (zero bytes inside allowed) in the record and finishes it.
void Finish(int32_t id, int32_t status, const char* bytes, int32_t size, int32_t received) {
    std::lock_guard<std::recursive_mutex> guard(HttpMutex());
    DIALOG_REQ_CONTEXT* record = FindRequest(id);
    if (!record || record->state == ASYNC_STATE_FINISHED) return;
    if (record->data) {
        std::memset(record->data, 0, static_cast<size_t>(record->capacity));
        MemoryManager_FreeDefault(record->data);
    }
    record->data =
        static_cast<uint8_t*>(MemoryManager_Alloc(static_cast<uint64_t>(size), __FILE__, __LINE__, true));
    std::memcpy(record->data, bytes, static_cast<size_t>(size));
    record->capacity = size;
    record->received = received;
    record->httpStatus = status;
    record->state = ASYNC_STATE_FINISHED;
}

void Answer(int32_t id, DialogKind kind, const DialogAnswer& answer) {
    switch (kind) {
        case DIALOG_INPUT:
            Dialog_Complete(id, answer.confirmed ? 1 : 0, answer.confirmed ? answer.text.c_str() : "");
            break;
        case DIALOG_QUESTION:
            Dialog_Complete(id, answer.confirmed ? 1 : 0, answer.confirmed ? "1" : "");
            break;
        case DIALOG_MESSAGE:
            // A message that could not be shown answers cancelled.
            Dialog_Complete(id, answer.confirmed ? 1 : 0, answer.confirmed ? "OK" : "");
            break;
        default:
            Dialog_CompleteLogin(id, answer.confirmed ? answer.text.c_str() : "",
                                 answer.confirmed ? answer.password.c_str() : "");
            break;
    }
}

DialogRequest RequestOf(const DIALOG_REQ_CONTEXT* record) {
    DialogRequest request;
    request.kind = record->kind;
    auto text = [](const char* s) { return s ? std::string(s) : std::string(); };
    if (record->kind == DIALOG_LOGIN) {
        request.caption = "Login";
        request.defaultText = text(record->caption);
        request.defaultPassword = text(record->prompt);
    } else {
        request.caption = text(record->caption);
        request.text = text(record->prompt);
        request.defaultText = text(record->defaultText);
    }
    return request;
}

void Present(const DIALOG_REQ_CONTEXT* record) {
    const int32_t id = record->id;
    const DialogKind kind = record->kind;
    DialogRequest request = RequestOf(record);
    if (!Dialog_Driver()->waitsForPerson) {
        DialogAnswer answer;
        Dialog_Ask(request, &answer);
        Answer(id, kind, answer);
        return;
    }
    // Only one dialog is on screen, so the thread of the one before has finished its answer.
    g_asker.Stop();
    const uint64_t generation = Dialog_CancelGeneration();
    g_asker.thread = std::thread([id, kind, generation, request = std::move(request)] {
        DialogAnswer answer;
        Dialog_Ask(request, &answer, generation);
        Answer(id, kind, answer);
    });
}

int32_t MakeMap(const AsyncMapEntry* entries, int32_t count) {
    const AsyncHooks& hooks = Async_Hooks();
    return hooks.createMapFromEntries ? hooks.createMapFromEntries(entries, count) : -1;
}

std::string AnswerText(const HTTP_REQ_CONTEXT* record) {
    if (!record->data || record->capacity <= 0) return std::string();
    const char* bytes = reinterpret_cast<const char*>(record->data);
    return std::string(bytes, strnlen(bytes, static_cast<size_t>(record->capacity)));
}

// Takes the record off the dialog queue and lets the next dialog show.
int32_t Done(HTTP_REQ_CONTEXT* record) {
    auto* dialog = static_cast<DIALOG_REQ_CONTEXT*>(record);
    Unqueue(dialog);
    if (g_shownId == record->id) g_shownId = -1;
    Dialog_ShowNext();
    return ASYNC_DIALOG;
}

int32_t BuildInput(HTTP_REQ_CONTEXT* record, void*, int32_t* asyncLoad) {
    const std::string text = AnswerText(record);
    const AsyncMapEntry entries[] = {
        {"id", nullptr, static_cast<double>(record->id)},
        {"result", text.c_str(), 0},
        {"value", nullptr, std::strtod(text.c_str(), nullptr)},
        {"status", nullptr, static_cast<double>(record->httpStatus)},
    };
    *asyncLoad = MakeMap(entries, 4);
    return Done(record);
}

int32_t BuildQuestion(HTTP_REQ_CONTEXT* record, void*, int32_t* asyncLoad) {
    const bool yes = record->httpStatus == 1;
    if (MainConsole) MainConsole->Output(yes ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
    const AsyncMapEntry entries[] = {
        {"id", nullptr, static_cast<double>(record->id)},
        {"result", yes ? "1" : "", 0},
        {"value", nullptr, yes ? 1.0 : 0.0},
        {"status", nullptr, yes ? 1.0 : 0.0},
    };
    *asyncLoad = MakeMap(entries, 4);
    return Done(record);
}

int32_t BuildMessage(HTTP_REQ_CONTEXT* record, void*, int32_t* asyncLoad) {
    const AsyncMapEntry entries[] = {
        {"id", nullptr, static_cast<double>(record->id)},
        {"status", nullptr, static_cast<double>(record->httpStatus)},
    };
    *asyncLoad = MakeMap(entries, 2);
    return Done(record);
}

int32_t BuildLogin(HTTP_REQ_CONTEXT* record, void*, int32_t* asyncLoad) {
    const char* bytes = reinterpret_cast<const char*>(record->data);
    const size_t held = record->data && record->capacity > 0 ? static_cast<size_t>(record->capacity) : 0;
    const size_t userLength = std::min(held, static_cast<size_t>(std::max(record->received, 0)));
    std::string user(bytes ? bytes : "", userLength);
    std::string password;
    if (held > userLength + 1)
        password.assign(bytes + userLength + 1, strnlen(bytes + userLength + 1, held - userLength - 1));
    const AsyncMapEntry entries[] = {
        {"id", nullptr, static_cast<double>(record->id)},
        {"username", user.c_str(), 0},
        {"password", password.c_str(), 0},
        {"status", nullptr, static_cast<double>(record->httpStatus)},
    };
    *asyncLoad = MakeMap(entries, 4);
    std::fill(password.begin(), password.end(), '\0');
    return Done(record);
}

AsyncProcessFunction BuilderOf(DialogKind kind) {
    switch (kind) {
        case DIALOG_INPUT:
            return BuildInput;
        case DIALOG_QUESTION:
            return BuildQuestion;
        case DIALOG_MESSAGE:
            return BuildMessage;
        default:
            return BuildLogin;
    }
}

int32_t Queue(DialogKind kind, const char* caption, const char* prompt, const char* defaultText) {
    auto* record = new DIALOG_REQ_CONTEXT(kind, caption, prompt, defaultText);
    const bool wasEmpty = g_dialogs == nullptr;
    record->nextDialog = g_dialogs;
    g_dialogs = record;
    const int32_t id = record->id;
    if (wasEmpty) Dialog_ShowNext();
    return id;
}

}  // namespace

DIALOG_REQ_CONTEXT::DIALOG_REQ_CONTEXT(DialogKind kindIn, const char* captionIn, const char* promptIn,
                                       const char* defaultTextIn)
    : HTTP_REQ_CONTEXT(nullptr, 0, BuilderOf(kindIn), nullptr, nullptr, false),
      caption(Copy(captionIn)),
      prompt(Copy(promptIn)),
      defaultText(Copy(defaultTextIn)),
      kind(kindIn) {}

DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT() {
    Unqueue(this);
    if (g_shownId == id) {
        // Dropped while on screen (a restart): whoever waits for an answer stops waiting.
        g_shownId = -1;
        Dialog_CancelWaiting();
    }
    const bool login = kind == DIALOG_LOGIN;
    FreeText(&caption, false);
    FreeText(&prompt, login);  // the login's default password
    FreeText(&defaultText, false);
    if (data && capacity > 0) std::memset(data, 0, static_cast<size_t>(capacity));
}

bool InputQuery_Modal(const char* caption, const char* prompt, const char* defaultText, char** out) {
    DialogRequest request;
    request.kind = DIALOG_INPUT;
    request.caption = caption ? caption : "";
    request.text = prompt ? prompt : "";
    request.defaultText = defaultText ? defaultText : "";
    DialogAnswer answer;
    if (!Dialog_Ask(request, &answer)) return false;
    if (*out) MemoryManager_FreeDefault(*out);
    *out = String_Duplicate(answer.text.c_str());
    return true;
}

int32_t Question_Modal(const char* caption, const char* message) {
    DialogRequest request;
    request.kind = DIALOG_QUESTION;
    request.caption = caption ? caption : "";
    request.text = message ? message : "";
    DialogAnswer answer;
    const bool yes = Dialog_Ask(request, &answer);
    if (MainConsole) MainConsole->Output(yes ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
    return yes ? 1 : 0;
}

int32_t InputQuery_Async(const char* caption, const char* prompt, const char* defaultText) {
    return Queue(DIALOG_INPUT, caption, prompt, defaultText);
}

int32_t Question_Async(const char* caption, const char* message) {
    return Queue(DIALOG_QUESTION, caption, message, nullptr);
}

int32_t Message_Async(const char* caption, const char* message) {
    return Queue(DIALOG_MESSAGE, caption, message, nullptr);
}

int32_t Login_Async(const char* defaultUserName, const char* defaultPassword) {
    return Queue(DIALOG_LOGIN, defaultUserName, defaultPassword, nullptr);
}

void Dialog_ShowNext() {
    if (!g_dialogs || g_shownId != -1) return;
    DIALOG_REQ_CONTEXT* oldest = g_dialogs;
    while (oldest->nextDialog) oldest = oldest->nextDialog;
    g_shownId = oldest->id;
    Present(oldest);
}

void Dialog_Complete(int32_t id, int32_t status, const char* text) {
    const char* answer = text ? text : "";
    const size_t length = std::strlen(answer);
    Finish(id, status, answer, static_cast<int32_t>(length + 1), static_cast<int32_t>(length + 1));
}

void Dialog_CompleteLogin(int32_t id, const char* userName, const char* password) {
    const std::string user = userName ? userName : "";
    const size_t userLength = user.size();
    // An empty user name counts as cancelled: nothing of the password is kept.
    const std::string secret = userLength != 0 && password ? password : "";
    std::string joined = user;
    joined.push_back('\0');
    joined += secret;
    joined.push_back('\0');
    const int32_t status = userLength != 0 ? static_cast<int32_t>(userLength + 1) : 0;
    Finish(id, status, joined.data(), static_cast<int32_t>(joined.size()), static_cast<int32_t>(userLength));
    std::fill(joined.begin(), joined.end(), '\0');
}

void Dialog_Shutdown() {
    g_shownId = -1;
    // The asking thread ends before the records it answers go.
    g_asker.Stop();
    std::lock_guard<std::recursive_mutex> guard(HttpMutex());
    while (g_dialogs) Async_RemoveRequest(g_dialogs);  // the destructor takes it off the queue
}
