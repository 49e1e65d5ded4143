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
        saved_ = Hooks{Struct_SetupGenericObjectHook,
                       MethodPrototype_GetHook,
                       Object_RootPrototypeHook,
                       GC_ExtraRootsHook,
                       GC_GameRunningHook,
                       GC_CallMethodHook};
        Struct_SetupGenericObjectHook = nullptr;
        MethodPrototype_GetHook = nullptr;
        Object_RootPrototypeHook = nullptr;
        GC_ExtraRootsHook = nullptr;
        GC_GameRunningHook = nullptr;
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
        GC_CallMethodHook = [](KKObjectBase* self, RValue* method) {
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
        Struct_SetupGenericObjectHook = saved_.setupGeneric;
        MethodPrototype_GetHook = saved_.methodPrototype;
        Object_RootPrototypeHook = saved_.rootPrototype;
        GC_ExtraRootsHook = saved_.extraRoots;
        GC_GameRunningHook = saved_.gameRunning;
        GC_CallMethodHook = saved_.callMethod;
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
