// The process-wide supply of 16-byte value cells that hold the members of collected objects.
#pragma once

#include <cstdint>

struct RValue;

// Cells given back on the collector thread, chained through their first word; the main thread
// splices the chain into the pool.
struct RValueCellChain {
    RValue* head = nullptr;
    RValue* tail = nullptr;
    int64_t count = 0;
};

// A cell from the recycled list, else from the block list. Its content is whatever it last held.
RValue* RValuePool_Alloc();
// Gives a cell back: to the chain when one is given (collector thread), else to the recycled list.
void RValuePool_Free(RValue* cell, RValueCellChain* chain);
// Moves the chain's cells in front of the recycled list and empties the chain (main thread).
void RValuePool_SpliceChain(RValueCellChain* chain);
// Bytes of cells not handed out: (block-list cells + recycled cells) x 16.
int64_t RValuePool_GetMemoryUsage();
int64_t RValuePool_RecycledCount();
// False in sanitizer builds, where cells come from the C heap and are freed when given back.
bool RValuePool_RecyclesCells();
