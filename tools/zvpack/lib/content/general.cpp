// The game's general settings.
#include "tools/zvpack/lib/content/content_internal.h"

namespace zvpack_content {

void ReadGeneral(json_object* root, Game* game) {
    json_object* g = Member(root, "general");
    const std::string where = "general";
    GeneralInfo& info = game->general;
    if (std::optional<std::string> name = OptionalText(g, "name", where)) info.projectName = *name;
    info.displayName = OptionalText(g, "caption", where);
    if (!info.displayName) info.displayName = info.projectName;
    info.windowWidth = Int(g, "width", info.windowWidth, 1, 16384, where);
    info.windowHeight = Int(g, "height", info.windowHeight, 1, 16384, where);
    info.gameSpeed = static_cast<float>(Int(g, "speed", 60, 1, 1000, where));
}

}  // namespace zvpack_content
