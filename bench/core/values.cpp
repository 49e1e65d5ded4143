// Cost of the value operations compiled code runs on every statement, and of number text.
#include <benchmark/benchmark.h>

#include "runner/core/value/collected.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/number.h"
#include "runner/core/value/value.h"

namespace {

RValue MakeCounted(int which) {
    RValue v = MakeUnset();
    if (which == VALUE_STRING) {
        RValue_InitString(&v, "a benchmark string");
    } else if (which == VALUE_ARRAY) {
        RValue one = MakeReal(1.0);
        Array_SetElementInValue(&v, &one, nullptr, 3);
    } else {
        static KKObjectBase object;
        SetValueToObject(&v, &object);
    }
    return v;
}

// Copy into a fresh value, then release it.
void BM_CopyRelease(benchmark::State& state) {
    RValue source = MakeCounted(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        RValue copy;
        ConstructValueCopy(&copy, &source);
        benchmark::DoNotOptimize(copy);
        FreeValueIfCounted(&copy);
    }
    FreeValueIfCounted(&source);
}
BENCHMARK(BM_CopyRelease)->Arg(VALUE_STRING)->Arg(VALUE_ARRAY)->Arg(VALUE_OBJECT);

// Assign over a destination that already holds a counted value of the same kind.
void BM_Assign(benchmark::State& state) {
    int which = static_cast<int>(state.range(0));
    RValue a = MakeCounted(which), b = MakeCounted(which), dest;
    ConstructValueCopy(&dest, &a);
    bool flip = false;
    for (auto _ : state) {
        AssignValue(&dest, flip ? &a : &b);
        flip = !flip;
        benchmark::DoNotOptimize(dest);
    }
    for (RValue* v : {&a, &b, &dest}) FreeValueIfCounted(v);
}
BENCHMARK(BM_Assign)->Arg(VALUE_STRING)->Arg(VALUE_ARRAY)->Arg(VALUE_OBJECT);

// The uncounted path: a real copied and released.
void BM_CopyReleaseReal(benchmark::State& state) {
    RValue source = MakeReal(2.5);
    for (auto _ : state) {
        RValue copy;
        ConstructValueCopy(&copy, &source);
        benchmark::DoNotOptimize(copy);
        FreeValueIfCounted(&copy);
    }
}
BENCHMARK(BM_CopyReleaseReal);

// A script building an array one item at a time (arr[i] = i): the whole run of appends, which
// stays in milliseconds for 100 000 items only when growth is geometric.
void BM_ArrayAppend(benchmark::State& state) {
    const auto count = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        RValue array = MakeUnset();
        for (int32_t i = 0; i < count; ++i) {
            RValue item = MakeReal(i);
            Array_SetElementInValue(&array, &item, nullptr, i);
        }
        benchmark::DoNotOptimize(array.arr->items);
        delete array.arr->holder;  // no collector runs here
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ArrayAppend)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ShortestText(benchmark::State& state) {
    const double values[] = {0.1 + 0.2, 123.456, 1e21, 3.0, 6.02214076e23, 1.0 / 3.0};
    char buffer[256];
    size_t i = 0;
    for (auto _ : state) {
        double d = values[i++ % 6];
        benchmark::DoNotOptimize(Number_ToShortestText(buffer, &d, 0, sizeof buffer));
    }
}
BENCHMARK(BM_ShortestText);

void BM_RealTextForm(benchmark::State& state) {
    RValue values[2] = {MakeReal(12345.0), MakeReal(0.1)};
    TextCursor cursor;
    TextCursor_Init(&cursor, 256);
    size_t i = 0;
    for (auto _ : state) {
        cursor.pos = cursor.start;
        RValue_AppendText(&cursor, &values[i++ & 1]);
        benchmark::DoNotOptimize(cursor.start);
    }
    TextCursor_Free(&cursor);
}
BENCHMARK(BM_RealTextForm);

}  // namespace
