// Cost of a built-in reached through the function table against the same function called directly,
// and of variable reads and writes by id.
#include <benchmark/benchmark.h>

#include "runner/core/function/function.h"
#include "runner/core/value/collected.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/core/variable/variable.h"

namespace {

void AddTwo(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignReal(&result, args[0].real + args[1].real);
}

struct Arguments {
    Arguments() {
        a = MakeReal(1.0);
        b = MakeReal(2.0);
        pointers[0] = &a;
        pointers[1] = &b;
        result = MakeReal(0.0);
    }
    RValue a, b, result;
    RValue* pointers[2];
};

void BM_BuiltinDirect(benchmark::State& state) {
    Arguments args;
    BuiltinFunction volatile target = AddTwo;  // keeps the call indirect, as a table entry would be
    RValue copies[2];
    for (auto _ : state) {
        copies[0] = *args.pointers[0];
        copies[1] = *args.pointers[1];
        target(args.result, nullptr, nullptr, 2, copies);
        benchmark::DoNotOptimize(args.result);
    }
}
BENCHMARK(BM_BuiltinDirect);

void BM_BuiltinByIndex(benchmark::State& state) {
    Function_FreeTable();
    for (int i = 0; i < 1000; ++i) Function_Register("filler", AddTwo, 2);
    Function_Register("add_two", AddTwo, 2);
    int32_t index = -1;
    Function_FindIdByName("add_two", &index);
    index = Function_Count() - 1;
    Arguments args;
    for (auto _ : state) {
        Function_CallByIndex(nullptr, nullptr, args.result, 2, index, args.pointers);
        benchmark::DoNotOptimize(args.result);
    }
    Function_FreeTable();
}
BENCHMARK(BM_BuiltinByIndex);

constexpr int32_t kMemberId = 100003;

void BM_VariableReadById(benchmark::State& state) {
    KKObjectBase object;
    RValue value = MakeReal(4.0);
    Variable_SetOnObject(&object, kMemberId, ARRAY_INDEX_NONE, &value);
    RValue result = MakeUnset();
    for (auto _ : state) {
        Variable_GetFromObject(&object, kMemberId, ARRAY_INDEX_NONE, &result, false, false);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_VariableReadById);

void BM_VariableWriteById(benchmark::State& state) {
    KKObjectBase object;
    RValue value = MakeReal(4.0);
    for (auto _ : state) {
        Variable_SetOnObject(&object, kMemberId, ARRAY_INDEX_NONE, &value);
        value.real += 1.0;
    }
    benchmark::DoNotOptimize(object.FindMapMember(kMemberId));
}
BENCHMARK(BM_VariableWriteById);

bool ReadConstant(CInstance*, int32_t, RValue* result) {
    ConstructValueReal(result, 60.0);
    return true;
}

void BM_BuiltinVariableRead(benchmark::State& state) {
    BuiltinCatalogue_Provide("room_speed", ReadConstant, nullptr);
    BuiltinVar_InitTable();
    const int32_t roomSpeed = BuiltinVar_FindIndex("room_speed");
    RValue result = MakeUnset();
    for (auto _ : state) {
        BuiltinVar_Read(nullptr, roomSpeed, ARRAY_INDEX_NONE, &result);
        benchmark::DoNotOptimize(result);
    }
    BuiltinVar_FreeTable();
    BuiltinCatalogue_ClearProvided();
}
BENCHMARK(BM_BuiltinVariableRead);

}  // namespace
