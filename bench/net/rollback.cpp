// One rollback save and one load of 1 000 managed instances, each holding a counter, a struct and an
// array, through the session listener as a sync test uses it (the load puts every instance back in
// place by its id).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "runner/core/call/call.h"
#include "runner/core/gc/object_base.h"
#include "runner/net/rollback/session.h"
#include "runner/objects/instance/instance.h"
#include "runner/world/room.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"

namespace {

constexpr int32_t kInstances = 1000;

void Nothing(CInstance*, CInstance*, CCode*, RValue*) {}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_probe_Step_0", reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(&Nothing))}};
const CompiledFunctionTable kTable{kDefs, 1};

struct Scene {
    Scene() {
        ProbeGameSetup setup;
        setup.displayName = "rollback bench";
        ObjectInfo box;
        box.name = "obj_box";
        box.managed = true;
        setup.moreObjects = {box};
        harness = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
        if (!harness->Start()) return;
        for (int32_t i = 0; i < kInstances; ++i) {
            CInstance* inst =
                g_RunRoom->CreateInstance(static_cast<float>(i % 40), static_cast<float>(i / 40), 1);
            inst->AddNumber("n", i, 0);
            RValue data;
            data.flags = 0;
            data.kind = VALUE_UNDEFINED;
            KKObjectBase* s = Struct_CreateInValue(&data);
            Struct_SetupGenericObjectOn(s);
            s->AddNumber("hp", 100, 0);
            s->AddString("name", "box", 0);
            inst->AddValue("data", &data, 0);
            FreeValueIfCounted(&data);
        }
    }
    std::unique_ptr<E2EHarness> harness;
};

void BM_SaveThousandManagedInstances(benchmark::State& state) {
    Scene scene;
    std::vector<uint8_t> bytes;
    std::vector<int32_t> ids;
    for (auto _ : state) {
        Rollback_GetListener()->SaveState(&bytes, &ids);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_SaveThousandManagedInstances)->Unit(benchmark::kMicrosecond);

void BM_LoadThousandManagedInstances(benchmark::State& state) {
    Scene scene;
    std::vector<uint8_t> bytes;
    std::vector<int32_t> ids;
    Rollback_GetListener()->SaveState(&bytes, &ids);
    for (auto _ : state)
        benchmark::DoNotOptimize(Rollback_GetListener()->LoadState(bytes.data(), bytes.size(), &ids));
}
BENCHMARK(BM_LoadThousandManagedInstances)->Unit(benchmark::kMicrosecond);

}  // namespace
