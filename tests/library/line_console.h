// Keeps the lines written to the main console while a test runs.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "runner/core/error/console.h"

class LineConsole : public tagIConsole {
  public:
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
        char line[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        lines.emplace_back(line);
    }
    std::vector<std::string> lines;
};
