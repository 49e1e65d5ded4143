// A private folder per test, console capture, and waiting on other threads without sleeping.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runner/core/error/console.h"
#include "tests/core/console_lines.h"
#include "runner/shell/files/folders.h"
#include "runner/shell/files/save_area.h"
#include "tests/core/file_text.h"

// Yields until pred holds; false after a generous bound so a broken wake fails instead of hanging.
template <typename Pred>
bool WaitUntil(Pred pred) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::yield();
    }
    return true;
}

class TempFolder {
  public:
    TempFolder() {
        char pattern[] = "/tmp/zv-shell-XXXXXX";
        path = mkdtemp(pattern);
        // Resolved, so paths compare equal to what the resolvers produce.
        char real[4096];
        if (realpath(path.c_str(), real)) path = real;
    }
    ~TempFolder() { Directory_DeleteTree(path.c_str()); }
    std::string Sub(const std::string& rest) const { return path + "/" + rest; }

    std::string path;
};

// Sets an environment variable for a scope.
class EnvScope {
  public:
    EnvScope(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~EnvScope() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

// A game named "Game" in a private folder: its save area data/Game/ (XDG_DATA_HOME points at data/),
// its data file bundle/data.win.
class GameFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        data_ = std::make_unique<EnvScope>("XDG_DATA_HOME", root.Sub("data"));
        SaveArea_Reset();
        SaveArea_SetGameName("Game");
        Directory_Create(root.Sub("bundle").c_str());
        Directory_Create(Area().c_str());
        LoadSave_SetGameFilePath(root.Sub("bundle/data.win").c_str());
    }
    void TearDown() override { SaveArea_Reset(); }
    std::string Area() const { return root.Sub("data/Game/"); }

    TempFolder root;

  private:
    std::unique_ptr<EnvScope> data_;
};
