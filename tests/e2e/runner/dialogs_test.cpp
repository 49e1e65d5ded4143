// Dialogs and file searches in a running game: a probe's Step calls the dialog built-ins by name as
// compiled code does, answered by the scripted answerer; the asynchronous answers come back through
// the Dialog event, whose handler reads async_load.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>
#include <filesystem>

#include "platform/dialog/dialog.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tests/shell/dialog_replies.h"

namespace e2e_dialogs {

namespace {

constexpr int kEventOther = 7;

struct Probe {
    std::vector<std::map<std::string, std::string>> dialogs;  // Dialog event maps, values as text
};
Probe g_probe;

std::string AsText(const Val& v) {
    return v.Kind() == VALUE_STRING ? v.Text() : std::to_string(static_cast<long long>(v.Real()));
}

void ProbeDialog(CInstance* self, CInstance*, CCode*, RValue*) {
    Val map;
    ASSERT_TRUE(AsyncLoad(self, &map));
    std::map<std::string, std::string> result;
    for (const char* key : {"id", "status", "result", "value", "username", "password"})
        if (Call(self, "ds_map_exists", {map, Val(key)}).Real() != 0)
            result[key] = AsText(Call(self, "ds_map_find_value", {map, Val(key)}));
    g_probe.dialogs.push_back(result);
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_probe_Step_0", AsCompiled(&StepProbe_Handler)},
    {"zvl_Object_obj_probe_Other_63", AsCompiled(&ProbeDialog)},
};
const CompiledFunctionTable kTable{kDefs, 2};

class Dialogs : public StepProbeTest {
  protected:
    void SetUp() override {
        g_probe = Probe{};
        ProbeGameSetup setup;
        setup.displayName = "e2e dialogs";
        setup.probeEvents.resize(8);
        setup.probeEvents[3] = {{0, 0}};
        setup.probeEvents[kEventOther] = {{63, 1}};
        harness_ = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
        ASSERT_TRUE(harness_->Start());
        Dialog_SetDriver(Dialog_ScriptedDriver(&script_));
    }
    DialogScript script_;
};

TEST_F(Dialogs, AsynchronousDialogsAnswerThroughTheDialogEventOneAtATime) {
    script_.replies = {DialogReply_Ok(""), DialogReply_Ok("12 apples"), DialogReply_Ok("ada", "s3cret"),
                       DialogAnswer{}, DialogAnswer{}};
    std::vector<double> ids;
    InStep([&](CInstance* self) {
        ids.push_back(Call(self, "show_message_async", {Val("Welcome")}).Real());
        ids.push_back(Call(self, "get_integer_async", {Val("How many?"), Val(7)}).Real());
        ids.push_back(Call(self, "get_login_async", {Val("me"), Val("old")}).Real());
        ids.push_back(Call(self, "show_question_async", {Val("Quit?")}).Real());
        ids.push_back(Call(self, "get_string_async", {Val("Name?"), Val("x")}).Real());
        // The first is on screen at once; the others wait for its event.
        EXPECT_EQ(script_.asked.size(), 1u);
    });
    ASSERT_TRUE(harness_->RunUntil([] { return g_probe.dialogs.size() == 5; }, 20));
    using M = std::map<std::string, std::string>;
    auto id = [&](int i) { return std::to_string(static_cast<long long>(ids[i])); };
    EXPECT_EQ(g_probe.dialogs[0], (M{{"id", id(0)}, {"status", "1"}}));
    EXPECT_EQ(g_probe.dialogs[1],
              (M{{"id", id(1)}, {"status", "1"}, {"result", "12 apples"}, {"value", "12"}}));
    EXPECT_EQ(g_probe.dialogs[2],
              (M{{"id", id(2)}, {"status", "4"}, {"username", "ada"}, {"password", "s3cret"}}));
    EXPECT_EQ(g_probe.dialogs[3], (M{{"id", id(3)}, {"status", "0"}, {"result", ""}, {"value", "0"}}));
    EXPECT_EQ(g_probe.dialogs[4], (M{{"id", id(4)}, {"status", "0"}, {"result", ""}, {"value", "0"}}));
    ASSERT_EQ(script_.asked.size(), 5u);
    EXPECT_EQ(script_.asked[0].caption, "e2e dialogs");  // the game's display name
    EXPECT_EQ(script_.asked[0].text, "Welcome");
    EXPECT_EQ(script_.asked[1].defaultText, "7");
    EXPECT_EQ(script_.asked[2].defaultPassword, "old");
    EXPECT_TRUE(harness_->ConsoleHas("Finished dialog - IDCANCEL"));
    // The password reaches the game and nothing else.
    for (const std::string& line : harness_->ConsoleLines())
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

// A text field holds 4096 characters; what a player typed past them does not reach the game.
TEST_F(Dialogs, AnAnswerLongerThanItsFieldReachesTheGameCut) {
    script_.replies = {DialogReply_Ok(std::string(5000, 'x'))};
    InStep([&](CInstance* self) { Call(self, "get_string_async", {Val("Story?"), Val("")}); });
    ASSERT_TRUE(harness_->RunUntil([] { return g_probe.dialogs.size() == 1; }, 20));
    EXPECT_EQ(g_probe.dialogs[0]["status"], "1");
    EXPECT_EQ(g_probe.dialogs[0]["result"].size(), 4096u);
}

// The desktop's dialog program, stood in for by a script that logs what it was given and answers as
// a player who presses OK: the entry keeps its default text, the hidden entry answers what the
// variable ZV_TYPED_PASSWORD holds.
class DesktopDialogs : public Dialogs {
  protected:
    void SetUp() override {
        Dialogs::SetUp();
        folder_ = ::testing::TempDir() + "zv_e2e_zenity_" + std::to_string(getpid());
        ASSERT_EQ(std::system(("mkdir -p '" + folder_ + "'").c_str()), 0);
        log_ = folder_ + "/log";
        std::remove(log_.c_str());
        {
            std::ofstream f(folder_ + "/zenity");
            f << "#!/bin/sh\n"
                 "hidden=0; value=''\n"
                 "for a in \"$@\"; do\n"
                 "  echo \"$a\" >> '"
              << log_
              << "'\n"
                 "  case \"$a\" in --hide-text) hidden=1;; --entry-text=*) value=\"${a#--entry-text=}\";; "
                 "esac\n"
                 "done\n"
                 "echo '--' >> '"
              << log_
              << "'\n"
                 "if [ $hidden = 1 ]; then echo \"$ZV_TYPED_PASSWORD\"; else echo \"$value\"; fi\n";
        }
        ASSERT_EQ(std::system(("chmod +x '" + folder_ + "/zenity'").c_str()), 0);
        const char* path = std::getenv("PATH");
        const char* display = std::getenv("DISPLAY");
        path_ = path ? path : "";
        display_ = display ? display : "";
        hadDisplay_ = display != nullptr;
        setenv("PATH", (folder_ + ":" + path_).c_str(), 1);
        setenv("DISPLAY", ":99", 1);
        Dialog_SetDriver(Dialog_ZenityDriver());
    }
    void TearDown() override {
        Dialog_SetDriver(nullptr);
        setenv("PATH", path_.c_str(), 1);
        if (hadDisplay_)
            setenv("DISPLAY", display_.c_str(), 1);
        else
            unsetenv("DISPLAY");
        unsetenv("ZV_TYPED_PASSWORD");
        // The folder is this process's own: nothing else reads it after the test.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        Dialogs::TearDown();
    }
    std::string Log() const {
        std::ifstream in(log_);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string folder_, log_, path_, display_;
    bool hadDisplay_ = false;
};

// The login shows its default user name; its default password stays off every command line and is
// kept when the player leaves the field empty; OK answers the user name's length plus one.
TEST_F(DesktopDialogs, TheLoginShowsItsDefaultsAndKeepsThePasswordOffTheCommandLine) {
    for (const char* typed : {"", "n3w-secret"}) {
        SCOPED_TRACE(typed);
        g_probe.dialogs.clear();
        std::remove(log_.c_str());
        setenv("ZV_TYPED_PASSWORD", typed, 1);
        double id = -1;
        InStep([&](CInstance* self) {
            id = Call(self, "get_login_async", {Val("ada"), Val("0ld-default")}).Real();
        });
        ASSERT_TRUE(harness_->RunUntil(
            [] {
                std::this_thread::yield();  // the dialog program runs beside the game
                return !g_probe.dialogs.empty();
            },
            200000));
        using M = std::map<std::string, std::string>;
        EXPECT_EQ(g_probe.dialogs[0], (M{{"id", std::to_string(static_cast<long long>(id))},
                                         {"status", "4"},
                                         {"username", "ada"},
                                         {"password", *typed ? typed : "0ld-default"}}));
        const std::string log = Log();
        EXPECT_NE(log.find("--entry-text=ada\n"), std::string::npos) << log;
        EXPECT_NE(log.find("--hide-text\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("0ld-default"), std::string::npos) << log;
    }
}

TEST_F(Dialogs, ModalDialogsAndFileDialogs) {
    const std::string outside = harness_->GameFolder() + "/../picked.txt";
    {
        std::ofstream f(outside);
        f << "from outside\n";
    }
    script_.replies = {DialogReply_Ok("typed"), DialogAnswer{},
                       DialogReply_Ok(""),      DialogReply_Ok(outside),
                       DialogAnswer{},          DialogReply_Ok(harness_->GameFolder() + "/../saved")};
    InStep([&](CInstance* self) {
        EXPECT_EQ(Call(self, "get_string", {Val("Name?"), Val("d")}).Text(), "typed");
        EXPECT_EQ(Call(self, "get_integer", {Val("Number?"), Val(3)}).Kind(),
                  static_cast<uint32_t>(VALUE_UNDEFINED));
        EXPECT_EQ(Call(self, "show_question", {Val("Sure?")}).Real(), 1);
        // A picked file outside the save area can then be read by the file built-ins.
        const std::string picked = Call(self, "get_open_filename", {Val("Text|*.txt"), Val("")}).Text();
        EXPECT_EQ(picked, outside);
        Val file = Call(self, "file_text_open_read", {Val(picked.c_str())});
        EXPECT_GE(file.Real(), 0);
        EXPECT_EQ(Call(self, "file_text_read_string", {file}).Text(), "from outside");
        Call(self, "file_text_close", {file});
        EXPECT_EQ(Call(self, "get_save_filename", {Val("Text|*.txt"), Val("a")}).Text(), "");
        EXPECT_EQ(Call(self, "get_save_filename_ext", {Val("Text|*.txt"), Val("b"), Val("/tmp"), Val("Save")})
                      .Text(),
                  harness_->GameFolder() + "/../saved.txt");
    });
    ASSERT_EQ(script_.asked.size(), 6u);
    EXPECT_EQ(script_.asked[5].folder, "/tmp");
    EXPECT_EQ(script_.asked[5].caption, "Save");
    std::remove(outside.c_str());
}

// The key and mouse-button checks of the same group over the frame's input: 0 is "nothing held", 1
// (keys) or -1 (buttons) "anything held", values past the tables nothing; the key map turns the key
// a message names into the key the game sees; the clears forget what is held until it is pressed
// again, and none of them touches the map.
TEST_F(Dialogs, KeyAndButtonChecksReadTheFrameInput) {
    auto real = [](CInstance* self, const char* name, std::initializer_list<double> args) {
        std::vector<Val> values;
        for (double a : args) values.emplace_back(a);
        return Call(self, name, values).Real();
    };
    InStep([&](CInstance* self) {
        const struct {
            const char* name;
            double arg, want;
        } idle[] = {{"keyboard_check", 0, 1},     {"keyboard_check", 1, 0},      {"keyboard_check", 256, 0},
                    {"keyboard_check", -1, 0},    {"keyboard_check_pressed", 0, 1}, {"keyboard_get_map", 300, 300},
                    {"mouse_check_button", 0, 1}, {"mouse_check_button", -1, 0}, {"mouse_check_button", 6, 0},
                    {"mouse_check_button_released", 0, 1}};
        for (const auto& c : idle) EXPECT_EQ(real(self, c.name, {c.arg}), c.want) << c.name << " " << c.arg;
        Call(self, "keyboard_set_map", {Val(65), Val(66)});
        EXPECT_EQ(real(self, "keyboard_get_map", {65}), 66);
    });
    harness_->KeyDown('A');
    harness_->MouseButton(2, true);
    ASSERT_EQ(harness_->RunFrames(1), 1);  // the messages are read in this frame, seen in the next
    InStep([&](CInstance* self) {
        EXPECT_EQ(real(self, "keyboard_check", {66}), 1);  // A stands for B
        EXPECT_EQ(real(self, "keyboard_check", {65}), 0);
        EXPECT_EQ(real(self, "keyboard_check_pressed", {66}), 1);
        EXPECT_EQ(real(self, "keyboard_check", {1}), 1);
        EXPECT_EQ(real(self, "keyboard_check", {0}), 0);
        EXPECT_EQ(real(self, "mouse_check_button", {-1}), 1);
        EXPECT_EQ(real(self, "mouse_check_button", {2}), 1);
        EXPECT_EQ(real(self, "mouse_check_button_pressed", {2}), 1);
        EXPECT_EQ(real(self, "mouse_check_button", {0}), 0);
        EXPECT_EQ(real(self, "device_mouse_check_button", {0, -1}), 1);
        Call(self, "keyboard_clear", {Val(66)});
        EXPECT_EQ(real(self, "keyboard_check", {1}), 0);
        Call(self, "mouse_clear", {Val(7)});  // no such button: nothing cleared
        EXPECT_EQ(real(self, "mouse_check_button", {2}), 1);
        Call(self, "mouse_clear", {Val(-1)});
        EXPECT_EQ(real(self, "mouse_check_button", {0}), 1);
        Call(self, "io_clear");
        EXPECT_EQ(real(self, "keyboard_get_map", {65}), 66);
        Call(self, "keyboard_unset_map");
        EXPECT_EQ(real(self, "keyboard_get_map", {65}), 65);
    });
    harness_->KeyUp('A');
    harness_->MouseButton(2, false);
}

TEST_F(Dialogs, FileSearchesListTheSaveArea) {
    ASSERT_TRUE(harness_->WriteSavedFile("slot1.sav", "1"));
    ASSERT_TRUE(harness_->WriteSavedFile("slot2.sav", "2"));
    ASSERT_TRUE(harness_->WriteSavedFile("notes.txt", "n"));
    std::vector<std::string> found;
    InStep([&](CInstance* self) {
        for (std::string n = Call(self, "file_find_first", {Val("*.sav"), Val(0)}).Text(); !n.empty();
             n = Call(self, "file_find_next").Text())
            found.push_back(n);
        Call(self, "file_find_close");
        EXPECT_EQ(Call(self, "file_find_next").Text(), "");
    });
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"slot1.sav", "slot2.sav"}));
}

}  // namespace

}  // namespace e2e_dialogs
