// The error form and the event and key names of error texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/window/window.h"
#include "runner/core/error/error.h"
#include "runner/core/memory/memory.h"
#include "runner/shell/error/error_form.h"

namespace test_shell_errordialog {

namespace {

TEST(EventNames, NameEventsByTypeAndSubtype) {
    struct Case {
        int type, subtype;
        const char* name;
    };
    const Case cases[] = {
        {0, 0, "Create Event"},
        {1, 0, "Destroy Event"},
        {2, 3, "Alarm Event for alarm 3"},
        {3, 2, " Step Event2"},
        {5, 65, "Keyboard Event for A-key Key"},
        {9, 112, "Key Press Event for F1 Key"},
        {10, 37, "Key Release Event for <Left> Key"},
        {6, 0, "Mouse Event for Left Button"},
        {6, 11, "Mouse Event for Mouse Leave"},
        {6, 16, "Mouse Event for Joystick 1 Left"},
        {6, 21, "Mouse Event for Joystick 1 Button 1"},
        {6, 28, "Mouse Event for Joystick 1 Button 8"},
        {6, 34, "Mouse Event for Joystick 2 Down"},
        {6, 43, "Mouse Event for Joystick 2 Button 8"},
        {6, 20, "Mouse Event for <unknown>"},
        {6, 58, "Mouse Event for Glob Middle Released"},
        {6, 61, "Mouse Event for Mouse Wheel Down"},
        {7, 72, "Async Event: Save-Load"},
        {7, 64, "Async Event: <unknown>"},
        {7, 80, "Async Event: Audio Playback Ended"},
        {7, 26, "Other Event: <unknown>"},
        {7, 25, "Other Event: User Defined 15"},
        {7, 47, "Other Event: Outside View 7"},
        {7, 50, "Other Event: Boundary View 0"},
        {7, 58, "Other Event: Animation Update"},
        {8, 0, "Draw Event"},
        {14, 0, "PreCreate Event"},
        {11, 0, "<Unknown Event>"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(Event_GetName(c.type, c.subtype), c.name) << c.type << "," << c.subtype;
}

TEST(EventNames, StepOfAnObjectNamesTheObject) {
    const auto saved = g_ErrorHooks.objectName;
    g_ErrorHooks.objectName = [](int32_t index) -> const char* { return index == 4 ? "obj_wall" : nullptr; };
    EXPECT_STREQ(Event_GetName(4, 4), " Step Eventobj_wall");
    EXPECT_STREQ(Event_GetName(4, 9), " Step Event<undefined>");
    g_ErrorHooks.objectName = saved;
}

TEST(KeyNames, NameKeysByCode) {
    struct Case {
        int key;
        const char* name;
    };
    const Case cases[] = {{0, "<no key>"},    {1, "<any key>"},  {13, "<Enter>"},   {46, "<Delete>"},
                          {48, "0-key"},      {90, "Z-key"},     {100, "Keypad-4"}, {106, "Keypad *"},
                          {108, "<unknown>"}, {111, "Keypad /"}, {123, "F12"},      {124, "<unknown>"},
                          {-1, "<unknown>"},  {64, "<unknown>"}};
    for (const Case& c : cases) EXPECT_STREQ(Key_GetName(c.key), c.name) << c.key;
}

class ErrorFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OsWindow_Init(OsWindow_HeadlessDriver()));
        sleeps.clear();
        pumps = 0;
        ErrorFormHooks hooks;
        hooks.sleepMs = [](int ms) { sleeps.push_back(ms); };
        hooks.pumpMessages = [] { ++pumps; };
        ErrorForm_SetHooks(hooks);
    }
    void TearDown() override {
        ErrorForm_SetRunner(nullptr);
        ErrorForm_SetHooks(ErrorFormHooks{});
        OsWindow_SetMessageBoxHook(nullptr);
        OsWindow_Shutdown();
    }
    static inline std::vector<int> sleeps;
    static inline int pumps = 0;
};

TEST_F(ErrorFormTest, WithoutIgnoreOnlyAbortEndsTheForm) {
    char text[] = "bad thing";
    ErrorForm record{text, false};
    ErrorForm_SetRunner([](ErrorFormDialog& d) {
        EXPECT_FALSE(d.IgnoreVisible());
        EXPECT_EQ(d.EditText(), "bad thing");
        EXPECT_STREQ(d.Caption(), "Code Error");
        int code = -1;
        EXPECT_FALSE(d.OnCommand(kErrorFormIgnore, &code));
        EXPECT_TRUE(d.OnCommand(kErrorFormAbort, &code));
        return code;
    });
    EXPECT_EQ(ErrorForm_Show(&record), 1);
    EXPECT_EQ(sleeps, (std::vector<int>{100, 100}));
    EXPECT_EQ(pumps, 2);
}

TEST_F(ErrorFormTest, IgnoreEndsWithZeroWhenShown) {
    // Without an attached debugger the break switch must not stop the process.
    ErrorForm_SetBreakOnError(true);
    char text[] = "x";
    ErrorForm record{text, true};
    ErrorForm_SetRunner([](ErrorFormDialog& d) {
        int code = -1;
        EXPECT_TRUE(d.IgnoreVisible());
        EXPECT_TRUE(d.OnCommand(kErrorFormIgnore, &code));
        return code;
    });
    EXPECT_EQ(ErrorForm_Show(&record), 0);
    ErrorForm_SetBreakOnError(false);
}

TEST_F(ErrorFormTest, CopyPutsTheTextOnTheClipboardAndClearStopsIt) {
    char text[] = "line one\r\nline two";
    ErrorForm record{text, false};
    ErrorFormDialog d(&record);
    int code = -1;
    EXPECT_FALSE(d.OnCommand(kErrorFormCopy, &code));
    EXPECT_EQ(OsClipboard_GetText(), "line one\r\nline two");

    OsClipboard_SetText("other");
    EXPECT_FALSE(d.OnCommand(kErrorFormClear, &code));
    EXPECT_EQ(d.EditText(), " ");
    EXPECT_EQ(record.text, nullptr);
    d.OnCommand(kErrorFormCopy, &code);
    EXPECT_EQ(OsClipboard_GetText(), "other");
}

TEST_F(ErrorFormTest, RuntimeErrorsShowInTheFormAndKeepTheirText) {
    const auto saved = g_ErrorHooks;
    ErrorForm_Create();
    EXPECT_STREQ(g_ErrorHooks.eventName(8, 0), "Draw Event");
    static std::string shown;
    ErrorForm_SetRunner([](ErrorFormDialog& d) {
        shown = d.EditText();
        int code = -1;
        d.OnCommand(kErrorFormClear, &code);  // the form's clear leaves the runtime's record alone
        d.OnCommand(kErrorFormAbort, &code);
        return code;
    });
    EXPECT_TRUE(Error_ShowDialog("oops", true));
    EXPECT_NE(shown.find("oops"), std::string::npos);
    ASSERT_NE(ErrorDialogRecord.text, nullptr);
    EXPECT_NE(std::string(ErrorDialogRecord.text).find("oops"), std::string::npos);
    MemoryManager_FreeDefault(ErrorDialogRecord.text);
    ErrorDialogRecord.text = nullptr;
    g_ErrorHooks = saved;
}

// The default form asks the platform's dialogs, offering the buttons again after Copy and Clear.
TEST_F(ErrorFormTest, DefaultFormAsksThePlatformDialogUntilAbortOrIgnore) {
    struct Case {
        bool canIgnore;
        std::vector<std::string> answers;
        int code;
        std::vector<std::string> texts;
        const char* offered;
        const char* clipboard;  // Copy before Clear takes the text; a Copy after it changes nothing
    };
    const Case cases[] = {
        {true,
         {"Copy", "Clear", "Copy", "Ignore"},
         0,
         {"shown", "shown", " ", " "},
         "Abort,Ignore,Copy,Clear",
         "shown"},
        {false, {"Ignore"}, 1, {"shown"}, "Abort,Copy,Clear", "before"},  // not offered: Abort
        {true, {}, 1, {"shown"}, "Abort,Ignore,Copy,Clear", "before"},    // no answer: Abort
    };
    for (const Case& c : cases) {
        DialogScript script;
        script.answers = c.answers;
        Dialog_SetDriver(Dialog_ScriptedDriver(&script));
        OsClipboard_SetText("before");
        char text[] = "shown";
        ErrorForm record{text, c.canIgnore};
        EXPECT_EQ(ErrorForm_Show(&record), c.code);
        EXPECT_EQ(script.texts, c.texts);
        ASSERT_FALSE(script.offered.empty());
        EXPECT_EQ(script.offered[0], c.offered);
        EXPECT_EQ(OsClipboard_GetText(), c.clipboard);
    }
    Dialog_SetDriver(nullptr);
}

}  // namespace

}  // namespace test_shell_errordialog
