#include "runner/core/exception/try_scope.h"

#include <algorithm>

#include "runner/core/compiled/frame.h"
#include "runner/core/gc/collector.h"

namespace {

TryEventHooks g_eventHooks;

// Stand-in until the collector offers a copy of its write-owner stack: the entries down to the
// first null (or the bottom) are taken off and put back. A restore works on the same span.
std::vector<KKObjectBase*> TakeWriteOwners() {
    std::vector<KKObjectBase*> taken;
    while (KKObjectBase* owner = GC_GetWriteOwner()) {
        taken.push_back(owner);
        GC_PopWriteOwners(1);
    }
    std::reverse(taken.begin(), taken.end());
    return taken;
}

void PushWriteOwners(const std::vector<KKObjectBase*>& owners) {
    for (KKObjectBase* owner : owners) GC_PushWriteOwner(owner);
}

}  // namespace

void ScriptTry_SetEventHooks(const TryEventHooks& hooks) {
    g_eventHooks = hooks;
}

const TryEventHooks& ScriptTry_EventHooks() {
    return g_eventHooks;
}

ScriptTry::ScriptTry() : writeOwners_(TakeWriteOwners()), frames_(g_StackTraceHead) {
    PushWriteOwners(writeOwners_);
    if (g_eventHooks.save && g_eventHooks.restore) {
        g_eventHooks.save(&events_);
        haveEvents_ = true;
    }
}

void ScriptTry::Catch(const KKZVLException& caught, RValue* catchVariable) {
    TakeWriteOwners();
    PushWriteOwners(writeOwners_);
    g_StackTraceHead = frames_;
    if (haveEvents_) g_eventHooks.restore(&events_);
    if (catchVariable) AssignValue(catchVariable, &caught.value);
}
