// Rooms with their layers and instances.
#include "tools/zvpack/lib/content/content_internal.h"

namespace zvpack_content {

void ReadRooms(json_object* root, const std::map<std::string, int32_t>& objectIndices, Game* game) {
    json_object* list = ArrayMember(root, "rooms", "the game");
    if (!list || json_object_array_length(list) == 0) Fail("the game has no rooms");
    std::map<std::string, int32_t> names;
    int32_t nextInstanceId = static_cast<int32_t>(game->general.firstInstanceId);
    int32_t nextLayerId = 1;
    ForEach(list, [&](json_object* r, size_t i) {
        const std::string where = Where("room", i, r);
        RoomInfo room;
        room.name = Text(r, "name", where);
        if (!names.emplace(room.name, static_cast<int32_t>(i)).second)
            Fail("room \"%s\" is described twice", room.name.c_str());
        room.caption = OptionalText(r, "caption", where);
        room.width = Int(r, "width", game->general.windowWidth, 1, 1 << 20, where);
        room.height = Int(r, "height", game->general.windowHeight, 1, 1 << 20, where);
        room.speed = Int(r, "speed", static_cast<int32_t>(game->general.gameSpeed), 1, 1000, where);
        room.persistent = Bool(r, "persistent", false, where);
        room.colour = Colour(r, "colour", 0, where);
        // "physics": {"gravity": [x, y] in metres per second squared, "pixels_per_metre"}.
        if (json_object* physics = Member(r, "physics")) {
            const std::string at = where + ", physics";
            room.physicsWorld = true;
            room.pixelsToMetres =
                static_cast<float>(1.0 / Number(physics, "pixels_per_metre", 10, 0.001, 1e6, at));
            json_object* gravity = ArrayMember(physics, "gravity", at);
            if (gravity) {
                if (json_object_array_length(gravity) != 2)
                    Fail("%s: \"gravity\" must be [x, y]", at.c_str());
                const auto axis = [&](size_t k) {
                    json_object* v = json_object_array_get_idx(gravity, k);
                    if (!json_object_is_type(v, json_type_double) && !json_object_is_type(v, json_type_int))
                        Fail("%s: \"gravity\" must hold numbers", at.c_str());
                    return static_cast<float>(json_object_get_double(v));
                };
                room.gravityX = axis(0);
                room.gravityY = axis(1);
            }
        }
        json_object* layers = ArrayMember(r, "layers", where);
        if (!layers || json_object_array_length(layers) == 0)
            Fail("%s: \"layers\" is missing", where.c_str());
        ForEach(layers, [&](json_object* l, size_t k) {
            const std::string at = where + ", " + Where("layer", k, l);
            LayerInfo layer;
            layer.name = Text(l, "name", at);
            layer.id = nextLayerId++;
            layer.depth = Int(l, "depth", 0, INT32_MIN, INT32_MAX, at);
            layer.visible = Bool(l, "visible", true, at);
            const std::string type = Text(l, "type", at);
            if (type == "background") {
                layer.type = 1;
                layer.bgColour = 0xFF000000u | Colour(l, "colour", room.colour, at);
            } else if (type == "instances") {
                layer.type = 2;
                ForEach(ArrayMember(l, "instances", at), [&](json_object* inst, size_t n) {
                    const std::string here = at + ", instance " + std::to_string(n);
                    const std::string object = Text(inst, "object", here);
                    auto found = objectIndices.find(object);
                    if (found == objectIndices.end())
                        Fail("%s: \"%s\" is not an object", here.c_str(), object.c_str());
                    RoomInstanceInfo record;
                    record.x = Int(inst, "x", 0, -(1 << 20), 1 << 20, here);
                    record.y = Int(inst, "y", 0, -(1 << 20), 1 << 20, here);
                    record.object = found->second;
                    record.id = nextInstanceId++;
                    room.instances.push_back(record);
                    layer.instanceIds.push_back(record.id);
                });
            } else if (type == "tilemap") {
                layer.type = 4;
                const std::string tileset = Text(l, "tileset", at);
                auto found = game->tilesetIndices.find(tileset);
                if (found == game->tilesetIndices.end())
                    Fail("%s: \"%s\" is not a tileset", at.c_str(), tileset.c_str());
                layer.tileset = found->second;
                layer.tilemapWidth = Int(l, "width", 0, 1, 4096, at);
                layer.tilemapHeight = Int(l, "height", 0, 1, 4096, at);
                if (layer.tilemapWidth == 0 || layer.tilemapHeight == 0)
                    Fail("%s: \"width\" and \"height\" are needed", at.c_str());
                layer.cells.assign(
                    static_cast<size_t>(layer.tilemapWidth) * static_cast<size_t>(layer.tilemapHeight), 0);
                ForEach(ArrayMember(l, "cells", at), [&](json_object* cell, size_t n) {
                    if (n >= layer.cells.size()) Fail("%s: more cells than width x height", at.c_str());
                    if (!json_object_is_type(cell, json_type_int))
                        Fail("%s: cell %zu is not a whole number", at.c_str(), n);
                    layer.cells[n] = static_cast<uint32_t>(json_object_get_int64(cell));
                });
            } else {
                Fail("%s: unknown layer type \"%s\" (known: background, instances, tilemap)", at.c_str(),
                     type.c_str());
            }
            room.layers.push_back(std::move(layer));
        });
        game->general.roomOrder.push_back(static_cast<int32_t>(i));
        game->rooms.push_back(std::move(room));
    });
}

}  // namespace zvpack_content
