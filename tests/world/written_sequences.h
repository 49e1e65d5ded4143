// Sequences read into the sequence table from a SEQN chunk that zvpack wrote.
#pragma once

#include <optional>
#include <vector>

#include "runner/core/containers/byte_view.h"
#include "runner/sequences/sequence.h"
#include "tests/tools/written_chunk.h"
#include "tools/zvpack/lib/seqn.h"

// `cut` bytes taken off the chunk's end first damage it.
inline bool LoadSequences(const std::vector<std::optional<SequenceInfo>>& list, size_t cut = 0) {
    DataFileWriter w;
    Zvpack_WriteSEQN(w, list);
    WrittenChunk c = WrittenChunk_Of(w, "SEQN");
    if (cut) c.bytes.resize(c.bytes.size() - cut);
    return Sequence_LoadChunk(ByteView{c.bytes.data(), c.bytes.size()}, c.payload, c.length);
}
