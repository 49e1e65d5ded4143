// room_get_info: a room definition as a tree of structs and arrays (settings, views, layers with
// their elements, start instances), read straight from the room record.
#include <cmath>
#include <functional>
#include <vector>

#include "runner/core/call/call.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/value.h"
#include "runner/objects/object/object_table.h"
#include "runner/objects/room/room_table.h"
#include "runner/world/builtins/game_builtins.h"
#include "runner/world/room.h"

namespace {

// A struct under construction: a plain script struct in a value the builder owns.
class StructBuilder {
  public:
    StructBuilder() {
        value_.flags = 0;
        value_.kind = VALUE_UNDEFINED;
        object_ = Struct_CreateInValue(&value_);
        Struct_SetupGenericObjectOn(object_);
    }
    ~StructBuilder() { FreeValue(&value_); }
    StructBuilder(const StructBuilder&) = delete;
    StructBuilder& operator=(const StructBuilder&) = delete;

    void Integer(const char* key, int64_t v) { object_->AddNumber(key, static_cast<double>(v), 0); }
    void Real(const char* key, double v) { object_->AddNumber(key, v, 0); }
    void Bool(const char* key, bool v) { object_->AddBool(key, v ? 1 : 0, 0); }
    void Text(const char* key, const char* v) { object_->AddString(key, v ? v : "", 0); }
    // A 64-bit integer holding a reference type above an index.
    void Reference(const char* key, uint32_t type, int32_t index) {
        object_->AddInt64(key, static_cast<int64_t>((uint64_t{type} << 32) | static_cast<uint32_t>(index)),
                          0);
    }
    void Value(const char* key, const RValue* v) { object_->AddValue(key, v, 0); }
    // An array of count structs, each filled by fill(builder, index).
    void Structs(const char* key, int32_t count, const std::function<void(StructBuilder&, int32_t)>& fill) {
        RValue array;
        array.flags = 0;
        array.kind = VALUE_UNDEFINED;
        Array_MakeValue(&array, count, [&](RValue* cell, int32_t i) {
            StructBuilder item;
            fill(item, i);
            AssignValue(cell, &item.value_);
        });
        Value(key, &array);
        FreeValue(&array);
    }
    // Hands the struct to result (its old content released).
    void MoveTo(RValue& result) {
        FreeValueIfCounted(&result);
        ConstructValueCopy(&result, &value_);
    }

  private:
    RValue value_;
    KKObjectBase* object_;
};

// The function index of a callable method value, -1 for anything else.
int32_t FunctionIndexOf(const RValue& v) {
    return RValue_Kind(&v) == VALUE_OBJECT && v.obj && Object_IsMethod(v.obj) ? Method_GetFunctionIndex(v.obj)
                                                                              : -1;
}

// A code table index as the info gives it: + 100000, -1 for none.
int32_t CodeIdOf(int32_t codeIndex) {
    return codeIndex >= 0 ? codeIndex + 100000 : -1;
}

void DescribeView(StructBuilder& s, const RoomView& v) {
    s.Bool("visible", v.visible);
    s.Real("xview", v.xview);
    s.Real("yview", v.yview);
    s.Real("wview", v.wview);
    s.Real("hview", v.hview);
    s.Integer("xport", v.xport);
    s.Integer("yport", v.yport);
    s.Integer("wport", v.wport);
    s.Integer("hport", v.hport);
    s.Integer("hborder", v.hborder);
    s.Integer("vborder", v.vborder);
    s.Integer("hspeed", v.hspeed);
    s.Integer("vspeed", v.vspeed);
    s.Reference("object", v.object < 100000 ? REFTYPE_OBJECT : REFTYPE_INSTANCE, v.object);
    s.Integer("cameraID", v.cameraID);
}

void DescribeEffect(StructBuilder& s, const EffectInfo& e) {
    s.Text("name", e.name.c_str());
    s.Bool("singleLayerOnly", e.singleLayerOnly != 0);
    s.Structs("effectParams", static_cast<int32_t>(e.params.size()), [&](StructBuilder& p, int32_t i) {
        const EffectParam& param = e.params[static_cast<size_t>(i)];
        p.Text("name", param.name.c_str());
        RValue values;
        values.flags = 0;
        values.kind = VALUE_UNDEFINED;
        Array_MakeValue(&values, param.ValueCount(), [&](RValue* cell, int32_t k) {
            const auto at = static_cast<size_t>(k);
            switch (param.valueType) {
                case LayerEffectParamType::Float:
                    AssignReal(cell, at < param.floats.size() ? param.floats[at] : 0.0);
                    break;
                case LayerEffectParamType::Integer:
                    FreeValueIfCounted(cell);
                    cell->flags = 0;
                    cell->i32 = at < param.ints.size() ? param.ints[at] : 0;
                    cell->kind = VALUE_INT32;
                    break;
                case LayerEffectParamType::Boolean:
                    AssignBool(cell, at < param.bools.size() && param.bools[at] != 0);
                    break;
                case LayerEffectParamType::String:
                    RValue_AssignString(cell, at < param.strings.size() ? param.strings[at].c_str() : "");
                    break;
                default:
                    AssignReal(cell, 0);
                    break;
            }
        });
        p.Value("values", &values);
        FreeValue(&values);
    });
}

void DescribeTiles(StructBuilder& s, const CLayerTilemapElement& t) {
    const int64_t count = int64_t{std::max(t.width, 0)} * std::max(t.height, 0);
    std::vector<uint32_t> cells;
    const uint32_t* words = t.cells;
    if (!words && t.packed && count > 0) {
        cells.assign(static_cast<size_t>(count), 0);
        Tilemap_UnpackCells(t.packed, t.packedLength, cells.data(), static_cast<int32_t>(count));
        words = cells.data();
    }
    RValue tiles;
    tiles.flags = 0;
    tiles.kind = VALUE_UNDEFINED;
    Array_MakeValue(&tiles, static_cast<int32_t>(count), [&](RValue* cell, int32_t i) {
        AssignInt64(cell, words ? static_cast<int64_t>(words[i]) : 0);
    });
    s.Value("tiles", &tiles);
    FreeValue(&tiles);
}

void DescribeElement(StructBuilder& s, const CLayerElementBase* e, bool withTiles) {
    if (e->name.text) s.Text("name", e->name.text);
    s.Integer("id", e->id);
    s.Integer("type", e->type);
    switch (e->type) {
        case eLayerElement_Background: {
            const CLayerBackground* b = static_cast<const CLayerBackgroundElement*>(e)->background;
            if (!b) break;
            s.Bool("visible", b->visible);
            s.Reference("sprite_index", REFTYPE_SPRITE, b->sprite_index);
            s.Bool("htiled", b->htiled);
            s.Bool("vtiled", b->vtiled);
            s.Real("xscale", b->xscale);
            s.Real("yscale", b->yscale);
            s.Bool("stretch", b->stretch);
            s.Integer("blendColour", b->blendColour);
            s.Real("blendAlpha", b->blendAlpha);
            s.Real("image_index", b->image_index);
            s.Real("image_speed", b->image_speed);
            s.Integer("speed_type", b->speed_type);
            break;
        }
        case eLayerElement_Instance:
            s.Reference("inst_id", REFTYPE_INSTANCE, static_cast<const CLayerInstanceElement*>(e)->inst_id);
            break;
        case eLayerElement_Sprite: {
            const auto* p = static_cast<const CLayerSpriteElement*>(e);
            s.Reference("sprite_index", REFTYPE_SPRITE, p->sprite_index);
            s.Real("image_index", p->image_index);
            s.Real("image_speed", p->image_speed);
            s.Integer("speed_type", p->speed_type);
            s.Real("image_xscale", p->image_xscale);
            s.Real("image_yscale", p->image_yscale);
            s.Real("image_angle", p->image_angle);
            s.Integer("image_blend", p->image_blend);
            s.Real("image_alpha", p->image_alpha);
            s.Real("x", p->x);
            s.Real("y", p->y);
            break;
        }
        case eLayerElement_Tilemap: {
            const auto* t = static_cast<const CLayerTilemapElement*>(e);
            s.Real("x", t->x);
            s.Real("y", t->y);
            s.Integer("width", t->width);
            s.Integer("height", t->height);
            s.Integer("data_mask", t->data_mask);
            s.Reference("tileset_index", REFTYPE_TILESET, t->tileset_index);
            if (withTiles) DescribeTiles(s, *t);
            break;
        }
        case eLayerElement_ParticleSystem: {
            const auto* p = static_cast<const CLayerParticleElement*>(e);
            s.Real("x", p->x);
            s.Real("y", p->y);
            s.Reference("ps", REFTYPE_PARTICLE_SYSTEM_INSTANCE, p->systemIndex);
            s.Real("xscale", p->xscale);
            s.Real("yscale", p->yscale);
            s.Real("angle", p->angle);
            s.Integer("blend", p->blend);
            s.Real("alpha", p->alpha);
            break;
        }
        case eLayerElement_Tile: {
            const auto* t = static_cast<const CLayerTileElement*>(e);
            s.Bool("visible", t->visible);
            s.Reference("sprite_index", REFTYPE_SPRITE, t->sprite_index);
            s.Real("x", t->x);
            s.Real("y", t->y);
            s.Integer("width", t->width);
            s.Integer("height", t->height);
            s.Real("image_xscale", t->image_xscale);
            s.Real("image_yscale", t->image_yscale);
            s.Real("image_angle", t->image_angle);
            s.Integer("image_blend", t->image_blend);
            s.Integer("image_alpha", static_cast<int64_t>(std::trunc(t->image_alpha)));
            s.Integer("xo", t->xo);
            s.Integer("yo", t->yo);
            break;
        }
        case eLayerElement_Sequence: {
            const auto* q = static_cast<const CLayerSequenceElement*>(e);
            s.Reference("seq_id", REFTYPE_SEQUENCE, q->seq_id);
            s.Real("image_speed", q->image_speed);
            s.Integer("speedType", q->speedType);
            s.Real("image_xscale", q->image_xscale);
            s.Real("image_yscale", q->image_yscale);
            s.Real("image_angle", q->image_angle);
            s.Integer("image_blend", q->image_blend);
            s.Integer("image_alpha", static_cast<int64_t>(std::trunc(q->image_alpha)));
            s.Integer("x", static_cast<int64_t>(std::trunc(q->x)));
            s.Integer("y", static_cast<int64_t>(std::trunc(q->y)));
            s.Integer("head_position", static_cast<int64_t>(std::trunc(q->head_position)));
            break;
        }
        case eLayerElement_Text: {
            const auto* t = static_cast<const CLayerTextElement*>(e);
            s.Real("x", t->x);
            s.Real("y", t->y);
            s.Reference("font_index", REFTYPE_FONT, t->font_index);
            s.Real("xscale", t->xscale);
            s.Real("yscale", t->yscale);
            s.Real("angle", t->angle);
            s.Integer("blend", t->blend);
            s.Real("alpha", t->alpha);
            s.Real("xorigin", t->xorigin);
            s.Real("yorigin", t->yorigin);
            s.Text("text", t->text.text);
            s.Integer("h_align", t->alignment & 0xFF);
            s.Integer("v_align", (t->alignment >> 8) & 0xFF);
            s.Real("char_spacing", t->char_spacing);
            s.Real("line_spacing", t->line_spacing);
            s.Real("frame_width", t->frame_width);
            s.Real("frame_height", t->frame_height);
            s.Bool("wrap", t->wrap);
            break;
        }
        default:
            break;
    }
}

void DescribeLayer(StructBuilder& s, const CLayer& l, bool withElements, bool withTiles) {
    s.Integer("id", l.id);
    s.Text("name", l.name.text);
    s.Integer("depth", l.depth);
    s.Real("xoffset", l.xoffset);
    s.Real("yoffset", l.yoffset);
    s.Real("hspeed", l.hspeed);
    s.Real("vspeed", l.vspeed);
    s.Bool("visible", l.visible);
    s.Integer("beginScript", FunctionIndexOf(l.beginScript));
    s.Integer("endScript", FunctionIndexOf(l.endScript));
    s.Integer("effect", FunctionIndexOf(l.effect));
    s.Bool("effectEnabled", l.effectEnabled);
    s.Bool("effectToBeEnabled", l.effectToBeEnabled);
    s.Reference("shaderID", REFTYPE_SHADER, l.shaderID);
    if (l.effectInfo) {
        StructBuilder effect;
        DescribeEffect(effect, *l.effectInfo);
        RValue v;
        v.flags = 0;
        v.kind = VALUE_UNDEFINED;
        effect.MoveTo(v);
        s.Value("effectInfo", &v);
        FreeValue(&v);
    }
    if (!withElements) return;
    std::vector<const CLayerElementBase*> elements;
    for (const CLayerElementBase* e = l.first; e; e = e->next) elements.push_back(e);
    s.Structs("elements", static_cast<int32_t>(elements.size()), [&](StructBuilder& es, int32_t i) {
        DescribeElement(es, elements[static_cast<size_t>(i)], withTiles);
    });
}

void DescribeInstance(StructBuilder& s, const RoomInstanceRecord& r) {
    s.Integer("x", r.x);
    s.Integer("y", r.y);
    s.Text("object_index", Object_GetName(r.objectIndex));
    s.Reference("id", REFTYPE_INSTANCE, r.id);
    s.Integer("creation_code", CodeIdOf(r.creationCode));
    s.Integer("pre_creation_code", CodeIdOf(r.preCreationCode));
    s.Real("xscale", r.xscale);
    s.Real("yscale", r.yscale);
    s.Real("image_speed", r.imageSpeed);
    s.Integer("image_index", r.imageIndex);
    s.Integer("colour", r.colour);
    s.Real("angle", r.angle);
}

// The optional flags are true when not given.
bool Flag(int32_t argc, RValue* args, int32_t i) {
    return argc <= i || Arg_GetBool(args, i);
}

void F_RoomGetInfo(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc < 1) {
        Error_Raise("room_get_info: expects a room");
        return;
    }
    const int32_t index = Arg_GetRef(args, 0, REFTYPE_ROOM, Room_GetCount(), nullptr, false, false);
    const bool views = Flag(argc, args, 1), instances = Flag(argc, args, 2), layers = Flag(argc, args, 3),
               elements = Flag(argc, args, 4), tiles = Flag(argc, args, 5);
    const CRoom* room = Room_Get(index);
    if (!room) {
        FreeValueIfCounted(&result);
        result.flags = 0;
        result.kind = VALUE_UNDEFINED;
        return;
    }
    StructBuilder info;
    info.Integer("width", room->width);
    info.Integer("height", room->height);
    info.Bool("persistent", room->persistent);
    info.Integer("colour", room->colour);
    info.Integer("creationCode", CodeIdOf(room->creationCodeIndex));
    info.Bool("physicsWorld", room->physicsWorld);
    info.Integer("physicsGravityX", room->physicsGravityX);
    info.Integer("physicsGravityY", room->physicsGravityY);
    info.Real("physicsPixToMeters", room->physicsPixToMeters);
    info.Bool("enableViews", room->enableViews);
    info.Bool("clearDisplayBuffer", room->clearDisplayBuffer);
    info.Bool("clearViewportBackground", room->clearViewportBackground);
    if (views)
        info.Structs("views", 8, [&](StructBuilder& s, int32_t i) { DescribeView(s, room->views[i]); });
    if (layers) {
        std::vector<const CLayer*> list;
        for (const CLayer* l = room->firstLayer; l; l = l->next) list.push_back(l);
        info.Structs("layers", static_cast<int32_t>(list.size()), [&](StructBuilder& s, int32_t i) {
            DescribeLayer(s, *list[static_cast<size_t>(i)], elements, tiles);
        });
    }
    if (instances)
        info.Structs("instances", room->InstanceRecordCount(),
                     [&](StructBuilder& s, int32_t i) { DescribeInstance(s, *room->InstanceRecord(i)); });
    info.MoveTo(result);
}

}  // namespace

void Room_RegisterInfoBuiltin() {
    Function_Register("room_get_info", F_RoomGetInfo, 1);
}
