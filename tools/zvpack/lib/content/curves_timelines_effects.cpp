// Animation curves, timelines and effect definitions: kinds whose records are plain lists.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "tools/zvpack/lib/content/content_internal.h"

namespace zvpack_content {

int32_t CodeRef(const Game& game, json_object* o, const char* key, const std::string& where) {
    std::optional<std::string> name = OptionalText(o, key, where);
    if (!name) return -1;
    auto it = game.codeIndices.find(*name);
    if (it == game.codeIndices.end())
        FailAt(At(where, key), "%s is not a compiled function of the game", name->c_str());
    return it->second;
}

// {"name", "channels": [{"name", "type": "linear" | "smooth", "iterations", "points": [[x, value]]}]}
void ReadCurves(Game* game) {
    game->curves.resize(game->catalogue.Count(kKindAnimationCurve));
    for (const Listed* listed : game->catalogue.Entries(kKindAnimationCurve)) {
        json_object* c = listed->entry;
        const std::string& where = listed->where;
        Keys(c, where, {"name", "index", "channels"});
        AnimCurveInfo info;
        info.name = listed->name;
        json_object* channels = ArrayMember(c, "channels", where);
        if (!channels || json_object_array_length(channels) == 0) FailAt(At(where, "channels"), "is missing");
        ForEach(channels, [&](json_object* ch, size_t k) {
            const std::string at = At(At(where, "channels"), k);
            Keys(ch, at, {"name", "type", "iterations", "points"});
            CurveChannelInfo channel;
            channel.name = OptionalText(ch, "name", at).value_or("curve" + std::to_string(k + 1));
            channel.type = Choice(ch, "type", {"linear", "smooth"}, at) == "smooth";
            channel.iterations = Int(ch, "iterations", 16, 1, 1024, at);
            json_object* points = ArrayMember(ch, "points", at);
            if (!points || json_object_array_length(points) == 0) FailAt(At(at, "points"), "is missing");
            ForEach(points, [&](json_object* p, size_t n) {
                const std::string here = At(At(at, "points"), n);
                if (!json_object_is_type(p, json_type_array) || json_object_array_length(p) != 2)
                    FailAt(here, "must be [x, value]");
                float xy[2];
                for (size_t i = 0; i < 2; ++i) {
                    json_object* v = json_object_array_get_idx(p, i);
                    if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double))
                        FailAt(here, "must hold numbers");
                    xy[i] = static_cast<float>(json_object_get_double(v));
                }
                if (xy[0] < 0 || xy[0] > 1)
                    FailAt(here, "x is %g, outside 0 to 1", static_cast<double>(xy[0]));
                if (!channel.points.empty() && xy[0] < channel.points.back().first)
                    FailAt(here, "x goes back (points run from x 0 to 1)");
                channel.points.push_back({xy[0], xy[1]});
            });
            info.channels.push_back(std::move(channel));
        });
        game->curves[static_cast<size_t>(listed->index)] = std::move(info);
    }
}

// {"name", "moments": [{"time" (steps, ascending), "code" (a compiled function)}]}
void ReadTimelines(Game* game) {
    game->timelines.resize(game->catalogue.Count(kKindTimeline));
    for (const Listed* listed : game->catalogue.Entries(kKindTimeline)) {
        json_object* t = listed->entry;
        const std::string& where = listed->where;
        Keys(t, where, {"name", "index", "moments"});
        TimeLineInfo info;
        info.name = listed->name;
        ForEach(ArrayMember(t, "moments", where), [&](json_object* m, size_t k) {
            const std::string at = At(At(where, "moments"), k);
            Keys(m, at, {"time", "code"});
            TimeLineMomentInfo moment;
            moment.time = RequiredInt(m, "time", 0, INT32_MAX, at);
            if (!info.moments.empty() && moment.time <= info.moments.back().time)
                FailAt(At(at, "time"), "%d does not come after the moment before (%d)", moment.time,
                       info.moments.back().time);
            moment.codeIndex = CodeRef(*game, m, "code", at);
            info.moments.push_back(moment);
        });
        game->timelines[static_cast<size_t>(listed->index)] = std::move(info);
    }
}

// {"name", "definition": {the effect's definition: "type", "parameters", ...}}: written as it stands
// beside the project's own filters; a name may not repeat one of those.
void ReadEffects(Game* game) {
    std::map<std::string, std::string> names;
    for (const EffectDefinitionInfo& filter : Zvpack_FilterDefinitions())
        names[filter.name] = "a project filter";
    for (const Source& source : game->sources)
        ForEach(ArrayMember(source.root, "effects", source.file + ":"), [&](json_object* e, size_t i) {
            const std::string where = At(At(source.file + ":", "effects"), i);
            Keys(e, where, {"name", "definition", "fragment"});
            EffectDefinitionInfo info;
            info.name = Text(e, "name", where);
            auto [at, fresh] = names.emplace(info.name, "the effect at " + where);
            if (!fresh)
                FailAt(At(where, "name"), "\"%s\" is already %s", info.name.c_str(), at->second.c_str());
            json_object* definition = ObjectMember(e, "definition", where);
            if (!definition) FailAt(At(where, "definition"), "is missing");
            json_object* type = Member(definition, "type");
            if (!type || !json_object_is_type(type, json_type_string))
                FailAt(At(At(where, "definition"), "type"), "is missing");
            if (!Member(definition, "name"))
                json_object_object_add(definition, "name", json_object_new_string(info.name.c_str()));
            info.definition = json_object_to_json_string_ext(definition, JSON_C_TO_STRING_PLAIN);
            // "fragment": a GLSL file of the folder, the pixel stage of the filter's own shader.
            if (std::optional<std::string> file = OptionalText(e, "fragment", where)) {
                if (std::string(json_object_get_string(type)) != "filter")
                    FailAt(At(where, "fragment"),
                           "only a filter (\"type\": \"filter\") has a shader of its own");
                std::string source, why;
                if (!Zvpack_ReadContentFile(InFolder(*game, *file, At(where, "fragment")), &source, &why))
                    FailAt(At(where, "fragment"), "%s", Zvpack_ReadFault("\"" + *file + "\"", why).c_str());
                ShaderInfo shader;
                if (!Zvpack_FilterShaderFromSource(info.name, source, &shader, &why))
                    FailAt(At(where, "fragment"), "%s", why.c_str());
                game->effectShaders.push_back(std::move(shader));
            }
            game->effects.push_back(std::move(info));
        });
}

}  // namespace zvpack_content
