// One input through the bytecode reader, and through the dispatch-table builder when the reader
// accepts it: the body the fuzz target and the corpus replay share. Answers whether it was accepted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runner/core/bytecode/vm.h"

inline bool BytecodeFuzz_OneInput(const uint8_t* data, size_t size) {
    VMLimits limits;
    limits.builtinFunctionCount = 4;
    limits.scriptCount = 2;
    limits.stringCount = 2;
    limits.builtinVariableCount = 4;
    limits.namedVariableCount = 4;
    if (size > 0x7FFFFFFF) return false;
    std::string why;
    if (!VM_VerifyBytecode(data, static_cast<uint32_t>(size), 0, limits, &why)) return false;
    if (size == 0) return true;
    VMBuffer buffer(static_cast<int32_t>(size), 0, 0, data);
    return VM_PrepareDispatchTable(&buffer);
}
