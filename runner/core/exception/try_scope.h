// The try block of compiled code. It catches KKZVLException only; on the way in it records what a
// throw may leave behind (the write-owner stack, the stack-trace chain, the event variables), and
// the catch puts all of it back before the catch block runs as ordinary code:
//
//     ScriptTry guard;
//     try { ... } catch (const KKZVLException& e) { guard.Catch(e, &caught); ... }
#pragma once

#include <cstdint>
#include <vector>

#include "runner/core/exception/exception.h"

class KKObjectBase;
struct StackTraceFrame;

// The event variables (event_type, event_number, event_object, event_action); the event
// dispatcher installs the pair. Unset: nothing is saved or restored.
struct EventVariables {
    int32_t type, number, object, action;
};
struct TryEventHooks {
    void (*save)(EventVariables* out) = nullptr;
    void (*restore)(const EventVariables* in) = nullptr;
};
void ScriptTry_SetEventHooks(const TryEventHooks& hooks);
const TryEventHooks& ScriptTry_EventHooks();

class ScriptTry {
  public:
    ScriptTry();
    ScriptTry(const ScriptTry&) = delete;
    ScriptTry& operator=(const ScriptTry&) = delete;

    // Restores the recorded state and assigns the caught value to the catch variable (which may be
    // null when the block names none).
    void Catch(const KKZVLException& caught, RValue* catchVariable);

  private:
    std::vector<KKObjectBase*> writeOwners_;
    StackTraceFrame* frames_;
    EventVariables events_{};
    bool haveEvents_ = false;
};
