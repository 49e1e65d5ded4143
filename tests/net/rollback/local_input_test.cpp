// The local player's input packed from the runner's own input state.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runner/net/rollback/inputs.h"
#include "runner/shell/input/io_state.h"

namespace test_net_local_input {

namespace {

// The default definition's keys, in keycode order, take one bit each from the first bit of the
// first byte: space, left, up, right, down, a, c, d, s, w, x, z.
TEST(RollbackLocalInput, HeldKeysOfTheInputStateSetTheirBitsInKeycodeOrder) {
    IO_ResetKeyMap();
    IO_ClearState();
    RollbackInputs::Clear();
    RollbackInputs::DefineDefault();
    RollbackInputs::AllocatePlayers(1);
    EXPECT_EQ(RollbackInputs::PackLocal().bytes, (std::vector<uint8_t>{0x00, 0x00}));

    IO_OnKeyDown(37, 0, false);  // left: bit 1
    IO_OnKeyDown(68, 0, false);  // d: bit 7
    IO_OnKeyDown(90, 0, false);  // z: bit 11
    IO_ApplyPendingInput();
    EXPECT_EQ(RollbackInputs::PackLocal().bytes, (std::vector<uint8_t>{0x82, 0x08}));

    IO_OnKeyUp(68, 0);
    IO_ApplyPendingInput();
    EXPECT_EQ(RollbackInputs::PackLocal().bytes, (std::vector<uint8_t>{0x02, 0x08}));

    IO_ClearState();
    RollbackInputs::Clear();
}

}  // namespace

}  // namespace test_net_local_input
