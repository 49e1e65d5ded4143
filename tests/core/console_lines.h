// A console that keeps what is written to it while a test runs, each write as a line and all of it
// as one text; writes may come from other threads. ConsoleCapture is the one way a test puts it in
// place of the runner's consoles.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "runner/core/error/console.h"
#include "tests/core/console_lines.h"

class ConsoleLines : public tagIConsole {
  public:
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        va_list again;
        va_copy(again, args);
        const int length = std::vsnprintf(nullptr, 0, format, args);
        va_end(args);
        std::string line(length > 0 ? static_cast<size_t>(length) : 0, '\0');
        if (length > 0) std::vsnprintf(line.data(), line.size() + 1, format, again);
        va_end(again);
        std::lock_guard<std::mutex> guard(lock);
        text += line;
        lines.push_back(std::move(line));
    }
    bool Has(const std::string& s) {
        std::lock_guard<std::mutex> guard(lock);
        return text.find(s) != std::string::npos;
    }
    int Count(const std::string& s) {
        std::lock_guard<std::mutex> guard(lock);
        int n = 0;
        for (size_t at = text.find(s); at != std::string::npos; at = text.find(s, at + 1)) ++n;
        return n;
    }
    // All of it so far, for a test that reads while other threads may still write.
    std::string Text() {
        std::lock_guard<std::mutex> guard(lock);
        return text;
    }
    void Clear() {
        std::lock_guard<std::mutex> guard(lock);
        text.clear();
        lines.clear();
    }
    std::mutex lock;
    std::string text;
    std::vector<std::string> lines;
};

// Which of the runner's consoles a capture stands in for.
enum ConsoleCaught : unsigned { kCatchMain = 1, kCatchDebug = 2, kCatchTrace = 4 };

// Stands in for the chosen consoles (the main one unless told) while it lives, and puts back the
// ones it found when it ends, so a capture in a fixture or a block ends with it however the test
// leaves. Captures nest. Sink is the console that keeps what is written: ConsoleLines for a test,
// the harness's own for its line list.
template <class Sink>
class ScopedConsole : public Sink {
  public:
    explicit ScopedConsole(unsigned consoles = kCatchMain)
        : consoles_(consoles), main_(MainConsole), debug_(DebugConsole), trace_(TraceConsole) {
        if (consoles_ & kCatchMain) MainConsole = this;
        if (consoles_ & kCatchDebug) DebugConsole = this;
        if (consoles_ & kCatchTrace) TraceConsole = this;
    }
    ~ScopedConsole() override {
        if (consoles_ & kCatchMain) MainConsole = main_;
        if (consoles_ & kCatchDebug) DebugConsole = debug_;
        if (consoles_ & kCatchTrace) TraceConsole = trace_;
    }
    ScopedConsole(const ScopedConsole&) = delete;
    ScopedConsole& operator=(const ScopedConsole&) = delete;

  private:
    unsigned consoles_;
    tagIConsole* main_;
    tagIConsole* debug_;
    tagIConsole* trace_;
};

// The capture a test uses: the lines written to the chosen consoles while it lives.
using ConsoleCapture = ScopedConsole<ConsoleLines>;
