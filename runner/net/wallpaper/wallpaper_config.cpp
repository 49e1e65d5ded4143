#include "runner/net/wallpaper/wallpaper_config.h"

#include <string>
#include <vector>

#include "runner/core/call/call.h"
#include "runner/core/error/error.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/variable/varnames.h"

namespace {

struct Element {
    bool isSection = false;
    const char* name = nullptr;
    const RValue* value = nullptr;
    const RValue* children = nullptr;
};

Element Examine(KKObjectBase* object) {
    Element e;
    std::vector<std::pair<int32_t, const RValue*>> cells;
    object->members->ForEach([&](int32_t id, RValue* cell) {
        if (cell && cell->kind != VALUE_UNSET) cells.emplace_back(id, cell);
    });
    for (const auto& [id, cell] : cells) {
        const char* member = Variable_GetName(id);
        if (!member) continue;
        const std::string m = member;
        if (m == "type") {
            if (const char* text = RValue_StringText(cell)) e.isSection = std::string(text) == "section";
        } else if (m == "name") {
            e.name = RValue_StringText(cell);
        } else if (m == "value") {
            e.value = cell;
        } else if (m == "children") {
            e.children = cell;
        }
    }
    return e;
}

}  // namespace

KKObjectBase* WallpaperConfig_NewStruct(RValue* out) {
    FreeValueIfCounted(out);
    out->flags = 0;
    KKObjectBase* obj = Struct_CreateInValue(out);
    Struct_SetupGenericObjectOn(obj);
    return obj;
}

bool WallpaperConfig_ReadDefinition(KKObjectBase* target, const RValue* definition) {
    if (!definition || RValue_Kind(definition) != VALUE_ARRAY || !definition->arr) return true;
    ScriptArray* arr = definition->arr;
    for (int32_t i = 0; i < arr->length && arr->items; ++i) {
        const RValue* item = &arr->items[i];
        KKObjectBase* object = ValueAsObject(item);
        if (!object || object->objectKind == OBJECT_KIND_INSTANCE) {
            Error_Raise("Error in LiveWallpaper config definition. Array members should be objects.");
            return false;
        }
        if (!object->members) continue;
        const Element e = Examine(object);
        if (e.isSection && e.children) {
            if (RValue_Kind(e.children) != VALUE_ARRAY) {
                Error_Raise(
                    "Error in LiveWallpaper config definition. Expected array in children property in "
                    "section.");
                return false;
            }
            RValue nested;
            nested.kind = VALUE_UNDEFINED;
            ValueReleaseGuard guard{&nested};
            KKObjectBase* section = WallpaperConfig_NewStruct(&nested);
            if (!WallpaperConfig_ReadDefinition(section, e.children)) return false;
            // A section without a usable name has no member to go under and is skipped.
            if (e.name)
                target->AddObject(e.name, section,
                                  PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
            continue;
        }
        if (!e.name || !e.value) continue;
        RValue converted;
        converted.flags = 0;
        converted.bits = 0;
        converted.kind = VALUE_UNDEFINED;
        ValueReleaseGuard guard{&converted};
        switch (RValue_Kind(e.value)) {
            case VALUE_REAL:
            case VALUE_BOOL:
                ConstructValueReal(&converted, e.value->real);
                break;
            case VALUE_STRING:
                RValue_AssignString(&converted, RValue_StringText(e.value) ? RValue_StringText(e.value) : "");
                break;
            case VALUE_INT32:
            case VALUE_INT64:
                converted.kind = RValue_Kind(e.value);
                converted.bits = e.value->bits;
                break;
            default:
                Error_Raise(
                    "Error in LiveWallpaper config definition. Unsupported value of property '%s' of kind "
                    "'%i'.",
                    e.name, static_cast<int>(RValue_Kind(e.value)));
                return false;
        }
        target->AddValue(e.name, &converted, PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    }
    return true;
}
