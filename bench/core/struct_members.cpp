// Struct member reads and writes: by variable id, as compiled code does, and by name through the
// property protocol, as the bytecode layer does.
#include <benchmark/benchmark.h>

#include "runner/core/gc/collector.h"
#include "runner/core/object/object_model.h"
#include "runner/core/property/property.h"
#include "runner/core/variable/variable.h"
#include "runner/core/variable/varnames.h"

namespace {

constexpr const char* kNames[] = {"hp", "mp", "x", "y", "speed", "angle", "level", "score"};

struct World {
    World() {
        GC_FreeAllObjects();
        GC_Reset();
        GC_SetRootContainer(new GCObjectContainer());
        Object_ReleasePrototypes();
        Object_NewPlain(&value);
        GC_AddRoot(value.obj);
        for (int i = 0; i < 8; ++i) {
            ids[i] = Variable_FindIdByName(kNames[i]);
            value.obj->AddNumber(kNames[i], i, 7);
        }
    }
    ~World() {
        Object_ReleasePrototypes();
        GC_FreeAllObjects();
        KKObjectBase_FreeRecycledObjects();
        GC_Reset();
    }
    RValue value{};
    int32_t ids[8] = {};
};

void BM_StructMemberReadById(benchmark::State& state) {
    World world;
    RValue result = MakeUnset();
    int i = 0;
    for (auto _ : state) {
        Variable_GetFromObject(world.value.obj, world.ids[i++ & 7], ARRAY_INDEX_NONE, &result, false, false);
        benchmark::DoNotOptimize(result.real);
    }
}
BENCHMARK(BM_StructMemberReadById);

void BM_StructMemberWriteById(benchmark::State& state) {
    World world;
    RValue value = MakeReal(1);
    int i = 0;
    for (auto _ : state) {
        value.real += 1;
        Variable_SetOnObject(world.value.obj, world.ids[i++ & 7], ARRAY_INDEX_NONE, &value);
    }
}
BENCHMARK(BM_StructMemberWriteById);

void BM_StructMemberGetByName(benchmark::State& state) {
    World world;
    RValue result;
    result.flags = 0;
    int i = 0;
    for (auto _ : state) {
        F_JS_Get(world.value.obj, &result, kNames[i++ & 7]);
        benchmark::DoNotOptimize(result.real);
    }
}
BENCHMARK(BM_StructMemberGetByName);

void BM_StructMemberPutByName(benchmark::State& state) {
    World world;
    RValue value = MakeReal(1);
    int i = 0;
    for (auto _ : state) {
        value.real += 1;
        F_JS_Put(world.value.obj, &value, kNames[i++ & 7], false);
    }
}
BENCHMARK(BM_StructMemberPutByName);

}  // namespace
