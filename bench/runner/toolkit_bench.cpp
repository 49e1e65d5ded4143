// The terse handler form against the long form it stands for, in a running game: a million
// `self[v] += 1` and a million calls of a built-in with one number argument (instance_exists of the probe),
// each form in one script scope on the probe instance.
#include <benchmark/benchmark.h>

#include <memory>

#include "game/support/script_toolkit.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"

namespace {

CompiledNameEntry v_count{"count", -1};
ScriptBuiltin f_instance_exists("instance_exists");

void Nothing(CInstance*, CInstance*, CCode*, RValue*) {}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_probe_Step_0", reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(&Nothing))}};
CompiledNameEntry* const kFunctionNames[] = {&f_instance_exists.entry, nullptr};
CompiledNameEntry* const kVariableNames[] = {&v_count, nullptr};
const CompiledFunctionTable kTable{kDefs, 1, kFunctionNames, kVariableNames, 1, 1};

// The game runs for the whole program; the probe is the instance every statement works on.
CInstance* Probe() {
    static std::unique_ptr<E2EHarness> harness;
    static CInstance* probe = nullptr;
    if (!harness) {
        harness = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, ProbeGameSetup{}));
        if (harness->Start()) probe = harness->FirstInstance("obj_probe");
    }
    return probe;
}

constexpr int64_t kStatements = 1'000'000;

void LongIncrement(benchmark::State& state) {
    CInstance* self = Probe();
    ScriptFrame frame("zvl_Script_bench");
    Self_SetReal(self, v_count, 0);
    for (auto _ : state) {
        frame.Line(1);
        LocalValue count;
        Self_GetVariable(self, v_count, &count);
        AddAssignInt(&count, 1);
        Self_SetVariable(self, v_count, &count);
    }
    benchmark::DoNotOptimize(Self_GetReal(self, v_count));
}

void TerseIncrement(benchmark::State& state) {
    zv::Script script("zvl_Script_bench", Probe(), Probe());
    zv::self[v_count] = 0;
    for (auto _ : state) {
        zv::Line(1);
        zv::self[v_count] += 1;
    }
    benchmark::DoNotOptimize(zv::self[v_count].Real());
}

void LongBuiltinCall(benchmark::State& state) {
    CInstance* self = Probe();
    ScriptFrame frame("zvl_Script_bench");
    for (auto _ : state) {
        frame.Line(1);
        LocalValue argument, result;
        ConstructValueReal(&argument, 100001);
        Script_CallBuiltin(f_instance_exists, self, self, &result, {&argument});
        benchmark::DoNotOptimize(result->real);
    }
}

void TerseBuiltinCall(benchmark::State& state) {
    zv::Script script("zvl_Script_bench", Probe(), Probe());
    for (auto _ : state) {
        zv::Line(1);
        zv::Value result = zv::Call(f_instance_exists, 100001);
        benchmark::DoNotOptimize(result.raw()->real);
    }
}

BENCHMARK(LongIncrement)->Iterations(kStatements);
BENCHMARK(TerseIncrement)->Iterations(kStatements);
BENCHMARK(LongBuiltinCall)->Iterations(kStatements);
BENCHMARK(TerseBuiltinCall)->Iterations(kStatements);

}  // namespace
