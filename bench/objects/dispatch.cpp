// Event dispatch per instance: the Step stage over 10 000 instances whose handler does nothing.
#include <benchmark/benchmark.h>

#include "runner/core/code/code.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/event/stages.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"

namespace {

void EmptyStep(CInstance*, CInstance*, CCode*, RValue*) {}

bool RoomLists(CInstance** active, CInstance** deactivated) {
    *active = nullptr;
    *deactivated = nullptr;
    return true;
}

void BM_StepDispatch(benchmark::State& state) {
    const int32_t count = static_cast<int32_t>(state.range(0));
    Object_CreateTable();
    CObject* object = new CObject(0);
    g_ObjectTable->Insert(0, object);
    g_ObjectCount = 1;
    static CompiledFunctionEntry entry{
        "zvl_Object_Bench_Step_0", reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(&EmptyStep)),
        nullptr};
    CEvent* step = Object_NewEvent(0);
    step->code = new CCode(0, 0);
    step->code->compiledEntry = &entry;
    step->code->start = 0;
    object->events.Insert(Event_MakeKey(EVENT_STEP, kStepNormal), step);
    Object_FinishLoad();
    EventStages_ResetObjectLists();
    g_InstanceWorldHooks.currentRoomLists = RoomLists;
    for (int32_t i = 0; i < count; ++i) {
        CInstance* inst = new CInstance(0, 0, 100000 + i, 0, true);
        inst->instFlags |= InstanceFlags::Created;
    }
    for (auto _ : state) HandleStep(kStepNormal);
    state.SetItemsProcessed(state.iterations() * count);
    Object_FreeAll();
}
BENCHMARK(BM_StepDispatch)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
