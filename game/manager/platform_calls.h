// The platform package's functions as the manager's code calls them: by name, like built-ins. A data
// file that does not declare the package leaves the names unbound; each call then answers its
// fallback, as the platform does when it is not running.
#pragma once

#include "game/support/script_toolkit.h"

namespace manager {

template <zv::Operand... A>
zv::Value PlatformCall(const char* name, const zv::Value& fallback, const A&... args) {
    const ScriptBuiltin function(name);
    if (function.entry.id < 0) return fallback;
    return zv::Call(function, args...);
}

}  // namespace manager
