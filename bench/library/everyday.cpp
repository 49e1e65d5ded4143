// The everyday built-ins at game-sized loads: map adds and finds, sorting arrays of reals and of
// strings, splitting and joining a large text, and the maximum of a large grid.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/library/ds/ds_grid.h"
#include "runner/library/ds/ds_map.h"
#include "runner/library/maths/maths_builtins.h"

namespace {

BuiltinFunction Builtin(const char* name) {
    int32_t count = 0;
    const MathsGroupEntry* table = Maths_GroupTable(&count);
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(table[i].name, name) == 0) return table[i].implementation;
    return nullptr;
}

RValue Real(double d) {
    RValue v = MakeReal(d);
    return v;
}

RValue Text(const char* text) {
    RValue v;
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
    RValue_InitString(&v, text);
    return v;
}

// An array value of the given elements (the elements are copied in).
RValue ArrayOf(std::vector<RValue>& items) {
    RValue array = MakeUnset();
    for (size_t i = items.size(); i-- > 0;)
        Array_SetElementInValue(&array, &items[i], nullptr, static_cast<int32_t>(i));
    return array;
}

constexpr int kItems = 100000;

void BM_DsMapAddFind(benchmark::State& state) {
    std::vector<RValue> keys;
    char name[32];
    for (int i = 0; i < kItems; ++i) {
        std::snprintf(name, sizeof name, "key%d", i);
        keys.push_back(Text(name));
    }
    RValue value = Real(1);
    for (auto _ : state) {
        CDS_Map map;
        for (RValue& k : keys) map.Add(&k, &value);
        int found = 0;
        for (RValue& k : keys) found += map.Find(&k) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    for (RValue& k : keys) FreeValue(&k);
    state.SetItemsProcessed(state.iterations() * kItems * 2);
}
BENCHMARK(BM_DsMapAddFind)->Unit(benchmark::kMillisecond);

// array_sort of 100 000 reals (range 0) or strings (range 1), ascending.
void BM_ArraySort(benchmark::State& state) {
    const bool strings = state.range(0) != 0;
    std::vector<RValue> items;
    uint32_t x = 12345;
    char text[32];
    for (int i = 0; i < kItems; ++i) {
        x = x * 1664525u + 1013904223u;
        if (strings) {
            std::snprintf(text, sizeof text, "item%u", x);
            items.push_back(Text(text));
        } else {
            items.push_back(Real(x / 4294967296.0));
        }
    }
    const BuiltinFunction sort = Builtin("array_sort");
    RValue ascending, result;
    ascending.flags = 0;
    ascending.kind = VALUE_UNDEFINED;
    AssignBool(&ascending, true);
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    for (auto _ : state) {
        state.PauseTiming();
        RValue array = ArrayOf(items);
        state.ResumeTiming();
        RValue args[2] = {array, ascending};
        sort(result, nullptr, nullptr, 2, args);
        state.PauseTiming();
        FreeValue(&array);
        state.ResumeTiming();
    }
    for (RValue& v : items) FreeValueIfCounted(&v);
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ArraySort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// string_split of a 1 MB text of short words at commas, then string_join_ext of the pieces.
void BM_StringSplitJoin(benchmark::State& state) {
    std::string big;
    while (big.size() < (1u << 20)) big += "word,";
    RValue text = Text(big.c_str()), comma = Text(",");
    const BuiltinFunction split = Builtin("string_split");
    const BuiltinFunction join = Builtin("string_join_ext");
    for (auto _ : state) {
        RValue pieces, joined;
        pieces.flags = joined.flags = 0;
        pieces.kind = joined.kind = VALUE_UNDEFINED;
        RValue splitArgs[2] = {text, comma};
        split(pieces, nullptr, nullptr, 2, splitArgs);
        RValue joinArgs[2] = {comma, pieces};
        join(joined, nullptr, nullptr, 2, joinArgs);
        benchmark::DoNotOptimize(joined.str);
        FreeValueIfCounted(&pieces);
        FreeValueIfCounted(&joined);
    }
    FreeValue(&text);
    FreeValue(&comma);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(big.size()));
}
BENCHMARK(BM_StringSplitJoin)->Unit(benchmark::kMillisecond);

// ds_grid_get_max over a whole 1 000 x 1 000 grid of reals.
void BM_GridGetMax(benchmark::State& state) {
    CDS_Grid grid(1000, 1000);
    uint32_t x = 777;
    for (int row = 0; row < 1000; ++row)
        for (int column = 0; column < 1000; ++column) {
            x = x * 1664525u + 1013904223u;
            RValue v = Real(x);
            grid.Store(grid.Cell(column, row), &v);
        }
    for (auto _ : state) {
        RValue best;
        best.flags = 0;
        best.kind = VALUE_UNDEFINED;
        grid.GetExtreme(&best, true, 0, 0, 999, 999, "ds_grid_get_max");
        benchmark::DoNotOptimize(best.real);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_GridGetMax)->Unit(benchmark::kMillisecond);

}  // namespace
