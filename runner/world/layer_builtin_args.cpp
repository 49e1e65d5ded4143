#include "runner/world/layer_builtin_args.h"

#include <strings.h>

#include "runner/world/run/run.h"

CLayer* LayerArg_Layer(CRoom* room, RValue* args, int32_t i) {
    if (RValue_Kind(&args[i]) == VALUE_STRING) return Layer_FindByName(room, Arg_GetString(args, i));
    const int32_t id = Arg_GetRef(args, i, REFTYPE_LAYER, 0, nullptr, true, false);
    return Layer_FindById(room, id);
}

CLayerElementBase* LayerArg_Element(CRoom* room, RValue* args, int32_t i, uint32_t kind) {
    const int32_t id = Arg_GetInt32(args, i);
    CLayerElementBase* e = Layer_FindElementById(room, id, nullptr);
    return e && (kind == 0 || e->type == kind) ? e : nullptr;
}

bool Layer_ListHolds(const CLayer* layer, int32_t elementId, uint32_t kind) {
    if (!layer) return false;
    for (const CLayerElementBase* e = layer->first; e; e = e->next)
        if (e->id == elementId) return e->type == kind;
    return false;
}

int32_t Layer_ElementIdByName(const CLayer* layer, const char* name, uint32_t kind) {
    if (!layer || !name) return -1;
    for (const CLayerElementBase* e = layer->first; e; e = e->next)
        if (e->name.text && strcasecmp(e->name.text, name) == 0) return e->type == kind ? e->id : -1;
    return -1;
}

void LayerResult_Ref(RValue& result, int32_t type, int32_t index) {
    FreeValueIfCounted(&result);
    result = MakeRef(type, index);
}

int32_t Layer_AddCreatedElement(CRoom* room, CLayer* layer, CLayerElementBase* element) {
    return Layer_AddElement(room, layer, element, room == g_RunRoom);
}

void LayerBuiltin_DestroyElement(RValue& result, int32_t argc, RValue* args, const char* name) {
    AssignReal(&result, -1);
    if (!LayerArg_Count(argc, 1, name)) return;
    const int32_t id = Arg_GetInt32(args, 0);
    Layer_RemoveElementById(Layer_GetTargetRoom(), id, true, false);
}
