#include "runner/shell/json/json_text.h"

#include <json-c/json.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "runner/core/gc/object_base.h"
#include "runner/core/object/object_model.h"
#include "runner/core/value/convert.h"

namespace {

JsonHooks g_hooks;
std::string g_lastParseError;

// Current call's filters and flag (main thread only).
RValue g_stringifyFilter{{0}, 0, VALUE_UNDEFINED};
RValue g_parseFilter{{0}, 0, VALUE_UNDEFINED};
bool g_keepAtStrings = false;
CInstance* g_self = nullptr;
CInstance* g_other = nullptr;

// Containers being converted, sorted by address.
std::vector<const void*> g_converting;

bool Converting(const void* p) {
    return std::binary_search(g_converting.begin(), g_converting.end(), p);
}
void BeginConverting(const void* p) {
    g_converting.insert(std::lower_bound(g_converting.begin(), g_converting.end(), p), p);
}
void EndConverting(const void* p) {
    auto it = std::lower_bound(g_converting.begin(), g_converting.end(), p);
    if (it != g_converting.end() && *it == p) g_converting.erase(it);
}

// Containers open in the conversion, counted so the recursion stops where the parser would.
int32_t g_nesting = 0;

// Keeps a container in the set while its children convert, and drops the half-built tree when a
// filter throws, so a later call does not see the container as still being converted.
// Callers ask RValue_NestingAllows(g_nesting) first.
struct ConvertingScope {
    ConvertingScope(const void* container, json_object* tree) : p(container), out(tree) {
        BeginConverting(p);
        ++g_nesting;
    }
    ~ConvertingScope() {
        --g_nesting;
        EndConverting(p);
        if (out) json_object_put(out);
    }
    json_object* Release() {
        json_object* tree = out;
        out = nullptr;
        return tree;
    }
    const void* p;
    json_object* out;
};

struct DsLock {
    DsLock() {
        if (g_hooks.lock) g_hooks.lock();
    }
    ~DsLock() {
        if (g_hooks.unlock) g_hooks.unlock();
    }
};

// Distinct fake addresses for ds indices, so maps and lists share the set with arrays and structs.
const void* MapToken(int32_t map) {
    return reinterpret_cast<const void*>(
        static_cast<uintptr_t>(0x100000000ull + static_cast<uint32_t>(map)) * 2 + 1);
}

bool Callable(const RValue* filter) {
    uint32_t kind = RValue_Kind(filter);
    return kind == VALUE_OBJECT && filter->obj && Object_IsFunction(filter->obj);
}

// Runs filter(key, value) and leaves its answer in value.
void ApplyFilter(const RValue* filter, const char* key, RValue* value) {
    RValue args[2];
    args[0].flags = 0;
    RValue_InitString(&args[0], key);
    ConstructValueCopy(&args[1], value);
    struct Release {
        RValue* a;
        ~Release() {
            FreeValueIfCounted(&a[0]);
            FreeValueIfCounted(&a[1]);
        }
    } release{args};
    RValue answer = MakeUndefined();
    Method_Invoke(g_self, g_other, &answer, filter->obj, 2, args);
    FreeValueIfCounted(value);
    *value = answer;
}

json_object* RefToJson(const RValue* value) {
    ReferenceType type = static_cast<ReferenceType>(value->bits >> 32);
    int32_t index = static_cast<int32_t>(value->bits & 0xFFFFFFFFu);
    const char* typeName = RefType_Name(type);
    if (!typeName) typeName = "";
    std::string text = std::string("@ref ") + typeName;
    uint32_t top = static_cast<uint32_t>(type) >> 24;
    if (top == 0x01) {
        const char* name = g_hooks.assetName ? g_hooks.assetName(type, index) : nullptr;
        text += std::string("(") + (name ? name : "") + ")";
    } else if (top == 0x02 || top == 0x04 || top == 0x08) {
        text += "(" + std::to_string(index) + ")";
    }
    return json_object_new_string(text.c_str());
}

json_object* Int64ToJson(int64_t i) {
    if (i >= -2147483647 && i <= 2147483646) return json_object_new_int64(i);
    double d = static_cast<double>(i);
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && static_cast<int64_t>(d) == i)
        return json_object_new_double(d);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "@i64@%llx$i64$", static_cast<unsigned long long>(i));
    return json_object_new_string(buffer);
}

void AddListItem(void* context, const RValue* item) {
    auto* state = static_cast<std::pair<json_object*, int32_t>*>(context);
    char key[16];
    std::snprintf(key, sizeof key, "%d", state->second++);
    json_object_array_add(state->first, Json_ObjectFromValue(key, item));
}

json_object* ListToJson(int32_t list) {
    if (!g_hooks.listValid || !g_hooks.listValid(list) || !g_hooks.listForEach) return nullptr;
    const void* token = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(MapToken(list)) + 2);
    if (Converting(token) || !RValue_NestingAllows(g_nesting)) return nullptr;
    ConvertingScope scope(token, json_object_new_array());
    std::pair<json_object*, int32_t> state{scope.out, 0};
    g_hooks.listForEach(list, &state, AddListItem);
    return scope.Release();
}

void AddStructMember(void* context, const char* name, const RValue* member) {
    json_object* object = static_cast<json_object*>(context);
    if (json_object_object_get_ex(object, name, nullptr)) return;
    json_object_object_add(object, name, Json_ObjectFromValue(name, member));
}

json_object* ConvertValue(const RValue* value) {
    uint32_t kindWord = value->kind;
    if (kindWord & JSON_KIND_MAP_MARK) return Json_ObjectFromMap(RValue_ToInt32(value));
    if (kindWord & JSON_KIND_LIST_MARK) return ListToJson(RValue_ToInt32(value));
    switch (RValue_Kind(value)) {
        case VALUE_REAL: {
            double d = value->real;
            if (std::isnan(d)) return json_object_new_string("@@nan$$");
            if (std::isinf(d)) return json_object_new_string(d > 0 ? "@@infinity$$" : "@@-infinity$$");
            return json_object_new_double(d);
        }
        case VALUE_STRING: {
            const char* text = RValue_StringText(value);
            return json_object_new_string(text ? text : "");
        }
        case VALUE_ARRAY: {
            ScriptArray* arr = value->arr;
            if (!arr || Converting(arr) || !RValue_NestingAllows(g_nesting)) return nullptr;
            ConvertingScope scope(arr, json_object_new_array_ext(arr->length > 0 ? arr->length : 1));
            for (int32_t i = 0; i < arr->length; ++i) {
                char key[16];
                std::snprintf(key, sizeof key, "%d", i);
                json_object_array_add(scope.out, Json_ObjectFromValue(key, &arr->items[i]));
            }
            return scope.Release();
        }
        case VALUE_PTR: {
            if (!value->ptr) return nullptr;
            char buffer[24];
            std::snprintf(buffer, sizeof buffer, "%p", value->ptr);
            return json_object_new_string(buffer);
        }
        case VALUE_OBJECT: {
            KKObjectBase* object = value->obj;
            if (!object || Converting(object) || !RValue_NestingAllows(g_nesting)) return nullptr;
            ConvertingScope scope(object, json_object_new_object());
            Struct_ToJsonMembers(value, JsonObjectSink{scope.out, AddStructMember});
            return scope.Release();
        }
        case VALUE_INT32:
            return json_object_new_int(value->i32);
        case VALUE_INT64:
            return Int64ToJson(value->i64);
        case VALUE_BOOL:
            return json_object_new_boolean(value->real != 0);
        case VALUE_REF:
            return RefToJson(value);
        default:
            return nullptr;
    }
}

// "@ref type(name)" to its reference, or undefined.
void DecodeRef(RValue* result, const char* text) {
    *result = MakeUndefined();
    const char* open = std::strchr(text, '(');
    if (!open) return;
    std::string typeName(text + 5, open);
    const char* close = std::strchr(open, ')');
    std::string inner = close ? std::string(open + 1, close) : std::string(open + 1);
    ReferenceType type = RefType_FromName(typeName.c_str());
    uint32_t top = static_cast<uint32_t>(type) >> 24;
    int32_t index = -1;
    if (top == 0x01) {
        if (!g_hooks.assetFind) return;
        index = g_hooks.assetFind(inner.c_str(), static_cast<int32_t>(type & 0xFFFF));
    } else if (top == 0x02 || top == 0x04 || top == 0x08) {
        if (!String_ParseInt32(inner.c_str(), &index)) return;
    } else {
        return;
    }
    if (index < 0 || !g_hooks.referenceExists || !g_hooks.referenceExists(type, index)) return;
    *result = MakeRef(type, index);
}

// The value a JSON string stands for; decoding of "@" texts unless they are kept.
void StringToValue(RValue* result, const char* text, bool decode) {
    if (decode && text[0] == '@') {
        size_t length = std::strlen(text);
        if (std::strncmp(text, "@ref ", 5) == 0) return DecodeRef(result, text);
        if (std::strcmp(text, "@@nan$$") == 0) return ConstructValueReal(result, NAN);
        if (std::strcmp(text, "@@infinity$$") == 0) return ConstructValueReal(result, INFINITY);
        if (std::strcmp(text, "@@-infinity$$") == 0) return ConstructValueReal(result, -INFINITY);
        if (length > 10 && std::strncmp(text, "@i64@", 5) == 0 &&
            std::strcmp(text + length - 5, "$i64$") == 0) {
            unsigned long long bits = 0;
            if (std::sscanf(text, "@i64@%llx", &bits) == 1)
                return ConstructValueInt64(result, static_cast<int64_t>(bits));
        }
    }
    result->flags = 0;
    RValue_InitString(result, text);
}

void ConvertTree(RValue* result, json_object* tree) {
    switch (json_object_get_type(tree)) {
        case json_type_null:
            *result = MakeUndefined();
            return;
        case json_type_boolean:
            *result = MakeBool(json_object_get_boolean(tree) ? 1 : 0);
            return;
        case json_type_double:
            *result = MakeReal(json_object_get_double(tree));
            return;
        case json_type_int: {
            int64_t i = json_object_get_int64(tree);
            result->flags = 0;
            if (i >= -2147483647 && i <= 2147483647)
                ConstructValueReal(result, static_cast<double>(i));
            else
                ConstructValueInt64(result, i);
            return;
        }
        case json_type_string:
            StringToValue(result, json_object_get_string(tree), !g_keepAtStrings);
            return;
        case json_type_object: {
            Object_NewPlain(result);
            KKObjectBase* object = result->obj;
            object->className = "___struct___";
            json_object_object_foreach(tree, name, member) {
                RValue item = MakeUnset();
                Json_ValueFromObject(&item, name, member);
                object->AddValue(name, &item,
                                 PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
                FreeValueIfCounted(&item);
            }
            return;
        }
        case json_type_array: {
            RValue array = MakeUnset();
            size_t count = json_object_array_length(tree);
            if (count == 0) {
                array.arr = Array_Create();
                array.kind = VALUE_ARRAY;
            }
            // Last to first, so the array is sized once.
            for (size_t n = count; n-- > 0;) {
                char key[24];
                std::snprintf(key, sizeof key, "%zu", n);
                RValue item = MakeUnset();
                Json_ValueFromObject(&item, key, json_object_array_get_idx(tree, n));
                RValue* cell = Array_ElementForWrite(&array, static_cast<int32_t>(n));
                if (cell) AssignValue(cell, &item);
                FreeValueIfCounted(&item);
            }
            *result = array;
            return;
        }
    }
    *result = MakeUndefined();
}

// ---- maps and lists made from a tree ----

void StoreTreeIn(RValue* value, json_object* tree);

int32_t ListFromArray(json_object* tree) {
    if (!g_hooks.listCreate || !g_hooks.listAdd) return -1;
    int32_t list = g_hooks.listCreate();
    if (list < 0) return -1;
    size_t count = json_object_array_length(tree);
    for (size_t i = 0; i < count; ++i) {
        RValue item = MakeUnset();
        StoreTreeIn(&item, json_object_array_get_idx(tree, i));
        g_hooks.listAdd(list, &item);
        FreeValueIfCounted(&item);
    }
    return list;
}

void AddMembersToMap(int32_t map, json_object* tree) {
    json_object_object_foreach(tree, name, member) {
        RValue item = MakeUnset();
        StoreTreeIn(&item, member);
        g_hooks.mapAdd(map, name, &item);
        FreeValueIfCounted(&item);
    }
}

}  // namespace

int32_t Json_MapFromObject(json_object* tree) {
    if (!g_hooks.mapCreate || !g_hooks.mapAdd) return -1;
    int32_t map = g_hooks.mapCreate();
    if (map >= 0) AddMembersToMap(map, tree);
    return map;
}

namespace {

// A value as a ds_map or ds_list stores it.
void StoreTreeIn(RValue* value, json_object* tree) {
    value->flags = 0;
    switch (json_object_get_type(tree)) {
        case json_type_null:
            *value = MakeUndefined();
            return;
        case json_type_object:
            ConstructValueReal(value, Json_MapFromObject(tree));
            value->kind |= JSON_KIND_MAP_MARK;
            return;
        case json_type_array:
            ConstructValueReal(value, ListFromArray(tree));
            value->kind |= JSON_KIND_LIST_MARK;
            return;
        case json_type_boolean:
            ConstructValueReal(value, json_object_get_boolean(tree) ? 1 : 0);
            return;
        case json_type_double:
            ConstructValueReal(value, json_object_get_double(tree));
            return;
        case json_type_int: {
            int64_t i = json_object_get_int64(tree);
            ConstructValueReal(value, static_cast<double>(std::clamp<int64_t>(i, INT32_MIN, INT32_MAX)));
            return;
        }
        case json_type_string:
            StringToValue(value, json_object_get_string(tree), true);
            return;
    }
}

struct MapVisit {
    json_object* out;
};

void AddMapEntry(void* context, const RValue* key, const RValue* value) {
    auto* visit = static_cast<MapVisit*>(context);
    std::string name;
    if (const char* text = RValue_StringText(key)) {
        name = text;
    } else if (RValue_Kind(key) == VALUE_STRING) {
        name = "";
    } else {
        ScopedTextCursor text(32);
        RValue_AppendText(&text.cursor, key);
        name = text.cursor.start;
    }
    json_object_object_add(visit->out, name.c_str(), Json_ObjectFromValue(name.c_str(), value));
}

}  // namespace

void Json_SetHooks(const JsonHooks& hooks) {
    g_hooks = hooks;
}
const JsonHooks& Json_Hooks() {
    return g_hooks;
}

JsonCallScope::JsonCallScope(const RValue* stringifyFilter, const RValue* parseFilter, bool keepAtStrings,
                             CInstance* self, CInstance* other)
    : savedStringify_(g_stringifyFilter),
      savedParse_(g_parseFilter),
      savedKeep_(g_keepAtStrings),
      savedSelf_(g_self),
      savedOther_(g_other) {
    auto take = [](RValue* slot, const RValue* filter) {
        *slot = MakeUndefined();
        if (filter && Callable(filter)) ConstructValueCopy(slot, filter);
    };
    take(&g_stringifyFilter, stringifyFilter);
    take(&g_parseFilter, parseFilter);
    g_keepAtStrings = keepAtStrings;
    g_self = self;
    g_other = other;
}

JsonCallScope::~JsonCallScope() {
    FreeValueIfCounted(&g_stringifyFilter);
    FreeValueIfCounted(&g_parseFilter);
    g_stringifyFilter = savedStringify_;
    g_parseFilter = savedParse_;
    g_keepAtStrings = savedKeep_;
    g_self = savedSelf_;
    g_other = savedOther_;
}

json_object* Json_ObjectFromValue(const char* key, const RValue* value) {
    if (Callable(&g_stringifyFilter)) {
        RValue filtered;
        ConstructValueCopy(&filtered, value);
        ApplyFilter(&g_stringifyFilter, key, &filtered);
        json_object* out;
        {
            DsLock lock;
            out = ConvertValue(&filtered);
        }
        FreeValueIfCounted(&filtered);
        return out;
    }
    DsLock lock;
    return ConvertValue(value);
}

json_object* Json_ObjectFromMap(int32_t map) {
    if (map < 0 || !g_hooks.mapValid || !g_hooks.mapValid(map) || !g_hooks.mapForEach) return nullptr;
    const void* token = MapToken(map);
    if (Converting(token) || !RValue_NestingAllows(g_nesting)) return nullptr;
    DsLock lock;
    ConvertingScope scope(token, json_object_new_object());
    MapVisit visit{scope.out};
    g_hooks.mapForEach(map, &visit, AddMapEntry);
    return scope.Release();
}

void Json_ValueFromObject(RValue* result, const char* key, json_object* tree) {
    FreeValueIfCounted(result);
    ConvertTree(result, tree);
    if (Callable(&g_parseFilter)) ApplyFilter(&g_parseFilter, key, result);
}

json_object* Json_Parse(const char* text, std::string* error, size_t* end) {
    error->clear();
    if (end) *end = 0;
    // The parser counts the values inside the innermost container as a level of their own.
    json_tokener* tokener = json_tokener_new_ex(kMaxValueNesting + 1);
    if (!tokener) {
        *error = "out of memory";
        return nullptr;
    }
    // Text that is not UTF-8 is refused rather than copied into strings unchecked.
    json_tokener_set_flags(tokener, JSON_TOKENER_VALIDATE_UTF8);
    json_object* tree = json_tokener_parse_ex(tokener, text, -1);
    json_tokener_error code = json_tokener_get_error(tokener);
    if (code != json_tokener_success) {
        *error = json_tokener_error_desc(code);
        json_object_put(tree);
        tree = nullptr;
    } else if (end) {
        *end = json_tokener_get_parse_end(tokener);
    }
    json_tokener_free(tokener);
    return tree;
}

std::string Json_Print(json_object* tree, int flags) {
    if (!tree) return "null";
    size_t length = 0;
    const char* text = json_object_to_json_string_length(tree, flags, &length);
    return text ? std::string(text, length) : std::string("null");
}

const std::string& Json_LastParseError() {
    return g_lastParseError;
}

int32_t Json_ParseToMap(const char* text, int32_t map) {
    std::string error;
    json_object* tree = Json_Parse(text ? text : "", &error);
    if (!tree) {
        if (!error.empty()) g_lastParseError = error;
        return -1;
    }
    int32_t answer = -1;
    {
        DsLock lock;
        if (json_object_get_type(tree) == json_type_object) {
            if (map < 0)
                answer = Json_MapFromObject(tree);
            else if (g_hooks.mapValid && g_hooks.mapValid(map) && g_hooks.mapAdd)
                AddMembersToMap(map, tree);
        }
    }
    json_object_put(tree);
    return answer;
}

void Json_MapToText(int32_t map, std::string* holder) {
    json_object* tree = Json_ObjectFromMap(map);
    if (!tree) return;
    *holder = Json_Print(tree, JSON_C_TO_STRING_SPACED);
    json_object_put(tree);
}

bool Json_ParseToValue(RValue* result, const char* text) {
    return Json_ParseToValue(result, text, nullptr);
}

bool Json_ParseToValue(RValue* result, const char* text, size_t* end) {
    FreeValueIfCounted(result);
    *result = MakeUndefined();
    if (end) *end = 0;
    if (!text) return true;
    std::string error;
    json_object* tree = Json_Parse(text, &error, end);
    if (!tree) {
        if (error.empty()) return true;  // JSON null
        g_lastParseError = error;
        return false;
    }
    std::unique_ptr<json_object, int (*)(json_object*)> owner(tree, json_object_put);
    Json_ValueFromObject(result, "", tree);
    return true;
}

int32_t Json_DecodeToMap(const RValue* argument) {
    json_object* root = nullptr;
    if (const char* text = RValue_StringText(argument)) {
        std::string error;
        json_object* tree = Json_Parse(text, &error);
        if (tree && json_object_get_type(tree) == json_type_object) {
            root = tree;
        } else {
            root = json_object_new_object();
            json_object_object_add(root, "default", tree ? tree : json_object_new_string(text));
        }
    } else {
        // Read first: a value that is no number raises the runtime error before anything is made.
        const double number = RValue_ToReal(argument);
        root = json_object_new_object();
        json_object_object_add(root, "default", json_object_new_double(number));
    }
    // The tree goes however the map's making ends.
    struct TreeRelease {
        json_object* tree;
        ~TreeRelease() { json_object_put(tree); }
    } release{root};
    DsLock lock;
    return Json_MapFromObject(root);
}
