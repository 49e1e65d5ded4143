// The native exception that carries a thrown script value to the nearest catch.
#pragma once

#include <cstdint>

#include "runner/core/value/value.h"

// Holds one value; throwing copies the value in, catching copies it out. The holder owns its copy.
class KKZVLException {
  public:
    KKZVLException() {
        ConstructValueUnset(&value);
        value.flags = 0;
    }
    explicit KKZVLException(const RValue* thrown) {
        value.flags = 0;
        ConstructValueCopy(&value, thrown);
    }
    KKZVLException(const KKZVLException& other) { ConstructValueCopy(&value, &other.value); }
    KKZVLException& operator=(const KKZVLException& other) {
        AssignValue(&value, &other.value);
        return *this;
    }
    ~KKZVLException() { FreeValueIfCounted(&value); }

    RValue value;
};

// Builds the exception value of a runtime error into result. The stack texts (count of them, each
// from MemoryManager_Alloc, as is the array) belong to the call, which frees them.
using ExceptionCreateFunction = void (*)(RValue* result, const char* message, const char* longMessage,
                                         const char* script, int32_t line, char** stack, int32_t count);
// The exception struct's maker installs itself here; until then the value is the long text as a
// string.
extern ExceptionCreateFunction Exception_CreateHook;
