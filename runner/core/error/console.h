// Line-oriented console output: every diagnostic line of the runner goes through one of these.
#pragma once

#include <cstdarg>
#include <cstdint>

class tagIConsole {
  public:
    virtual ~tagIConsole() = default;
    virtual bool IsActive() { return true; }
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// Writes lines to the log hook, the output file of its kind and standard output.
class TConsole : public tagIConsole {
  public:
    explicit TConsole(bool debug) : debug_(debug) {}
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void OutputV(const char* format, va_list args);
    bool IsDebug() const { return debug_; }

  private:
    uint8_t debug_;
};

// Gathers text in memory; used to build error texts.
class TErrStreamConsole : public tagIConsole {
  public:
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    const char* GetText() const { return text_; }
    uint32_t Capacity() const { return capacity_; }

  private:
    uint32_t capacity_;
    char* text_;
};

// Discards everything.
class DummyConsole : public tagIConsole {
  public:
    void Output(const char*, ...) override __attribute__((format(printf, 2, 3))) {}
};

extern tagIConsole* MainConsole;
extern tagIConsole* DebugConsole;
extern tagIConsole* TraceConsole;

// Console settings of the command line (-output, -debugoutput, -outputdebugstring). File names are
// the caller's texts and are not copied.
extern const char* g_ConsoleOutputFile;
extern const char* g_ConsoleDebugOutputFile;
extern bool g_ConsoleOutputDebugString;
// Makes TraceConsole write like a TConsole (the -debugoutput switch).
void Console_EnableTrace();
// While held, the lines for the console files wait in memory: until the run's outputs are checked it
// is not known whether a file named is one the run reads. Released, the waiting lines are written
// (write) and the lines after them go to the files as they come, or dropped with the files (no later
// line goes to them).
void Console_HoldFileLines();
void Console_ReleaseFileLines(bool write);

using ConsoleLogHookFunction = void (*)(const char* line);
struct ConsoleHooks {
    // Receives every TConsole line when installed (the debug overlay's log window).
    ConsoleLogHookFunction logLine = nullptr;
    // Stands in for the platform's debug output of -outputdebugstring; null writes nothing.
    ConsoleLogHookFunction debugString = nullptr;
};
extern ConsoleHooks g_ConsoleHooks;
