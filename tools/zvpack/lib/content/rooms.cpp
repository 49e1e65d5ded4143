// Rooms with their views, physics world and layers of every kind the runner draws.
#include <cmath>

#include "tools/zvpack/lib/content/content_internal.h"

namespace zvpack_content {

namespace {

constexpr int32_t kFar = 1 << 20;  // the largest coordinate a room's description may use

float Float(json_object* o, const char* key, double fallback, const std::string& where, double low = -1e9,
            double high = 1e9) {
    return static_cast<float>(Number(o, key, fallback, low, high, where));
}

// "#RRGGBB" with "alpha" (0 to 1, default 1) as the word 0xAABBGGRR that elements carry.
uint32_t Blend(json_object* o, const std::string& where) {
    const uint32_t rgb = Colour(o, "colour", 0xFFFFFF, where);
    const auto alpha = static_cast<uint32_t>(std::lround(Number(o, "alpha", 1, 0, 1, where) * 255));
    return alpha << 24 | rgb;
}

// [x, y] pairs of whole numbers; fallback when absent.
std::array<int32_t, 2> Pair(json_object* o, const char* key, std::array<int32_t, 2> fallback, int32_t low,
                            int32_t high, const std::string& where) {
    json_object* v = ArrayMember(o, key, where);
    if (!v) return fallback;
    if (json_object_array_length(v) != 2) FailAt(At(where, key), "must be [%s]", "x, y");
    std::array<int32_t, 2> out{};
    for (size_t i = 0; i < 2; ++i) {
        json_object* n = json_object_array_get_idx(v, i);
        if (!json_object_is_type(n, json_type_int)) FailAt(At(At(where, key), i), "must be a whole number");
        const int64_t x = json_object_get_int64(n);
        if (x < low || x > high)
            FailAt(At(At(where, key), i), "is %lld, outside %d to %d", static_cast<long long>(x), low, high);
        out[i] = static_cast<int32_t>(x);
    }
    return out;
}

// "views": up to eight, each the part of the room it shows, the port on the screen it shows it in,
// and the instance of an object it keeps within its borders.
void ReadViews(json_object* r, const Game& game, RoomInfo* room, const std::string& where) {
    json_object* list = ArrayMember(r, "views", where);
    if (list && json_object_array_length(list) > 8) FailAt(At(where, "views"), "a room has at most 8 views");
    ForEach(list, [&](json_object* v, size_t i) {
        const std::string at = At(At(where, "views"), i);
        Keys(v, at, {"visible", "x", "y", "width", "height", "port", "follow", "border", "speed"});
        RoomViewRecord record;
        std::array<int32_t, 14>& f = record.fields;
        f[0] = Bool(v, "visible", true, at);
        f[1] = Int(v, "x", 0, -kFar, kFar, at);
        f[2] = Int(v, "y", 0, -kFar, kFar, at);
        f[3] = Int(v, "width", game.general.windowWidth, 1, kFar, at);
        f[4] = Int(v, "height", game.general.windowHeight, 1, kFar, at);
        json_object* port = ArrayMember(v, "port", at);
        if (port && json_object_array_length(port) != 4)
            FailAt(At(at, "port"), "must be [x, y, width, height]");
        const std::vector<double> p =
            port ? Numbers(v, "port", 4, at) : std::vector<double>{0, 0, double(f[3]), double(f[4])};
        for (size_t k = 0; k < 4; ++k) {
            if (p[k] != std::floor(p[k]) || std::fabs(p[k]) > kFar)
                FailAt(At(At(at, "port"), k), "must be a whole number of pixels");
            f[5 + k] = static_cast<int32_t>(p[k]);
        }
        if (f[7] < 1 || f[8] < 1) FailAt(At(at, "port"), "the port must be at least one pixel wide and high");
        const std::array<int32_t, 2> border = Pair(v, "border", {32, 32}, 0, kFar, at);
        const std::array<int32_t, 2> speed = Pair(v, "speed", {-1, -1}, -1, kFar, at);
        f[9] = border[0];
        f[10] = border[1];
        f[11] = speed[0];
        f[12] = speed[1];
        f[13] = Ref(game, kKindObject, v, "follow", at);
        room->views.push_back(record);
    });
}

// An effect on a layer: its type and its parameters, a number, numbers, a colour "#RRGGBB" or
// "#RRGGBBAA", or {"texture": <sprite>} each.
void ReadLayerEffect(json_object* e, const Game& game, LayerInfo* layer, const std::string& where) {
    Keys(e, where, {"type", "enabled", "parameters"});
    layer->effectType = Text(e, "type", where);
    layer->effectEnabled = Bool(e, "enabled", true, where);
    json_object* params = ObjectMember(e, "parameters", where);
    if (!params) return;
    json_object_object_foreach(params, name, value) {
        const std::string at = At(At(where, "parameters"), name);
        const auto number = [&](json_object* v, const std::string& place) {
            if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double))
                FailAt(place, "must be a number, numbers, a colour or {\"texture\": <sprite>}");
            char text[64];
            std::snprintf(text, sizeof text, "%.9g", json_object_get_double(v));
            layer->effectParams.push_back({0, name, text});
        };
        if (json_object_is_type(value, json_type_array)) {
            if (json_object_array_length(value) == 0) FailAt(at, "must hold at least one number");
            ForEach(value, [&](json_object* v, size_t k) { number(v, At(at, k)); });
        } else if (json_object_is_type(value, json_type_string)) {
            const std::string text = json_object_get_string(value);
            const uint32_t bgr = ParseColour(text.substr(0, 7), at);
            uint32_t alpha = 255;
            if (text.size() == 9) {
                const uint32_t a = ParseColour("#0000" + text.substr(7), at);
                alpha = a >> 16;
            } else if (text.size() != 7) {
                FailAt(at, "colour \"%s\" is not #RRGGBB or #RRGGBBAA", text.c_str());
            }
            char word[16];
            std::snprintf(word, sizeof word, "#%08X", alpha << 24 | bgr);
            layer->effectParams.push_back({1, name, word});
        } else if (json_object_is_type(value, json_type_object)) {
            Keys(value, at, {"texture"});
            const std::string sprite = Text(value, "texture", at);
            RefName(game, kKindSprite, sprite, At(at, "texture"));
            layer->effectParams.push_back({2, name, sprite});
        } else {
            number(value, at);
        }
    }
}

void ReadBackground(json_object* l, const Game& game, const RoomInfo& room, LayerInfo* layer,
                    const std::string& at) {
    layer->type = 1;
    layer->bgColour = 0xFF000000u | Colour(l, "colour", room.colour, at);
    layer->bgSprite = Ref(game, kKindSprite, l, "sprite", at);
    layer->bgHTiled = Bool(l, "tile_x", false, at);
    layer->bgVTiled = Bool(l, "tile_y", false, at);
    layer->bgStretch = Bool(l, "stretch", false, at);
    layer->bgForeground = Bool(l, "foreground", false, at);
    // The element's own visibility, apart from its layer's: layer_background_visible switches this one.
    layer->bgVisible = Bool(l, "background_visible", true, at);
    layer->bgFirstFrame = Float(l, "frame", 0, at, 0, 1e6);
    layer->bgAnimationSpeed = Float(l, "animation_speed", 1, at);
    layer->bgSpeedType =
        Choice(l, "speed_type", {"frames_per_second", "frames_per_step"}, at) == "frames_per_step";
    if (layer->bgSprite < 0)
        for (const char* key : {"tile_x", "tile_y", "stretch", "frame", "animation_speed", "speed_type"})
            if (Member(l, key)) FailAt(At(at, key), "needs a \"sprite\"");
}

// The placement keys sprite and sequence elements share; speedKey names their playback speed.
template <typename T>
void ReadPlacement(json_object* o, const char* speedKey, const std::string& here, T* e) {
    e->x = Int(o, "x", 0, -kFar, kFar, here);
    e->y = Int(o, "y", 0, -kFar, kFar, here);
    e->xscale = Float(o, "xscale", 1, here);
    e->yscale = Float(o, "yscale", 1, here);
    e->colour = Blend(o, here);
    e->animationSpeed = Float(o, speedKey, 1, here);
    e->speedType =
        Choice(o, "speed_type", {"frames_per_second", "frames_per_step"}, here) == "frames_per_step";
    e->rotation = Float(o, "rotation", 0, here);
}

void ReadAssets(json_object* l, const Game& game, LayerInfo* layer, const std::string& at) {
    layer->type = 3;
    ForEach(ArrayMember(l, "sprites", at), [&](json_object* s, size_t n) {
        const std::string here = At(At(at, "sprites"), n);
        Keys(s, here,
             {"name", "sprite", "x", "y", "xscale", "yscale", "colour", "alpha", "animation_speed",
              "speed_type", "frame", "rotation"});
        LayerSpriteInfo e;
        e.name = OptionalText(s, "name", here).value_or("graphic_" + std::to_string(n));
        if (!Member(s, "sprite")) FailAt(At(here, "sprite"), "is missing");
        e.sprite = Ref(game, kKindSprite, s, "sprite", here);
        ReadPlacement(s, "animation_speed", here, &e);
        e.frame = Float(s, "frame", 0, here, 0, 1e6);
        layer->sprites.push_back(std::move(e));
    });
    ForEach(ArrayMember(l, "sequences", at), [&](json_object* q, size_t n) {
        const std::string here = At(At(at, "sequences"), n);
        Keys(q, here,
             {"name", "sequence", "x", "y", "xscale", "yscale", "colour", "alpha", "speed", "speed_type",
              "head_position", "rotation"});
        LayerSequenceInfo e;
        e.name = OptionalText(q, "name", here).value_or("sequence_" + std::to_string(n));
        if (!Member(q, "sequence")) FailAt(At(here, "sequence"), "is missing");
        e.sequence = Ref(game, kKindSequence, q, "sequence", here);
        ReadPlacement(q, "speed", here, &e);
        e.headPosition = Float(q, "head_position", 0, here, 0, 1e9);
        layer->sequences.push_back(std::move(e));
    });
    ForEach(ArrayMember(l, "texts", at), [&](json_object* t, size_t n) {
        const std::string here = At(At(at, "texts"), n);
        Keys(
            t, here,
            {"name", "font", "text", "x", "y", "xscale", "yscale", "angle", "colour", "alpha", "xorigin",
             "yorigin", "align", "character_spacing", "line_spacing", "frame_width", "frame_height", "wrap"});
        LayerTextInfo e;
        e.name = OptionalText(t, "name", here).value_or("text_" + std::to_string(n));
        if (!Member(t, "font")) FailAt(At(here, "font"), "is missing");
        e.font = Ref(game, kKindFont, t, "font", here);
        e.text = OptionalText(t, "text", here).value_or("");
        e.x = Int(t, "x", 0, -kFar, kFar, here);
        e.y = Int(t, "y", 0, -kFar, kFar, here);
        e.xscale = Float(t, "xscale", 1, here);
        e.yscale = Float(t, "yscale", 1, here);
        e.angle = Float(t, "angle", 0, here);
        e.colour = Blend(t, here);
        e.xorigin = Float(t, "xorigin", 0, here);
        e.yorigin = Float(t, "yorigin", 0, here);
        const std::string align = Choice(t, "align", {"left", "centre", "right", "justify"}, here);
        e.alignment = align == "left" ? 0 : align == "centre" ? 1 : align == "right" ? 2 : 3;
        e.characterSpacing = Float(t, "character_spacing", 0, here);
        e.lineSpacing = Float(t, "line_spacing", 0, here);
        e.frameWidth = Float(t, "frame_width", 0, here, 0, 1e9);
        e.frameHeight = Float(t, "frame_height", 0, here, 0, 1e9);
        e.wrap = Bool(t, "wrap", false, here);
        layer->texts.push_back(std::move(e));
    });
    ForEach(ArrayMember(l, "particle_systems", at), [&](json_object* p, size_t n) {
        const std::string here = At(At(at, "particle_systems"), n);
        Keys(p, here, {"name", "system", "x", "y", "xscale", "yscale", "colour", "alpha", "rotation"});
        LayerParticleInfo e;
        e.name = OptionalText(p, "name", here).value_or("particles_" + std::to_string(n));
        if (!Member(p, "system")) FailAt(At(here, "system"), "is missing");
        e.asset = Ref(game, kKindParticleSystem, p, "system", here);
        e.x = Int(p, "x", 0, -kFar, kFar, here);
        e.y = Int(p, "y", 0, -kFar, kFar, here);
        e.xscale = Float(p, "xscale", 1, here);
        e.yscale = Float(p, "yscale", 1, here);
        e.colour = Blend(p, here);
        e.rotation = Float(p, "rotation", 0, here);
        layer->particleSystems.push_back(std::move(e));
    });
}

}  // namespace

void ReadRooms(Game* game) {
    if (game->catalogue.Count(kKindRoom) == 0)
        Fail("%s: the game has no rooms", game->sources[0].file.c_str());
    game->rooms.resize(game->catalogue.Count(kKindRoom));
    int32_t nextInstanceId = static_cast<int32_t>(game->general.firstInstanceId);
    int32_t nextLayerId = 1;
    for (const Listed* listed : game->catalogue.Entries(kKindRoom)) {
        json_object* r = listed->entry;
        const std::string& where = listed->where;
        Keys(r, where,
             {"name", "index", "caption", "width", "height", "speed", "persistent", "colour", "show_colour",
              "creation_code", "views", "views_enabled", "clear_view_background", "clear_display", "physics",
              "layers"});
        RoomInfo room;
        room.name = listed->name;
        room.caption = OptionalText(r, "caption", where);
        room.width = Int(r, "width", game->general.windowWidth, 1, kFar, where);
        room.height = Int(r, "height", game->general.windowHeight, 1, kFar, where);
        room.speed = Int(r, "speed", static_cast<int32_t>(game->general.gameSpeed), 1, 1000, where);
        room.persistent = Bool(r, "persistent", false, where);
        room.colour = Colour(r, "colour", 0, where);
        room.showColour = Bool(r, "show_colour", true, where);
        room.creationCode = CodeRef(*game, r, "creation_code", where);
        ReadViews(r, *game, &room, where);
        room.flags = static_cast<uint16_t>((Bool(r, "views_enabled", !room.views.empty(), where) ? 1 : 0) |
                                           (Bool(r, "clear_view_background", false, where) ? 2 : 0) |
                                           (Bool(r, "clear_display", true, where) ? 0 : 4));
        // "physics": {"gravity": [x, y] in metres per second squared, "pixels_per_metre"}.
        if (json_object* physics = ObjectMember(r, "physics", where)) {
            const std::string at = At(where, "physics");
            Keys(physics, at, {"gravity", "pixels_per_metre"});
            room.physicsWorld = true;
            room.pixelsToMetres =
                static_cast<float>(1.0 / Number(physics, "pixels_per_metre", 10, 0.001, 1e6, at));
            const std::vector<double> gravity = Numbers(physics, "gravity", 2, at);
            if (!gravity.empty()) {
                room.gravityX = static_cast<float>(gravity[0]);
                room.gravityY = static_cast<float>(gravity[1]);
            }
        }
        json_object* layers = ArrayMember(r, "layers", where);
        if (!layers || json_object_array_length(layers) == 0) FailAt(At(where, "layers"), "is missing");
        std::map<std::string, size_t> layerNames;
        ForEach(layers, [&](json_object* l, size_t k) {
            const std::string at = At(At(where, "layers"), k);
            if (!json_object_is_type(l, json_type_object)) FailAt(at, "must be an object");
            LayerInfo layer;
            layer.name = Text(l, "name", at);
            if (!layerNames.emplace(layer.name, k).second)
                FailAt(At(at, "name"), "\"%s\" names another layer of this room too", layer.name.c_str());
            layer.id = nextLayerId++;
            layer.depth = Int(l, "depth", 0, INT32_MIN, INT32_MAX, at);
            layer.visible = Bool(l, "visible", true, at);
            layer.xoffset = Float(l, "x", 0, at);
            layer.yoffset = Float(l, "y", 0, at);
            layer.hspeed = Float(l, "hspeed", 0, at);
            layer.vspeed = Float(l, "vspeed", 0, at);
            // Switched on unless the room says otherwise, also for an effect a script puts on the
            // layer later (layer_set_fx), which would otherwise never run.
            layer.effectEnabled = true;
            if (json_object* effect = ObjectMember(l, "effect", at))
                ReadLayerEffect(effect, *game, &layer, At(at, "effect"));
            if (!Member(l, "type")) FailAt(At(at, "type"), "is missing");
            const std::string type =
                Choice(l, "type", {"instances", "background", "tilemap", "assets", "effect"}, at);
            const std::initializer_list<const char*> common = {"name", "type",   "depth",  "visible", "x",
                                                               "y",    "hspeed", "vspeed", "effect"};
            const auto keys = [&](std::initializer_list<const char*> own) {
                std::vector<const char*> all(common);
                all.insert(all.end(), own);
                Keys(l, at, all);
            };
            if (type == "background") {
                keys({"colour", "sprite", "tile_x", "tile_y", "stretch", "foreground", "frame",
                      "animation_speed", "speed_type", "background_visible"});
                ReadBackground(l, *game, room, &layer, at);
            } else if (type == "instances") {
                keys({"instances"});
                layer.type = 2;
                ForEach(ArrayMember(l, "instances", at), [&](json_object* inst, size_t n) {
                    const std::string here = At(At(at, "instances"), n);
                    Keys(inst, here,
                         {"object", "x", "y", "xscale", "yscale", "angle", "colour", "alpha", "frame",
                          "image_speed", "creation_code", "pre_creation_code", "developer"});
                    if (!Member(inst, "object")) FailAt(At(here, "object"), "is missing");
                    // Developer tools stand only in a developer build's rooms.
                    if (Bool(inst, "developer", false, here) && !game->developer) return;
                    RoomInstanceInfo record;
                    record.object = Ref(*game, kKindObject, inst, "object", here);
                    record.x = Int(inst, "x", 0, -kFar, kFar, here);
                    record.y = Int(inst, "y", 0, -kFar, kFar, here);
                    record.xscale = Float(inst, "xscale", 1, here);
                    record.yscale = Float(inst, "yscale", 1, here);
                    record.angle = Float(inst, "angle", 0, here);
                    record.colour = Blend(inst, here);
                    record.imageIndex = Int(inst, "frame", 0, 0, 1 << 20, here);
                    record.imageSpeed = Float(inst, "image_speed", 1, here);
                    record.creationCode = CodeRef(*game, inst, "creation_code", here);
                    record.preCreationCode = CodeRef(*game, inst, "pre_creation_code", here);
                    record.id = nextInstanceId++;
                    room.instances.push_back(record);
                    layer.instanceIds.push_back(record.id);
                });
            } else if (type == "tilemap") {
                keys({"tileset", "width", "height", "cells"});
                layer.type = 4;
                if (!Member(l, "tileset")) FailAt(At(at, "tileset"), "is missing");
                layer.tileset = Ref(*game, kKindTileset, l, "tileset", at);
                layer.tilemapWidth = RequiredInt(l, "width", 1, 4096, at);
                layer.tilemapHeight = RequiredInt(l, "height", 1, 4096, at);
                layer.cells.assign(
                    static_cast<size_t>(layer.tilemapWidth) * static_cast<size_t>(layer.tilemapHeight), 0);
                ForEach(ArrayMember(l, "cells", at), [&](json_object* cell, size_t n) {
                    if (n >= layer.cells.size())
                        FailAt(At(At(at, "cells"), n), "more cells than width x height");
                    if (!json_object_is_type(cell, json_type_int) || json_object_get_int64(cell) < 0 ||
                        json_object_get_int64(cell) > 0xFFFFFFFFll)
                        FailAt(At(At(at, "cells"), n), "must be a whole number from 0 to 4294967295");
                    layer.cells[n] = static_cast<uint32_t>(json_object_get_int64(cell));
                });
            } else if (type == "assets") {
                keys({"sprites", "sequences", "texts", "particle_systems"});
                ReadAssets(l, *game, &layer, at);
            } else {
                keys({});
                layer.type = 6;
                if (!layer.effectType) FailAt(At(at, "effect"), "an effect layer needs its effect");
            }
            room.layers.push_back(std::move(layer));
        });
        game->general.roomOrder.push_back(listed->index);
        game->rooms[static_cast<size_t>(listed->index)] = std::move(room);
    }
}

}  // namespace zvpack_content
