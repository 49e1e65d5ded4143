#include "runner/core/startup/watch_table.h"

#include <gtest/gtest.h>

namespace test_core_watch_table {

namespace {

TEST(WatchTable, AddsOnceClearsWithinEachWatchAndResetFreesEveryRecord) {
    WatchTable_Init();
    EXPECT_EQ(g_WatchPollCounter, 0);
    EXPECT_EQ(g_WatchTable[0].address, kWatchFree);

    uint32_t wide = 0x12345678;
    uint8_t narrow[4] = {1, 2, 3, 4};
    EXPECT_TRUE(WatchTable_Add(&wide, 4, nullptr));
    EXPECT_FALSE(WatchTable_Add(&wide, 4, nullptr));  // already watched
    EXPECT_TRUE(WatchTable_Add(&narrow[0], 1, nullptr));
    EXPECT_EQ(g_WatchTable[0].value, 0x12345678u);

    g_WatchDisabled = true;
    WatchTable_Clear();
    EXPECT_EQ(wide, 0x12345678u);
    g_WatchDisabled = false;
    WatchTable_Clear();
    EXPECT_EQ(wide, kWatchClearPattern);
    // A one-byte watch takes one byte of the pattern; its neighbours stay.
    EXPECT_EQ(narrow[0], 0x00);
    EXPECT_EQ(narrow[1], 2);

    WatchTable_Reset();
    for (const WatchRecord& r : g_WatchTable) EXPECT_EQ(r.address, kWatchFree);
}

TEST(WatchTable, TheLastRecordIsNeverHandedOut) {
    WatchTable_Init();
    static uint8_t cells[kWatchTableSize];
    int added = 0;
    for (auto& c : cells) added += WatchTable_Add(&c, 1, nullptr);
    EXPECT_EQ(added, kWatchTableSize - 1);
    EXPECT_EQ(g_WatchTable[kWatchTableSize - 1].address, kWatchFree);
    WatchTable_Init();
}

}  // namespace

}  // namespace test_core_watch_table
