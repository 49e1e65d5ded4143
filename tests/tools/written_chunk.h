// A data file zvpack wrote and where one of its chunks lies: the payload's offset and the length its
// header gives, as a chunk reader is handed them.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/zvpack/lib/writer.h"

struct WrittenChunk {
    std::vector<uint8_t> bytes;
    size_t payload = 0;
    uint32_t length = 0;
};

inline WrittenChunk WrittenChunk_Of(DataFileWriter& w, const char* id) {
    WrittenChunk c;
    c.bytes = w.Build();
    c.payload = w.PayloadOffset(id);
    std::memcpy(&c.length, c.bytes.data() + c.payload - 4, 4);
    return c;
}
