// Objects with parents, sprites, masks, flags, physics bodies and the compiled handlers of their events.
#include "tools/zvpack/lib/content/content_internal.h"

#include "runner/objects/event/handler_names.h"
#include "runner/objects/object/object.h"

namespace zvpack_content {

namespace {

const Game* g_game = nullptr;  // for the handler-name parser's lookup

int32_t LookupObject(const char* name) {
    return g_game && name ? g_game->catalogue.Find(kKindObject, name) : -1;
}

// The physics body: the shape's points as the runner expects them (a circle's centre, then its radius
// in x), and the fixture's settings.
ObjectPhysicsInfo ReadPhysics(json_object* p, const std::string& where) {
    Keys(p, where,
         {"shape", "centre", "radius", "points", "density", "restitution", "friction", "linear_damping",
          "angular_damping", "group", "sensor", "kinematic", "awake"});
    ObjectPhysicsInfo info;
    info.usesPhysics = true;
    const std::string shape = Choice(p, "shape", {"circle", "box", "polygon"}, where);
    if (shape == "circle") {
        if (Member(p, "points"))
            FailAt(At(where, "points"), "a circle has a centre and a radius, not points");
        std::vector<double> centre = Numbers(p, "centre", 2, where);
        if (centre.empty()) centre = {0, 0};
        if (!Member(p, "radius")) FailAt(At(where, "radius"), "is missing");
        const double radius = Number(p, "radius", 0, 0.001, 1e6, where);
        info.shape = 0;
        info.points = {{static_cast<float>(centre[0]), static_cast<float>(centre[1])},
                       {static_cast<float>(radius), 0}};
    } else {
        if (Member(p, "centre") || Member(p, "radius"))
            FailAt(At(where, Member(p, "centre") ? "centre" : "radius"),
                   "only a circle has a centre and a radius");
        json_object* points = ArrayMember(p, "points", where);
        if (!points) FailAt(At(where, "points"), "is missing");
        const size_t n = json_object_array_length(points);
        if (shape == "box" ? n != 4 : (n < 3 || n > 8))
            FailAt(At(where, "points"), "a %s has %s points, not %zu", shape.c_str(),
                   shape == "box" ? "4" : "3 to 8", n);
        ForEach(points, [&](json_object* point, size_t k) {
            const std::string at = At(At(where, "points"), k);
            if (!json_object_is_type(point, json_type_array) || json_object_array_length(point) != 2)
                FailAt(at, "must be [x, y]");
            float xy[2];
            for (size_t c = 0; c < 2; ++c) {
                json_object* v = json_object_array_get_idx(point, c);
                if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double))
                    FailAt(at, "must hold numbers");
                xy[c] = static_cast<float>(json_object_get_double(v));
            }
            info.points.push_back({xy[0], xy[1]});
        });
        // The runner's bodies take convex outlines only; a turn the other way is a concave corner.
        int sign = 0;
        for (size_t k = 0; k < n; ++k) {
            const auto& [ax, ay] = info.points[k];
            const auto& [bx, by] = info.points[(k + 1) % n];
            const auto& [cx, cy] = info.points[(k + 2) % n];
            const double cross =
                (double{bx} - ax) * (double{cy} - by) - (double{by} - ay) * (double{cx} - bx);
            const int s = cross > 1e-9 ? 1 : cross < -1e-9 ? -1 : 0;
            if (s == 0 || (sign != 0 && s != sign))
                FailAt(At(where, "points"), "the outline is not convex (at point %zu)", (k + 1) % n);
            sign = s;
        }
        info.shape = shape == "box" ? 1 : 2;
    }
    info.density = static_cast<float>(Number(p, "density", 0.5, 0, 1e6, where));
    info.restitution = static_cast<float>(Number(p, "restitution", 0.1, 0, 1e6, where));
    info.friction = static_cast<float>(Number(p, "friction", 0.2, 0, 1e6, where));
    info.linearDamping = static_cast<float>(Number(p, "linear_damping", 0.1, 0, 1e6, where));
    info.angularDamping = static_cast<float>(Number(p, "angular_damping", 0.1, 0, 1e6, where));
    info.group = Int(p, "group", 0, -32768, 32767, where);
    info.sensor = Bool(p, "sensor", false, where);
    info.kinematic = Bool(p, "kinematic", false, where);
    info.awake = Bool(p, "awake", true, where);
    return info;
}

}  // namespace

void ReadObjects(Game* game) {
    const Game* saved = g_game;
    g_game = game;
    struct Restore {
        const Game* saved;
        ~Restore() { g_game = saved; }
    } restore{saved};
    game->objects.resize(game->catalogue.Count(kKindObject));
    for (const Listed* listed : game->catalogue.Entries(kKindObject)) {
        json_object* o = listed->entry;
        const std::string& where = listed->where;
        Keys(o, where,
             {"name", "index", "sprite", "mask", "parent", "visible", "solid", "persistent", "depth",
              "events", "physics"});
        ObjectInfo info;
        info.name = listed->name;
        info.visible = Bool(o, "visible", true, where);
        info.solid = Bool(o, "solid", false, where);
        info.persistent = Bool(o, "persistent", false, where);
        info.depth = Int(o, "depth", 0, INT32_MIN, INT32_MAX, where);
        info.sprite = Ref(*game, kKindSprite, o, "sprite", where);
        info.mask = Ref(*game, kKindSprite, o, "mask", where);
        info.parent = Ref(*game, kKindObject, o, "parent", where);
        if (json_object* physics = ObjectMember(o, "physics", where))
            info.physics = ReadPhysics(physics, At(where, "physics"));
        info.events.resize(EVENT_PRECREATE + 1);
        ForEach(ArrayMember(o, "events", where), [&](json_object* e, size_t k) {
            const std::string at = At(At(where, "events"), k);
            if (!json_object_is_type(e, json_type_string)) FailAt(at, "must be a handler name");
            const char* handler = json_object_get_string(e);
            auto code = game->codeIndices.find(handler);
            if (code == game->codeIndices.end())
                FailAt(at, "handler %s is not a compiled function of the game", handler);
            HandlerName parsed;
            if (!Event_ParseHandlerName(handler, &parsed, LookupObject) || parsed.object != info.name ||
                parsed.type < 0 || parsed.type > EVENT_PRECREATE)
                FailAt(at, "%s is not a handler name of this object", handler);
            for (const ObjectEventInfo& known : info.events[static_cast<size_t>(parsed.type)])
                if (known.subtype == parsed.subtype) FailAt(at, "%s is given twice", handler);
            info.events[static_cast<size_t>(parsed.type)].push_back({parsed.subtype, code->second});
        });
        game->objects[static_cast<size_t>(listed->index)] = std::move(info);
    }
    // A parent chain that comes back to itself would never end at run time.
    for (const Listed* listed : game->catalogue.Entries(kKindObject)) {
        int32_t at = listed->index;
        for (size_t steps = 0; at >= 0; ++steps) {
            if (steps > game->objects.size()) FailAt(At(listed->where, "parent"), "its parents form a loop");
            at = game->objects[static_cast<size_t>(at)]->parent;
        }
    }
}

}  // namespace zvpack_content
