// The general layer built-ins: layers made, found, moved and removed, instances put on layers and
// (de)activated by layer, the target room, the forced draw depth and the tile drawing entries.
#include "runner/world/layer_builtins.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/value/convert.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"
#include "runner/world/layer_builtin_args.h"
#include "runner/world/layer_builtin_table.h"
#include "runner/world/run/run.h"
#include "runner/world/tilemap/tileset.h"

LayerDrawHooks g_LayerDrawHooks;
ForcedDrawDepth forcedDrawDepth;

namespace {

constexpr int32_t kNoone = -4;

float ClampDepth(float z) {
    return std::clamp(z, -16000.0f, 16000.0f);
}

void RefCell(RValue* cell, int32_t type, int32_t index) {
    FreeValueIfCounted(cell);
    LayerResult_Ref(*cell, type, index);
}

// The layer of argument 0 in the target room, after the count check; the result keeps `initial`.
CLayer* LayerFor(RValue& result, double initial, int32_t argc, int32_t count, const char* message,
                 RValue* args) {
    AssignReal(&result, initial);
    if (argc != count) {
        Error_Raise("%s", message);
        return nullptr;
    }
    return LayerArg_Layer(Layer_GetTargetRoom(), args, 0);
}

CLayer* LayerOrLine(RValue& result, double initial, int32_t argc, int32_t count, const char* message,
                    RValue* args, const char* notFound) {
    CLayer* layer = LayerFor(result, initial, argc, count, message, args);
    if (!layer && argc == count) DebugConsole->Output("%s", notFound);
    return layer;
}

}  // namespace

void F_LayerCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    LayerResult_Ref(result, REFTYPE_LAYER, -1);
    if (argc < 1) return Error_Raise("layer_create() - must have at least 1 argument");
    const int32_t depth = Arg_GetInt32(args, 0);
    const char* name = argc > 1 ? Arg_GetString(args, 1) : nullptr;
    CRoom* room = Layer_GetTargetRoom();
    // A layer linked nowhere would only leak: without a room nothing is made.
    if (!room) return;
    CLayer* layer = Layer_NewLayer();
    layer->id = Layer_NextLayerId();
    layer->depth = depth;
    if (name) {
        layer->name.Copy(name);
        layer->guiMode = Layer_GuiModeFromName(name);
    } else {
        char generated[16];
        std::snprintf(generated, sizeof generated, "%s_%x", "_layer", static_cast<unsigned>(layer->id));
        layer->name.Copy(generated);
    }
    Layer_InsertLayer(room, layer);
    LayerResult_Ref(result, REFTYPE_LAYER, layer->id);
}

void F_LayerDestroy(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CLayer* layer = LayerOrLine(result, -1, argc, 1, "layer_destroy() - wrong number of arguments", args,
                                "layer_destroy() - layer not found in current room\n");
    if (layer) Layer_DestroyLayer(Layer_GetTargetRoom(), layer->id);
}

void F_LayerExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (LayerFor(result, 0, argc, 1, "layer_exists() - wrong number of arguments", args))
        AssignReal(&result, 1);
}

void F_LayerGetId(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    LayerResult_Ref(result, REFTYPE_LAYER, -1);
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    if (argc != 1) return Error_Raise("layer_get_id() - takes a single argument");
    if (CLayer* layer = Layer_FindByName(room, Arg_GetString(args, 0)))
        LayerResult_Ref(result, REFTYPE_LAYER, layer->id);
}

// References of the non-dynamic layers that pass, in list order.
template <typename F>
std::vector<int32_t> NamedLayers(CRoom* room, F&& pass) {
    std::vector<int32_t> ids;
    for (CLayer* l = room ? room->firstLayer : nullptr; l; l = l->next)
        if (!l->dynamic && pass(l)) ids.push_back(l->id);
    return ids;
}

void F_LayerGetIdAtDepth(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, -1);
    if (argc != 1) return Error_Raise("layer_get_id_at_depth() - takes a single argument");
    const int32_t depth = Arg_GetInt32(args, 0);
    const std::vector<int32_t> ids =
        NamedLayers(Layer_GetTargetRoom(), [&](const CLayer* l) { return l->depth == depth; });
    if (ids.empty()) return LayerResult_Array(result, 1, [](RValue* cell, int32_t) { AssignReal(cell, -1); });
    LayerResult_Array(result, static_cast<int32_t>(ids.size()), [&](RValue* cell, int32_t i) {
        RefCell(cell, REFTYPE_LAYER, ids[static_cast<size_t>(i)]);
    });
}

void F_LayerGetAll(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*) {
    AssignReal(&result, -1);
    if (argc != 0) return Error_Raise("layer_get_all() - doesn't take any arguments");
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    const std::vector<int32_t> ids = NamedLayers(room, [](const CLayer*) { return true; });
    LayerResult_Array(result, static_cast<int32_t>(ids.size()), [&](RValue* cell, int32_t i) {
        RefCell(cell, REFTYPE_LAYER, ids[static_cast<size_t>(i)]);
    });
}

void F_LayerGetAllElements(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CLayer* layer = LayerOrLine(result, -1, argc, 1, "layer_get_all_elements() - takes one argument", args,
                                "layer_get_all_elements() - can't find specified layer\n");
    if (!layer) return;
    std::vector<int32_t> ids;
    for (const CLayerElementBase* e = layer->first; e; e = e->next) {
        if (e->type == eLayerElement_Instance) {
            const CInstance* inst = static_cast<const CLayerInstanceElement*>(e)->instance;
            if (inst &&
                (inst->instFlags & (InstanceFlags::Destroyed | InstanceFlags::RollbackDestroyPending)))
                continue;
        }
        ids.push_back(e->id);
    }
    LayerResult_Array(result, static_cast<int32_t>(ids.size()),
                      [&](RValue* cell, int32_t i) { AssignReal(cell, ids[static_cast<size_t>(i)]); });
}

void F_LayerGetDepth(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CLayer* layer = LayerOrLine(result, -1, argc, 1, "layer_get_depth() - wrong number of arguments", args,
                                "layer_get_depth() - layer not found in current room\n");
    if (layer) AssignReal(&result, layer->depth);
}

void F_LayerGetName(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CLayer* layer = LayerFor(result, -1, argc, 1, "layer_get_name() - takes a layer name or ID", args);
    if (!layer) return;
    FreeValueIfCounted(&result);
    RValue_InitString(&result, layer->name.text ? layer->name.text : "");
}

void F_LayerGetVisible(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CLayer* layer = LayerOrLine(result, 0, argc, 1, "layer_get_visible() - wrong number of arguments", args,
                                "layer_get_visible() - could not find specified layer in current room\n");
    if (layer) AssignReal(&result, layer->visible ? 1 : 0);
}

void F_LayerSetVisible(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CLayer* layer = LayerOrLine(result, -1, argc, 2, "layer_set_visible() - wrong number of arguments", args,
                                "layer_set_visible() - could not find specified layer in current room\n");
    if (layer) layer->visible = Arg_GetBool(args, 1);
}

// The silent float fields of a layer.
#define LAYER_FLOAT_GETTER(fn, text, field)                                                        \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {                  \
        CLayer* layer = LayerFor(result, 0, argc, 1, text "() - wrong number of arguments", args); \
        if (layer) AssignReal(&result, layer->field);                                              \
    }
#define LAYER_FLOAT_SETTER(fn, text, field)                                                         \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {                   \
        CLayer* layer = LayerFor(result, -1, argc, 2, text "() - wrong number of arguments", args); \
        if (layer) layer->field = Arg_GetFloat(args, 1);                                            \
    }
LAYER_FLOAT_GETTER(F_LayerGetX, "layer_get_x", xoffset)
LAYER_FLOAT_GETTER(F_LayerGetY, "layer_get_y", yoffset)
LAYER_FLOAT_GETTER(F_LayerGetHspeed, "layer_get_hspeed", hspeed)
LAYER_FLOAT_GETTER(F_LayerGetVspeed, "layer_get_vspeed", vspeed)
LAYER_FLOAT_SETTER(F_LayerX, "layer_x", xoffset)
LAYER_FLOAT_SETTER(F_LayerY, "layer_y", yoffset)
LAYER_FLOAT_SETTER(F_LayerHspeed, "layer_hspeed", hspeed)
LAYER_FLOAT_SETTER(F_LayerVspeed, "layer_vspeed", vspeed)
#undef LAYER_FLOAT_GETTER
#undef LAYER_FLOAT_SETTER

void F_LayerDepth(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CLayer* layer = LayerOrLine(result, -1, argc, 2, "layer_depth() - wrong number of parameters", args,
                                "layer_depth() - can't find specified layer\n");
    if (!layer) return;
    const int32_t depth = Arg_GetInt32(args, 1);
    if (depth == layer->depth) return;
    Layer_ChangeDepth(Layer_GetTargetRoom(), layer, depth, false);
    for (CLayerElementBase* e = layer->first; e; e = e->next) {
        if (e->type != eLayerElement_Instance) continue;
        if (CInstance* inst = static_cast<CLayerInstanceElement*>(e)->instance) {
            inst->depth = static_cast<float>(depth);
            Run_QueueDepthChange(inst);
        }
    }
}

// Begin and end scripts: a callable value also needs the instance that runs as self.
void SetLayerScript(RValue& result, int32_t argc, RValue* args, const char* message, bool begin) {
    CLayer* layer = LayerFor(result, -1, argc, 2, message, args);
    if (!layer) return;
    if (begin)
        layer->SetBeginScript(&args[1]);
    else
        layer->SetEndScript(&args[1]);
    const RValue* stored = begin ? &layer->beginScript : &layer->endScript;
    CRoom* room = Layer_GetTargetRoom();
    if (room && Value_IsCallable(stored)) room->EnsureLayerScriptInstance();
}

void F_LayerScriptBegin(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    SetLayerScript(result, argc, args, "layer_script_begin() - wrong number of arguments", true);
}

void F_LayerScriptEnd(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    SetLayerScript(result, argc, args, "layer_script_end() - wrong number of arguments", false);
}

void F_LayerGetScriptBegin(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CLayer* layer =
        LayerFor(result, -1, argc, 1, "layer_get_script_begin() - wrong number of arguments", args);
    if (!layer) return;
    FreeValueIfCounted(&result);
    Layer_CopyScriptValue(&result, &layer->beginScript);
}

void F_LayerGetScriptEnd(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CLayer* layer = LayerFor(result, -1, argc, 1, "layer_get_script_end() - wrong number of arguments", args);
    if (!layer) return;
    FreeValueIfCounted(&result);
    Layer_CopyScriptValue(&result, &layer->endScript);
}

void F_LayerShader(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CLayer* layer = LayerFor(result, -1, argc, 2, "layer_shader() - wrong number of arguments", args);
    if (layer) layer->shaderID = Arg_GetInt32(args, 1);
}

void F_LayerGetShader(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CLayer* layer = LayerFor(result, -1, argc, 1, "layer_get_shader() - wrong number of arguments", args);
    if (layer) AssignReal(&result, layer->shaderID);
}

void F_LayerSetTargetRoom(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    layerTargetRoom = Arg_GetInt32(args, 0);
}

void F_LayerGetTargetRoom(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    AssignReal(&result, layerTargetRoom);
}

void F_LayerResetTargetRoom(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    layerTargetRoom = -1;
}

void F_LayerAddInstance(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CLayer* layer = LayerFor(result, -1, argc, 2, "layer_add_instance() - wrong number of arguments", args);
    if (argc != 2) return;
    if (!layer) return Error_Raise("layer_add_instance() - could not find specified layer in current room");
    const int32_t id = Arg_GetInt32(args, 1);
    CRoom* room = Layer_GetTargetRoom();
    if (room == g_RunRoom) {
        CInstance* inst = Instance_Find(id);
        if (!inst) return Error_Raise("layer_add_instance() - could not find specified instance");
        Layer_RemoveInstance(room, inst);
        Layer_AddInstanceToLayer(room, layer, inst);
        return;
    }
    // Another room: its element for the id moves; the instance is linked when that room starts.
    if (auto* old = static_cast<CLayerInstanceElement*>(room->instanceElementMap.Find(id));
        old && old->layer) {
        CLayer* oldLayer = old->layer;
        if (Layer_FindById(room, oldLayer->id) != oldLayer) {
            DebugConsole->Output("Layer system integrity compromised, instance %d not on layer %d\n", id,
                                 oldLayer->id);
        } else {
            Layer_RemoveElement(room, oldLayer, old, false);
            if (oldLayer->dynamic && oldLayer->elementCount == 0) Layer_DestroyLayer(room, oldLayer->id);
        }
    }
    auto* e = static_cast<CLayerInstanceElement*>(Layer_NewElement(eLayerElement_Instance));
    e->inst_id = id;
    Layer_AddElement(room, layer, e, false);
}

void F_LayerHasInstance(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CLayer* layer = LayerOrLine(result, 0, argc, 2, "layer_has_instance() - wrong number of arguments", args,
                                "layer_has_instance() - could not find specified layer in current room\n");
    AssignBool(&result, false);
    if (!layer) return;
    const int32_t value = Arg_GetInt32(args, 1);
    if (value >= 100000) {
        CInstance* inst = Instance_Find(value);
        if (!inst) {
            DebugConsole->Output("layer_has_instance() - could not find specified instance\n");
            return;
        }
        AssignBool(&result, (inst->instFlags & InstanceFlags::OnLayer) && inst->layerId == layer->id);
        return;
    }
    for (const CLayerElementBase* e = layer->first; e; e = e->next) {
        if (e->type != eLayerElement_Instance) continue;
        const CInstance* inst = static_cast<const CLayerInstanceElement*>(e)->instance;
        if (!inst) continue;
        const CObject* object = Object_Get(inst->objectIndex);
        if (inst->objectIndex == value || (object && object->InheritsFrom(value)))
            return AssignBool(&result, true);
    }
}

void F_LayerDestroyInstances(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CLayer* layer = LayerOrLine(result, -1, argc, 1, "layer_destroy_instances() - takes one argument", args,
                                "layer_destroy_instances() - can't find specified layer\n");
    if (!layer) return;
    CRoom* room = Layer_GetTargetRoom();
    const int32_t layerId = layer->id;
    // Destroy events may change the list: after each removal go on with what followed when it is
    // still on this layer (found again by its id, never through the old pointer), else (and after
    // the last) from the head.
    for (CLayerElementBase* e = layer->first; e;) {
        if (e->type != eLayerElement_Instance) {
            e = e->next;
            continue;
        }
        const int32_t nextId = e->next ? e->next->id : -1;
        Layer_RemoveElementById(room, e->id, false, true);
        if (Layer_FindById(room, layerId) != layer) return;
        CLayer* nextLayer = nullptr;
        CLayerElementBase* next = nextId == -1 ? nullptr : Layer_FindElementById(room, nextId, &nextLayer);
        e = next && nextLayer == layer ? next : layer->first;
    }
}

void F_LayerElementMove(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, -1);
    if (argc != 2) return Error_Raise("layer_element_move() - takes two parameters");
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return DebugConsole->Output("layer_element_move() - room is invalid\n");
    CLayer* from = nullptr;
    CLayerElementBase* e = Layer_FindElementById(room, Arg_GetInt32(args, 0), &from);
    if (!e) return DebugConsole->Output("layer_element_move() - can't find specified element\n");
    CLayer* to = Layer_FindById(room, Arg_GetRef(args, 1, REFTYPE_LAYER, 0, nullptr, true, false));
    if (!to) return DebugConsole->Output("layer_element_move() - can't find target layer\n");
    if (from == to) return;
    if (from) Layer_UnlinkElement(from, e);
    CInstance* inst = nullptr;
    if (e->type == eLayerElement_Instance) {
        inst = static_cast<CLayerInstanceElement*>(e)->instance;
        if (inst) Layer_SetInstanceLayerFlags(inst, to);
    }
    // Re-inserting enters the maps again under the same keys: the entries are replaced.
    Layer_InsertElement(room, to, e, false);
    if (inst) Layer_ReorderInstanceElement(room, inst);
}

void F_LayerGetElementLayer(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, -1);
    if (argc != 1) return Error_Raise("layer_get_element_layer() - takes a single parameter");
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return DebugConsole->Output("layer_get_element_layer() - room is invalid\n");
    CLayer* layer = nullptr;
    if (!Layer_FindElementById(room, Arg_GetInt32(args, 0), &layer))
        return DebugConsole->Output("layer_get_element_layer() - can't find specified element\n");
    if (!layer) return DebugConsole->Output("layer_get_element_layer() - element is not on a valid layer\n");
    AssignReal(&result, layer->id);
}

void F_LayerGetElementType(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, -1);
    if (argc != 1) return Error_Raise("layer_get_element_type() - takes a single parameter");
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return DebugConsole->Output("layer_get_element_type() - room is invalid\n");
    CLayerElementBase* e = Layer_FindElementById(room, Arg_GetInt32(args, 0), nullptr);
    if (!e) return DebugConsole->Output("layer_get_element_type() - can't find specified element\n");
    AssignReal(&result, e->type);
}

void F_LayerInstanceGetInstance(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, -1);
    if (!LayerArg_Count(argc, 1, "layer_instance_get_instance")) return;
    auto* e =
        LayerArg_ElementOf<CLayerInstanceElement>(Layer_GetTargetRoom(), args, 0, eLayerElement_Instance);
    if (e)
        LayerResult_Ref(result, REFTYPE_INSTANCE, e->inst_id);
    else
        AssignReal(&result, kNoone);
}

// Walks a layer's instances from one end, stopping at the first already in the wanted state.
void SetLayerActivation(RValue& result, int32_t argc, RValue* args, const char* message, bool deactivate) {
    CLayer* layer = LayerFor(result, 0, argc, 1, message, args);
    if (!layer) return;
    for (CLayerElementBase* e = deactivate ? layer->first : layer->last; e;
         e = deactivate ? e->next : e->prev) {
        if (e->type != eLayerElement_Instance) continue;
        CInstance* inst = static_cast<CLayerInstanceElement*>(e)->instance;
        if (!inst) continue;
        const bool deactivated = (inst->instFlags & InstanceFlags::Deactivated) != 0;
        if (deactivated == deactivate) break;
        inst->SetDeactivatedFlag(deactivate);
        Run_QueueActivationChange(inst);
    }
}

void F_InstanceActivateLayer(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    SetLayerActivation(result, argc, args, "instance_activate_layer() - wrong number of arguments", false);
}

void F_InstanceDeactivateLayer(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    SetLayerActivation(result, argc, args, "instance_deactivate_layer() - wrong number of arguments", true);
}

void F_LayerForceDrawDepth(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc != 2) return Error_Raise("layer_force_draw_depth() - takes two parameters");
    forcedDrawDepth.forced = Arg_GetBool(args, 0) ? 1 : 0;
    forcedDrawDepth.depth = ClampDepth(static_cast<float>(Arg_GetInt32(args, 1)));
}

void F_LayerIsDrawDepthForced(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    AssignReal(&result, forcedDrawDepth.forced ? 1 : 0);
}

void F_LayerGetForcedDepth(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    AssignReal(&result, forcedDrawDepth.depth);
}

void F_SequenceInstanceExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignBool(&result, false);
    if (argc != 1) return Error_Raise("sequence_instance_exists() - wrong number of arguments");
    const int32_t sequence = Arg_GetInt32(args, 0);
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    for (int32_t id : room->liveSequences) {
        auto* e = static_cast<CLayerSequenceElement*>(Layer_FindElementById(room, id, nullptr));
        if (e && e->type == eLayerElement_Sequence && e->instanceIndex >= 0 && e->seq_id == sequence)
            return AssignBool(&result, true);
    }
}

void F_DrawTile(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, -1);
    if (argc != 5) return Error_Raise("draw_tile() - wrong number of arguments");
    const int32_t tileset = Arg_GetInt32(args, 0);
    const TilesetInfo* info = Tileset_Info(tileset);
    if (!info) return DebugConsole->Output("draw_tile() - couldn't find specified tilemap\n");
    const auto word = static_cast<uint32_t>(Arg_GetInt32(args, 1));
    if (static_cast<int32_t>(word & 0x7FFFF) >= info->tileCount)
        return DebugConsole->Output("draw_tile() - tile index outside tile set count\n");
    const int32_t frame = Arg_GetInt32(args, 2);
    const float x = Arg_GetFloat(args, 3), y = Arg_GetFloat(args, 4);
    float depth = forcedDrawDepth.depth;
    if (!forcedDrawDepth.forced)
        depth = ClampDepth(self && self->objectKind == OBJECT_KIND_INSTANCE ? self->depth
                           : g_LayerDrawHooks.currentDrawDepth ? g_LayerDrawHooks.currentDrawDepth()
                                                               : 0.0f);
    if (g_LayerDrawHooks.drawTile) g_LayerDrawHooks.drawTile(tileset, word, frame, x, y, depth);
}

void F_DrawTilemap(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, -1);
    if (argc != 3) return Error_Raise("draw_tilemap() - wrong number of arguments");
    auto* map =
        LayerArg_ElementOf<CLayerTilemapElement>(Layer_GetTargetRoom(), args, 0, eLayerElement_Tilemap);
    if (!map) return DebugConsole->Output("draw_tilemap() - couldn't find specified tilemap\n");
    if (!Tilemap_EnsureCells(map)) return Error_Raise("draw_tilemap() - tilemap element corrupted");
    const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2);
    const float depth =
        forcedDrawDepth.forced
            ? forcedDrawDepth.depth
            : ClampDepth(g_LayerDrawHooks.currentDrawDepth ? g_LayerDrawHooks.currentDrawDepth() : 0.0f);
    if (g_LayerDrawHooks.drawTilemap) g_LayerDrawHooks.drawTilemap(map, x, y, depth);
}
