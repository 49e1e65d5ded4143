// Gamepads: one record per slot, filled each frame from the platform's controllers (slots 0-3, the
// standard layout) and other joysticks (slots 4-11, raw inputs turned into the standard layout by
// text mappings), with connection changes sent to scripts as System events.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- mappings ------------------------------------------------------------------------------------

constexpr int32_t kGamepadInputCount = 40;
enum GamepadEntryType : int32_t { kEntryNone = 0, kEntryAxis = 1, kEntryButton = 2, kEntryHat = 3 };
constexpr int32_t kEntryPositive = 1, kEntryNegative = 2, kEntryInverted = 4;
// Platform numbers of mapping lines; the runner's own is linux.
constexpr int32_t kMappingWindows = 0, kMappingMac = 1, kMappingAndroid = 4, kMappingLinux = 6;
constexpr int32_t kMappingRunningPlatform = kMappingLinux;

struct GamepadMappingEntry {
    int32_t type = kEntryNone;
    int32_t index = -1;
    int32_t hatMask = -1;
    int32_t flags = 0;
};

struct GamepadMapping {
    GamepadMapping* next = nullptr;
    std::string guid;
    std::string name;
    int32_t platform = kMappingRunningPlatform;
    bool listed = false;
    GamepadMappingEntry entries[kGamepadInputCount];
};

// The input names in entry order ("a", "b", ... "misc6").
const char* GamepadMapping_InputName(int32_t input);
// A new unlisted record, or null when the line has fewer than two commas.
GamepadMapping* GamepadMapping_ParseLine(const char* text);
// Lines split at CR and LF runs, "#" lines skipped; parsed records join the list (newest first).
int32_t GamepadMapping_ParseText(const char* data, size_t length);
// The file from the save area, else the program folder; 0 when there is none.
int32_t GamepadMapping_LoadFile(const char* name);
// The first listed record of the running platform for the GUID text (case ignored); null if none.
GamepadMapping* GamepadMapping_FindForGuid(const std::string& guid);
std::string GamepadMapping_ToText(const GamepadMapping* mapping);
float getMappedPadValueForMappingInput(const GamepadMapping* mapping, int32_t input, const float* axes,
                                       int32_t axisCount, const float* buttons, int32_t buttonCount,
                                       const int32_t* hats, int32_t hatCount);
void GamepadMapping_MarkAxes(const GamepadMapping* mapping, bool* used, int32_t length);
void GamepadMapping_MarkButtons(const GamepadMapping* mapping, bool* used, int32_t length);
// Newest first.
GamepadMapping* GamepadMapping_ListHead();
// Frees every listed record (shutdown, tests).
void GamepadMapping_FreeAll();
// The database carried in the program, parsed into the list at start-up.
extern const char* const kGamepadBuiltinMappings;

// ---- devices -------------------------------------------------------------------------------------

class GamepadDevice {
  public:
    GamepadDevice(int32_t buttonCount, int32_t axisCount);
    ~GamepadDevice();
    GamepadDevice(const GamepadDevice&) = delete;
    GamepadDevice& operator=(const GamepadDevice&) = delete;

    void SetConnected(bool connected);
    void SetState(const std::vector<float>& buttons, const std::vector<float>& axes);
    void SetStateWithHats(const std::vector<float>& buttons, const std::vector<float>& axes,
                          const std::vector<int32_t>& hats);
    int32_t ButtonCount() const { return connected ? static_cast<int32_t>(buttons.size()) : 0; }
    int32_t AxisCount() const { return connected ? static_cast<int32_t>(axes.size()) : 0; }
    int32_t HatCount() const { return connected ? static_cast<int32_t>(hats.size()) : 0; }
    // Codes already resolved to raw codes (see the built-ins).
    bool ButtonDown(int32_t code) const;
    bool ButtonPressed(int32_t code) const;
    bool ButtonReleased(int32_t code) const;
    float ButtonValue(int32_t code) const;
    float AxisValue(int32_t code) const;
    int32_t HatValue(int32_t hat) const;
    void SetVibration(float left, float right);
    void SetMappingFromString(const char* line);
    void RemoveMapping();
    std::string GetMappingText() const;

    bool connected = false;
    std::vector<float> buttons, previousButtons;
    std::vector<float> axes, previousAxes;
    std::vector<int32_t> hats, previousHats;
    GamepadMapping* mapping = nullptr;
    bool ownsMapping = false;
    std::string guid;  // empty: none
    float buttonThreshold = 0.5f;
    float axisDeadZone = 0.0f;
    float leftMotor = 0.0f, rightMotor = 0.0f;
    std::string description;
    int32_t platformId = -1;  // the platform device bound to this record, -1 none

  private:
    float CodeValue(int32_t code, bool previous) const;
    void ClearState();
};

int32_t Gamepad_DeviceCount();
GamepadDevice* Gamepad_Device(int32_t slot);
void Gamepad_SetDeviceCount(int32_t count);

// Game preparation: opens the controller layer, builds the slot table (4 slots with
// noDirectInput, else 12), binds what is attached and scans the standard slots.
void Gamepad_Init(bool noDirectInput, uint64_t featureMask);
// Once per frame: reads every bound device.
void Gamepad_Update(bool windowActive);
// Device changes: standard controllers found again, joysticks bound or released.
void Gamepad_ScanXInput();
void DirectInput_Rescan();
// The old-style joysticks 0 and 1, the first two devices the platform lists: stick position on 0 to
// 65535 each way and the first 32 buttons as bits; false when there is no such device.
bool Gamepad_QueryOldJoystick(int32_t joystick, uint32_t* x, uint32_t* y, uint32_t* buttons);
// A game restart announces every connected pad again.
void Gamepad_ReportConnected();
void Gamepad_Shutdown();
bool Gamepad_IsXInputLoaded();

// The gamepad_* built-ins, then the mappings (built-in database, "gamecontrollerdb.txt", and the
// SDL_GAMECONTROLLERCONFIG line).
void Gamepad_RegisterBuiltins();
