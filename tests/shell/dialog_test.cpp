// The dialogs: the scripted answerer through the asynchronous event queue, one dialog on screen at a
// time, bounded answers, the file dialogs' names, and the console answering from a pipe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialog/dialog.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/value.h"
#include "runner/shell/async/async_queue.h"
#include "runner/shell/dialog/dialog_queue.h"
#include "runner/shell/dialog/file_dialogs.h"
#include "tests/shell/dialog_replies.h"

namespace test_shell_dialog {

namespace {

using ResultMap = std::map<std::string, std::string>;
std::vector<ResultMap>* g_maps = nullptr;
std::vector<int32_t>* g_events = nullptr;

std::string Number(double d) {
    return std::to_string(static_cast<long long>(d));
}

class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_maps = &maps;
        g_events = &events;
        AsyncHooks hooks;
        hooks.createMapFromEntries = [](const AsyncMapEntry* entries, int32_t count) {
            ResultMap m;
            for (int32_t i = 0; i < count; ++i)
                m[entries[i].key] = entries[i].text ? entries[i].text : Number(entries[i].real);
            g_maps->push_back(m);
            return static_cast<int32_t>(g_maps->size() - 1);
        };
        hooks.raiseOtherEvent = [](int32_t event) { g_events->push_back(event); };
        Async_SetHooks(hooks);
        Async_Reset();
        Dialog_SetDriver(Dialog_ScriptedDriver(&script));
    }
    void TearDown() override {
        Dialog_Shutdown();
        Dialog_SetDriver(nullptr);
        Dialog_SetConsoleInput(STDIN_FILENO);
        Async_Reset();
        Async_SetHooks(AsyncHooks{});
        g_maps = nullptr;
        g_events = nullptr;
    }
    // Runs the queue's dispatch until n maps were made (answers from another thread arrive in their
    // own time); false when they never come.
    bool DispatchUntil(size_t n) {
        for (int i = 0; i < 2'000'000 && maps.size() < n; ++i) {
            Async_ProcessQueue();
            if (maps.size() < n) std::this_thread::yield();
        }
        return maps.size() >= n;
    }

    DialogScript script;
    std::vector<ResultMap> maps;
    std::vector<int32_t> events;
};

TEST_F(DialogTest, EachAsynchronousKindAnswersWithItsMap) {
    struct Case {
        const char* name;
        int32_t (*open)();
        DialogAnswer reply;
        ResultMap expected;  // without "id"
    };
    const Case cases[] = {
        {"input",
         [] { return InputQuery_Async("Cap", "Age?", "7"); },
         DialogReply_Ok("42"),
         {{"result", "42"}, {"value", "42"}, {"status", "1"}}},
        {"input with letters",
         [] { return InputQuery_Async("Cap", "Age?", ""); },
         DialogReply_Ok("12abc"),
         {{"result", "12abc"}, {"value", "12"}, {"status", "1"}}},
        {"input cancelled",
         [] { return InputQuery_Async("Cap", "Age?", "7"); },
         DialogAnswer{},
         {{"result", ""}, {"value", "0"}, {"status", "0"}}},
        {"question yes",
         [] { return Question_Async("Cap", "Sure?"); },
         DialogReply_Ok(""),
         {{"result", "1"}, {"value", "1"}, {"status", "1"}}},
        {"question no",
         [] { return Question_Async("Cap", "Sure?"); },
         DialogAnswer{},
         {{"result", ""}, {"value", "0"}, {"status", "0"}}},
        {"message", [] { return Message_Async("Cap", "Hello"); }, DialogReply_Ok(""), {{"status", "1"}}},
        {"login",
         [] { return Login_Async("me", "old"); },
         DialogReply_Ok("ab", "s3cret"),
         {{"username", "ab"}, {"password", "s3cret"}, {"status", "3"}}},
        {"login with three bytes",
         [] { return Login_Async("", ""); },
         DialogReply_Ok("abc", "x"),
         {{"username", "abc"}, {"password", "x"}, {"status", "4"}}},
        {"login without a name",
         [] { return Login_Async("", ""); },
         DialogReply_Ok("", "typed"),
         {{"username", ""}, {"password", ""}, {"status", "0"}}},
        {"login cancelled",
         [] { return Login_Async("me", "old"); },
         DialogAnswer{},
         {{"username", ""}, {"password", ""}, {"status", "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        maps.clear();
        events.clear();
        script.replies = {c.reply};
        script.nextReply = 0;
        const int32_t id = c.open();
        Async_ProcessQueue();
        ASSERT_EQ(maps.size(), 1u);
        ResultMap expected = c.expected;
        expected["id"] = std::to_string(id);
        EXPECT_EQ(maps[0], expected);
        EXPECT_EQ(events, std::vector<int32_t>{ASYNC_DIALOG});
    }
    // What the dialogs were shown with: the login keeps its own caption and both defaults.
    ASSERT_EQ(script.asked.size(), 10u);
    EXPECT_EQ(script.asked[0].kind, DIALOG_INPUT);
    EXPECT_EQ(script.asked[0].caption, "Cap");
    EXPECT_EQ(script.asked[0].text, "Age?");
    EXPECT_EQ(script.asked[0].defaultText, "7");
    EXPECT_EQ(script.asked[6].caption, "Login");
    EXPECT_EQ(script.asked[6].defaultText, "me");
    EXPECT_EQ(script.asked[6].defaultPassword, "old");
}

TEST_F(DialogTest, QueuedDialogsShowOneAtATimeOldestFirst) {
    script.replies = {DialogReply_Ok("first"), DialogReply_Ok("second"), DialogReply_Ok("")};
    const int32_t a = InputQuery_Async("C", "one", "");
    const int32_t b = InputQuery_Async("C", "two", "");
    const int32_t c = Message_Async("C", "three");
    // Only the first is on screen until its event has been dispatched.
    ASSERT_EQ(script.asked.size(), 1u);
    EXPECT_EQ(script.asked[0].text, "one");
    Async_ProcessQueue();
    ASSERT_EQ(maps.size(), 3u);
    EXPECT_EQ(maps[0]["id"], std::to_string(a));
    EXPECT_EQ(maps[0]["result"], "first");
    EXPECT_EQ(maps[1]["id"], std::to_string(b));
    EXPECT_EQ(maps[1]["result"], "second");
    EXPECT_EQ(maps[2]["id"], std::to_string(c));
    ASSERT_EQ(script.asked.size(), 3u);
    EXPECT_EQ(script.asked[2].text, "three");
}

TEST_F(DialogTest, ADialogThatCannotBeShownAnswersCancelled) {
    const DialogDriver nothing{"nothing", nullptr};
    Dialog_SetDriver(&nothing);
    const int32_t id = Message_Async("C", "lost");
    Login_Async("user", "pw");
    Async_ProcessQueue();
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(maps[0], (ResultMap{{"id", std::to_string(id)}, {"status", "0"}}));
    EXPECT_EQ(maps[1]["status"], "0");
    EXPECT_EQ(maps[1]["password"], "");
    char* out = nullptr;
    EXPECT_FALSE(InputQuery_Modal("C", "p", "d", &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(Question_Modal("C", "q"), 0);
    EXPECT_EQ(Dialog_GetOpenFileName("", "", nullptr, nullptr), nullptr);
}

TEST_F(DialogTest, ModalDialogsAnswerAtOnce) {
    script.replies = {DialogReply_Ok("typed"), DialogAnswer{}, DialogReply_Ok("")};
    char* out = String_Duplicate("old");
    EXPECT_TRUE(InputQuery_Modal("C", "p", "d", &out));
    EXPECT_STREQ(out, "typed");
    EXPECT_FALSE(InputQuery_Modal("C", "p", "d", &out));
    EXPECT_STREQ(out, "typed");  // unchanged after Cancel
    MemoryManager_FreeDefault(out);
    EXPECT_EQ(Question_Modal("C", "q"), 1);
    EXPECT_EQ(Async_RequestListHead(), nullptr);  // modal dialogs leave the queue alone
}

TEST_F(DialogTest, AnswersAreBounded) {
    // A field holds 4096 UTF-16 units; what fits there is then cut to the byte limit at a character
    // boundary. The euro sign takes three bytes and one unit, the emoji four bytes and two units.
    const std::string euro = "\xE2\x82\xAC", eAcute = "\xC3\xA9", emoji = "\xF0\x9F\x98\x80";
    std::string euros;
    for (int i = 0; i < 2730; ++i) euros += euro;  // 8190 bytes
    const struct {
        std::string typed, kept;
    } cases[] = {
        {std::string(5000, 'a'), std::string(4096, 'a')},
        {std::string(4096, 'a'), std::string(4096, 'a')},
        {std::string(4095, 'a') + emoji, std::string(4095, 'a')},  // the pair is not split
        {std::string(4094, 'a') + emoji + "b", std::string(4094, 'a') + emoji},
        // 2732 units, within the field; the last euro would end two bytes past the byte limit.
        {euros + eAcute + euro, euros + eAcute},
    };
    for (const auto& c : cases) {
        script.replies = {DialogReply_Ok(c.typed, c.typed)};
        script.nextReply = 0;
        DialogRequest login;
        login.kind = DIALOG_LOGIN;
        DialogAnswer answer;
        ASSERT_TRUE(Dialog_Ask(login, &answer));
        // Compared whole, reported by size: the texts run to thousands of characters.
        EXPECT_TRUE(answer.text == c.kept)
            << c.typed.size() << " bytes typed, " << answer.text.size() << " kept";
        EXPECT_TRUE(answer.password == c.kept)
            << c.typed.size() << " bytes typed, " << answer.password.size() << " kept";
    }

    // A path the name buffer cannot hold is refused, not cut into another name.
    script.replies = {DialogReply_Ok("/tmp/" + std::string(300, 'x'))};
    EXPECT_EQ(Dialog_GetOpenFileName("", "", nullptr, nullptr), nullptr);
}

TEST_F(DialogTest, FileDialogsNamesFiltersAndExtensions) {
    script.replies = {DialogReply_Ok("/tmp/notes"), DialogReply_Ok("/tmp/notes"),
                      DialogReply_Ok("/tmp/picked.dat"), DialogReply_Ok("/tmp/a.b/plain")};
    const std::string longName(300, 'n');
    const char* saved = Dialog_GetSaveFileName("Text|*.txt|All|*.*", longName.c_str(), "/tmp", "Save it");
    ASSERT_NE(saved, nullptr);
    EXPECT_STREQ(saved, "/tmp/notes.txt");  // the filter's first extension
    ASSERT_EQ(script.asked.size(), 1u);
    EXPECT_EQ(script.asked[0].defaultText.size(), kDialogPathMax);  // cut to fit with its terminator
    EXPECT_EQ(script.asked[0].folder, "/tmp");
    EXPECT_EQ(script.asked[0].caption, "Save it");
    EXPECT_STREQ(Dialog_GetSaveFileName("*.txt", "", nullptr, nullptr), "/tmp/notes");  // no "|": none
    EXPECT_STREQ(Dialog_GetOpenFileName("Data|*.dat", "", nullptr, nullptr), "/tmp/picked.dat");
    EXPECT_STREQ(Dialog_GetSaveFileName("Any|*.*", "", nullptr, nullptr), "/tmp/a.b/plain");

    struct Ext {
        const char* filter;
        const char* ext;
    };
    for (const Ext& e : {Ext{"Text|*.txt", "txt"}, Ext{"Pics|*.png;*.jpg|All|*.*", "png"}, Ext{"*.txt", ""},
                         Ext{"All|*.*", ""}, Ext{"Text|txt", ""}})
        EXPECT_EQ(Dialog_DefaultExtension(e.filter), e.ext) << e.filter;
}

class ConsoleDialogTest : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        ASSERT_EQ(pipe(fds), 0);
        Dialog_SetConsoleInput(fds[0]);
        Dialog_SetDriver(Dialog_ConsoleDriver());
    }
    void TearDown() override {
        DialogTest::TearDown();
        close(fds[0]);
        if (fds[1] >= 0) close(fds[1]);
    }
    void Type(const std::string& text) {
        ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void EndInput() {
        close(fds[1]);
        fds[1] = -1;
    }
    int fds[2] = {-1, -1};
};

TEST_F(ConsoleDialogTest, TypedLinesAnswerAndTheEndOfInputCancels) {
    Type("hello\n\nmaybe\nyes\nuser\npw\n");
    DialogRequest input;
    input.kind = DIALOG_INPUT;
    input.defaultText = "dflt";
    DialogAnswer answer;
    EXPECT_TRUE(Dialog_Ask(input, &answer));
    EXPECT_EQ(answer.text, "hello");
    EXPECT_TRUE(Dialog_Ask(input, &answer));
    EXPECT_EQ(answer.text, "dflt");  // an empty line keeps the default
    DialogRequest question;
    question.kind = DIALOG_QUESTION;
    EXPECT_TRUE(Dialog_Ask(question, &answer));  // asked again until yes or no
    DialogRequest login;
    login.kind = DIALOG_LOGIN;
    EXPECT_TRUE(Dialog_Ask(login, &answer));
    EXPECT_EQ(answer.text, "user");
    EXPECT_EQ(answer.password, "pw");
    // A line longer than any answer is cut; then nobody is there.
    Type(std::string(20000, 'z') + "\n");
    EndInput();
    EXPECT_TRUE(Dialog_Ask(input, &answer));
    EXPECT_EQ(answer.text.size(), kDialogFieldUnits);
    EXPECT_FALSE(Dialog_Ask(input, &answer));
    EXPECT_EQ(answer.text, "");
}

TEST_F(ConsoleDialogTest, AnAsynchronousDialogWaitsForItsAnswerWithoutHoldingTheQueue) {
    const int32_t id = InputQuery_Async("C", "name?", "");
    for (int i = 0; i < 10; ++i) Async_ProcessQueue();  // frames go on while nobody answered
    EXPECT_TRUE(maps.empty());
    Type("Ada\n");
    ASSERT_TRUE(DispatchUntil(1));
    EXPECT_EQ(maps[0],
              (ResultMap{{"id", std::to_string(id)}, {"result", "Ada"}, {"value", "0"}, {"status", "1"}}));

    // A dialog nobody answers ends with the runner: its thread stops and its request goes quietly.
    Message_Async("C", "never read");
    Dialog_Shutdown();
    EXPECT_EQ(Async_RequestListHead(), nullptr);
    Async_ProcessQueue();
    EXPECT_EQ(maps.size(), 1u);
}

}  // namespace

}  // namespace test_shell_dialog
