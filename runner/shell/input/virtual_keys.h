// Virtual keys: rectangles in GUI coordinates that press a key (or a mouse button of device 0)
// while a pointer touches them.
#pragma once

#include <cstdint>

constexpr int32_t kVirtualKeyCount = 128;
constexpr uint16_t kVirtualKeyInUse = 1, kVirtualKeyShown = 2;

struct VirtualKey {
    uint16_t flags;
    uint16_t index;
    int32_t left, top, right, bottom, width, height;
    int32_t kept[2];
    int32_t keyCode;      // 0: the key presses mouseButton instead
    int32_t mouseButton;  // 1-5 of device 0
};

// The table, null while it does not exist (between IO_End and IO_Init).
VirtualKey* VirtualKey_Table();
void VirtualKey_InitTable();
void VirtualKey_FreeTable();
VirtualKey* VirtualKey_FindFree();
// The handle (slot + 1), or -1 when every slot is in use.
int32_t VirtualKey_Add(int32_t x, int32_t y, int32_t width, int32_t height, int32_t keyCode);
void VirtualKey_Delete(int32_t index);
void VirtualKey_ClearAll();

// Step 6 of the input update: touches inside keys set the frame's key and button flags.
void IO_UpdateVirtualKeys();

// virtual_key_add, virtual_key_delete, virtual_key_show, virtual_key_hide.
void VirtualKey_RegisterBuiltins();
