// Buffer built-ins called through the function table as compiled code calls them, and the digests
// and compression of large buffers.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "runner/core/function/function.h"
#include "runner/core/memory/memory.h"
#include "runner/library/buffer/buffer.h"

namespace {

struct Builtins {
    int32_t write = -1, read = -1, seek = -1;
    Builtins() {
        BufferManager_Register();
        Function_FindIdByName("buffer_write", &write);
        Function_FindIdByName("buffer_read", &read);
        Function_FindIdByName("buffer_seek", &seek);
    }
};

RValue Number(double d) {
    RValue v{};
    ConstructValueReal(&v, d);
    return v;
}

// 10 million values written, then read back, through buffer_write and buffer_read.
void BM_WriteReadBuiltins(benchmark::State& state) {
    static Builtins builtins;
    const auto type = static_cast<double>(state.range(0));
    constexpr int kCount = 10000000;
    const int32_t index = BufferManager_CreateBuffer(0, kBufferGrow, 1);
    RValue buffer = Number(index), dataType = Number(type), value = Number(0), base = Number(0);
    RValue result{};
    for (auto _ : state) {
        RValue* seekArgs[] = {&buffer, &base, &base};
        Function_CallByIndex(nullptr, nullptr, result, 3, builtins.seek, seekArgs);
        for (int i = 0; i < kCount; ++i) {
            value.real = i;
            RValue* args[] = {&buffer, &dataType, &value};
            Function_CallByIndex(nullptr, nullptr, result, 3, builtins.write, args);
        }
        Function_CallByIndex(nullptr, nullptr, result, 3, builtins.seek, seekArgs);
        double sum = 0;
        for (int i = 0; i < kCount; ++i) {
            RValue* args[] = {&buffer, &dataType};
            Function_CallByIndex(nullptr, nullptr, result, 2, builtins.read, args);
            sum += RValue_ToReal(&result);
        }
        benchmark::DoNotOptimize(sum);
    }
    BufferManager_FreeBuffer(index);
    state.SetItemsProcessed(state.iterations() * kCount * 2);
}
BENCHMARK(BM_WriteReadBuiltins)->Arg(BUFFER_U32)->Arg(BUFFER_F64)->Unit(benchmark::kMillisecond);

Buffer_Standard* Filled64MB() {
    static Buffer_Standard* b = [] {
        auto* made = new Buffer_Standard(64 << 20, kBufferFixed, 1);
        uint32_t seed = 1;
        for (int64_t i = 0; i < made->size; ++i)
            made->data[i] = static_cast<uint8_t>((seed = seed * 1664525 + 1013904223) >> 24);
        made->usedSize = made->size;
        return made;
    }();
    return b;
}

void BM_Digest64MB(benchmark::State& state) {
    Buffer_Standard* b = Filled64MB();
    RValue text{};
    for (auto _ : state) {
        if (state.range(0) == 0)
            b->MD5(&text, 0, -1);
        else
            b->SHA1(&text, 0, -1);
    }
    FreeValueIfCounted(&text);
    state.SetBytesProcessed(state.iterations() * b->size);
}
BENCHMARK(BM_Digest64MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Compress64MB(benchmark::State& state) {
    Buffer_Standard* b = Filled64MB();
    for (auto _ : state) {
        int64_t size = 0;
        uint8_t* block = b->Compress(0, -1, &size);
        benchmark::DoNotOptimize(block);
        MemoryManager_Free(block, false);
    }
    state.SetBytesProcessed(state.iterations() * b->size);
}
BENCHMARK(BM_Compress64MB)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
