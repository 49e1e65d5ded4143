// Makes runtime errors throw during a test and records what the thrown exception was built from.
#pragma once

#include <string>
#include <vector>

#include "runner/core/error/error.h"
#include "runner/core/memory/memory.h"

struct RaisedError {
    std::string message;
    std::string longMessage;
    std::string script;
    int line = 0;
    std::vector<std::string> stack;
};

class RaiseCapture {
  public:
    RaiseCapture() : savedHooks_(g_ErrorHooks) {
        current_ = this;
        g_ErrorHooks.variableTablesExist = [] { return true; };
        g_ErrorHooks.createException = Record;
    }
    ~RaiseCapture() {
        g_ErrorHooks = savedHooks_;
        current_ = nullptr;
    }
    RaiseCapture(const RaiseCapture&) = delete;
    RaiseCapture& operator=(const RaiseCapture&) = delete;

    // Runs f; returns true and fills last() when it raised.
    template <typename F>
    bool Raises(F&& f) {
        try {
            f();
        } catch (const KKZVLException&) {
            return true;
        }
        return false;
    }
    // The message of the error f raises, or "<no error>".
    template <typename F>
    std::string MessageOf(F&& f) {
        return Raises(f) ? last.message : std::string("<no error>");
    }

    RaisedError last;

  private:
    static void Record(RValue* result, const char* message, const char* longMessage, const char* script,
                       int32_t line, char** stack, int32_t count) {
        RaisedError e;
        e.message = message;
        e.longMessage = longMessage;
        e.script = script;
        e.line = line;
        for (int32_t i = 0; i < count; ++i) {
            e.stack.emplace_back(stack[i]);
            MemoryManager_FreeDefault(stack[i]);
        }
        MemoryManager_FreeDefault(stack);
        current_->last = e;
        result->flags = 0;
        RValue_InitString(result, message);
    }

    ErrorHooks savedHooks_;
    static inline RaiseCapture* current_ = nullptr;
};
