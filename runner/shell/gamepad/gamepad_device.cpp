// Gamepad records and slots: standard controllers in slots 0-3, other joysticks in pool records
// that sit in slots 4-11, polled once per frame.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/window/gamepad.h"
#include "runner/core/error/console.h"
#include "runner/shell/async/async_queue.h"
#include "runner/shell/gamepad/gamepad.h"

namespace {

constexpr int32_t kStandardSlots = 4;
constexpr int32_t kPoolSize = 8;
constexpr int32_t kSystemEvent = 75;
constexpr uint64_t kFeatureStandardPads = 1u << 2;

std::vector<GamepadDevice*> g_slots;
GamepadDevice* g_pool[kPoolSize] = {};
std::vector<int32_t> g_freePool;  // pool indices, the lowest on top
bool g_standardLoaded = false;
bool g_noRaw = false;
uint64_t g_featureMask = 0;

int32_t SlotOf(const GamepadDevice* device) {
    for (size_t i = 0; i < g_slots.size(); ++i)
        if (g_slots[i] == device) return static_cast<int32_t>(i);
    return -1;
}

void QueueConnectionEvent(const GamepadDevice* device, bool connected) {
    const AsyncHooks& hooks = Async_Hooks();
    if (!hooks.createMapFromEntries) return;
    const AsyncMapEntry entries[] = {
        {"event_type", connected ? "gamepad discovered" : "gamepad lost", 0},
        {"pad_index", nullptr, static_cast<double>(SlotOf(device))},
    };
    const int32_t map = hooks.createMapFromEntries(entries, 2);
    if (map >= 0) Async_QueueEvent(map, kSystemEvent);
}

void ResetFreePool() {
    g_freePool.clear();
    for (int32_t k = kPoolSize; k-- > 0;) g_freePool.push_back(k);
}

GamepadDevice* PopPool() {
    if (g_freePool.empty()) return nullptr;
    std::sort(g_freePool.begin(), g_freePool.end(), std::greater<int32_t>());
    const int32_t k = g_freePool.back();
    g_freePool.pop_back();
    return g_pool[k];
}

void PushPool(GamepadDevice* device) {
    for (int32_t k = 0; k < kPoolSize; ++k)
        if (g_pool[k] == device) g_freePool.push_back(k);
}

bool IsBound(int32_t platformId) {
    for (GamepadDevice* d : g_slots)
        if (d && d->platformId == platformId) return true;
    return false;
}

void BindRaw(const OsPadDevice& pad) {
    GamepadDevice* device = PopPool();
    if (!device) return;
    device->platformId = pad.id;
    device->guid = pad.guid;
    device->mapping = GamepadMapping_FindForGuid(pad.guid);
    device->ownsMapping = false;
    if (!device->mapping && MainConsole)
        MainConsole->Output("No gamepad mapping found for GUID %s\n", pad.guid.c_str());
    device->description = device->mapping ? device->mapping->name : pad.name;
}

void ReleaseRaw(GamepadDevice* device) {
    device->SetConnected(false);
    device->description.clear();
    device->platformId = -1;
    device->guid.clear();
    if (device->ownsMapping) delete device->mapping;
    device->mapping = nullptr;
    device->ownsMapping = false;
    PushPool(device);
}

// ((v + 32768) / 65535 - 0.5) * 2, in double precision.
float ThumbValue(int32_t v) {
    return static_cast<float>(((static_cast<double>(v) + 32768.0) / 65535.0 - 0.5) * 2.0);
}

void PollStandard() {
    for (int32_t slot = 0; slot < kStandardSlots && slot < static_cast<int32_t>(g_slots.size()); ++slot) {
        GamepadDevice* device = g_slots[slot];
        if (!device || !device->connected) continue;
        OsPadStandardState s;
        if (!OsPad_ReadStandard(device->platformId, &s)) {
            device->description.clear();
            device->SetConnected(false);
            device->platformId = -1;
            continue;
        }
        std::vector<float> buttons(16, 0.0f), axes(4, 0.0f);
        for (int32_t i = 0; i < 16; ++i) buttons[i] = (s.buttons >> i) & 1 ? 1.0f : 0.0f;
        buttons[10] = s.leftTrigger / 255.0f;
        buttons[11] = s.rightTrigger / 255.0f;
        // The layer's y grows downwards; these slots report up as positive.
        auto up = [](int16_t y) { return std::clamp(-static_cast<int32_t>(y), -32768, 32767); };
        axes[0] = ThumbValue(s.leftX);
        axes[1] = ThumbValue(up(s.leftY));
        axes[2] = ThumbValue(s.rightX);
        axes[3] = ThumbValue(up(s.rightY));
        device->SetState(buttons, axes);
        OsPad_SetRumble(device->platformId, device->leftMotor, device->rightMotor);
    }
}

// The standard inputs in the order of standard buttons 0-27.
constexpr int32_t kButtonInputs[28] = {0,  1,  2, 3,  4,  5,  6,  7,  28, 9,  10, 11, 12, 13,
                                       14, 15, 8, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};
constexpr int32_t kAxisInputs[4] = {16, 19, 22, 25};

void ApplyMapping(GamepadDevice* device, const std::vector<float>& rawButtons,
                  const std::vector<float>& rawAxes, const std::vector<int32_t>& rawHats) {
    const GamepadMapping* m = device->mapping;
    const int32_t nb = static_cast<int32_t>(rawButtons.size()), na = static_cast<int32_t>(rawAxes.size()),
                  nh = static_cast<int32_t>(rawHats.size());
    std::vector<float> buttons, axes;
    for (int32_t input : kButtonInputs)
        buttons.push_back(getMappedPadValueForMappingInput(m, input, rawAxes.data(), na, rawButtons.data(),
                                                           nb, rawHats.data(), nh));
    for (int32_t input : kAxisInputs)
        axes.push_back(getMappedPadValueForMappingInput(m, input, rawAxes.data(), na, rawButtons.data(), nb,
                                                        rawHats.data(), nh));
    std::unique_ptr<bool[]> usedButtons(new bool[static_cast<size_t>(nb) + 1]),
        usedAxes(new bool[static_cast<size_t>(na) + 1]);
    GamepadMapping_MarkButtons(m, usedButtons.get(), nb);
    GamepadMapping_MarkAxes(m, usedAxes.get(), na);
    for (int32_t i = 0; i < nb; ++i)
        if (!usedButtons[i]) buttons.push_back(rawButtons[i]);
    for (int32_t i = 0; i < na; ++i)
        if (!usedAxes[i]) axes.push_back(rawAxes[i]);
    device->SetState(buttons, axes);
}

void PollRaw() {
    const std::vector<OsPadDevice> pads = OsPad_List();
    for (int32_t k = 0; k < kPoolSize; ++k) {
        GamepadDevice* device = g_pool[k];
        if (!device || device->platformId < 0) continue;
        auto it = std::find_if(pads.begin(), pads.end(),
                               [&](const OsPadDevice& p) { return p.id == device->platformId; });
        std::vector<float> buttons, axes;
        std::vector<int32_t> hats;
        if (it != pads.end()) {
            buttons.resize(static_cast<size_t>(it->buttons));
            axes.resize(static_cast<size_t>(it->axes));
            hats.resize(static_cast<size_t>(it->hats));
        }
        // A device that went away reads as lost until the next device change releases its record.
        if (it == pads.end() || !OsPad_ReadRaw(it->id, buttons.data(), it->buttons, axes.data(), it->axes,
                                               hats.data(), it->hats)) {
            if (device->connected && MainConsole)
                MainConsole->Output("Lost device -> %s - %08x\n", device->description.c_str(), 0u);
            device->SetConnected(false);
            continue;
        }
        if (device->mapping)
            ApplyMapping(device, buttons, axes, hats);
        else
            device->SetStateWithHats(buttons, axes, hats);
        device->SetConnected(true);
    }
}

const char* StandardDescription() {
    return "XInput STANDARD GAMEPAD";
}

}  // namespace

// ---- records -------------------------------------------------------------------------------------

GamepadDevice::GamepadDevice(int32_t buttonCount, int32_t axisCount)
    : buttons(static_cast<size_t>(buttonCount)),
      previousButtons(static_cast<size_t>(buttonCount)),
      axes(static_cast<size_t>(axisCount)),
      previousAxes(static_cast<size_t>(axisCount)) {}

GamepadDevice::~GamepadDevice() {
    if (ownsMapping) delete mapping;
}

void GamepadDevice::ClearState() {
    std::fill(buttons.begin(), buttons.end(), 0.0f);
    std::fill(previousButtons.begin(), previousButtons.end(), 0.0f);
    std::fill(axes.begin(), axes.end(), 0.0f);
    std::fill(previousAxes.begin(), previousAxes.end(), 0.0f);
    std::fill(hats.begin(), hats.end(), 0);
    std::fill(previousHats.begin(), previousHats.end(), 0);
}

void GamepadDevice::SetConnected(bool flag) {
    if (flag != connected) {
        connected = flag;
        QueueConnectionEvent(this, flag);
    }
    if (!connected) ClearState();
}

void GamepadDevice::SetState(const std::vector<float>& newButtons, const std::vector<float>& newAxes) {
    // A record resized to a new layout starts that layout from zero.
    if (newButtons.size() != buttons.size()) buttons.assign(newButtons.size(), 0.0f);
    if (newAxes.size() != axes.size()) axes.assign(newAxes.size(), 0.0f);
    previousButtons = buttons;
    previousAxes = axes;
    buttons = newButtons;
    axes = newAxes;
}

void GamepadDevice::SetStateWithHats(const std::vector<float>& newButtons, const std::vector<float>& newAxes,
                                     const std::vector<int32_t>& newHats) {
    SetState(newButtons, newAxes);
    if (newHats.size() != hats.size()) hats.assign(newHats.size(), 0);
    previousHats = hats;
    hats = newHats;
}

float GamepadDevice::CodeValue(int32_t code, bool previous) const {
    const std::vector<float>& b = previous ? previousButtons : buttons;
    const std::vector<float>& a = previous ? previousAxes : axes;
    if (code < 0) return 0.0f;
    if (code & 0x1000) {
        const int32_t index = code & ~(0x1000 | 0x2000 | 0x4000);
        const float v = index < static_cast<int32_t>(a.size()) ? a[static_cast<size_t>(index)] : 0.0f;
        if (code & 0x2000) return v < -axisDeadZone ? std::fabs(v) : 0.0f;
        return v > -axisDeadZone ? v : 0.0f;
    }
    return code < static_cast<int32_t>(b.size()) ? b[static_cast<size_t>(code)] : 0.0f;
}

bool GamepadDevice::ButtonDown(int32_t code) const {
    return connected && CodeValue(code, false) >= buttonThreshold;
}

bool GamepadDevice::ButtonPressed(int32_t code) const {
    return connected && CodeValue(code, false) >= buttonThreshold && CodeValue(code, true) < buttonThreshold;
}

bool GamepadDevice::ButtonReleased(int32_t code) const {
    return connected && CodeValue(code, false) < buttonThreshold && CodeValue(code, true) >= buttonThreshold;
}

float GamepadDevice::ButtonValue(int32_t code) const {
    return connected ? CodeValue(code, false) : 0.0f;
}

float GamepadDevice::AxisValue(int32_t code) const {
    if (!connected || code < 0) return 0.0f;
    if (code & 0x1000) {
        const int32_t index = code & ~0x1000;
        return index < static_cast<int32_t>(buttons.size()) ? buttons[static_cast<size_t>(index)] : 0.0f;
    }
    const int32_t index = code & ~0x8000;
    if (index >= static_cast<int32_t>(axes.size())) return 0.0f;
    float v = axes[static_cast<size_t>(index)];
    const float dz = axisDeadZone;
    if (dz > 0) {
        if (std::fabs(v) < dz) {
            v = 0.0f;
        } else {
            const float sign = v >= 0 ? 1.0f : -1.0f;
            v = dz >= 1 ? sign : sign * (std::fabs(v) - dz) / (1 - dz);
        }
    }
    return (code & 0x8000) ? -v : v;
}

int32_t GamepadDevice::HatValue(int32_t hat) const {
    return connected && hat >= 0 && hat < static_cast<int32_t>(hats.size()) ? hats[static_cast<size_t>(hat)]
                                                                            : 0;
}

void GamepadDevice::SetVibration(float left, float right) {
    leftMotor = std::clamp(left, 0.0f, 1.0f);
    rightMotor = std::clamp(right, 0.0f, 1.0f);
}

void GamepadDevice::SetMappingFromString(const char* line) {
    RemoveMapping();
    mapping = GamepadMapping_ParseLine(line);
    ownsMapping = mapping != nullptr;
}

void GamepadDevice::RemoveMapping() {
    if (ownsMapping) delete mapping;
    mapping = nullptr;
    ownsMapping = false;
}

std::string GamepadDevice::GetMappingText() const {
    return mapping ? GamepadMapping_ToText(mapping) : std::string("no mapping");
}

// ---- slots ---------------------------------------------------------------------------------------

int32_t Gamepad_DeviceCount() {
    return static_cast<int32_t>(g_slots.size());
}

GamepadDevice* Gamepad_Device(int32_t slot) {
    return slot >= 0 && slot < Gamepad_DeviceCount() ? g_slots[static_cast<size_t>(slot)] : nullptr;
}

void Gamepad_SetDeviceCount(int32_t count) {
    if (MainConsole) MainConsole->Output("Attempting to set gamepadcount to %d\n", count);
    g_slots.resize(static_cast<size_t>(std::max(count, 0)), nullptr);
}

bool Gamepad_IsXInputLoaded() {
    return g_standardLoaded;
}

void Gamepad_ScanXInput() {
    if (!g_standardLoaded || !(g_featureMask & kFeatureStandardPads)) return;
    const std::vector<OsPadDevice> pads = OsPad_List();
    for (int32_t slot = 0; slot < kStandardSlots && slot < Gamepad_DeviceCount(); ++slot) {
        GamepadDevice* device = g_slots[static_cast<size_t>(slot)];
        if (!device) continue;
        const bool present = std::any_of(pads.begin(), pads.end(), [&](const OsPadDevice& p) {
            return p.standard && p.id == device->platformId;
        });
        if (present) continue;
        if (device->connected) {
            device->description.clear();
            device->SetConnected(false);
        }
        device->platformId = -1;
    }
    for (const OsPadDevice& pad : pads) {
        if (!pad.standard || IsBound(pad.id)) continue;
        for (int32_t slot = 0; slot < kStandardSlots && slot < Gamepad_DeviceCount(); ++slot) {
            GamepadDevice* device = g_slots[static_cast<size_t>(slot)];
            if (!device || device->connected) continue;
            device->platformId = pad.id;
            device->SetConnected(true);
            device->description = StandardDescription();
            break;
        }
    }
}

void DirectInput_Rescan() {
    if (g_noRaw) return;
    const std::vector<OsPadDevice> pads = OsPad_List();
    for (int32_t k = 0; k < kPoolSize; ++k) {
        GamepadDevice* device = g_pool[k];
        if (!device || device->platformId < 0) continue;
        const bool present = std::any_of(pads.begin(), pads.end(),
                                         [&](const OsPadDevice& p) { return p.id == device->platformId; });
        if (!present) ReleaseRaw(device);
    }
    for (const OsPadDevice& pad : pads)
        if (!pad.standard && !IsBound(pad.id)) BindRaw(pad);
}

bool Gamepad_QueryOldJoystick(int32_t joystick, uint32_t* x, uint32_t* y, uint32_t* buttons) {
    const std::vector<OsPadDevice> pads = OsPad_List();
    if (joystick < 0 || static_cast<size_t>(joystick) >= pads.size()) return false;
    const OsPadDevice& pad = pads[static_cast<size_t>(joystick)];
    constexpr int32_t kButtons = 32;
    float pressed[kButtons] = {}, axes[2] = {};
    const int32_t buttonCount = std::clamp(pad.buttons, 0, kButtons), axisCount = std::clamp(pad.axes, 0, 2);
    if (!OsPad_ReadRaw(pad.id, pressed, buttonCount, axes, axisCount, nullptr, 0)) return false;
    // Axes of -1 to 1 become 0 to 65535, the middle 32767.
    auto position = [](float v) {
        return static_cast<uint32_t>(std::lround((std::clamp(v, -1.0f, 1.0f) + 1.0f) * 32767.5f));
    };
    *x = position(axes[0]);
    *y = position(axes[1]);
    *buttons = 0;
    for (int32_t i = 0; i < buttonCount; ++i)
        if (pressed[i] > 0.5f) *buttons |= 1u << i;
    return true;
}

void Gamepad_Init(bool noDirectInput, uint64_t featureMask) {
    g_featureMask = featureMask;
    g_noRaw = noDirectInput;
    g_standardLoaded = OsPad_Init();
    // A second preparation (a restart) starts from fresh records.
    for (GamepadDevice*& device : g_slots) {
        delete device;
        device = nullptr;
    }
    for (GamepadDevice*& device : g_pool) device = nullptr;
    g_slots.clear();
    Gamepad_SetDeviceCount(noDirectInput ? kStandardSlots : kStandardSlots + kPoolSize);
    for (int32_t slot = 0; slot < kStandardSlots; ++slot)
        g_slots[static_cast<size_t>(slot)] = new GamepadDevice(16, 4);
    if (!noDirectInput) {
        ResetFreePool();
        for (int32_t k = 0; k < kPoolSize; ++k) {
            g_pool[k] = new GamepadDevice(128, 40);
            g_slots[static_cast<size_t>(kStandardSlots + k)] = g_pool[k];
        }
        DirectInput_Rescan();
    }
    Gamepad_ScanXInput();
}

void Gamepad_Update(bool windowActive) {
    if (!g_noRaw) PollRaw();
    if (g_standardLoaded && (g_featureMask & kFeatureStandardPads) && windowActive) PollStandard();
}

void Gamepad_ReportConnected() {
    for (GamepadDevice* device : g_slots)
        if (device && device->connected) QueueConnectionEvent(device, true);
}

void Gamepad_Shutdown() {
    for (GamepadDevice*& device : g_slots) {
        delete device;
        device = nullptr;
    }
    g_slots.clear();
    for (GamepadDevice*& device : g_pool) device = nullptr;
    g_freePool.clear();
    if (g_standardLoaded) OsPad_Shutdown();
    g_standardLoaded = false;
}
