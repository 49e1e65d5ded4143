// Scope guards that keep a hand-written compiled function's bookkeeping right on every exit,
// exceptions included: its stack-trace frame, its argument pack and its local values. The terse
// form built on them (values, variable places, calls, `with`) is described in
// game/support/script_toolkit.h.
#pragma once

#include <cstdint>

#include "runner/core/compiled/compiled.h"
#include "runner/core/call/with.h"  // WithScope
#include "runner/core/compiled/frame.h"
#include "runner/core/exception/try_scope.h"  // ScriptTry
#include "runner/core/value/value.h"

// The function's stack-trace frame: pushed on construction (a call too deep raises before anything
// is pushed), popped on destruction.
class ScriptFrame {
  public:
    explicit ScriptFrame(const char* name) { PushStackFrame(&frame_, name, 0); }
    ~ScriptFrame() { PopStackFrame(&frame_); }
    ScriptFrame(const ScriptFrame&) = delete;
    ScriptFrame& operator=(const ScriptFrame&) = delete;

    // Compiled code records the line of each statement before running it.
    void Line(int32_t line) { frame_.line = line; }
    const StackTraceFrame& Frame() const { return frame_; }

  private:
    StackTraceFrame frame_;
};

// The function's argument pack: arguments beyond those passed read as undefined.
class ScriptArguments {
  public:
    ScriptArguments(int32_t passed, RValue** args, int32_t declared) {
        PackArguments(&pack_, passed, declared, args);
    }
    ~ScriptArguments() { FreeArguments(&pack_); }
    ScriptArguments(const ScriptArguments&) = delete;
    ScriptArguments& operator=(const ScriptArguments&) = delete;

    RValue* operator[](int32_t i) { return pack_.arguments[i]; }
    int32_t Count() const { return pack_.count; }

  private:
    ArgumentPack pack_;
};

// A local value, undefined at first and released when its scope ends.
class LocalValue {
  public:
    LocalValue() {
        v_.bits = 0;
        v_.flags = 0;
        v_.kind = VALUE_UNDEFINED;
    }
    ~LocalValue() { FreeValueIfCounted(&v_); }
    LocalValue(const LocalValue&) = delete;
    LocalValue& operator=(const LocalValue&) = delete;

    RValue* operator&() { return &v_; }
    RValue* get() { return &v_; }
    RValue* operator->() { return &v_; }

  private:
    RValue v_;
};
