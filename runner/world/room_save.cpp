// The room's record in saved games: settings, views, layers with their background, tilemap,
// sprite and tile elements, and the instance lists. Reading stages the whole record first, so a
// damaged one changes nothing.
#include <memory>
#include <string>
#include <vector>

#include "runner/core/error/error.h"
#include "runner/core/memory/memory.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/objects/instance/save_fields.h"
#include "runner/objects/object/object.h"
#include "runner/world/room.h"

namespace {

// A null text is saved as the one character 0x04.
constexpr char kNullText[] = "\x04";

void WriteText(IBuffer* b, const char* text) {
    b->WriteString(text ? text : kNullText);
}

void WriteBool(IBuffer* b, bool v) {
    WriteS32(b, v ? 1 : 0);
}

// A saved script or effect value: -1 for objects (and an undefined effect), else the integer.
int32_t SavedNumber(const RValue* v, bool undefinedIsNone) {
    const uint32_t kind = RValue_Kind(v);
    if (kind == VALUE_OBJECT || (undefinedIsNone && kind == VALUE_UNDEFINED)) return -1;
    return RValue_ToInt32(v);
}

struct TextField {
    std::string text;
    bool isNull = true;
    const char* Get() const { return isNull ? nullptr : text.c_str(); }
};

struct Reader : RecordReader {
    explicit Reader(IBuffer* b) : RecordReader{b} {}
    const char* why = nullptr;

    bool Fail(const char* reason) {
        if (ok || !why) why = reason;
        ok = false;
        return false;
    }
    bool Bool() { return S32() != 0; }
    TextField Text() {
        TextField t;
        if (!ok) return t;
        char* read = buffer->ReadString();
        if (!read) {
            Fail("the record ends inside a text");
            return t;
        }
        if (std::string(read) != kNullText) {
            t.text = read;
            t.isNull = false;
        }
        MemoryManager_Free(read, false);
        return t;
    }
    // A count that must be 0 or more; the elements are read one at a time after it, so a count
    // beyond the data stops at the end of the data.
    int32_t Count(const char* what) {
        const int32_t n = S32();
        if (ok && n < 0) Fail(what);
        return ok ? n : 0;
    }
};

struct SavedTilemap {
    int32_t tileset;
    TextField name;
    float x, y;
    int32_t width, height;
    float frame;
    std::vector<uint32_t> cells;
    uint32_t mask;
};

struct SavedLayer {
    int32_t id, depth;
    TextField name;
    float xoffset, yoffset, hspeed, vspeed;
    bool visible, dynamic;
    int32_t beginScript, endScript, effect, shader;
    std::vector<CLayerBackground> backgrounds;
    std::vector<SavedTilemap> tilemaps;
    std::vector<CLayerSpriteElement> sprites;
    std::vector<CLayerTileElement> tiles;
};

bool ReadBackground(Reader& r, CLayerBackground* b) {
    b->visible = r.Bool();
    b->foreground = r.Bool();
    b->sprite_index = r.S32();
    b->htiled = r.Bool();
    b->vtiled = r.Bool();
    b->xscale = r.F32();
    b->yscale = r.F32();
    b->stretch = r.Bool();
    b->blendColour = static_cast<uint32_t>(r.S32());
    b->blendAlpha = r.F32();
    b->image_index = r.F32();
    b->image_speed = r.F32();
    b->speed_type = r.S32();
    return r.ok;
}

bool ReadTilemap(Reader& r, SavedTilemap* t) {
    t->tileset = r.S32();
    t->name = r.Text();
    t->x = r.F32();
    t->y = r.F32();
    t->width = r.S32();
    t->height = r.S32();
    t->frame = r.F32();
    if (!r.ok) return false;
    const int64_t cells = int64_t{t->width} * int64_t{t->height};
    if (t->width < 0 || t->height < 0 || cells > kTilemapMaxCells)
        return r.Fail("a tilemap size is out of range");
    // Read word by word: a size beyond the data stops at its end instead of allocating it whole.
    for (int64_t i = 0; i < cells && r.ok; ++i) t->cells.push_back(r.U32());
    t->mask = r.U32();
    return r.ok;
}

bool ReadSprite(Reader& r, CLayerSpriteElement* s) {
    s->sprite_index = r.S32();
    s->image_speed = r.F32();
    s->speed_type = r.S32();
    s->image_xscale = r.F32();
    s->image_yscale = r.F32();
    s->image_angle = r.F32();
    s->image_blend = r.U32();
    s->image_alpha = r.F32();
    s->x = r.F32();
    s->y = r.F32();
    return r.ok;
}

bool ReadTile(Reader& r, CLayerTileElement* t) {
    t->visible = r.Bool();
    t->sprite_index = r.S32();
    t->x = r.F32();
    t->y = r.F32();
    t->width = r.S32();
    t->height = r.S32();
    t->image_xscale = r.F32();
    t->image_yscale = r.F32();
    t->image_angle = r.F32();
    t->image_blend = r.U32();
    t->image_alpha = r.F32();
    t->xo = r.S32();
    t->yo = r.S32();
    return r.ok;
}

template <typename T, typename F>
bool ReadList(Reader& r, const char* what, std::vector<T>* out, F&& readOne) {
    const int32_t n = r.Count(what);
    for (int32_t i = 0; i < n && r.ok; ++i) {
        out->emplace_back();
        if (!readOne(r, &out->back())) return r.Fail(what);
    }
    return r.ok;
}

bool ReadLayer(Reader& r, SavedLayer* l) {
    l->id = r.S32();
    l->name = r.Text();
    l->depth = r.S32();
    l->xoffset = r.F32();
    l->yoffset = r.F32();
    l->hspeed = r.F32();
    l->vspeed = r.F32();
    l->visible = r.Bool();
    l->dynamic = r.Bool();
    l->beginScript = r.S32();
    l->endScript = r.S32();
    l->effect = r.S32();
    l->shader = r.S32();
    if (!r.ok) return r.Fail("the record ends inside a layer");
    return ReadList(r, "a background count or record is damaged", &l->backgrounds, ReadBackground) &&
           ReadList(r, "a tilemap count or record is damaged", &l->tilemaps, ReadTilemap) &&
           ReadList(r, "a sprite count or record is damaged", &l->sprites, ReadSprite) &&
           ReadList(r, "a tile count or record is damaged", &l->tiles, ReadTile);
}

void AddSavedElement(CRoom* room, CLayer* layer, CLayerElementBase* e, bool start) {
    e->id = layerElementCounter++;
    Layer_InsertElement(room, layer, e, false);
    if (start) Layer_StartElement(room, layer, e);
}

// Builds the layer from a complete record; nothing here can fail.
void ApplyLayer(CRoom* room, const SavedLayer& s) {
    Layer_InitPools();
    CLayer* layer = Layer_NewLayer();
    layer->id = s.id;
    layer->name.Copy(s.name.Get());
    layer->depth = s.depth;
    layer->xoffset = s.xoffset;
    layer->yoffset = s.yoffset;
    layer->hspeed = s.hspeed;
    layer->vspeed = s.vspeed;
    layer->visible = s.visible;
    layer->dynamic = s.dynamic;
    RValue v = MakeReal(s.beginScript);
    layer->SetBeginScript(&v);
    ConstructValueReal(&v, s.endScript);
    layer->SetEndScript(&v);
    ConstructValueInt32(&v, s.effect);
    layer->SetEffect(&v);
    if (layer->HasBeginScript() || layer->HasEndScript()) room->EnsureLayerScriptInstance();
    layer->shaderID = s.shader;
    Layer_InsertLayer(room, layer);
    const bool start = room == g_RunRoom;
    for (const CLayerBackground& b : s.backgrounds) {
        CLayerBackgroundElement* e = Layer_NewBackgroundElement();
        e->background = new CLayerBackground(b);
        AddSavedElement(room, layer, e, start);
    }
    for (const SavedTilemap& t : s.tilemaps) {
        CLayerTilemapElement* e = Layer_NewTilemapElement();
        e->tileset_index = t.tileset;
        e->name.Copy(t.name.Get());
        e->x = t.x;
        e->y = t.y;
        e->width = t.width;
        e->height = t.height;
        e->frame = t.frame;
        if (!t.cells.empty()) {
            e->cells = new uint32_t[t.cells.size()];
            std::copy(t.cells.begin(), t.cells.end(), e->cells);
        }
        e->data_mask = t.mask;
        AddSavedElement(room, layer, e, start);
    }
    for (const CLayerSpriteElement& saved : s.sprites) {
        CLayerSpriteElement* e = Layer_NewSpriteElement();
        e->sprite_index = saved.sprite_index;
        e->image_speed = saved.image_speed;
        e->speed_type = saved.speed_type;
        e->image_xscale = saved.image_xscale;
        e->image_yscale = saved.image_yscale;
        e->image_angle = saved.image_angle;
        e->image_blend = saved.image_blend;
        e->image_alpha = saved.image_alpha;
        e->x = saved.x;
        e->y = saved.y;
        AddSavedElement(room, layer, e, start);
    }
    for (const CLayerTileElement& saved : s.tiles) {
        CLayerTileElement* e = Layer_NewTileElement();
        e->visible = saved.visible;
        e->sprite_index = saved.sprite_index;
        e->x = saved.x;
        e->y = saved.y;
        e->width = saved.width;
        e->height = saved.height;
        e->image_xscale = saved.image_xscale;
        e->image_yscale = saved.image_yscale;
        e->image_angle = saved.image_angle;
        e->image_blend = saved.image_blend;
        e->image_alpha = saved.image_alpha;
        e->xo = saved.xo;
        e->yo = saved.yo;
        AddSavedElement(room, layer, e, start);
    }
}

// Instances read but not yet given to the room; let go of when the record turns out damaged.
struct StagedInstances {
    std::vector<CInstance*> active, deactivated;
    ~StagedInstances() {
        for (auto* list : {&active, &deactivated})
            for (CInstance* inst : *list) Room_ReleaseInstance(inst);
    }
};

bool ReadInstances(Reader& r, std::vector<CInstance*>* out, const char* what) {
    const int32_t n = r.Count(what);
    for (int32_t i = 0; i < n && r.ok; ++i) {
        auto* inst = new CInstance(0, 0, 0, -1, false);
        out->push_back(inst);
        if (!inst->Deserialise(r.buffer, false)) return r.Fail(what);
    }
    return r.ok;
}

}  // namespace

void CLayerBackground::Serialise(IBuffer* b) const {
    WriteBool(b, visible);
    WriteBool(b, foreground);
    WriteS32(b, sprite_index);
    WriteBool(b, htiled);
    WriteBool(b, vtiled);
    WriteF32(b, xscale);
    WriteF32(b, yscale);
    WriteBool(b, stretch);
    WriteS32(b, static_cast<int32_t>(blendColour));
    WriteF32(b, blendAlpha);
    WriteF32(b, image_index);
    WriteF32(b, image_speed);
    WriteS32(b, speed_type);
}

void CLayer::Serialise(IBuffer* b) const {
    WriteS32(b, id);
    WriteText(b, name.text);
    WriteS32(b, depth);
    for (float f : {xoffset, yoffset, hspeed, vspeed}) WriteF32(b, f);
    WriteBool(b, visible);
    WriteBool(b, dynamic);
    WriteS32(b, SavedNumber(&beginScript, false));
    WriteS32(b, SavedNumber(&endScript, false));
    WriteS32(b, SavedNumber(&effect, true));
    WriteS32(b, shaderID);
    int32_t counts[10] = {};
    for (const CLayerElementBase* e = first; e; e = e->next)
        if (e->type < 10 && (e->type != eLayerElement_Background ||
                             static_cast<const CLayerBackgroundElement*>(e)->background))
            ++counts[e->type];
    WriteS32(b, counts[eLayerElement_Background]);
    for (const CLayerElementBase* e = first; e; e = e->next)
        if (e->type == eLayerElement_Background)
            if (const CLayerBackground* bg = static_cast<const CLayerBackgroundElement*>(e)->background)
                bg->Serialise(b);
    WriteS32(b, counts[eLayerElement_Tilemap]);
    for (const CLayerElementBase* e = first; e; e = e->next) {
        if (e->type != eLayerElement_Tilemap) continue;
        auto* t = const_cast<CLayerTilemapElement*>(static_cast<const CLayerTilemapElement*>(e));
        // Cells still packed in the game data are written unpacked; a map without cells writes 0 x 0.
        const bool cells = Tilemap_EnsureCells(t);
        WriteS32(b, t->tileset_index);
        WriteText(b, t->name.text);
        WriteF32(b, t->x);
        WriteF32(b, t->y);
        WriteS32(b, cells ? t->width : 0);
        WriteS32(b, cells ? t->height : 0);
        WriteF32(b, t->frame);
        const int64_t n = cells ? int64_t{t->width} * t->height : 0;
        for (int64_t i = 0; i < n; ++i) WriteU32(b, t->cells[i]);
        WriteU32(b, t->data_mask);
    }
    WriteS32(b, counts[eLayerElement_Sprite]);
    for (const CLayerElementBase* e = first; e; e = e->next) {
        if (e->type != eLayerElement_Sprite) continue;
        auto* s = static_cast<const CLayerSpriteElement*>(e);
        WriteS32(b, s->sprite_index);
        WriteF32(b, s->image_speed);
        WriteS32(b, s->speed_type);
        for (float f : {s->image_xscale, s->image_yscale, s->image_angle}) WriteF32(b, f);
        WriteU32(b, s->image_blend);
        for (float f : {s->image_alpha, s->x, s->y}) WriteF32(b, f);
    }
    WriteS32(b, counts[eLayerElement_Tile]);
    for (const CLayerElementBase* e = first; e; e = e->next) {
        if (e->type != eLayerElement_Tile) continue;
        auto* t = static_cast<const CLayerTileElement*>(e);
        WriteBool(b, t->visible);
        WriteS32(b, t->sprite_index);
        WriteF32(b, t->x);
        WriteF32(b, t->y);
        WriteS32(b, t->width);
        WriteS32(b, t->height);
        for (float f : {t->image_xscale, t->image_yscale, t->image_angle}) WriteF32(b, f);
        WriteU32(b, t->image_blend);
        WriteF32(b, t->image_alpha);
        WriteS32(b, t->xo);
        WriteS32(b, t->yo);
    }
}

void CRoom::WriteView(const RoomView& v, IBuffer* b) {
    WriteBool(b, v.visible);
    for (float f : {v.xview, v.yview, v.wview, v.hview}) WriteS32(b, static_cast<int32_t>(f));
    for (int32_t i : {v.xport, v.yport, v.wport, v.hport}) WriteS32(b, i);
    WriteF32(b, v.angle);
    for (int32_t i : {v.hborder, v.vborder, v.hspeed, v.vspeed, v.object, v.surfaceId, v.cameraID})
        WriteS32(b, i);
}

bool CRoom::ReadView(RoomView* v, IBuffer* b) {
    Reader r(b);
    RoomView read;
    read.visible = r.Bool();
    for (float* f : {&read.xview, &read.yview, &read.wview, &read.hview}) *f = static_cast<float>(r.S32());
    for (int32_t* i : {&read.xport, &read.yport, &read.wport, &read.hport}) *i = r.S32();
    read.angle = r.F32();
    for (int32_t* i : {&read.hborder, &read.vborder, &read.hspeed, &read.vspeed, &read.object, &read.surfaceId,
                       &read.cameraID})
        *i = r.S32();
    if (r.ok && v) *v = read;
    return r.ok;
}

void CRoom::Serialise(IBuffer* b) {
    if (physicsWorld) return Error_Raise("ERROR: game_save unavailable for rooms using physics");
    WriteText(b, hasCaption ? caption.c_str() : nullptr);
    WriteS32(b, width);
    WriteS32(b, height);
    WriteS32(b, speed);
    WriteBool(b, persistent);
    WriteU32(b, colour);
    WriteBool(b, showColour);
    WriteText(b, hasCreationCodeText ? creationCodeText.c_str() : nullptr);
    WriteBool(b, enableViews);
    for (const RoomView& v : views) WriteView(v, b);
    WriteS32(b, layerCount);
    for (const CLayer* l = firstLayer; l; l = l->next) l->Serialise(b);
    WriteS32(b, active.count);
    for (CInstance* inst = active.first; inst; inst = inst->roomNext) inst->Serialise(b);
    WriteS32(b, deactivated.count);
    for (CInstance* inst = deactivated.first; inst; inst = inst->roomNext) inst->Serialise(b);
}

bool CRoom::ReadFromSave(IBuffer* b, bool isCurrent, std::string* why) {
    Reader r(b);
    const TextField savedCaption = r.Text();
    const int32_t savedWidth = r.S32(), savedHeight = r.S32(), savedSpeed = r.S32();
    const bool savedPersistent = r.Bool();
    const uint32_t savedColour = r.U32();
    const bool savedShowColour = r.Bool();
    const TextField savedCode = r.Text();
    const bool savedEnableViews = r.Bool();
    RoomView savedViews[8];
    for (RoomView& v : savedViews)
        if (r.ok && !ReadView(&v, b)) r.Fail("the record ends inside a view");
    if (!r.ok) r.Fail("the record ends inside the room settings");
    std::vector<SavedLayer> layers;
    ReadList(r, "a layer count or record is damaged", &layers, ReadLayer);
    StagedInstances staged;
    if (r.ok) ReadInstances(r, &staged.active, "an active instance count or record is damaged");
    if (r.ok) ReadInstances(r, &staged.deactivated, "a deactivated instance count or record is damaged");
    if (!r.ok) {
        if (why) *why = r.why ? r.why : "the record is damaged";
        return false;
    }

    hasCaption = !savedCaption.isNull;
    caption = savedCaption.text;
    width = savedWidth;
    height = savedHeight;
    speed = savedSpeed;
    persistent = savedPersistent;
    colour = savedColour;
    showColour = savedShowColour;
    hasCreationCodeText = !savedCode.isNull;
    creationCodeText = savedCode.text;
    enableViews = savedEnableViews;
    for (int i = 0; i < 8; ++i) views[i] = savedViews[i];
    for (const SavedLayer& l : layers) ApplyLayer(this, l);
    for (int list = 0; list < 2; ++list) {
        std::vector<CInstance*>& instances = list == 0 ? staged.active : staged.deactivated;
        for (CInstance* inst : instances) {
            Room_KeepInstanceAlive(inst);
            if (list == 0)
                AppendActive(inst);
            else
                AppendDeactivated(inst);
            if (!isCurrent) continue;
            if (list == 0 && inst->object && !inst->onObjectLists) {
                inst->object->AddInstance(inst);
                inst->onObjectLists = true;
            }
            Instance_AddToIdMap(inst);
            Layer_AddInstance(this, inst);
        }
        instances.clear();
    }
    return true;
}

bool Layer_ReadFromSave(CRoom* room, IBuffer* buffer) {
    if (!room || !buffer) return false;
    Reader r(buffer);
    SavedLayer layer;
    if (!ReadLayer(r, &layer)) return false;
    ApplyLayer(room, layer);
    return true;
}
