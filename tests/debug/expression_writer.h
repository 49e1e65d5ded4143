// The IDE's side of watch and condition expressions: bytecode assembled from the text form and
// written as a compiled expression, its variable, function and string sites left for the runner
// to link.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "runner/debug/packet_buffer.h"
#include "tools/zvpack/lib/bytecode_asm.h"

// Writes the expression; false with the reason in why when the text does not assemble. A watch's
// function sites name the id word itself, a condition's the instruction word before it.
inline bool Debug_WriteTestExpression(PacketWriter* out, const std::string& label, const std::string& text,
                                      bool watch, std::string* why) {
    BytecodeAssembly a;
    std::vector<std::string> strings;
    if (!Zvpack_AssembleBytecode(text, &strings, &a, why)) return false;
    out->WriteString(label.c_str());
    out->WriteU32(static_cast<uint32_t>(a.bytecode.size()));
    out->WriteBytes(a.bytecode.data(), a.bytecode.size());
    std::map<std::string, std::vector<uint32_t>> variables, functions;
    for (const auto& [name, at] : a.variableRefs) variables[name].push_back(at - 4);
    for (const auto& [name, at] : a.functionRefs) functions[name].push_back(watch ? at : at - 4);
    out->WriteU32(static_cast<uint32_t>(variables.size()));
    for (const auto& [name, sites] : variables) {
        out->WriteString(name.c_str());
        out->WriteU32(static_cast<uint32_t>(sites.size()));
        for (uint32_t at : sites) {
            out->WriteU32(0);  // an instance variable
            out->WriteU32(at);
        }
    }
    out->WriteU32(static_cast<uint32_t>(functions.size()));
    for (const auto& [name, sites] : functions) {
        out->WriteString(name.c_str());
        out->WriteU32(static_cast<uint32_t>(sites.size()));
        for (uint32_t at : sites) out->WriteU32(at);
    }
    out->WriteU32(static_cast<uint32_t>(strings.size()));
    for (const std::string& s : strings) out->WriteString(s.c_str());
    out->WriteU32(static_cast<uint32_t>(a.stringRefs.size()));
    for (uint32_t at : a.stringRefs) out->WriteU32(at);
    return true;
}
