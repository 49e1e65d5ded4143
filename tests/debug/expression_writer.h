// The IDE's side in the debugger's tests: packets handed to the link, answers read back, and watch
// and condition expressions assembled from the text form and written as compiled expressions, their
// variable, function and string sites left for the runner to link.
#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "runner/core/value/value.h"
#include "runner/debug/debug_link.h"
#include "runner/debug/packet_buffer.h"
#include "tools/zvpack/lib/bytecode_asm.h"

// Hands a packet with command and payload to the link as if the IDE had sent it; claimed replaces
// the length the header gives.
inline void Debug_ProcessTestPacket(uint32_t command, const PacketWriter& payload, uint32_t claimed = 0) {
    PacketWriter p;
    p.WriteU32(kDebugPacketTag);
    p.WriteU32(kDebugPacketHeaderTag);
    p.WriteU32(claimed ? claimed : static_cast<uint32_t>(16 + payload.Size()));
    p.WriteU32(command);
    p.WriteBytes(payload.Bytes().data(), payload.Size());
    ProcessDebugPacket(p.Bytes().data(), static_cast<uint32_t>(p.Size()));
}

// Everything the link answered so far on the IDE's end of a socket pair.
inline std::vector<uint8_t> Debug_ReadTestAnswers(int fd) {
    std::vector<uint8_t> out;
    uint8_t chunk[4096];
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 0) > 0) {
        const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
        if (n <= 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    return out;
}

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

// A watch answer (command 10) as "id=value" texts: reals and bools as numbers, strings as their text,
// other kinds as "kind n"; "damaged" ends an answer that does not read whole.
inline std::vector<std::string> Debug_ReadTestWatchAnswer(const std::vector<uint8_t>& answer) {
    std::vector<std::string> out;
    PacketReader r(answer.data(), answer.size());
    if (r.U32() != kDebugPacketTag || r.U32() != answer.size() || r.U32() != 10) return {"not a watch answer"};
    const uint32_t count = r.U32();
    for (uint32_t i = 0; i < count && !r.Failed(); ++i) {
        const std::string id = std::to_string(r.U32());
        const uint32_t kind = r.U32() & 0xFFFFFF;
        std::string text;
        if (kind == VALUE_REAL || kind == VALUE_BOOL) {
            char number[32];
            std::snprintf(number, sizeof(number), "%g", r.F64());
            text = number;
        } else if (kind == VALUE_STRING) {
            r.String(&text);
        } else {
            text = "kind " + std::to_string(kind);
        }
        out.push_back(id + "=" + text);
    }
    if (r.Failed()) out.push_back("damaged");
    return out;
}
