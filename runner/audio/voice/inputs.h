// Capture inputs: the list of capture device names and the table of opened inputs that the
// game addresses by small integer handles (released handles are handed out again first).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "runner/audio/base/result.h"

struct ALCdevice_struct;

// Capture device names as last read from the device layer.
extern std::vector<std::string> g_AudioInputDevices;

// Re-reads the capture device names; returns the length of the list.
int32_t Audio_RefreshInputDevices();
// The name of entry i of the list, or null.
const char* Audio_GetInputDeviceName(int32_t index);

class AudioInput {
  public:
    AudioInput() = default;
    explicit AudioInput(const std::string& deviceName);

    std::string deviceName;
    ALCdevice_struct* captureDevice = nullptr;
    bool capturing = false;

    bool Start();
    bool Stop();
};

class AudioInputTable {
  public:
    std::unordered_map<int32_t, AudioInput> entries;
    std::deque<int32_t> releasedHandles;
    int32_t nextHandle = 0;

    int32_t NewHandle();
    // Found flag; *out receives a copy (an empty record when not found).
    bool Find(int32_t handle, AudioInput* out) const;
    // The live entry, or null (the public operations work on the entry itself).
    AudioInput* Get(int32_t handle);
    // The handle of the entry whose device name is the given one, or -1.
    int32_t FindByName(const std::string& deviceName) const;
    void EraseEntry(int32_t handle);
    void Release(int32_t handle);
    // Shutdown: stops every capturing input, then empties the table.
    void Clear();
};

extern AudioInputTable g_AudioInputs;

// The table steps behind the public input operations, with their result codes and messages
// (the KKAL_Input* operations are thin forwards to these).
// Device count: refresh, then the list length.
int32_t Audio_InputDeviceCount();
// Name of device i after a refresh; code 5 when i names no device.
KKALResult Audio_InputDeviceName(int32_t index, const char** name);
// Opens (or reuses) the input of device i and starts it; the handle on success.
KKALResult Audio_InputStartDevice(int32_t index, int32_t* handle);
// Stops a capturing input and releases its handle.
KKALResult Audio_InputStopHandle(int32_t handle);
// The capturing input under a handle; code 5 when there is none.
KKALResult Audio_InputGetCapturing(int32_t handle, AudioInput** input);
