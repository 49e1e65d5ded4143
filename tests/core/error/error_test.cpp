#include "runner/core/error/error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "runner/core/compiled/frame.h"
#include "runner/core/compiled/toolkit.h"
#include "runner/core/exception/exception.h"
#include "runner/core/gc/collector.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/collected.h"
#include "tests/core/call/call_fixture.h"
#include "tests/core/file_text.h"
#include "tests/core/error/raise_capture.h"

namespace test_core_error {

namespace {

// Keeps every piece of error state a test touches, and records console lines, forms and quits.
class ErrorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedHooks_ = g_ErrorHooks;
        current = this;
        g_ConsoleHooks.logLine = [](const char* line) { current->lines.emplace_back(line); };
        g_ErrorHooks.variableTablesExist = [] { return false; };
        g_ErrorHooks.showErrorForm = [](const ErrorDialogRecord_t* r) {
            current->forms.emplace_back(r->text);
            current->formCanIgnore.push_back(r->canIgnore);
            return current->formAnswer;
        };
        g_ErrorHooks.postQuit = [] { ++current->quits; };
        g_ErrorHooks.eventContext = [](int32_t* type, int32_t* number, int32_t* object, int32_t* action) {
            *type = current->eventType;
            *number = current->eventNumber;
            *object = current->eventObject;
            *action = current->eventAction;
        };
        g_ErrorHooks.eventName = [](int32_t type, int32_t number) -> const char* {
            static char name[64];
            if (type == 3) {
                std::snprintf(name, sizeof(name), " Step Event%d", number);
                return name;
            }
            return type == 0 ? "Create Event" : "<Unknown Event>";
        };
        g_ErrorHooks.objectName = [](int32_t index) -> const char* { return index == 4 ? "obj_a" : nullptr; };
        g_ErrorHooks.currentRoomName = []() -> const char* { return "rm_start"; };
        g_ErrorHooks.timeLineName = [](int32_t) -> const char* { return "tl_intro"; };
    }
    void TearDown() override {
        g_ErrorHooks = savedHooks_;
        g_ConsoleHooks.logLine = nullptr;
        SuppressErrors = false;
        SuppressedErrorRaised = false;
        ErrorAbortPending = false;
        ErrorOccurred = false;
        g_AbortOnErrorOption = false;
        g_RunnerHeadless = false;
        g_ErrorDialogsEnabled = true;
        PendingRoomCode = kPendingRoomNone;
        RunnerExitCode = 0;
    }
    std::string LastText() const {
        return LastErrorText && LastErrorText->text ? LastErrorText->text : std::string();
    }

    static inline ErrorTest* current = nullptr;
    std::vector<std::string> lines, forms;
    std::vector<bool> formCanIgnore;
    bool formAnswer = false;
    int quits = 0;
    int32_t eventType = 0, eventNumber = 0, eventObject = -1, eventAction = 0;

  private:
    ErrorHooks savedHooks_;
};

TEST_F(ErrorTest, HeadersNameWhereTheErrorHappened) {
    struct Case {
        int32_t type, number, object, action;
        const char* expected;
    } cases[] = {
        {3, 0, 4, 0, "ERROR in action number 1\nof  Step Event0 for object obj_a:\nboom\n"},
        {-2, 0, -1, 0, "FATAL ERROR in Room Creation Code for room rm_start\n\n\nboom\n\n"},
        {100000, 25, 0, 2, "ERROR in action number 3\nat time step25 of time line tl_intro:\nboom\n"},
        {0, 0, -1, 0, "ERROR in action number 1\nof Create Event for object <undefined>:\nboom\n"},
        {-1, 0, -1, 0, "FATAL ERROR in Vertex Shader compilation\n\nShaderName: \n\n\nboom\n\n"},
    };
    for (const Case& c : cases) {
        eventType = c.type;
        eventNumber = c.number;
        eventObject = c.object;
        eventAction = c.action;
        lines.clear();
        Error_Raise("boom");
        EXPECT_EQ(LastText(), c.expected) << c.type;
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], std::string("ERROR!!! :: ") + c.expected + "\n");
        EXPECT_TRUE(ErrorOccurred);
    }
}

TEST_F(ErrorTest, SuppressedErrorsOnlySetTheFlag) {
    {
        ErrorSuppressScope quiet;
        Error_Raise("never shown %d", 1);
    }
    EXPECT_FALSE(SuppressErrors);
    EXPECT_TRUE(SuppressedErrorRaised);
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(forms.empty());
    EXPECT_FALSE(ErrorOccurred);
}

TEST_F(ErrorTest, MessagesAreCutToTheirBuffer) {
    std::string big(3000, 'x');
    Error_Raise("%s", big.c_str());
    std::string text = LastText();
    EXPECT_NE(text.find(std::string(1023, 'x') + "\n"), std::string::npos);
    EXPECT_EQ(text.find(std::string(1024, 'x')), std::string::npos);
}

TEST_F(ErrorTest, OnceTheGameIsLoadedErrorsThrowWithTheCompiledStackTrace) {
    RaiseCapture capture;
    eventType = 3;
    eventObject = 4;
    ScriptFrame outer("zvl_Script_outer");
    outer.Line(12);
    {
        ScriptFrame inner("zvl_Script_inner");
        inner.Line(3);
        EXPECT_TRUE(capture.Raises([] { Error_Raise("bad %s", "thing"); }));
    }
    EXPECT_EQ(capture.last.message, "bad thing");
    EXPECT_EQ(capture.last.longMessage,
              "ERROR in action number 1\nof  Step Event0 for object obj_a:\nbad thing\n");
    EXPECT_EQ(capture.last.script, "zvl_Script_inner");
    EXPECT_EQ(capture.last.stack,
              (std::vector<std::string>{"zvl_Script_inner (line 3)", "zvl_Script_outer (line 12)"}));
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(ErrorOccurred);
}

TEST_F(ErrorTest, TheThrownExceptionStructCarriesTheMessageAndTheLongText) {
    RaiseCapture capture;
    EXPECT_TRUE(capture.Raises([] { Error_Raise("plain"); }));
    EXPECT_EQ(capture.last.message, "plain");
    EXPECT_EQ(capture.last.longMessage,
              "ERROR in action number 1\nof Create Event for object <undefined>:\nplain\n");
}

TEST_F(ErrorTest, AbortEndsTheGameAndSilencesLaterErrors) {
    formAnswer = true;
    Error_Raise("first");
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_TRUE(formCanIgnore[0]);
    EXPECT_TRUE(ErrorAbortPending);
    EXPECT_EQ(PendingRoomCode, kPendingRoomEndAfterError);
    EXPECT_EQ(quits, 1);
    lines.clear();
    Error_Raise("second");
    EXPECT_EQ(forms.size(), 1u);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(LastText().find("second"), std::string::npos);
}

TEST_F(ErrorTest, IgnoreGoesOnAndTheAbortOptionHidesIgnore) {
    Error_Raise("ignored");
    EXPECT_FALSE(ErrorAbortPending);
    EXPECT_EQ(PendingRoomCode, kPendingRoomNone);

    g_AbortOnErrorOption = true;
    Error_Raise("forced");
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_FALSE(formCanIgnore[1]);
    EXPECT_TRUE(ErrorAbortPending);
}

// With no form to answer, the error ends the run as its caller asked.
TEST_F(ErrorTest, HeadlessAndNoErrorsShowNoFormAndAbortAsAsked) {
    g_RunnerHeadless = true;
    Error_Raise("a");
    EXPECT_TRUE(ErrorAbortPending);
    EXPECT_EQ(PendingRoomCode, kPendingRoomEndAfterError);
    Error_Raise("silenced");
    EXPECT_EQ(lines.size(), 1u);
    ErrorAbortPending = false;
    PendingRoomCode = kPendingRoomNone;
    g_RunnerHeadless = false;
    g_ErrorDialogsEnabled = false;
    Error_Show("shown, going on", false);
    EXPECT_FALSE(ErrorAbortPending);
    Error_Raise("b");
    EXPECT_TRUE(ErrorAbortPending);
    EXPECT_TRUE(forms.empty());
    EXPECT_EQ(lines.size(), 3u);
}

TEST_F(ErrorTest, FormTextBreaksLinesAndExpandsTabs) {
    const std::string rule = "\r\n" + std::string(43, '_') + "\r\n";
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a\r\n\r\nb", "a\r\n\r\nb"},
        {"a\n\rb\n\nc\rd", "a\r\nb\r\nc\r\nd"},
        {"x\ty", "x       y"},
        {"end\n", "end\r\n"},
    };
    for (const Case& c : cases) {
        Error_ShowDialog(c.in.c_str(), true);
        EXPECT_EQ(forms.back(), rule + c.out);
    }
    // Tab expansion needs far more than twice the text: the form must still hold all of it.
    std::string tabs(5000, '\t');
    Error_ShowDialog(tabs.c_str(), false);
    EXPECT_EQ(forms.back(), rule + std::string(35000, ' '));
    EXPECT_FALSE(formCanIgnore.back());
}

TEST_F(ErrorTest, TheDebuggerTakesTheErrorInsteadOfTheForm) {
    static std::string handed;
    g_ErrorHooks.debuggerTakesError = [](const char* text) {
        handed = text;
        return true;
    };
    EXPECT_FALSE(Error_ShowDialog("oops", true));
    EXPECT_TRUE(forms.empty());
    EXPECT_NE(handed.find("oops"), std::string::npos);
    EXPECT_EQ(ErrorDialogRecord.text, nullptr);
}

struct ProcessExit {
    int code;
};

// An unhandled-exception handler that answers 3.
RValue* AnswerThree(CInstance*, CInstance*, RValue* result, int, RValue**) {
    *result = MakeReal(3);
    return result;
}

TEST_F(ErrorTest, AnUnhandledExceptionEndsTheProcessWithItsCode) {
    g_ErrorHooks.exitProcess = [](int code) { throw ProcessExit{code}; };
    RValue thrown;
    thrown.flags = 0;
    // Script text reaches the report as data, never as a format.
    RValue_InitString(&thrown, "100%s %n %d");
    try {
        Exception_ReportUnhandled(&thrown);
    } catch (const ProcessExit& e) {
        EXPECT_EQ(e.code, 1);
    }
    EXPECT_EQ(RunnerExitCode, 1);
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_NE(forms[0].find("100%s %n %d"), std::string::npos);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "ERROR!!! :: 100%s %n %d\n\n");

    // A thrown number in the script's own form.
    lines.clear();
    RValue number = MakeReal(3.5);
    EXPECT_THROW(Exception_ReportUnhandled(&number), ProcessExit);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "ERROR!!! :: 3.5\n\n");
    ErrorAbortPending = false;

    // A handler's answer becomes the exit code and nothing may raise after it.
    forms.clear();
    Method_Create(&UnhandledExceptionHandler, AnswerThree, nullptr);
    try {
        Exception_ReportUnhandled(&thrown);
    } catch (const ProcessExit& e) {
        EXPECT_EQ(e.code, 3);
    }
    EXPECT_TRUE(SuppressErrors);
    EXPECT_TRUE(forms.empty());
    UnhandledExceptionHandler = MakeUndefined();
    FreeValue(&thrown);
}

TEST_F(ErrorTest, ExceptionStructsAreReportedByTheirOwner) {
    g_ErrorHooks.exitProcess = [](int code) { throw ProcessExit{code}; };
    // The report of an exception struct: its long message between two rules, then its stack.
    char** stack = static_cast<char**>(MemoryManager_Alloc(sizeof(char*), __FILE__, __LINE__, true));
    stack[0] = static_cast<char*>(MemoryManager_Alloc(8, __FILE__, __LINE__, true));
    std::snprintf(stack[0], 8, "%s", "frame");
    RValue thrown = MakeUndefined();
    Exception_Create(&thrown, nullptr, nullptr, "m", "long message\n", "s", 1, stack, 1);
    EXPECT_THROW(Exception_ReportUnhandled(&thrown), ProcessExit);
    const std::string rule(92, '#');
    EXPECT_EQ(LastText(), rule + "\nlong message\n" + rule + "\nframe\n");
}

TEST_F(ErrorTest, UnhandledHandlerBuiltinKeepsOneRootedHandler) {
    RaiseCapture capture;
    auto* root = new GCObjectContainer();
    GC_SetRootContainer(root);
    Script_Init();
    const std::vector<uint8_t> image = ScriptChunkImage({{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}});
    ASSERT_TRUE(LoadScripts(image));
    RValue args[1];
    args[0].flags = 0;
    Method_Create(&args[0], AnswerThree, nullptr);
    KKObjectBase* callable = args[0].obj;
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, args);
    EXPECT_EQ(RValue_Kind(&result), VALUE_UNDEFINED);
    EXPECT_EQ(ValueAsObject(&UnhandledExceptionHandler), callable);

    // A script id becomes a method over the script; the handler it replaces is no longer a root.
    ConstructValueReal(&args[0], 100003);
    F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, args);
    EXPECT_EQ(ValueAsObject(&result), callable);
    KKObjectBase* byId = ValueAsObject(&UnhandledExceptionHandler);
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(Method_GetFunctionIndex(byId), 100003);
    EXPECT_FALSE(root->Remove(callable));
    EXPECT_TRUE(root->Remove(byId));
    root->Insert(byId);

    ConstructValueReal(&args[0], -7);
    EXPECT_EQ(capture.MessageOf([&] { F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, args); }),
              "attempting to call invalid function with script index -7");
    RValue text;
    text.flags = 0;
    RValue_InitString(&text, "not a function");
    EXPECT_EQ(capture.MessageOf([&] { F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &text); }),
              "argument needs to be callable");
    FreeValue(&text);

    args[0].kind = VALUE_UNDEFINED;
    F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, args);
    EXPECT_EQ(ValueAsObject(&result), byId);
    EXPECT_EQ(RValue_Kind(&UnhandledExceptionHandler), VALUE_UNDEFINED);
    EXPECT_FALSE(root->Remove(byId));
    Script_Free();
    GC_FreeAllObjects();
}

// ---- consoles --------------------------------------------------------------------------

TEST(Console, LinesReachStdoutWithSingleLineFeedsAndTheirFile) {
    std::string mainPath = ::testing::TempDir() + "zv_console_main_" + std::to_string(getpid()) + ".txt";
    std::string debugPath = ::testing::TempDir() + "zv_console_debug_" + std::to_string(getpid()) + ".txt";
    std::remove(mainPath.c_str());
    std::remove(debugPath.c_str());
    g_ConsoleOutputFile = mainPath.c_str();
    g_ConsoleDebugOutputFile = debugPath.c_str();
    testing::internal::CaptureStdout();
    MainConsole->Output("a\r\nb\n\rc%d\n", 1);
    MainConsole->Output("%s", "second\n");
    DebugConsole->Output("dbg\n");
    TraceConsole->Output("trace is discarded\n");
    std::string out = testing::internal::GetCapturedStdout();
    g_ConsoleOutputFile = nullptr;
    g_ConsoleDebugOutputFile = nullptr;
    EXPECT_EQ(out, "a\nb\nc1\nsecond\ndbg\n");
    EXPECT_EQ(ReadFileText(mainPath), "a\r\nb\n\rc1\nsecond\n");
    EXPECT_EQ(ReadFileText(debugPath), "dbg\n");
    std::remove(mainPath.c_str());
    std::remove(debugPath.c_str());
}

TEST(Console, ErrStreamGrowsByThePieceAndAKilobyte) {
    TErrStreamConsole c;
    EXPECT_EQ(c.Capacity(), 102400u);
    std::string piece(10000, 'p');
    for (int i = 0; i < 11; ++i) c.Output("%s", piece.c_str());
    EXPECT_EQ(c.Capacity(), 102400u + 10000 + 1024);
    EXPECT_EQ(std::string(c.GetText()), std::string(110000, 'p'));
    // A single piece is cut at 16,384 bytes.
    TErrStreamConsole d;
    std::string huge(20000, 'h');
    d.Output("%s", huge.c_str());
    EXPECT_EQ(std::strlen(d.GetText()), 16383u);
}

}  // namespace

}  // namespace test_core_error
