// Objects with parents and the compiled handlers of their events.
#include "tools/zvpack/lib/content/content_internal.h"

#include "runner/objects/event/handler_names.h"
#include "runner/objects/object/object.h"

namespace zvpack_content {

std::map<std::string, int32_t>* g_objectIndices = nullptr;  // for the handler-name parser's lookup

int32_t LookupObject(const char* name) {
    if (!g_objectIndices || !name) return -1;
    auto it = g_objectIndices->find(name);
    return it == g_objectIndices->end() ? -1 : it->second;
}

void ReadObjects(json_object* root, const std::map<std::string, int32_t>& codeIndices,
                 const std::map<std::string, int32_t>& spriteIndices, Game* game,
                 std::map<std::string, int32_t>* objectIndices) {
    json_object* list = ArrayMember(root, "objects", "the game");
    ForEach(list, [&](json_object* o, size_t i) {
        const std::string name = Text(o, "name", Where("object", i, o));
        if (!objectIndices->emplace(name, static_cast<int32_t>(i)).second)
            Fail("object \"%s\" is described twice", name.c_str());
    });
    std::map<std::string, int32_t>* saved = g_objectIndices;
    g_objectIndices = objectIndices;
    struct Restore {
        std::map<std::string, int32_t>* saved;
        ~Restore() { g_objectIndices = saved; }
    } restore{saved};
    ForEach(list, [&](json_object* o, size_t i) {
        const std::string where = Where("object", i, o);
        ObjectInfo info;
        info.name = Text(o, "name", where);
        info.visible = Bool(o, "visible", true, where);
        info.solid = Bool(o, "solid", false, where);
        info.persistent = Bool(o, "persistent", false, where);
        info.depth = Int(o, "depth", 0, INT32_MIN, INT32_MAX, where);
        if (std::optional<std::string> sprite = OptionalText(o, "sprite", where)) {
            auto found = spriteIndices.find(*sprite);
            if (found == spriteIndices.end())
                Fail("%s: \"%s\" is not a sprite", where.c_str(), sprite->c_str());
            info.sprite = found->second;
        }
        if (std::optional<std::string> parent = OptionalText(o, "parent", where)) {
            info.parent = LookupObject(parent->c_str());
            if (info.parent < 0) Fail("%s: parent \"%s\" is not an object", where.c_str(), parent->c_str());
        }
        info.events.resize(EVENT_PRECREATE + 1);
        ForEach(ArrayMember(o, "events", where), [&](json_object* e, size_t) {
            if (!json_object_is_type(e, json_type_string))
                Fail("%s: events are handler names", where.c_str());
            const char* handler = json_object_get_string(e);
            auto code = codeIndices.find(handler);
            if (code == codeIndices.end())
                Fail("%s: handler %s is not a compiled function of the game", where.c_str(), handler);
            HandlerName parsed;
            if (!Event_ParseHandlerName(handler, &parsed, LookupObject) || parsed.object != info.name ||
                parsed.type < 0 || parsed.type > EVENT_PRECREATE)
                Fail("%s: %s is not a handler name of this object", where.c_str(), handler);
            for (const ObjectEventInfo& known : info.events[static_cast<size_t>(parsed.type)])
                if (known.subtype == parsed.subtype) Fail("%s: %s is given twice", where.c_str(), handler);
            info.events[static_cast<size_t>(parsed.type)].push_back({parsed.subtype, code->second});
        });
        game->objects.push_back(std::move(info));
    });
    // A parent chain that comes back to itself would never end at run time.
    for (size_t i = 0; i < game->objects.size(); ++i) {
        int32_t at = static_cast<int32_t>(i);
        for (size_t steps = 0; at >= 0; ++steps) {
            if (steps > game->objects.size())
                Fail("object \"%s\": its parents form a loop", game->objects[i]->name.c_str());
            at = game->objects[static_cast<size_t>(at)]->parent;
        }
    }
}

}  // namespace zvpack_content
