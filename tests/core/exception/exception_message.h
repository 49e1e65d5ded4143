// The "message" member of a script exception value, for tests that look at what was raised.
#pragma once

#include "runner/core/gc/object_base.h"
#include "runner/core/value/value.h"

// The message's text; null when the value is no struct or has no text message.
inline const char* ExceptionMessage(const RValue* exception) {
    KKObjectBase* ex = ValueAsObject(exception);
    RValue* message = ex ? ex->FindMember("message") : nullptr;
    return message ? RValue_StringText(message) : nullptr;
}
