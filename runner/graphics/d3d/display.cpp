#include "runner/graphics/d3d/display.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "runner/core/error/console.h"
#include "runner/shell/support/support.h"

DisplayDevice_t DisplayDevice;

void GR_D3D_CheckResult(GpuResult result, const char* call, const char* file, int line) {
    if (!Gpu_Failed(result) || DisplayDevice.deviceRemoved) return;
    if (!call) call = "";
    if (!file) file = "";
    const char* slash = std::strrchr(file, '/');
    const char* backslash = std::strrchr(file, '\\');
    const char* name = slash > backslash ? slash : backslash;
    if (!name) name = file;
    char text[1024];
    std::snprintf(text, sizeof text, "Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line %d in file %s",
                  static_cast<uint32_t>(result), call, line, name);
    std::string message = text;
    if (result == kGpu_DeviceRemoved) {
        DisplayDevice.deviceRemoved = true;
        GpuResult reason =
            DisplayDevice.device ? DisplayDevice.device->DeviceRemovedReason() : kGpu_DeviceRemoved;
        std::snprintf(text, sizeof text, "\nDevice lost - reason: 0x%x\n", static_cast<uint32_t>(reason));
        message += text;
        if (reason == kGpu_DeviceRemoved) {
            MainConsole->Output("%s", message.c_str());
            return;
        }
    }
    Platform_ShowMessage(message.c_str());
}
