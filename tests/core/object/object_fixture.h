// The gateway test runtime with the script object model installed; every hook slot the model fills
// is put back afterwards so that other suites see the layers as they left them.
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
        Object_InstallHooks();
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
        saved_.Restore();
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

  private:
    struct SavedHooks {
        PropertyGetHook get = g_ObjectBaseHooks.defaultGet;
        PropertyDeleteHook del = g_ObjectBaseHooks.defaultDelete;
        PropertyDefineHook define = g_ObjectBaseHooks.defaultDefine;
        int (*toPrimitive)(RValue*, const RValue*, int) = g_ObjectBaseHooks.toPrimitive;
        bool (*valueText)(const RValue*, RValue*) = g_ExceptionTextHooks.valueToText;
        KKObjectBase* (*rootPrototype)() = g_ObjectBaseHooks.rootPrototype;
        bool (*structText)(KKObjectBase*, RValue*) = g_ObjectBaseHooks.structToString;
        BuiltinFunction structToString = g_CallHooks.structToString;
        BuiltinFunction exceptionToString = g_ExceptionTextHooks.structToString;
        void (*invoke)(CInstance*, CInstance*, RValue*, CScriptRef*, int32_t, RValue*) = g_CallHooks.invokeMethod;
        KKObjectBase* (*functionObject)(BuiltinFunction, const char*, int32_t) = g_CallHooks.createFunctionObject;
        void (*callMethod)(KKObjectBase*, RValue*) = g_GCHooks.callMethod;
        void (*releaseGlobals)() = g_GCHooks.releaseGlobalObjects;
        void Restore() const {
            g_ObjectBaseHooks.defaultGet = get;
            g_ObjectBaseHooks.defaultDelete = del;
            g_ObjectBaseHooks.defaultDefine = define;
            g_ObjectBaseHooks.toPrimitive = toPrimitive;
            g_ExceptionTextHooks.valueToText = valueText;
            g_ObjectBaseHooks.rootPrototype = rootPrototype;
            g_ObjectBaseHooks.structToString = structText;
            g_CallHooks.structToString = structToString;
            g_ExceptionTextHooks.structToString = exceptionToString;
            g_CallHooks.invokeMethod = invoke;
            g_CallHooks.createFunctionObject = functionObject;
            g_GCHooks.callMethod = callMethod;
            g_GCHooks.releaseGlobalObjects = releaseGlobals;
        }
    };
    SavedHooks saved_;
};
