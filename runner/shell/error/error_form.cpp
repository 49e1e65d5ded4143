#include "runner/shell/error/error_form.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/dialog/dialog.h"
#include "platform/window/window.h"

namespace {

ErrorFormRunner g_runner = nullptr;
ErrorFormHooks g_hooks;
bool g_breakOnError = false;

// Without a debugger a trap would end the process, so the switch only stops one that is attached.
bool DebuggerAttached() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return false;
    char line[256];
    long tracer = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "TracerPid: %ld", &tracer) == 1) break;
    std::fclose(f);
    return tracer != 0;
}

void Sleep(int ms) {
    if (g_hooks.sleepMs)
        g_hooks.sleepMs(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Pump() {
    if (g_hooks.pumpMessages) g_hooks.pumpMessages();
}

// The form through the platform's dialogs: the buttons are offered again after Copy and Clear,
// until Abort or Ignore ends it. A dialog that gets no answer counts as Abort.
int DefaultRunner(ErrorFormDialog& dialog) {
    for (;;) {
        const char* labels[4];
        int ids[4];
        int count = 0;
        labels[count] = "Abort";
        ids[count++] = kErrorFormAbort;
        if (dialog.IgnoreVisible()) {
            labels[count] = "Ignore";
            ids[count++] = kErrorFormIgnore;
        }
        labels[count] = "Copy";
        ids[count++] = kErrorFormCopy;
        labels[count] = "Clear";
        ids[count++] = kErrorFormClear;
        const int chosen = Dialog_Choose(dialog.Caption(), dialog.EditText(), labels, count);
        int code = 1;
        if (dialog.OnCommand(chosen < 0 ? kErrorFormAbort : ids[chosen], &code)) return code;
    }
}

bool ShowFromRuntime(const ErrorDialogRecord_t* record) {
    // The dialog may drop the text it shows; the runtime's record keeps owning it.
    ErrorForm form = *record;
    return ErrorForm_Show(&form) == 1;
}

}  // namespace

ErrorFormDialog::ErrorFormDialog(ErrorForm* record)
    : record_(record), ignoreVisible_(record->canIgnore), editText_(record->text ? record->text : "") {}

bool ErrorFormDialog::OnCommand(int id, int* endCode) {
    switch (id) {
        case kErrorFormAbort:
            *endCode = 1;
            return true;
        case kErrorFormIgnore:
            if (!ignoreVisible_) return false;
            *endCode = 0;
            return true;
        case kErrorFormCopy:
            if (record_->text) OsClipboard_SetText(record_->text);
            return false;
        case kErrorFormClear:
            record_->text = nullptr;  // the caller still owns the text
            editText_.assign(1, ' ');
            return false;
        default:
            return false;
    }
}

void ErrorForm_SetRunner(ErrorFormRunner runner) {
    g_runner = runner;
}

void ErrorForm_SetHooks(const ErrorFormHooks& hooks) {
    g_hooks = hooks;
}

const ErrorFormHooks& ErrorForm_Hooks() {
    return g_hooks;
}

void ErrorForm_SetBreakOnError(bool on) {
    g_breakOnError = on;
}
bool ErrorForm_BreakOnError() {
    return g_breakOnError;
}

void ErrorForm_Create() {
    g_ErrorHooks.showErrorForm = ShowFromRuntime;
    g_ErrorHooks.eventName = Event_GetName;
}

int ErrorForm_Show(ErrorForm* record) {
    if (g_breakOnError && DebuggerAttached()) std::raise(SIGTRAP);
    Sleep(100);
    Pump();
    Sleep(100);
    Pump();
    ErrorFormDialog dialog(record);
    return (g_runner ? g_runner : DefaultRunner)(dialog);
}

// ---- names -----------------------------------------------------------------------------------

namespace {

char g_eventName[512];
char g_keyName[64];

const char* MouseEventName(int32_t subtype) {
    static const char* const kButtons[] = {"Left Button",     "Right Button",  "Middle Button",
                                           "No Button",       "Left Pressed",  "Right Pressed",
                                           "Middle Pressed",  "Left Released", "Right Released",
                                           "Middle Released", "Mouse Enter",   "Mouse Leave"};
    static const char* const kJoystick[] = {"Left", "Right", "Up", "Down"};
    static const char* const kGlobal[] = {
        "Glob Left Button",   "Glob Right Button",   "Glob Middle Button",
        "Glob Left Pressed",  "Glob Right Pressed",  "Glob Middle Pressed",
        "Glob Left Released", "Glob Right Released", "Glob Middle Released"};
    static char joystick[32];
    if (subtype >= 0 && subtype <= 11) return kButtons[subtype];
    if (subtype >= 50 && subtype <= 58) return kGlobal[subtype - 50];
    if (subtype == 60) return "Mouse Wheel Up";
    if (subtype == 61) return "Mouse Wheel Down";
    for (int pad = 1; pad <= 2; ++pad) {
        const int base = pad == 1 ? 16 : 31;
        if (subtype >= base && subtype < base + 4) {
            std::snprintf(joystick, sizeof joystick, "Joystick %d %s", pad, kJoystick[subtype - base]);
            return joystick;
        }
        if (subtype >= base + 5 && subtype < base + 13) {
            std::snprintf(joystick, sizeof joystick, "Joystick %d Button %d", pad, subtype - base - 4);
            return joystick;
        }
    }
    return "<unknown>";
}

const char* AsyncEventName(int32_t subtype) {
    switch (subtype) {
        case 60:
            return "Image Loaded";
        case 61:
            return "Sound Loaded";
        case 62:
            return "HTTP";
        case 63:
            return "Dialog";
        case 66:
            return "IAP";
        case 67:
            return "Cloud";
        case 68:
            return "Networking";
        case 69:
            return "Steam";
        case 70:
            return "Social";
        case 71:
            return "Push";
        case 72:
            return "Save-Load";
        case 73:
            return "Audio Recording";
        case 74:
            return "Audio Playback";
        case 75:
            return "System Event";
        case 80:
            return "Audio Playback Ended";
        default:
            return "<unknown>";
    }
}

const char* OtherEventName(int32_t subtype) {
    static const char* const kFirst[] = {
        "Outside Room", "Intersect Boundary", "Game Start",    "Game End",    "Room Start",
        "Room End",     "No More Lives",      "Animation End", "End Of Path", "No More Health"};
    static char numbered[32];
    if (subtype >= 0 && subtype <= 9) return kFirst[subtype];
    if (subtype >= 10 && subtype <= 25) {
        std::snprintf(numbered, sizeof numbered, "User Defined %d", subtype - 10);
        return numbered;
    }
    if (subtype == 30) return "Close Button";
    if (subtype >= 40 && subtype <= 47) {
        std::snprintf(numbered, sizeof numbered, "Outside View %d", subtype - 40);
        return numbered;
    }
    if (subtype >= 50 && subtype <= 57) {
        std::snprintf(numbered, sizeof numbered, "Boundary View %d", subtype - 50);
        return numbered;
    }
    if (subtype == 58) return "Animation Update";
    return "<unknown>";
}

const char* ObjectName(int32_t index) {
    const char* name = g_ErrorHooks.objectName ? g_ErrorHooks.objectName(index) : nullptr;
    return name ? name : "<undefined>";
}

}  // namespace

const char* Event_GetName(int32_t type, int32_t subtype) {
    char* out = g_eventName;
    const size_t n = sizeof g_eventName;
    switch (type) {
        case 0:
            return std::strcpy(out, "Create Event");
        case 1:
            return std::strcpy(out, "Destroy Event");
        case 2:
            std::snprintf(out, n, "Alarm Event for alarm %d", subtype);
            break;
        case 3:
            std::snprintf(out, n, " Step Event%d", subtype);
            break;
        case 4:
            std::snprintf(out, n, " Step Event%s", ObjectName(subtype));
            break;
        case 5:
            std::snprintf(out, n, "%s%s%s", "Keyboard Event for ", Key_GetName(subtype), " Key");
            break;
        case 6:
            std::snprintf(out, n, "%s%s", "Mouse Event for ", MouseEventName(subtype));
            break;
        case 7:
            if (subtype >= 60)
                std::snprintf(out, n, "%s%s", "Async Event: ", AsyncEventName(subtype));
            else
                std::snprintf(out, n, "%s%s", "Other Event: ", OtherEventName(subtype));
            break;
        case 8:
            return std::strcpy(out, "Draw Event");
        case 9:
            std::snprintf(out, n, "%s%s%s", "Key Press Event for ", Key_GetName(subtype), " Key");
            break;
        case 10:
            std::snprintf(out, n, "%s%s%s", "Key Release Event for ", Key_GetName(subtype), " Key");
            break;
        case 14:
            return std::strcpy(out, "PreCreate Event");
        default:
            return std::strcpy(out, "<Unknown Event>");
    }
    return out;
}

const char* Key_GetName(int32_t key) {
    switch (key) {
        case 0:
            return "<no key>";
        case 1:
            return "<any key>";
        case 8:
            return "<Backspace>";
        case 9:
            return "<Tab>";
        case 13:
            return "<Enter>";
        case 16:
            return "<Shift>";
        case 17:
            return "<Ctrl>";
        case 18:
            return "<Alt>";
        case 27:
            return "<Escape>";
        case 32:
            return "<Space>";
        case 33:
            return "<Page Up>";
        case 34:
            return "<Page Down>";
        case 35:
            return "<End>";
        case 36:
            return "<Home>";
        case 37:
            return "<Left>";
        case 38:
            return "<Up>";
        case 39:
            return "<Right>";
        case 40:
            return "<Down>";
        case 45:
            return "<Insert>";
        case 46:
            return "<Delete>";
        case 106:
            return "Keypad *";
        case 107:
            return "Keypad +";
        case 109:
            return "Keypad -";
        case 110:
            return "Keypad .";
        case 111:
            return "Keypad /";
        default:
            break;
    }
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90)) {
        std::snprintf(g_keyName, sizeof g_keyName, "%c-key", static_cast<char>(key));
    } else if (key >= 96 && key <= 105) {
        std::snprintf(g_keyName, sizeof g_keyName, "Keypad-%d", key - 96);
    } else if (key >= 112 && key <= 123) {
        std::snprintf(g_keyName, sizeof g_keyName, "F%d", key - 111);
    } else {
        return "<unknown>";
    }
    return g_keyName;
}
