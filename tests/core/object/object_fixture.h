// The gateway test runtime with the script object model's shared prototypes made afresh.
#pragma once

#include <string>

#include "runner/core/exception/exception.h"
#include "runner/core/object/object_model.h"
#include "runner/core/property/property.h"
#include "runner/core/variable/varnames.h"
#include "tests/core/call/call_fixture.h"

class ObjectModelTest : public CallTest {
  protected:
    void SetUp() override {
        CallTest::SetUp();
        Object_ReleasePrototypes();
        // Member names are read back from the instance name table.
        Variable_SetNewFormat(true);
    }
    void TearDown() override {
        Object_ReleasePrototypes();
        FreeValueIfCounted(&g_CurrentException);
        g_CurrentException.kind = VALUE_UNDEFINED;
        g_ExceptionPending = false;
        g_ExceptionUnwinding = false;
        g_GlobalObject = nullptr;
        Variable_SetNewFormat(false);
        CallTest::TearDown();
    }

    // A new plain struct value.
    static RValue NewStruct() {
        RValue v;
        Object_NewPlain(&v);
        return v;
    }
    // `levels` structs, each holding the next under "next", with the real 1 innermost.
    static RValue NestedStructs(int levels) {
        RValue v = MakeReal(1);
        for (int i = 0; i < levels; ++i) {
            RValue outer = NewStruct();
            outer.obj->AddValue("next", &v, 0);
            v = outer;
        }
        return v;
    }
    static RValue String(const char* text) {
        RValue v;
        v.flags = 0;
        RValue_InitString(&v, text);
        return v;
    }
    static std::string JSText(const RValue* v) {
        RValue text = MakeUnset();
        if (F_JS_ToString(&text, v) != CONVERSION_OK) return "<failed>";
        std::string s = RValue_StringText(&text) ? RValue_StringText(&text) : "<none>";
        FreeValueIfCounted(&text);
        return s;
    }
};
