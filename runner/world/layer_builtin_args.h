// What every layer built-in shares: its count check, the layer and element arguments read in the
// target room, and the reference results.
#pragma once

#include <cstdint>

#include "runner/core/error/error.h"
#include "runner/core/gc/collector.h"
#include "runner/core/function/args.h"
#include "runner/core/value/value.h"
#include "runner/world/layer.h"
#include "runner/world/room.h"

// False, with "<name>() - wrong number of arguments" raised, when argc is not the count.
inline bool LayerArg_Count(int32_t argc, int32_t count, const char* name) {
    if (argc == count) return true;
    Error_Raise("%s() - wrong number of arguments", name);
    return false;
}

// A layer argument: a name (first layer of that name ignoring case) or a layer handle.
CLayer* LayerArg_Layer(CRoom* room, RValue* args, int32_t i);
// The element of the id in argument i in the room, when it has that kind (0: any kind).
CLayerElementBase* LayerArg_Element(CRoom* room, RValue* args, int32_t i, uint32_t kind);

template <typename E>
E* LayerArg_ElementOf(CRoom* room, RValue* args, int32_t i, uint32_t kind) {
    return static_cast<E*>(LayerArg_Element(room, args, i, kind));
}

// Whether the layer's own list holds, first under that id, an element of the kind.
bool Layer_ListHolds(const CLayer* layer, int32_t elementId, uint32_t kind);
// The first element of the layer whose name equals the text ignoring case (unnamed ones skipped),
// when it has the kind; -1 otherwise.
int32_t Layer_ElementIdByName(const CLayer* layer, const char* name, uint32_t kind);

void LayerResult_Ref(RValue& result, int32_t type, int32_t index);

// A new array of `count` values set by fill(cell, index), filled from the last index so it is
// sized once.
template <typename F>
void LayerResult_Array(RValue& result, int32_t count, F&& fill) {
    Array_MakeValue(&result, count, fill);
}
// An element made by a create built-in: numbered, linked, and started when the room runs.
int32_t Layer_AddCreatedElement(CRoom* room, CLayer* layer, CLayerElementBase* element);

// The destroy built-ins: any kind of element goes, and an emptied dynamic layer with it.
void LayerBuiltin_DestroyElement(RValue& result, int32_t argc, RValue* args, const char* name);

// The element built-ins of one kind: result preset, count checked, then the element found in the
// target room; null when any step fails (the getters' missing-value result is then in place).
template <typename E>
E* LayerArg_Begin(RValue& result, double initial, double missing, int32_t argc, RValue* args, int32_t count,
                  const char* name, uint32_t kind) {
    AssignReal(&result, initial);
    if (!LayerArg_Count(argc, count, name)) return nullptr;
    AssignReal(&result, missing);
    return LayerArg_ElementOf<E>(Layer_GetTargetRoom(), args, 0, kind);
}
