#include "tools/zvpack/lib/content.h"

#include <fstream>
#include <sstream>

#include "tools/zvpack/lib/content/content_internal.h"

using namespace zvpack_content;

bool Zvpack_BuildContentText(const std::string& json, const ContentNames& functions,
                             std::vector<uint8_t>* out, std::string* error, const std::string& folder,
                             ContentSideFiles* sideFiles) {
    try {
        Document doc;
        json_tokener* tokener = json_tokener_new();
        if (!tokener) Fail("out of memory");
        doc.root = json_tokener_parse_ex(tokener, json.c_str(), static_cast<int>(json.size() + 1));
        const json_tokener_error parseError = json_tokener_get_error(tokener);
        const size_t at = json_tokener_get_parse_end(tokener);
        json_tokener_free(tokener);
        if (parseError != json_tokener_success || !doc.root)
            Fail("the game description is not JSON: %s (near byte %zu)", json_tokener_error_desc(parseError),
                 at);
        if (!json_object_is_type(doc.root, json_type_object))
            Fail("the game description must be one JSON object");
        Game game;
        game.folder = folder;
        std::map<std::string, int32_t> codeIndices, objectIndices, spriteIndices;
        ReadGeneral(doc.root, &game);
        ReadFunctions(functions, &game, &codeIndices);
        ReadPages(doc.root, &game);
        ReadSprites(doc.root, &game, &spriteIndices);
        ReadTilesets(doc.root, spriteIndices, &game);
        ReadObjects(doc.root, codeIndices, spriteIndices, &game, &objectIndices);
        ReadRooms(doc.root, objectIndices, &game);
        ReadSounds(doc.root, &game);
        ReadPaths(doc.root, &game);
        ReadFonts(doc.root, &game, &spriteIndices);
        *out = Write(game, functions);
        if (sideFiles) *sideFiles = std::move(game.sideFiles);
        return true;
    } catch (const ContentError& e) {
        if (error) *error = e.message;
        return false;
    }
}

bool Zvpack_BuildContentFolder(const std::string& folder, const ContentNames& functions,
                               std::vector<uint8_t>* out, std::string* error, ContentSideFiles* sideFiles) {
    const std::string path = folder + "/game.json";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!Zvpack_BuildContentText(text.str(), functions, out, error, folder, sideFiles)) {
        if (error) *error = path + ": " + *error;
        return false;
    }
    return true;
}
