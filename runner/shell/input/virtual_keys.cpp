#include "runner/shell/input/virtual_keys.h"

#include <algorithm>
#include <bitset>
#include <climits>
#include <cstring>

#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/shell/input/io_state.h"

namespace {

VirtualKey* g_keys = nullptr;
// virtualKeysTouched: one bit per record, so every key in the table can respond.
std::bitset<kVirtualKeyCount> g_touchedLastFrame;

}  // namespace

VirtualKey* VirtualKey_Table() {
    return g_keys;
}

void VirtualKey_InitTable() {
    if (!g_keys) g_keys = new VirtualKey[kVirtualKeyCount];
    std::memset(g_keys, 0, sizeof(VirtualKey) * kVirtualKeyCount);
    for (int32_t i = 0; i < kVirtualKeyCount; ++i) g_keys[i].index = static_cast<uint16_t>(i);
    g_touchedLastFrame.reset();
}

void VirtualKey_FreeTable() {
    delete[] g_keys;
    g_keys = nullptr;
    g_touchedLastFrame.reset();
}

VirtualKey* VirtualKey_FindFree() {
    if (!g_keys) return nullptr;
    for (int32_t i = 0; i < kVirtualKeyCount; ++i)
        if (g_keys[i].flags == 0) return &g_keys[i];
    return nullptr;
}

int32_t VirtualKey_Add(int32_t x, int32_t y, int32_t width, int32_t height, int32_t keyCode) {
    VirtualKey* k = VirtualKey_FindFree();
    if (!k) return -1;
    const uint16_t index = k->index;
    std::memset(k, 0, sizeof *k);
    k->index = index;
    k->left = x;
    k->top = y;
    k->width = width;
    k->height = height;
    // Edges in 64 bits: a huge width must not wrap round to the left of the key.
    k->right = static_cast<int32_t>(std::min<int64_t>(int64_t{x} + width, INT32_MAX));
    k->bottom = static_cast<int32_t>(std::min<int64_t>(int64_t{y} + height, INT32_MAX));
    k->keyCode = keyCode;
    k->flags = kVirtualKeyInUse;
    return index + 1;
}

void VirtualKey_Delete(int32_t index) {
    if (g_keys && index >= 0 && index < kVirtualKeyCount) g_keys[index].flags = 0;
}

void VirtualKey_ClearAll() {
    if (!g_keys) return;
    for (int32_t i = 0; i < kVirtualKeyCount; ++i) g_keys[i].flags = 0;
}

void IO_UpdateVirtualKeys() {
    if (!g_keys) return;
    std::bitset<kVirtualKeyCount> touched;
    for (TouchSlot& slot : g_TouchSlotSnapshot) {
        if (!TouchSlot_IsActive(slot)) continue;
        float gx = 0, gy = 0;
        Input_DeviceToGui(static_cast<float>(slot.x), static_cast<float>(slot.y), &gx, &gy);
        const int32_t x = static_cast<int32_t>(gx), y = static_cast<int32_t>(gy);
        for (int32_t i = 0; i < kVirtualKeyCount; ++i) {
            const VirtualKey& k = g_keys[i];
            if ((k.flags & kVirtualKeyInUse) && x >= k.left && x < k.right && y >= k.top && y < k.bottom)
                touched.set(i);
        }
        slot.state = 0;
    }
    const std::bitset<kVirtualKeyCount> changed = touched ^ g_touchedLastFrame;
    InputFrameState& f = g_InputFrame;
    for (int32_t i = 0; i < kVirtualKeyCount; ++i) {
        const VirtualKey& k = g_keys[i];
        if (!(k.flags & kVirtualKeyInUse)) continue;
        const bool on = touched[i], edge = changed[i];
        if (k.keyCode != 0) {
            if (k.keyCode < 0 || k.keyCode >= kIOKeyCount) continue;
            if (on) {
                f.keyHeld[k.keyCode] = 1;
                if (edge) f.keyPressed[k.keyCode] = 1;
            } else if (edge) {
                f.keyHeld[k.keyCode] = 0;
                f.keyReleased[k.keyCode] = 1;
            }
            continue;
        }
        if (k.mouseButton < 1 || k.mouseButton > kIOButtonCount) continue;
        const int32_t b = k.mouseButton - 1;  // device 0
        if (on && edge)
            f.mousePressed[b] = 1;
        else if (on)
            f.mouseHeld[b] = 1;
        else if (edge)
            f.mouseReleased[b] = 1;
    }
    g_touchedLastFrame = touched;
}

namespace {

VirtualKey* HandleArg(RValue* args) {
    const int32_t slot = Arg_GetInt32(args, 0) - 1;
    if (!g_keys || slot < 0 || slot >= kVirtualKeyCount) {
        Error_Raise("Illegal virtual key handle");
        return nullptr;
    }
    return &g_keys[slot];
}

void F_VirtualKeyAdd(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, -1);
    if (!Arg_HasCount(argc, 5)) return;
    AssignReal(&result, VirtualKey_Add(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                                       Arg_GetInt32(args, 3), Arg_GetInt32(args, 4)));
}

void F_VirtualKeyDelete(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    if (VirtualKey* k = HandleArg(args)) k->flags = 0;
}

template <bool Show>
void F_VirtualKeyShow(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    VirtualKey* k = HandleArg(args);
    if (!k) return;
    if (Show)
        k->flags |= kVirtualKeyShown;
    else
        k->flags &= static_cast<uint16_t>(~kVirtualKeyShown);
}

}  // namespace

void VirtualKey_RegisterBuiltins() {
    Function_Register("virtual_key_add", F_VirtualKeyAdd, 5);
    Function_Register("virtual_key_delete", F_VirtualKeyDelete, 1);
    Function_Register("virtual_key_show", F_VirtualKeyShow<true>, 1);
    Function_Register("virtual_key_hide", F_VirtualKeyShow<false>, 1);
}
