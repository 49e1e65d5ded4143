// A probe game that carries the text library: the probe's Step runs a test's closure (step_probe.h),
// the library's scripts are the game's scripts and its system file runs at game start. Fonts,
// sprites, tags and side files come from the test.
#pragma once

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runner/core/compiled/script_value.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/textlib_shaders.h"

inline const CompiledFunctionTable& TextlibProbe_Table() {
    static const std::vector<CompiledFunctionDef> defs = [] {
        std::vector<CompiledFunctionDef> d = {
            {"zvl_Object_obj_probe_Step_0",
             reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(&StepProbe_Handler))},
            {"zvl_Object_obj_probe_Draw_0",
             reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(&DrawProbe_Handler))}};
#define TEXTLIB_PROBE_ENTRY(name) d.push_back({#name, &name});
        ZV_TEXTLIB_FUNCTIONS(TEXTLIB_PROBE_ENTRY)
#undef TEXTLIB_PROBE_ENTRY
        return d;
    }();
    static const std::vector<CompiledNameEntry*> variables = [] {
        std::vector<CompiledNameEntry*> v;
        for (CompiledNameEntry* const* n = Textlib_VariableNames(); *n; ++n) v.push_back(*n);
        v.push_back(nullptr);
        return v;
    }();
    static const CompiledFunctionTable table{defs.data(),
                                             defs.size(),
                                             Textlib_BuiltinNames(),
                                             variables.data(),
                                             static_cast<int32_t>(variables.size() - 1),
                                             static_cast<int32_t>(variables.size() - 1)};
    return table;
}

// SCPT and GLOB for the table's scripts, as the data-file builder writes them from the names.
inline void TextlibProbe_WriteScripts(DataFileWriter& w) {
    const CompiledFunctionTable& table = TextlibProbe_Table();
    std::vector<std::optional<ScriptInfo>> scripts;
    std::vector<int32_t> globals;
    for (size_t i = 0; i < table.count; ++i) {
        const char* name = table.entries[i].name;
        if (std::strncmp(name, "zvl_Script_", 11) == 0) {
            bool constructor = false;
            for (const char* c : kTextlibConstructorNames)
                constructor = constructor || std::strcmp(c, name) == 0;
            scripts.push_back(ScriptInfo{name + 11, static_cast<int32_t>(i), constructor});
        } else if (std::strncmp(name, "zvl_GlobalScript_", 17) == 0) {
            globals.push_back(static_cast<int32_t>(i));
        }
    }
    Zvpack_WriteSCPT(w, scripts);
    Zvpack_WriteGLOB(w, globals);
}

// The library's six shaders, which lead the shader table of every game that carries it; validated
// once per test program.
inline const std::vector<ShaderInfo>& TextlibProbe_Shaders() {
    static const std::vector<ShaderInfo> shaders = [] {
        std::vector<ShaderInfo> made;
        std::string error;
        // Games built without them fail to draw text, which the tests report.
        if (!Zvpack_TextlibShaders(&made, &error)) std::fprintf(stderr, "the library's shaders: %s\n", error.c_str());
        return made;
    }();
    return shaders;
}

inline E2EOptions TextlibProbe_Options(std::function<void(DataFileWriter&)> chunks = nullptr,
                                       std::vector<TexturePageInfo> pages = {}, int32_t roomWidth = 160,
                                       int32_t roomHeight = 120) {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.displayName = "e2e text library";
    // Room pixels are window pixels: the application surface is shown unscaled.
    setup.windowFitsRoom = true;
    setup.roomWidth = roomWidth;
    setup.roomHeight = roomHeight;
    setup.texturePages = std::move(pages);
    // The probe's Draw runs DrawProbe_Closure() (nothing unless a test sets it).
    setup.probeEvents.resize(9);
    setup.probeEvents[3] = {{0, 0}};
    setup.probeEvents[8] = {{0, 1}};
    setup.moreChunks = [chunks](DataFileWriter& w) {
        TextlibProbe_WriteScripts(w);
        Zvpack_WriteSHDR(w, TextlibProbe_Shaders());
        if (chunks) chunks(w);
    };
    return ProbeGameOptions(TextlibProbe_Table(), setup);
}

// A library script called from the probe's Step with plain arguments.
template <zv::Operand... A>
zv::Value TextlibCall(CompiledFunction script, const A&... args) {
    return zv::Call(script, args...);
}
