#include "runner/audio/base/result.h"

#include <cstdio>

#include "runner/audio/base/callbacks.h"
#include "runner/audio/device/al.h"

namespace {
char g_lastError[KKAL_ERROR_TEXT_SIZE] = "";
}

const char* KKAL_GetErrorString() {
    return g_lastError;
}

KKALResult KKAL_SetLastErrorV(KKALResult code, const char* format, va_list args) {
    // vsnprintf cuts at the buffer size, leaving 1023 bytes and the terminator.
    std::vsnprintf(g_lastError, sizeof(g_lastError), format, args);
    return code;
}

KKALResult KKAL_SetLastError(KKALResult code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    KKAL_SetLastErrorV(code, format, args);
    va_end(args);
    return code;
}

KKALResult KKAL_ReportNullParameter() {
    return KKAL_SetLastError(KKAL_RESULT_INVALID_PARAMETER, "A given parameter was nullptr\n");
}

KKALResult KKAL_ReportInvalidIndex(const char* message) {
    return KKAL_SetLastError(KKAL_RESULT_INVALID_INDEX, "%s", message);
}

KKALResult KKAL_ReportInvalidInstance() {
    return KKAL_SetLastError(KKAL_RESULT_INVALID_INSTANCE,
                             "Index did not map to an existing sound instance\n");
}

int32_t Audio_CheckALError(const char* step, const char* file, const char* function, int32_t line) {
    int32_t code = alGetError();
    if (code == AL_NO_ERROR) return 0;
    KKAL_Log(KKAL_LOG_ERROR,
             "OpenAL Error: %d (%s)\n    After: %s\n    In file: %s\n    In function: %s\n    On line: %d\n",
             code, alErrorName(code), step, file, function, line);
    return code;
}
