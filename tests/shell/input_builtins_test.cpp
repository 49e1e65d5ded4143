// The keyboard, mouse, clipboard and window built-ins as scripts call them.
#include <string>
#include <vector>

#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/variable.h"
#include "runner/shell/input/input_builtins.h"
#include "runner/shell/input/io_direct.h"
#include "tests/shell/input_fixture.h"

namespace test_shell_input_builtins {

namespace {

class InputBuiltins : public InputWindow {
  protected:
    void SetUp() override {
        InputWindow::SetUp();
        static bool registered = false;
        if (!registered) Input_RegisterBuiltins();
        registered = true;
    }
    void TearDown() override {
        FreeValue(&result_);
        InputWindow::TearDown();
    }

    // Calls a built-in by name with real arguments, or with one string argument.
    const RValue& Call(const char* name, std::vector<double> reals = {}) {
        std::vector<RValue> args(reals.size());
        for (size_t i = 0; i < reals.size(); ++i) {
            args[i] = MakeReal(reals[i]);
        }
        return CallWith(name, args);
    }
    const RValue& CallText(const char* name, const char* text) {
        std::vector<RValue> args(1);
        args[0].flags = 0;
        RValue_InitString(&args[0], text);
        CallWith(name, args);
        FreeValue(&args[0]);
        return result_;
    }
    double Real(const char* name, std::vector<double> reals = {}) {
        const RValue& r = Call(name, std::move(reals));
        EXPECT_TRUE(RValue_Kind(&r) == VALUE_REAL || RValue_Kind(&r) == VALUE_BOOL) << name;
        return r.real;
    }

  private:
    const RValue& CallWith(const char* name, std::vector<RValue>& args) {
        int32_t id = -1;
        EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
        std::vector<RValue*> pointers;
        for (RValue& a : args) pointers.push_back(&a);
        Function_CallByIndex(nullptr, nullptr, result_, static_cast<int32_t>(args.size()), id,
                             pointers.data());
        return result_;
    }
    RValue result_{};
};

TEST_F(InputBuiltins, CheckDirectReadsTheLiveKeyStateAndAnyKeySkipsMouseCodes) {
    EXPECT_EQ(Real("keyboard_check_direct", {'A'}), 0);
    Key('A', true);  // no frame: the system state answers at once
    EXPECT_EQ(Real("keyboard_check_direct", {'A'}), 1);
    EXPECT_EQ(Real("keyboard_check_direct", {1}), 1);
    EXPECT_EQ(Real("keyboard_check_direct", {0}), 0);
    Key('A', false);

    Button(1, true);  // code 1 is held by the system, but "any key" ignores it
    EXPECT_LT(OsWindow_GetKeyState(VK_LBUTTON), 0);
    EXPECT_EQ(Real("keyboard_check_direct", {1}), 0);
}

TEST_F(InputBuiltins, PressedKeysComeBackAsMessagesAndEndReleasesThem) {
    Call("keyboard_key_press", {'J'});
    Call("keyboard_key_press", {300});  // out of range: nothing
    EXPECT_TRUE(IO_IsKeyInjected('J'));
    Frame();
    EXPECT_TRUE(IO_KeyPressed('J'));
    Call("keyboard_key_release", {'J'});
    Frame();
    EXPECT_TRUE(IO_KeyReleased('J'));
    EXPECT_FALSE(IO_IsKeyInjected('J'));

    Call("keyboard_key_press", {'K'});
    IO_End();
    EXPECT_FALSE(IO_IsKeyInjected('K'));
    EXPECT_GE(OsWindow_GetKeyState('K'), 0);  // nothing stays held in the system
}

TEST_F(InputBuiltins, NumLockIsToggledOnlyWhenItDiffers) {
    const bool before = Real("keyboard_get_numlock") != 0;
    Call("keyboard_set_numlock", {before ? 1.0 : 0.0});
    EXPECT_EQ(Real("keyboard_get_numlock") != 0, before);
    Call("keyboard_set_numlock", {before ? 0.0 : 1.0});
    EXPECT_EQ(Real("keyboard_get_numlock") != 0, !before);
}

TEST_F(InputBuiltins, MouseButtonsOfDeviceZeroAndOthers) {
    OsWindow_InjectMouseMove(window, 10, 20);
    Button(1, true);
    Frame();
    EXPECT_EQ(Real("mouse_check_button", {1}), 1);
    EXPECT_EQ(Real("mouse_check_button_pressed", {-1}), 1);
    EXPECT_EQ(Real("mouse_check_button", {0}), 0);
    EXPECT_EQ(Real("mouse_check_button_released", {1}), 0);
    EXPECT_EQ(Real("device_mouse_check_button", {0, 1}), 1);
    EXPECT_EQ(Real("device_mouse_check_button_pressed", {3, 1}), 0);
    EXPECT_EQ(Real("device_mouse_x", {0}), 10);
    EXPECT_EQ(Real("device_mouse_y", {0}), 20);
    Button(1, false);
    Frame();
    EXPECT_EQ(Real("device_mouse_check_button_released", {0, -1}), 1);
}

TEST_F(InputBuiltins, VirtualKeyboardStatusStartsShown) {
    Call("keyboard_virtual_show", {0, 0, 0, 0});
    EXPECT_EQ(Real("keyboard_virtual_status"), 1);
    EXPECT_EQ(RValue_Kind(&Call("keyboard_virtual_status")), VALUE_BOOL);
    Call("keyboard_virtual_hide");
    EXPECT_EQ(Real("keyboard_virtual_status"), 0);
    Call("keyboard_virtual_show", {0, 0, 0, 0});
    EXPECT_EQ(Real("keyboard_virtual_height"), 0);
}

TEST_F(InputBuiltins, ClipboardRoundTripsTextAndEmptyTextEmptiesIt) {
    EXPECT_EQ(Real("clipboard_has_text"), 0);
    const RValue& none = Call("clipboard_get_text");
    ASSERT_EQ(RValue_Kind(&none), VALUE_STRING);
    EXPECT_EQ(RValue_StringText(&none) ? std::string(RValue_StringText(&none)) : "", "");

    CallText("clipboard_set_text", "h\xC3\xA9llo");
    EXPECT_EQ(Real("clipboard_has_text"), 1);
    EXPECT_STREQ(RValue_StringText(&Call("clipboard_get_text")), "h\xC3\xA9llo");

    Call("clipboard_set_text", {12});  // numbers are rendered to text
    EXPECT_STREQ(RValue_StringText(&Call("clipboard_get_text")), "12");

    CallText("clipboard_set_text", "");
    EXPECT_EQ(Real("clipboard_has_text"), 0);
}

TEST_F(InputBuiltins, WindowHandleIsTheMainWindowsNativeHandle) {
    const RValue& r = Call("window_handle");
    EXPECT_EQ(RValue_Kind(&r), VALUE_PTR);
    EXPECT_EQ(r.ptr, OsWindow_NativeHandle(window));
    EXPECT_EQ(RValue_Kind(&Call("window_device")), VALUE_PTR);
    EXPECT_TRUE(Window_HasFocus());
}

TEST_F(InputBuiltins, KeyboardVariablesReadAndWriteTheState) {
    static bool registered = false;
    if (!registered) Input_RegisterBuiltinVariables();
    registered = true;
    auto read = [](const char* name) {
        RValue v{};
        EXPECT_TRUE(BuiltinVar_Read(nullptr, BuiltinVar_FindIndex(name), ARRAY_INDEX_NONE, &v)) << name;
        return v;
    };
    auto write = [](const char* name, RValue* v) {
        EXPECT_TRUE(BuiltinVar_Write(nullptr, BuiltinVar_FindIndex(name), ARRAY_INDEX_NONE, v)) << name;
    };

    OsWindow_InjectText(window, "h\xC3\xA9");
    Key('H', true);
    Button(2, true);
    Frame();
    RValue text = read("keyboard_string");
    EXPECT_STREQ(RValue_StringText(&text), "h\xC3\xA9");
    FreeValue(&text);
    RValue last = read("keyboard_lastchar");
    EXPECT_STREQ(RValue_StringText(&last), "\xC3\xA9");
    FreeValue(&last);
    EXPECT_EQ(read("keyboard_key").real, 'H');
    EXPECT_EQ(read("keyboard_lastkey").real, 'H');
    EXPECT_EQ(read("mouse_button").real, 2);
    EXPECT_EQ(read("mouse_lastbutton").real, 2);

    RValue v{};
    RValue_InitString(&v, "\xE2\x82\xAC!");  // the euro sign first
    write("keyboard_lastchar", &v);
    EXPECT_EQ(IO_GetLastChar(), 0xE2);  // the text's first byte
    write("keyboard_string", &v);
    EXPECT_STREQ(IO_GetKeyboardString(), "\xE2\x82\xAC!");
    FreeValue(&v);
    ConstructValueReal(&v, 3);
    write("mouse_button", &v);
    EXPECT_EQ(IO_GetMouseButton(0), 3);
    ConstructValueReal(&v, 9);  // not a button
    write("mouse_lastbutton", &v);
    EXPECT_EQ(IO_GetMouseLastButton(0), 2);
}

}  // namespace

}  // namespace test_shell_input_builtins
