// Cost of a native extension call: the same two-number function called directly through a pointer,
// through the call-form dispatch alone, and as a script calls it (values converted, the result made
// a value) through a package built into the program.
#include <benchmark/benchmark.h>

#include "runner/core/extension/native_call.h"
#include "runner/core/value/value.h"
#include "runner/shell/extension/extension_main.h"

namespace {

extern "C" __attribute__((noinline)) double BenchAdd(double a, double b) {
    return a + b;
}

void BM_DirectCall(benchmark::State& state) {
    double (*volatile function)(double, double) = BenchAdd;
    double sum = 0;
    for (auto _ : state) sum += function(sum, 1.0);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_DirectCall);

void BM_CallFormDispatch(benchmark::State& state) {
    double numbers[2] = {0, 1};
    const char* texts[2] = {};
    NativeCallResult out;
    for (auto _ : state) {
        NativeCall_Invoke(reinterpret_cast<void*>(&BenchAdd), 2, 0, false, numbers, texts, &out);
        numbers[0] = out.number;
    }
    benchmark::DoNotOptimize(numbers[0]);
}
BENCHMARK(BM_CallFormDispatch);

void BM_ExtensionCall(benchmark::State& state) {
    static const ExtensionBuiltinSymbol symbols[] = {{"bench_add", reinterpret_cast<void*>(&BenchAdd)}};
    Extension_RegisterBuiltinPackage("bench.so", symbols, 1);
    const int32_t flags[2] = {0, 0};
    const int32_t index = Extension_DefineFunctionInLibrary("bench.so", "bench_add", 0, 2, flags, false);
    RValue args[2] = {};
    args[0].kind = args[1].kind = VALUE_REAL;
    args[1].real = 1;
    RValue result{};
    for (auto _ : state) {
        Extension_CallNative(nullptr, nullptr, index, 2, args, &result);
        args[0].real = result.real;
    }
    benchmark::DoNotOptimize(args[0].real);
    Extension_Shutdown();
    Extension_ClearBuiltinPackages();
}
BENCHMARK(BM_ExtensionCall);

}  // namespace
