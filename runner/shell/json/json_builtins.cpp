#include "runner/shell/json/json_builtins.h"

#include <json-c/json.h>

#include <memory>
#include <string>

#include "runner/core/error/error.h"
#include "runner/core/function/function.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/shell/json/json_text.h"

namespace {

void SetText(RValue& result, const std::string& text) {
    FreeValueIfCounted(&result);
    result.flags = 0;
    RValue_InitString(&result, text.c_str());
}

void F_JsonStringify(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    if (argc < 1) {
        Error_Raise("json_stringify expects a parameter");
        return;
    }
    bool pretty = argc > 1 && RValue_ToBool(&args[1]);
    JsonCallScope scope(argc > 2 ? &args[2] : nullptr, nullptr, false, self, other);
    std::unique_ptr<json_object, int (*)(json_object*)> tree(Json_ObjectFromValue("", &args[0]),
                                                             json_object_put);
    SetText(result, Json_Print(tree.get(), pretty ? JSON_C_TO_STRING_PRETTY : JSON_C_TO_STRING_PLAIN));
}

void F_JsonParse(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    const char* text = argc > 0 ? RValue_StringText(&args[0]) : nullptr;
    if (!text) {
        if (argc > 0 && RValue_Kind(&args[0]) == VALUE_STRING)
            text = "";
        else {
            Error_Raise("json_parse : expects a string argument");
            return;
        }
    }
    bool keep = argc > 2 && RValue_ToBool(&args[2]);
    JsonCallScope scope(nullptr, argc > 1 ? &args[1] : nullptr, keep, self, other);
    if (!Json_ParseToValue(&result, text))
        Error_Raise("JSON parse error : %s", Json_LastParseError().c_str());
}

void F_JsonEncode(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    int32_t map = argc > 0 ? RValue_ToInt32(&args[0]) : -1;
    bool pretty = argc > 1 && RValue_ToBool(&args[1]);
    json_object* tree = Json_ObjectFromMap(map);
    std::string text =
        tree ? Json_Print(tree, pretty ? JSON_C_TO_STRING_PRETTY : JSON_C_TO_STRING_PLAIN) : "";
    json_object_put(tree);
    SetText(result, text);
}

void F_JsonDecode(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    RValue undefined;
    undefined.flags = 0;
    undefined.bits = 0;
    undefined.kind = VALUE_UNDEFINED;
    int32_t map = Json_DecodeToMap(argc > 0 ? &args[0] : &undefined);
    FreeValueIfCounted(&result);
    result.flags = 0;
    result.bits =
        (static_cast<uint64_t>(static_cast<uint32_t>(REFTYPE_DS_MAP)) << 32) + static_cast<uint32_t>(map);
    result.kind = VALUE_REF;
}

}  // namespace

void Json_RegisterBuiltins() {
    Function_Register("json_stringify", F_JsonStringify, -1);
    Function_Register("json_parse", F_JsonParse, 1);
    Function_Register("json_encode", F_JsonEncode, 1);
    Function_Register("json_decode", F_JsonDecode, 1);
}
