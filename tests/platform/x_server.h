// A virtual X server of a given screen shape for the tests that need a real one, bare or with a
// window manager from the system, and the pointer driven through it as a player's would be.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

struct _XDisplay;

// A child process with its standard output on a pipe the test reads.
struct TestChild {
    pid_t pid = -1;
    int out = -1;

    bool Start(const std::vector<std::string>& arguments, int childFd);
    // Blocks until the child writes a line (or ends); the line without its end.
    std::string ReadLine();
    void Stop();
    ~TestChild() { Stop(); }
};

class TestXServer {
  public:
    TestXServer() = default;
    ~TestXServer() { Stop(); }
    TestXServer(const TestXServer&) = delete;
    TestXServer& operator=(const TestXServer&) = delete;

    // Starts a server of 1920 x height, with openbox managing it when asked, and points DISPLAY and
    // SDL_VIDEODRIVER at it (both put back by Stop). False with the reason in *error.
    bool Start(int height, bool windowManager, std::string* error);
    void Stop();
    // Start for a test fixture's SetUp: skips the test when a program is missing, fails it when the
    // server does not start.
    void StartForTest(int height, bool windowManager);

    // The test's own connection to the server.
    _XDisplay* Connection() const { return x_; }
    // The pointer moved to (x, y) of the screen, a button pressed or released, as a device would:
    // the server sends the events to whichever window lies there. Answers once the server took them.
    void MovePointer(int x, int y);
    void PointerButton(int button, bool down);

  private:
    // The programs a test needs that are not installed ("" when all are).
    static std::string Missing();
    void Remember(const char* name);

    TestChild server_, manager_;
    _XDisplay* x_ = nullptr;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};
