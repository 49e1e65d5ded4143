// A console that keeps what is written to it, for tests whose lines come from other threads.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "runner/core/error/console.h"

class ConsoleLines : public tagIConsole {
  public:
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
        char line[4096];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        std::lock_guard<std::mutex> guard(lock);
        text += line;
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
    std::mutex lock;
    std::string text;
};
