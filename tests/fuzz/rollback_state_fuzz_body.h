// One fuzz input for the rollback state check: the bytes are walked as a single value and as a list
// of instance records (with and without an instance list). Whatever the bytes, the walk must end
// inside them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runner/net/rollback/state_stream.h"

inline void RollbackStateFuzz_OneInput(const uint8_t* data, size_t size) {
    for (int32_t listLength : {0, 3}) {
        RollbackByteReader value(data, size);
        RollbackStream_CheckValue(value, listLength);
        RollbackByteReader records(data, size);
        const int32_t count = records.I32();
        if (records.Ok() && count >= 0 && count < 64)
            RollbackStream_CheckInstances(records, count, listLength);
    }
}
