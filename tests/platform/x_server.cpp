#include "tests/platform/x_server.h"

#include <gtest/gtest.h>
// After the test framework: the X headers define short macros (None, Bool, Status).

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

bool TestChild::Start(const std::vector<std::string>& arguments, int childFd) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The read end first: it may have the number the write end is to take.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], childFd);
    // Nothing else of the child's goes where the test's own output goes: a child outliving a test
    // that crashed would otherwise hold the test runner's pipe open.
    for (const int quiet : {1, 2})
        if (quiet != childFd) posix_spawn_file_actions_addopen(&actions, quiet, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out = fds[0];
    return failed == 0;
}

std::string TestChild::ReadLine() {
    std::string line;
    char c;
    while (read(out, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

void TestChild::Stop() {
    if (out >= 0) close(out);
    out = -1;
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

std::string TestXServer::Missing() {
    std::string missing;
    for (const char* program : {"Xvfb", "openbox"}) {
        const std::string command = std::string("command -v ") + program + " > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0) missing += std::string(missing.empty() ? "" : ", ") + program;
    }
    return missing;
}

void TestXServer::Remember(const char* name) {
    const char* v = std::getenv(name);
    saved_.push_back({name, {v != nullptr, v ? v : ""}});
}

bool TestXServer::Start(int height, bool windowManager, std::string* error) {
    // The server says which display it took once it takes connections.
    // It ends with its last client, so a test process that crashed leaves no server behind.
    if (!server_.Start({"Xvfb", "-displayfd", "3", "-terminate", "-nolisten", "tcp", "-screen", "0",
                        "1920x" + std::to_string(height) + "x24"},
                       3)) {
        *error = "Xvfb did not start";
        return false;
    }
    const std::string number = server_.ReadLine();
    if (number.empty()) {
        *error = "the X server did not start";
        return false;
    }
    const std::string display = ":" + number;
    Remember("DISPLAY");
    Remember("SDL_VIDEODRIVER");
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    if (windowManager) {
        // The manager runs its start-up command once it manages the screen.
        if (!manager_.Start({"openbox", "--startup", "echo managing"}, 1)) {
            *error = "openbox did not start";
            return false;
        }
        std::string said;
        for (int line = 0; line < 50 && said != "managing"; ++line) said = manager_.ReadLine();
        if (said != "managing") {
            *error = "openbox did not manage the screen";
            return false;
        }
    }
    x_ = XOpenDisplay(display.c_str());
    if (x_ == nullptr) {
        *error = "no connection to " + display;
        return false;
    }
    int event = 0, failure = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(x_, &event, &failure, &major, &minor)) {
        *error = "the X server has no test extension";
        return false;
    }
    return true;
}

void TestXServer::StartForTest(int height, bool windowManager) {
    const std::string missing = Missing();
    if (!missing.empty()) GTEST_SKIP() << missing << " not installed (scripts/setup.sh installs it)";
    std::string error;
    ASSERT_TRUE(Start(height, windowManager, &error)) << error;
}

void TestXServer::Stop() {
    if (x_) XCloseDisplay(x_);
    x_ = nullptr;
    manager_.Stop();
    server_.Stop();
    for (const auto& [name, value] : saved_)
        if (value.first)
            setenv(name.c_str(), value.second.c_str(), 1);
        else
            unsetenv(name.c_str());
    saved_.clear();
}

void TestXServer::MovePointer(int x, int y) {
    XTestFakeMotionEvent(x_, DefaultScreen(x_), x, y, CurrentTime);
    XSync(x_, False);
}

void TestXServer::PointerButton(int button, bool down) {
    XTestFakeButtonEvent(x_, static_cast<unsigned>(button), down ? True : False, CurrentTime);
    XSync(x_, False);
}
