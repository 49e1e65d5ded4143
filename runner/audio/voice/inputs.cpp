#include "runner/audio/voice/inputs.h"

#include <algorithm>

#include "runner/audio/base/base.h"
#include "runner/audio/device/al.h"
#include "runner/audio/device/capture.h"

std::vector<std::string> g_AudioInputDevices;
AudioInputTable g_AudioInputs;

int32_t Audio_RefreshInputDevices() {
    const char* names = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    if (!names) {
        g_AudioInputDevices.clear();
        return 0;
    }
    std::vector<std::string> fresh;
    for (const char* p = names; *p; p += fresh.back().size() + 1) fresh.emplace_back(p);

    // Keep the stored order when only the order changed, so device indexes stay stable.
    std::vector<std::string> a = fresh, b = g_AudioInputDevices;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b) g_AudioInputDevices = std::move(fresh);
    return static_cast<int32_t>(g_AudioInputDevices.size());
}

const char* Audio_GetInputDeviceName(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(g_AudioInputDevices.size())) return nullptr;
    return g_AudioInputDevices[index].c_str();
}

AudioInput::AudioInput(const std::string& name) : deviceName(name) {
    captureDevice = alcCaptureOpenDevice(name.c_str(), 16000, AL_FORMAT_MONO16, 32000);
    if (!captureDevice)
        KKAL_Log(KKAL_LOG_ERROR, "Error: Unable to open audio input device '%s'\n", deviceName.c_str());
}

bool AudioInput::Start() {
    if (capturing)
        KKAL_Log(KKAL_LOG_ERROR, "Error: Audio input device '%s' is already capturing\n", deviceName.c_str());
    if (!captureDevice) {
        KKAL_Log(KKAL_LOG_ERROR, "Error: Unable to capture from audio input device '%s'\n",
                 deviceName.c_str());
        return false;
    }
    alcCaptureStart(captureDevice);
    capturing = true;
    return true;
}

bool AudioInput::Stop() {
    if (capturing) {
        alcCaptureStop(captureDevice);
        capturing = false;
        return true;
    }
    KKAL_Log(KKAL_LOG_ERROR, "Error: Audio input device '%s' is not currently capturing\n",
             deviceName.c_str());
    return false;
}

int32_t AudioInputTable::NewHandle() {
    if (!releasedHandles.empty()) {
        const int32_t h = releasedHandles.front();
        releasedHandles.pop_front();
        return h;
    }
    return nextHandle++;
}

bool AudioInputTable::Find(int32_t handle, AudioInput* out) const {
    auto it = entries.find(handle);
    if (it == entries.end()) {
        if (out) *out = AudioInput();
        return false;
    }
    if (out) *out = it->second;
    return true;
}

AudioInput* AudioInputTable::Get(int32_t handle) {
    auto it = entries.find(handle);
    return it == entries.end() ? nullptr : &it->second;
}

int32_t AudioInputTable::FindByName(const std::string& deviceName) const {
    for (const auto& [h, input] : entries) {
        if (input.deviceName == deviceName) return h;
    }
    return -1;
}

void AudioInputTable::EraseEntry(int32_t handle) {
    releasedHandles.push_back(handle);
    auto it = entries.find(handle);
    if (it == entries.end()) return;
    // Entries are the only holders of their capture devices (copies handed out by Find are
    // snapshots), so the device goes with its entry.
    delete it->second.captureDevice;
    entries.erase(it);
}

void AudioInputTable::Release(int32_t handle) {
    EraseEntry(handle);
}

void AudioInputTable::Clear() {
    for (auto& [h, input] : entries) {
        if (input.capturing) input.Stop();
        delete input.captureDevice;
    }
    entries.clear();
    releasedHandles.clear();
    nextHandle = 0;
}

int32_t Audio_InputDeviceCount() {
    return Audio_RefreshInputDevices();
}

KKALResult Audio_InputDeviceName(int32_t index, const char** name) {
    Audio_RefreshInputDevices();
    const char* n = Audio_GetInputDeviceName(index);
    if (!n) return KKAL_ReportInvalidIndex("Index did not map to an existing audio input device\n");
    if (name) *name = n;
    return KKAL_RESULT_OK;
}

KKALResult Audio_InputStartDevice(int32_t index, int32_t* handle) {
    Audio_RefreshInputDevices();
    const char* n = Audio_GetInputDeviceName(index);
    if (!n) return KKAL_ReportInvalidIndex("Index does not map to an existing audio input device\n");
    const std::string name = n;
    int32_t h = g_AudioInputs.FindByName(name);
    if (h < 0) {
        h = g_AudioInputs.NewHandle();
        AudioInput& input = g_AudioInputs.entries.emplace(h, AudioInput(name)).first->second;
        if (!input.captureDevice) {
            g_AudioInputs.EraseEntry(h);
            return KKAL_SetLastError(KKAL_RESULT_FAILED, "Failed to open audio input device\n");
        }
    }
    AudioInput* input = g_AudioInputs.Get(h);
    if (input->capturing)
        return KKAL_SetLastError(KKAL_RESULT_INVALID_OPERATION, "Audio input device is already active\n");
    if (!input->Start()) return KKAL_SetLastError(KKAL_RESULT_FAILED, "Failed to start audio input device\n");
    if (handle) *handle = h;
    return KKAL_RESULT_OK;
}

KKALResult Audio_InputGetCapturing(int32_t handle, AudioInput** input) {
    AudioInput* in = g_AudioInputs.Get(handle);
    if (!in || !in->capturing)
        return KKAL_ReportInvalidIndex("Handle did not map to an active audio input\n");
    if (input) *input = in;
    return KKAL_RESULT_OK;
}

KKALResult Audio_InputStopHandle(int32_t handle) {
    AudioInput* input = nullptr;
    if (KKALResult r = Audio_InputGetCapturing(handle, &input)) return r;
    if (!input->Stop()) return KKAL_SetLastError(KKAL_RESULT_FAILED, "Failed to close audio input device\n");
    g_AudioInputs.Release(handle);
    return KKAL_RESULT_OK;
}
