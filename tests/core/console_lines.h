// A console that keeps what is written to it while a test runs, each write as a line and all of it
// as one text; writes may come from other threads.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "runner/core/error/console.h"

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
    std::mutex lock;
    std::string text;
    std::vector<std::string> lines;
};
