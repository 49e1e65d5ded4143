// Paths.
#include "tools/zvpack/lib/content/content_internal.h"

#include "tools/zvpack/lib/path.h"

namespace zvpack_content {

// "paths": [{"name", "smooth" (false), "closed" (false), "precision" (4), "points": [[x, y, speed?]]}].
void ReadPaths(Game* game) {
    game->paths.resize(game->catalogue.Count(kKindPath));
    for (const Listed* listed : game->catalogue.Entries(kKindPath)) {
        json_object* p = listed->entry;
        const std::string& where = listed->where;
        Keys(p, where, {"name", "index", "smooth", "closed", "precision", "points"});
        PathInfo path;
        path.name = listed->name;
        path.kind = Bool(p, "smooth", false, where) ? 1 : 0;
        path.closed = Bool(p, "closed", false, where);
        path.precision = static_cast<uint32_t>(Int(p, "precision", 4, 0, 8, where));
        ForEach(ArrayMember(p, "points", where), [&](json_object* point, size_t k) {
            const size_t n =
                json_object_is_type(point, json_type_array) ? json_object_array_length(point) : 0;
            if (n < 2 || n > 3) FailAt(At(At(where, "points"), k), "must be [x, y] or [x, y, speed]");
            auto number = [&](size_t at) {
                json_object* v = json_object_array_get_idx(point, at);
                if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double))
                    FailAt(At(At(where, "points"), k), "must hold numbers");
                return static_cast<float>(json_object_get_double(v));
            };
            path.points.push_back({number(0), number(1), n == 3 ? number(2) : 100.0f});
        });
        game->paths[static_cast<size_t>(listed->index)] = std::move(path);
    }
}

}  // namespace zvpack_content
