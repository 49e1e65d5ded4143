// A clean collector for each test: empty table, fresh generations, a root container and an injected
// clock.
#pragma once

#include <gtest/gtest.h>

#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/variable/varnames.h"

class GCTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedGameRunning_ = g_GCHooks.gameRunning;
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
        root_ = new GCObjectContainer();
        GC_SetRootContainer(root_);
    }
    void TearDown() override {
        GC_StopThread();
        GC_FreeAllObjects();
        KKObjectBase_FreeRecycledObjects();
        GC_SetClock(nullptr);
        g_GCHooks.gameRunning = savedGameRunning_;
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

    bool (*savedGameRunning_)() = nullptr;
    static inline int64_t clockNow_ = 0;
    static inline int64_t clockStep_ = 0;
    GCObjectContainer* root_ = nullptr;
};
