// Event and alarm built-ins called with a self that is no instance (a struct, or none): each is
// reported as a runtime error instead of reading the struct as an instance.
#include <gtest/gtest.h>

#include <string>

#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/value.h"
#include "runner/library/general/general.h"
#include "tests/core/error/raise_capture.h"
#include "tests/library/builtin_lookup.h"

namespace test_library_general_events {

namespace {

TEST(GeneralEvents, NonInstanceSelfIsReported) {
    if (!FindBuiltin("event_user")) {
        General_RegisterEventBuiltins();
        General_RegisterAlarmBuiltins();
    }
    KKObjectBase plain;
    CInstance* asSelf = reinterpret_cast<CInstance*>(&plain);
    RaiseCapture raises;
    struct Case {
        const char* name;
        CInstance* self;
        int32_t argc;
        const char* message;
    };
    const Case cases[] = {
        {"event_user", asSelf, 1, "Attempt to dispatch event on non-instance object"},
        {"event_perform", asSelf, 2, "Attempt to dispatch event on non-instance object"},
        {"event_perform", nullptr, 2, "Attempt to dispatch event on non-instance object"},
        {"event_perform_object", asSelf, 3, "Attempt to dispatch event on non-instance object"},
        {"alarm_get", asSelf, 1, "alarm_get() must be called in an instance context"},
        {"alarm_set", asSelf, 2, "alarm_set() must be called in an instance context"},
        {"alarm_get", nullptr, 1, "alarm_get() must be called in an instance context"},
    };
    for (const Case& c : cases) {
        const FunctionEntry* entry = FindBuiltin(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        RValue args[3];
        for (RValue& a : args) ConstructValueReal(&a, 0);
        RValue result;
        result.kind = VALUE_UNDEFINED;
        Function_SetCurrentEntry(entry);
        EXPECT_EQ(raises.MessageOf([&] { entry->implementation(result, c.self, nullptr, c.argc, args); }),
                  c.message)
            << c.name;
    }
    Function_SetCurrentEntry(nullptr);
}

}  // namespace

}  // namespace test_library_general_events
