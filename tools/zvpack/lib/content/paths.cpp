// Paths.
#include "tools/zvpack/lib/content/content_internal.h"

#include "tools/zvpack/lib/path.h"

namespace zvpack_content {

// "paths": [{"name", "smooth" (false), "closed" (false), "precision" (4), "points": [[x, y, speed?]]}].
void ReadPaths(json_object* root, Game* game) {
    std::map<std::string, size_t> names;
    ForEach(ArrayMember(root, "paths", "the game"), [&](json_object* p, size_t i) {
        const std::string where = Where("path", i, p);
        PathInfo path;
        path.name = Text(p, "name", where);
        if (!names.emplace(path.name, i).second) Fail("path \"%s\" is described twice", path.name.c_str());
        path.kind = Bool(p, "smooth", false, where) ? 1 : 0;
        path.closed = Bool(p, "closed", false, where);
        path.precision = static_cast<uint32_t>(Int(p, "precision", 4, 0, 8, where));
        ForEach(ArrayMember(p, "points", where), [&](json_object* point, size_t k) {
            const size_t n =
                json_object_is_type(point, json_type_array) ? json_object_array_length(point) : 0;
            if (n < 2 || n > 3) Fail("%s: point %zu must be [x, y] or [x, y, speed]", where.c_str(), k);
            auto number = [&](size_t at) {
                json_object* v = json_object_array_get_idx(point, at);
                if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double))
                    Fail("%s: point %zu must hold numbers", where.c_str(), k);
                return static_cast<float>(json_object_get_double(v));
            };
            path.points.push_back({number(0), number(1), n == 3 ? number(2) : 100.0f});
        });
        game->paths.push_back(std::move(path));
    });
}

}  // namespace zvpack_content
