// Result codes and the library-wide last-error text of the audio library.
#pragma once

#include <cstdarg>
#include <cstdint>

typedef int32_t KKALResult;

enum : int32_t {
    KKAL_RESULT_OK = 0,
    KKAL_RESULT_FAILED = 1,
    KKAL_RESULT_NOT_INITIALISED = 2,
    KKAL_RESULT_INVALID_PARAMETER = 3,
    KKAL_RESULT_INVALID_OPERATION = 4,
    KKAL_RESULT_INVALID_INDEX = 5,
    KKAL_RESULT_INVALID_INSTANCE = 6,
    KKAL_RESULT_INVALID_VALUE = 7,
    KKAL_RESULT_NONE = 8,  // a poll found nothing; not an error
};

// Size of the last-error buffer, terminator included.
constexpr int KKAL_ERROR_TEXT_SIZE = 1024;

// The text of the most recent failure; success leaves it alone.
const char* KKAL_GetErrorString();

// Formats the message into the last-error text (cut to 1023 bytes) and returns code.
KKALResult KKAL_SetLastError(KKALResult code, const char* format, ...) __attribute__((format(printf, 2, 3)));
KKALResult KKAL_SetLastErrorV(KKALResult code, const char* format, va_list args);

// Code 3, "A given parameter was nullptr\n".
KKALResult KKAL_ReportNullParameter();
// Code 5 with the given message.
KKALResult KKAL_ReportInvalidIndex(const char* message);
// Code 6, "Index did not map to an existing sound instance\n".
KKALResult KKAL_ReportInvalidInstance();

// Reads and clears the device layer's error word; when set, logs it at level 2 with the step text,
// file, function and line, and returns the code (0 when none).
int32_t Audio_CheckALError(const char* step, const char* file, const char* function, int32_t line);

// Convenience for library code: checks after a device call with the caller's position.
#define KKAL_CHECK_AL(step) Audio_CheckALError((step), __FILE__, __func__, __LINE__)
// The same check naming the public call the line reports, for code inside a closure or a helper
// whose own name would mean nothing to the reader of the log.
#define KKAL_CHECK_AL_IN(step, function) Audio_CheckALError((step), __FILE__, (function), __LINE__)
