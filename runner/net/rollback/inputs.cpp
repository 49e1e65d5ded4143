#include "runner/net/rollback/inputs.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "runner/core/call/call.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/convert.h"
#include "runner/core/variable/varnames.h"
#include "runner/graphics/window/window_views.h"
#include "runner/net/rollback/sync.h"
#include "runner/shell/gamepad/gamepad.h"
#include "runner/shell/input/io_state.h"

namespace {

struct InputState {
    std::vector<RollbackInputDef> definitions;
    int32_t inputSize = 0;
    int32_t playerCount = 0;
    std::vector<InputBlock> current;
    std::vector<InputBlock> previous;
    InputBlock local;
    InputBlock frame;
    InputBlock last;
    std::map<int32_t, std::vector<RollbackInputDef>> mocks;
};
InputState g_in;

int32_t BitLength(uint32_t v) {
    int32_t n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

bool IsMouse(int32_t k) {
    return k >= 1 && k <= 5;
}
bool IsPadButton(int32_t k) {
    return (k >= 0x8001 && k <= 0x8006) || (k >= 0x8009 && k <= 0x8010);
}
bool IsPadTrigger(int32_t k) {
    return k == 0x8007 || k == 0x8008;
}
bool IsPadAxis(int32_t k) {
    return k >= 0x8011 && k <= 0x8014;
}

// Local device reads: the runner's input state, mouse buttons and wheel of device 0, gamepad slot 0.
bool KeyHeld(int32_t k) {
    return k >= 0 && k <= 255 && IO_KeyDown(k);
}
bool KeyPressed(int32_t k) {
    return k >= 0 && k <= 255 && IO_KeyPressed(k);
}
bool KeyReleased(int32_t k) {
    return k >= 0 && k <= 255 && IO_KeyReleased(k);
}
bool PadPresent() {
    return Gamepad_DeviceCount() > 0;
}

// Gamepad reads go through the gamepad built-ins, which own the mapping of the gp_* codes.
double CallPad(const char* name, int32_t keycode) {
    int32_t id = -1;
    if (!Function_FindIdByName(name, &id)) return 0.0;
    RValue args[2] = {MakeReal(0), MakeReal(keycode)};
    RValue* pointers[2] = {&args[0], &args[1]};
    RValue result;
    result.flags = 0;
    result.bits = 0;
    result.kind = VALUE_UNDEFINED;
    ValueReleaseGuard guard{&result};
    Function_CallByIndex(nullptr, nullptr, result, 2, id, pointers);
    return RValue_ToReal(&result);
}

// Held, pressed, released (which 0, 1, 2) of a gamepad button keycode.
bool PadButton(int32_t keycode, int32_t which) {
    static const char* const kNames[] = {"gamepad_button_check", "gamepad_button_check_pressed",
                                         "gamepad_button_check_released"};
    return CallPad(kNames[which < 0 || which > 2 ? 0 : which], keycode) != 0.0;
}

// Analogue buttons and axes.
float PadValue(int32_t keycode) {
    return static_cast<float>(
        CallPad(IsPadAxis(keycode) ? "gamepad_axis_value" : "gamepad_button_value", keycode));
}

int32_t WindowMouseX() {
    return Input_DeviceMouseRawX(0);
}
int32_t WindowMouseY() {
    return Input_DeviceMouseRawY(0);
}

int32_t RoomCoordinate(bool y) {
    int32_t rx = 0, ry = 0;
    const int32_t wx = y ? 0 : WindowMouseX();
    const int32_t wy = y ? WindowMouseY() : 0;
    GR_Window_ToRoomCoords(wx, wy, &rx, &ry);
    return y ? ry : rx;
}

void SetBit(InputBlock& block, int32_t position, bool on) {
    const size_t byte = static_cast<size_t>(position / 8);
    if (byte >= block.bytes.size()) return;
    const auto mask = static_cast<uint8_t>(1u << (position % 8));
    if (on)
        block.bytes[byte] |= mask;
    else
        block.bytes[byte] &= static_cast<uint8_t>(~mask);
}
bool GetBit(const InputBlock& block, int32_t position) {
    const size_t byte = static_cast<size_t>(position / 8);
    return byte < block.bytes.size() && (block.bytes[byte] >> (position % 8)) & 1;
}

void WriteBits(InputBlock& block, int32_t* position, uint32_t value, int32_t width) {
    for (int32_t b = width - 1; b >= 0; --b) SetBit(block, (*position)++, (value >> b) & 1);
}

void CopySlice(InputBlock& to, const InputBlock& from, int32_t player) {
    const size_t at = static_cast<size_t>(player * g_in.inputSize);
    for (size_t i = 0; i < to.bytes.size(); ++i)
        to.bytes[i] = at + i < from.bytes.size() ? from.bytes[at + i] : 0;
}

void AddEntry(std::set<int32_t>* seen, int32_t* totalBits, const std::string& label, int32_t keycode) {
    if (!seen->insert(keycode).second) {
        Error_Raise("Input definition contains constant %d twice which is not allowed.", keycode);
        return;
    }
    *totalBits += RollbackInputs::Width(keycode);
    if (MainConsole)
        MainConsole->Output("Pushing '%s' with keycode '%d' to input definition, size %d bits.\n",
                            label.c_str(), keycode, *totalBits);
    g_in.definitions.push_back({label, keycode});
}

int32_t TruncatedInt(const RValue* v) {
    const double d = std::trunc(RValue_ToReal(v));
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) return 0;
    return static_cast<int32_t>(d);
}

// Member cells in slot order.
std::vector<std::pair<int32_t, const RValue*>> MembersInSlotOrder(KKObjectBase* object) {
    std::vector<std::pair<int32_t, const RValue*>> cells;
    if (object && object->members)
        object->members->ForEach([&](int32_t id, RValue* cell) {
            if (cell && cell->kind != VALUE_UNSET) cells.emplace_back(id, cell);
        });
    return cells;
}

void SetBool(KKObjectBase* target, const std::string& name, bool v) {
    target->AddBool(name.c_str(), v ? 1 : 0, PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
}

}  // namespace

namespace RollbackInputs {

int32_t Width(int32_t k) {
    static const int32_t kTrigger = BitLength(250), kAxis = BitLength(500), kWindow = BitLength(16000);
    if (IsPadTrigger(k)) return kTrigger;
    if (IsPadAxis(k)) return kAxis;
    if (k == 0xA000 || k == 0xA001) return 32;
    if (k == 0xA002 || k == 0xA003) return kWindow;
    return 1;
}

void Define(KKObjectBase* definition) {
    if (!definition || !definition->members) {
        Error_Raise("Empty input definition.");
        return;
    }
    // The new list is built aside: a refused definition leaves the previous one in place.
    std::vector<RollbackInputDef> previous;
    previous.swap(g_in.definitions);
    std::set<int32_t> seen;
    int32_t total = 0;
    bool failed = false;
    try {
        for (const auto& [id, cell] : MembersInSlotOrder(definition)) {
            const std::string label = Variable_GetName(id) ? Variable_GetName(id) : "";
            const uint32_t kind = RValue_Kind(cell);
            if (kind == VALUE_REAL) {
                AddEntry(&seen, &total, label, TruncatedInt(cell));
            } else if (kind == VALUE_ARRAY) {
                ScriptArray* arr = cell->arr;
                for (int32_t i = 0; arr && arr->items && i < arr->length && !failed; ++i) {
                    if (RValue_Kind(&arr->items[i]) != VALUE_REAL) {
                        Error_Raise("Input definition with label %s is not a real value or array of reals.",
                                    label.c_str());
                        failed = true;
                        break;
                    }
                    AddEntry(&seen, &total, label, TruncatedInt(&arr->items[i]));
                }
            } else {
                Error_Raise("Input definition with label %s is not a real value or array of reals.",
                            label.c_str());
                failed = true;
            }
            if (failed) break;
        }
        // One player's input must fit the game input record.
        if (!failed && total > kRollbackInputBitBudget) {
            Error_Raise("Input definition needs %d bits but one player's input holds at most %d bits.", total,
                        kRollbackInputBitBudget);
            failed = true;
        }
    } catch (...) {
        g_in.definitions.swap(previous);
        throw;
    }
    if (failed) {
        g_in.definitions.swap(previous);
        return;
    }
    std::stable_sort(
        g_in.definitions.begin(), g_in.definitions.end(),
        [](const RollbackInputDef& a, const RollbackInputDef& b) { return a.keycode < b.keycode; });
    g_in.inputSize = (total + 7) / 8;
}

void DefineMock(int32_t playerId, KKObjectBase* definition) {
    if (!definition || !definition->members) {
        Error_Raise("Empty mock input definition for player_id %d.", playerId);
        return;
    }
    std::vector<RollbackInputDef> list;
    for (const auto& [id, cell] : MembersInSlotOrder(definition)) {
        const std::string label = Variable_GetName(id) ? Variable_GetName(id) : "";
        if (RValue_Kind(cell) != VALUE_REAL) {
            Error_Raise("Mock definition contains non-real value.");
            return;
        }
        const int32_t keycode = TruncatedInt(cell);
        if (MainConsole)
            MainConsole->Output("Pushing '%s' with keycode '%d' to mock input definition for player_id %d.\n",
                                label.c_str(), keycode, playerId);
        list.push_back({label, keycode});
    }
    g_in.mocks[playerId] = std::move(list);
}

void DefineDefault() {
    if (!g_in.definitions.empty()) return;
    g_in.definitions = {{"w", 87}, {"a", 65},     {"s", 83},  {"d", 68},    {"z", 90},    {"x", 88},
                        {"c", 67}, {"space", 32}, {"up", 38}, {"left", 37}, {"down", 40}, {"right", 39}};
    std::stable_sort(
        g_in.definitions.begin(), g_in.definitions.end(),
        [](const RollbackInputDef& a, const RollbackInputDef& b) { return a.keycode < b.keycode; });
    g_in.inputSize = (12 + 7) / 8;
}

int32_t InputSize() {
    return g_in.inputSize;
}

int32_t PlayerCount() {
    return g_in.playerCount;
}

const std::vector<RollbackInputDef>& Definitions() {
    return g_in.definitions;
}

void AllocatePlayers(int32_t count) {
    g_in.playerCount = count;
    g_in.local.Resize(g_in.inputSize);
    g_in.current.resize(static_cast<size_t>(count));
    g_in.previous.resize(static_cast<size_t>(count));
    for (InputBlock& b : g_in.current) b.Resize(g_in.inputSize);
    for (InputBlock& b : g_in.previous) b.Resize(g_in.inputSize);
    g_in.frame.Resize(g_in.inputSize * count);
    g_in.last.Resize(g_in.inputSize * count);
}

void Reset() {
    g_in.mocks.clear();
    g_in.current.clear();
    g_in.previous.clear();
    g_in.playerCount = 0;
}

void Clear() {
    g_in = InputState{};
}

InputBlock& PackLocal() {
    InputBlock& local = g_in.local;
    std::fill(local.bytes.begin(), local.bytes.end(), 0);
    int32_t pos = 0;
    for (const RollbackInputDef& def : g_in.definitions) {
        const int32_t k = def.keycode;
        const int32_t width = Width(k);
        if (IsMouse(k)) {
            SetBit(local, pos, IO_GetMouseButtonDown(k, 0));
        } else if (IsPadButton(k)) {
            SetBit(local, pos, PadPresent() && PadButton(k, 0));
        } else if (IsPadTrigger(k)) {
            int32_t p = pos;
            const float v = PadPresent() ? PadValue(k) : 0.0f;
            if (PadPresent())
                WriteBits(local, &p, static_cast<uint32_t>(static_cast<int32_t>(v * 250.0f)), width);
        } else if (IsPadAxis(k)) {
            int32_t p = pos;
            const float v = PadPresent() ? PadValue(k) : 0.0f;
            if (PadPresent())
                WriteBits(local, &p, static_cast<uint32_t>(static_cast<int32_t>((v + 1.0f) * 500.0f * 0.5f)),
                          width);
        } else if (k == 0xA000 || k == 0xA001) {
            int32_t p = pos;
            WriteBits(local, &p, static_cast<uint32_t>(RoomCoordinate(k == 0xA001)), 32);
        } else if (k == 0xA002 || k == 0xA003) {
            int32_t p = pos;
            const int32_t v = k == 0xA002 ? WindowMouseX() : WindowMouseY();
            WriteBits(local, &p, static_cast<uint32_t>(v) & 0x3FFF, width);
        } else if (k == 0xA004 || k == 0xA005) {
            SetBit(local, pos, k == 0xA004 ? IO_MouseWheelUp(0) : IO_MouseWheelDown(0));
        } else {
            SetBit(local, pos, KeyHeld(k));
        }
        pos += width;
    }
    return local;
}

InputBlock& FrameInputs() {
    return g_in.frame;
}

InputBlock& LastInputs() {
    return g_in.last;
}

void Advance() {
    for (int32_t i = 0; i < g_in.playerCount; ++i) {
        CopySlice(g_in.previous[static_cast<size_t>(i)], g_in.last, i);
        CopySlice(g_in.current[static_cast<size_t>(i)], g_in.frame, i);
    }
    g_in.last.bytes = g_in.frame.bytes;
}

uint32_t ReadBits(const InputBlock& block, int32_t keycode, int32_t* position) {
    uint32_t result = 0;
    for (int32_t i = Width(keycode); i > 0; --i) result = result * 2 + (GetBit(block, (*position)++) ? 1 : 0);
    return result;
}

void SetInputMember(KKObjectBase* target, std::unordered_map<std::string, float>* seen,
                    const std::string& name, float value) {
    auto it = seen->find(name);
    if (it != seen->end() && it->second != 0.0f) return;
    target->AddNumber(name.c_str(), value, PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    (*seen)[name] = value;
}

void GetPlayerInput(RValue* result, int32_t playerId, bool syncTest) {
    FreeValueIfCounted(result);
    KKObjectBase* target = Struct_CreateInValue(result);
    Struct_SetupGenericObjectOn(target);
    if (playerId < 0 || playerId >= g_in.playerCount) {
        Error_Raise("Input player_id %d is out of range.", playerId);
        return;
    }
    const InputBlock& current = g_in.current[static_cast<size_t>(playerId)];
    const InputBlock& previous = g_in.previous[static_cast<size_t>(playerId)];
    std::unordered_map<std::string, float> seen;
    int32_t pos = 0;
    for (const RollbackInputDef& def : g_in.definitions) {
        const int32_t k = def.keycode;
        if (k >= 0xA000 && k <= 0xA003) {
            const uint32_t v = ReadBits(current, k, &pos);
            SetInputMember(target, &seen, def.label, static_cast<float>(static_cast<int32_t>(v)));
        } else if (IsPadTrigger(k)) {
            SetInputMember(target, &seen, def.label, static_cast<float>(ReadBits(current, k, &pos)) / 250.0f);
        } else if (IsPadAxis(k)) {
            SetInputMember(target, &seen, def.label,
                           static_cast<float>(ReadBits(current, k, &pos)) / 500.0f * 2.0f - 1.0f);
        } else {
            const bool now = GetBit(current, pos);
            const bool before = GetBit(previous, pos);
            SetInputMember(target, &seen, def.label, now ? 1.0f : 0.0f);
            SetInputMember(target, &seen, def.label + "_pressed", now && !before ? 1.0f : 0.0f);
            SetInputMember(target, &seen, def.label + "_released", before && !now ? 1.0f : 0.0f);
            ++pos;
        }
    }
    auto mock = g_in.mocks.find(playerId);
    if (!syncTest || mock == g_in.mocks.end()) return;
    for (const RollbackInputDef& def : mock->second) {
        const int32_t k = def.keycode;
        const uint32_t flags = PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE;
        if (IsMouse(k)) {
            SetBool(target, def.label, IO_GetMouseButtonDown(k, 0));
            SetBool(target, def.label + "_pressed", IO_GetMouseButtonPressed(k, 0));
            SetBool(target, def.label + "_released", IO_GetMouseButtonReleased(k, 0));
        } else if (IsPadButton(k)) {
            if (!PadPresent()) continue;
            SetBool(target, def.label, PadButton(k, 0));
            SetBool(target, def.label + "_pressed", PadButton(k, 1));
            SetBool(target, def.label + "_released", PadButton(k, 2));
        } else if (IsPadTrigger(k) || IsPadAxis(k)) {
            if (PadPresent()) target->AddNumber(def.label.c_str(), PadValue(k), flags);
        } else if (k == 0xA000 || k == 0xA001) {
            int32_t rx = WindowMouseX(), ry = WindowMouseY();
            GR_Window_ToRoomCoords(rx, ry, &rx, &ry);
            target->AddInteger(def.label.c_str(), k == 0xA000 ? rx : ry, flags);
        } else if (k == 0xA002 || k == 0xA003) {
            target->AddInteger(def.label.c_str(),
                               k == 0xA002 ? WindowMouseX() : WindowMouseY(), flags);
        } else {
            SetBool(target, def.label, KeyHeld(k));
            SetBool(target, def.label + "_pressed", KeyPressed(k));
            SetBool(target, def.label + "_released", KeyReleased(k));
        }
    }
}

}  // namespace RollbackInputs
