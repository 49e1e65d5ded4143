#include "runner/core/compiled/string_constant.h"

#include <cstdlib>

namespace zv {

namespace {

// Plain pointers, constant-initialised, so that constants of any file can register during static
// initialisation whatever the order of files.
constinit StringConstant* g_FirstRegistered = nullptr;
constinit StringConstant* g_LastRegistered = nullptr;
constinit StringConstant* g_LastMade = nullptr;
constinit int32_t g_Registered = 0;
constinit bool g_ReleaseRegistered = false;

void ReleaseAll() {
    // Last made, first released; a copy still held elsewhere keeps its record alive.
    for (StringConstant* c = g_LastMade; c; c = c->madeBefore) {
        std::launder(reinterpret_cast<Value*>(c->storage))->~Value();
        c->made = false;
    }
    g_LastMade = nullptr;
}

}  // namespace

void StringConstant::Register() {
    if (registered) return;
    registered = true;
    if (g_LastRegistered)
        g_LastRegistered->next = this;
    else
        g_FirstRegistered = this;
    g_LastRegistered = this;
    ++g_Registered;
}

void StringConstant::Make() {
    Register();
    if (made) return;
    if (!g_ReleaseRegistered) {
        g_ReleaseRegistered = true;
        std::atexit(ReleaseAll);
    }
    Value* value = new (storage) Value();
    RValue_InitConstString(value->raw(), text);
    made = true;
    madeBefore = g_LastMade;
    g_LastMade = this;
}

void StringConstants_MakeAll() {
    for (StringConstant* c = g_FirstRegistered; c; c = c->next)
        if (!c->made) c->Make();
}

int32_t StringConstants_Count() {
    return g_Registered;
}

}  // namespace zv
