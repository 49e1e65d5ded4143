// A clean collector for each test: empty table, fresh generations, a root container, an injected
// clock, and a method hook that runs compiled method values.
#pragma once

#include <gtest/gtest.h>

#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/variable/varnames.h"

class GCTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Hooks of the script object model may reach objects of other suites: none here.
        saved_ = Hooks{g_ObjectBaseHooks.setupGenericObject,
                       g_ObjectBaseHooks.methodPrototype,
                       g_ObjectBaseHooks.rootPrototype,
                       g_GCHooks.extraRoots,
                       g_GCHooks.gameRunning,
                       g_GCHooks.callMethod};
        g_ObjectBaseHooks.setupGenericObject = nullptr;
        g_ObjectBaseHooks.methodPrototype = nullptr;
        g_ObjectBaseHooks.rootPrototype = nullptr;
        g_GCHooks.extraRoots = nullptr;
        g_GCHooks.gameRunning = nullptr;
        GC_FreeAllObjects();
        KKObjectBase_FreeRecycledObjects();
        g_GCSettings = GCSettings{};
        g_GCState.collectRequested = false;
        g_GCState.nextGeneration = 0;
        g_GCState.generationCollected = 0;
        GC_Reset();
        GC_SetAllocationGeneration(0);
        clockNow_ = 0;
        clockStep_ = 0;
        GC_SetClock([] { return clockNow_ += clockStep_; });
        g_GCHooks.callMethod = [](KKObjectBase* self, RValue* method) {
            auto* ref = static_cast<CScriptRef*>(method->obj);
            RValue result = MakeUnset();
            if (ref->compiled) ref->compiled(Object_AsSelf(self), Object_AsSelf(self), &result, 0, nullptr);
            FreeValueIfCounted(&result);
        };
        root_ = new GCObjectContainer();
        GC_SetRootContainer(root_);
    }
    void TearDown() override {
        GC_StopThread();
        GC_FreeAllObjects();
        KKObjectBase_FreeRecycledObjects();
        GC_SetClock(nullptr);
        g_ObjectBaseHooks.setupGenericObject = saved_.setupGeneric;
        g_ObjectBaseHooks.methodPrototype = saved_.methodPrototype;
        g_ObjectBaseHooks.rootPrototype = saved_.rootPrototype;
        g_GCHooks.extraRoots = saved_.extraRoots;
        g_GCHooks.gameRunning = saved_.gameRunning;
        g_GCHooks.callMethod = saved_.callMethod;
        g_GCSettings = GCSettings{};
        GC_Reset();
        Variable_FreeNameTables();
    }

    static KKObjectBase* NewStruct() { return KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false); }

    // A rooted weak reference that tells whether `target` has been freed.
    static CWeakRef* Watch(KKObjectBase* target) {
        auto* ref = new CWeakRef();
        ref->SetTarget(target);
        target->AddWeakRef(ref);
        GC_AddRoot(ref);
        return ref;
    }

    static CScriptRef* Method(CompiledFunction fn) {
        auto* m = new CScriptRef();
        m->compiled = fn;
        return m;
    }

    struct Hooks {
        void (*setupGeneric)(KKObjectBase*);
        KKObjectBase* (*methodPrototype)();
        KKObjectBase* (*rootPrototype)();
        KKObjectBase* (*extraRoots)(int32_t);
        bool (*gameRunning)();
        void (*callMethod)(KKObjectBase*, RValue*);
    };
    Hooks saved_{};
    static inline int64_t clockNow_ = 0;
    static inline int64_t clockStep_ = 0;
    GCObjectContainer* root_ = nullptr;
};
