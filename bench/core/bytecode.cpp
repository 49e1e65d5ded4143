// What the bytecode machine costs: a loop summing 10 million integers in bytecode, and recursive
// Fibonacci(27) in bytecode against the same function written with the compiled toolkit.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "runner/core/bytecode/vm.h"
#include "runner/core/compiled/script_value.h"
#include "runner/core/compiled/toolkit.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/script/script.h"

namespace {

using zv::Value;

uint32_t Word(uint32_t op, uint32_t t1, uint32_t t2, uint32_t field, bool operand) {
    return VMWord_Make(op, t1, t2, field, operand);
}

// A small writer of instruction words with forward and backward branch targets.
struct Program {
    std::vector<uint32_t> words;
    size_t Here() const { return words.size(); }
    void Put(uint32_t w) { words.push_back(w); }
    void PushInt(int32_t v) {
        Put(Word(OP_PUSH, VT_INT32, 0, 0, true));
        Put(static_cast<uint32_t>(v));
    }
    void PushLocal(int32_t id) {
        Put(Word(OP_PUSH, VT_VARIABLE, 0, 0xFFF9, true));
        Put(kRefNoIndex | kRefTargetInField | static_cast<uint32_t>(id));
    }
    void PopLocal(int32_t id) {
        Put(Word(OP_POP, VT_VARIABLE, VT_VARIABLE, 0xFFF9, true));
        Put(kRefNoIndex | kRefTargetInField | static_cast<uint32_t>(id));
    }
    void PushArg0() {
        Put(Word(OP_PUSH, VT_VARIABLE, 0, static_cast<uint32_t>(TARGET_ARGUMENT), true));
        Put(kRefNoIndex | kRefTargetInField);
    }
    size_t Branch(uint32_t op) {
        Put(op << 24);
        return Here() - 1;
    }
    void Target(size_t branch, size_t target) {
        const int32_t offset = static_cast<int32_t>(target) - static_cast<int32_t>(branch);
        words[branch] = (words[branch] & 0xFF800000u) | (static_cast<uint32_t>(offset) & 0x7FFFFFu);
    }
};

struct Runtime {
    Runtime() {
        GC_FreeAllObjects();
        GC_Reset();
        root = new GCObjectContainer();
        GC_SetRootContainer(root);
    }
    ~Runtime() {
        GC_FreeAllObjects();
        GC_Reset();
    }
    GCObjectContainer* root;
};

CCode* MakeCode(const std::vector<uint32_t>& words, std::vector<uint8_t>* bytes, int32_t locals,
                int32_t args) {
    bytes->resize(words.size() * 4);
    std::memcpy(bytes->data(), words.data(), bytes->size());
    auto* code = new CCode(-1, 0);
    code->codeBuffer = new VMBuffer(static_cast<int32_t>(bytes->size()), locals, args, bytes->data());
    code->localsCount = locals;
    code->argumentCount = args;
    code->name = "bench";
    return code;
}

void BM_BytecodeSumLoop(benchmark::State& state) {
    Runtime runtime;
    constexpr int32_t kSum = 100000, kI = 100001;
    Program p;
    p.PushInt(0);
    p.Put(Word(OP_CONV, VT_INT32, VT_VARIABLE, 0, false));
    p.PopLocal(kSum);
    p.PushInt(0);
    p.Put(Word(OP_CONV, VT_INT32, VT_VARIABLE, 0, false));
    p.PopLocal(kI);
    const size_t top = p.Here();
    p.PushLocal(kI);
    p.PushInt(10000000);
    p.Put(Word(OP_SET, VT_INT32, VT_VARIABLE, CMP_LT << 8, false));
    const size_t exit = p.Branch(OP_BF);
    p.PushLocal(kSum);
    p.PushLocal(kI);
    p.Put(Word(OP_ADD, VT_VARIABLE, VT_VARIABLE, 0, false));
    p.PopLocal(kSum);
    p.PushLocal(kI);
    p.PushInt(1);
    p.Put(Word(OP_ADD, VT_INT32, VT_VARIABLE, 0, false));
    p.PopLocal(kI);
    p.Target(p.Branch(OP_B), top);
    p.Target(exit, p.Here());
    p.PushLocal(kSum);
    p.Put(Word(OP_RET, VT_VARIABLE, 0, 0, false));
    std::vector<uint8_t> bytes;
    CCode* code = MakeCode(p.words, &bytes, 2, 0);
    for (auto _ : state) {
        RValue result = MakeUnset();
        VM_Execute(code, nullptr, nullptr, &result, nullptr, 0, nullptr);
        if (result.real != 49999995000000.0) state.SkipWithError("wrong sum");
        benchmark::DoNotOptimize(result);
    }
    delete code;
}
BENCHMARK(BM_BytecodeSumLoop)->Unit(benchmark::kMillisecond);

// One script, fib, at index 0 of a script table read from a chunk image.
std::vector<uint8_t> FibScriptChunk() {
    std::vector<uint8_t> image(8 + 4 + 4 + 8 + 4, 0);
    auto put = [&image](size_t at, uint32_t v) { std::memcpy(&image[at], &v, 4); };
    put(8, 1);
    put(12, 16);
    put(16, 24);  // name
    put(20, 0);   // code index
    std::memcpy(&image[24], "fib", 4);
    return image;
}

void BM_BytecodeFibonacci27(benchmark::State& state) {
    Runtime runtime;
    Script_Init();
    std::vector<uint8_t> chunk = FibScriptChunk();
    Script_LoadChunk(chunk.data(), chunk.size(), 8, chunk.size() - 8);
    Program p;
    p.PushArg0();
    p.PushInt(2);
    p.Put(Word(OP_SET, VT_INT32, VT_VARIABLE, CMP_LT << 8, false));
    const size_t more = p.Branch(OP_BF);
    p.PushArg0();
    p.Put(Word(OP_RET, VT_VARIABLE, 0, 0, false));
    p.Target(more, p.Here());
    p.PushArg0();
    p.PushInt(1);
    p.Put(Word(OP_SUB, VT_INT32, VT_VARIABLE, 0, false));
    p.Put(Word(OP_CALL, VT_INT32, 0, 1, true));
    p.Put(100000);
    p.PushArg0();
    p.PushInt(2);
    p.Put(Word(OP_SUB, VT_INT32, VT_VARIABLE, 0, false));
    p.Put(Word(OP_CALL, VT_INT32, 0, 1, true));
    p.Put(100000);
    p.Put(Word(OP_ADD, VT_VARIABLE, VT_VARIABLE, 0, false));
    p.Put(Word(OP_RET, VT_VARIABLE, 0, 0, false));
    std::vector<uint8_t> bytes;
    CCode* code = MakeCode(p.words, &bytes, 0, 1);
    code->flags |= CODE_FLAG_NO_LOCALS;
    Script_GetRecord(0)->code = code;
    for (auto _ : state) {
        RValue arg = MakeReal(27);
        RValue result = MakeUnset();
        VM_Execute(code, nullptr, nullptr, &result, nullptr, 1, &arg);
        if (result.real != 196418.0) state.SkipWithError("wrong fibonacci");
        benchmark::DoNotOptimize(result);
    }
    Script_Free();
}
BENCHMARK(BM_BytecodeFibonacci27)->Unit(benchmark::kMillisecond);

// The same function in the shape compiled scripts have: a frame, an argument pack, values.
RValue* FibCompiled(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
    ScriptFrame frame("fib");
    ScriptArguments a(argc, args, 1);
    Value n = Value::Copy(a[0]);
    if (n < 2) {
        AssignValue(result, n.raw());
        return result;
    }
    Value left = n - 1, right = n - 2;
    Value r1, r2;
    RValue* p1[1] = {left.raw()};
    RValue* p2[1] = {right.raw()};
    FibCompiled(self, other, r1.raw(), 1, p1);
    FibCompiled(self, other, r2.raw(), 1, p2);
    Value sum = r1 + r2;
    AssignValue(result, sum.raw());
    return result;
}

void BM_CompiledFibonacci27(benchmark::State& state) {
    for (auto _ : state) {
        Value arg(27);
        Value result;
        RValue* p[1] = {arg.raw()};
        FibCompiled(nullptr, nullptr, result.raw(), 1, p);
        if (result.Real() != 196418.0) state.SkipWithError("wrong fibonacci");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_CompiledFibonacci27)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
