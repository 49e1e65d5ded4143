#include "runner/shell/dialog/dialog_builtins.h"

#include <iterator>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/dialog/dialog.h"
#include "runner/core/error/debug_output.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/shell/dialog/dialog_queue.h"
#include "runner/shell/dialog/file_dialogs.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/input/io_state.h"

namespace {

const char* Caption() {
    const char* name = BuiltinCatalogue_State().displayName;
    return name ? name : "";
}

// Dialog texts take any value in its printed form.
std::string ValueText(const RValue* value) {
    ScopedTextCursor text(64);
    RValue_AppendText(&text.cursor, value);
    return text.cursor.start;
}

void F_ShowMessage(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    DialogRequest request;
    request.kind = DIALOG_MESSAGE;
    request.caption = Caption();
    request.text = ValueText(&args[0]);
    DialogAnswer answer;
    DebugOutput_Queue(kDebugOutputGeneralKind, "Show modal dialog");
    {
        DebugModalScope debugger;
        Dialog_Ask(request, &answer);
    }
    IO_ClearState();
}

void F_ShowQuestion(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const std::string text = ValueText(&args[0]);
    DebugOutput_Queue(kDebugOutputGeneralKind, "Show modal dialog");
    int32_t answer;
    {
        DebugModalScope debugger;
        answer = Question_Modal(Caption(), text.c_str());
    }
    AssignReal(&result, answer);
    IO_ClearState();
}

void F_ShowMessageAsync(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const std::string text = ValueText(&args[0]);
    AssignReal(&result, Message_Async(Caption(), text.c_str()));
    IO_ClearState();
}

void F_ShowQuestionAsync(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const std::string text = ValueText(&args[0]);
    AssignReal(&result, Question_Async(Caption(), text.c_str()));
    IO_ClearState();
}

// The modal input: true with the text entered, false when cancelled.
bool AskInput(RValue* args, std::string* entered) {
    const std::string prompt = Arg_GetString(args, 0);
    const std::string defaultText = ValueText(&args[1]);
    char* out = nullptr;
    bool confirmed;
    {
        DebugModalScope debugger;
        confirmed = InputQuery_Modal(Caption(), prompt.c_str(), defaultText.c_str(), &out);
    }
    if (out) {
        *entered = out;
        MemoryManager_FreeDefault(out);
    }
    IO_ClearState();
    return confirmed;
}

void F_GetString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    std::string entered;
    RValue_AssignString(&result, AskInput(args, &entered) ? entered.c_str() : "");
}

void F_GetInteger(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    std::string entered;
    // Cancelled leaves the result undefined.
    if (AskInput(args, &entered)) AssignReal(&result, std::strtod(entered.c_str(), nullptr));
}

void F_GetInputAsync(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const std::string prompt = Arg_GetString(args, 0);
    const std::string defaultText = ValueText(&args[1]);
    AssignReal(&result, InputQuery_Async(Caption(), prompt.c_str(), defaultText.c_str()));
}

void F_GetLoginAsync(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const std::string user = Arg_GetString(args, 0);
    std::string password = Arg_GetString(args, 1);
    AssignReal(&result, Login_Async(user.c_str(), password.c_str()));
    std::fill(password.begin(), password.end(), '\0');
}

// A chosen path may be used by the file built-ins although it lies outside the save area.
void FileResult(RValue& result, const char* path, FileAllowList* list) {
    if (path) FileAccess_AddAllowedPath(list, path, false);
    RValue_AssignString(&result, path ? path : "");
    IO_ClearState();
}

void F_GetOpenFilename(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const std::string filter = Arg_GetString(args, 0), name = Arg_GetString(args, 1);
    FileResult(result, Dialog_GetOpenFileName(filter.c_str(), name.c_str(), nullptr, nullptr),
               &BundleReadList);
}

void F_GetSaveFilename(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const std::string filter = Arg_GetString(args, 0), name = Arg_GetString(args, 1);
    FileResult(result, Dialog_GetSaveFileName(filter.c_str(), name.c_str(), nullptr, nullptr),
               &SaveWriteList);
}

void F_GetOpenFilenameExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const std::string filter = Arg_GetString(args, 0), name = Arg_GetString(args, 1);
    const std::string folder = Arg_GetString(args, 2), title = Arg_GetString(args, 3);
    FileResult(result, Dialog_GetOpenFileName(filter.c_str(), name.c_str(), folder.c_str(), title.c_str()),
               &BundleReadList);
}

void F_GetSaveFilenameExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const std::string filter = Arg_GetString(args, 0), name = Arg_GetString(args, 1);
    const std::string folder = Arg_GetString(args, 2), title = Arg_GetString(args, 3);
    FileResult(result, Dialog_GetSaveFileName(filter.c_str(), name.c_str(), folder.c_str(), title.c_str()),
               &SaveWriteList);
}

}  // namespace

void Dialog_RegisterBuiltins() {
    Function_Register("show_message", F_ShowMessage, 1);
    Function_Register("show_question", F_ShowQuestion, 1);
    Function_Register("show_message_async", F_ShowMessageAsync, 1);
    Function_Register("show_question_async", F_ShowQuestionAsync, 1);
    Function_Register("get_integer", F_GetInteger, 2);
    Function_Register("get_integer_async", F_GetInputAsync, 2);
    Function_Register("get_string", F_GetString, 2);
    Function_Register("get_string_async", F_GetInputAsync, 2);
    Function_Register("get_login_async", F_GetLoginAsync, 2);
    Function_Register("get_open_filename", F_GetOpenFilename, 2);
    Function_Register("get_save_filename", F_GetSaveFilename, 2);
    Function_Register("get_open_filename_ext", F_GetOpenFilenameExt, 4);
    Function_Register("get_save_filename_ext", F_GetSaveFilenameExt, 4);
}

namespace {

// Every built-in of the interaction group in the order of its indices, those the input area
// registers included: a name left out would take an index after all of these.
constexpr const char* kInteractionGroupOrder[] = {
    "show_message",
    "show_question",
    "show_message_async",
    "show_question_async",
    "show_error",
    "show_info",
    "load_info",
    "highscore_clear",
    "highscore_add",
    "highscore_value",
    "highscore_name",
    "draw_highscore",
    "get_integer",
    "get_integer_async",
    "get_string",
    "get_string_async",
    "get_login_async",
    "get_open_filename",
    "get_save_filename",
    "get_open_filename_ext",
    "get_save_filename_ext",
    "keyboard_get_numlock",
    "keyboard_key_press",
    "keyboard_set_map",
    "keyboard_get_map",
    "keyboard_unset_map",
    "keyboard_check",
    "keyboard_check_pressed",
    "keyboard_check_released",
    "keyboard_check_direct",
    "mouse_check_button",
    "mouse_check_button_pressed",
    "mouse_check_button_released",
    "mouse_wheel_up",
    "mouse_wheel_down",
    "keyboard_virtual_show",
    "keyboard_virtual_hide",
    "keyboard_virtual_status",
    "keyboard_virtual_height",
    "keyboard_clear",
    "mouse_clear",
    "io_clear",
    "device_mouse_dbclick_enable",
    "browser_input_capture",
    "keyboard_set_numlock",
    "keyboard_key_release",
    // the gestures end the group
    "gesture_drag_time",
    "gesture_drag_distance",
    "gesture_flick_speed",
    "gesture_double_tap_time",
    "gesture_double_tap_distance",
    "gesture_pinch_distance",
    "gesture_pinch_angle_towards",
    "gesture_pinch_angle_away",
    "gesture_rotate_time",
    "gesture_rotate_angle",
    "gesture_tap_count",
    "gesture_get_drag_time",
    "gesture_get_drag_distance",
    "gesture_get_flick_speed",
    "gesture_get_double_tap_time",
    "gesture_get_double_tap_distance",
    "gesture_get_pinch_distance",
    "gesture_get_pinch_angle_towards",
    "gesture_get_pinch_angle_away",
    "gesture_get_rotate_time",
    "gesture_get_rotate_angle",
    "gesture_get_tap_count",
};

}  // namespace

const char* const* Dialog_InteractionGroupOrder(int32_t* count) {
    *count = static_cast<int32_t>(std::size(kInteractionGroupOrder));
    return kInteractionGroupOrder;
}
