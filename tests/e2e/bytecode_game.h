// A game whose CODE chunk holds bytecode written by the builder's assembler: the probe runs entry 0
// as its Create event (its Step is the table's first compiled function); entries named "bc_*" after
// it are scripts, numbered after the table's compiled functions, and further events run the entries
// given.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

struct BytecodeGamePlan {
    std::vector<BytecodeEntryInfo> entries;
    // The compiled functions (null: the step probe's) and the scripts among them.
    const CompiledFunctionTable* table = nullptr;
    std::vector<ScriptInfo> compiledScripts;
    const char* displayName = "e2e script runtime";
    // (event type, subtype, entry index) beyond Create.
    std::vector<std::tuple<int, int, int>> events;
    OptionsInfo options;
    std::vector<std::string> arguments;
    // Objects after the probe (indices 1, 2, ...).
    std::vector<ObjectInfo> moreObjects;
    // Files beside the data file.
    std::map<std::string, std::string> files;
    // The "bc_*" entries whose scripts are constructors.
    std::vector<std::string> constructors;
};

inline E2EOptions BytecodeGame(BytecodeGamePlan plan) {
    const CompiledFunctionTable& table = plan.table ? *plan.table : StepProbe_Table();
    ProbeGameSetup setup;
    setup.displayName = plan.displayName;
    setup.lastInstanceId = 100000;
    setup.options = plan.options;
    setup.moreObjects = plan.moreObjects;
    setup.scripts.assign(plan.compiledScripts.begin(), plan.compiledScripts.end());
    const int32_t first = static_cast<int32_t>(table.count);
    for (size_t i = 1; i < plan.entries.size(); ++i)
        if (plan.entries[i].name.rfind("bc_", 0) == 0)
            setup.scripts.push_back(ScriptInfo{
                plan.entries[i].name, first + static_cast<int32_t>(i),
                std::count(plan.constructors.begin(), plan.constructors.end(), plan.entries[i].name) > 0});
    setup.bytecode = std::move(plan.entries);
    size_t types = 4;
    for (const auto& event : plan.events) types = std::max(types, static_cast<size_t>(std::get<0>(event)) + 1);
    setup.probeEvents.resize(types);
    setup.probeEvents[0] = {{0, first}};
    setup.probeEvents[3] = {{0, 0}};
    for (const auto& [type, subtype, entry] : plan.events)
        setup.probeEvents[static_cast<size_t>(type)].push_back({subtype, first + entry});
    E2EOptions options = ProbeGameOptions(table, setup);
    options.arguments = std::move(plan.arguments);
    options.files = std::move(plan.files);
    return options;
}
