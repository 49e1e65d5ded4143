// The entry points: a description's files are loaded, its assets catalogued and numbered, each kind
// read, and the data file written; or only the catalogue, for the ids the game's code is built with.
#include "tools/zvpack/lib/content.h"
#include "tools/zvpack/lib/content/content_internal.h"

using namespace zvpack_content;

namespace {

constexpr char kRootFile[] = "game.json";

void LoadAndCatalogue(const std::string& json, const std::string& rootFile, const ContentNames& functions,
                      const std::string& folder, Game* game) {
    game->folder = folder;
    LoadSources(json, folder.empty() ? rootFile : folder + "/" + rootFile, game);
    ReadCatalogue(functions, game);
}

bool ReadRoot(const std::string& folder, std::string* text, std::string* error) {
    const std::string path = folder + "/" + kRootFile;
    std::string why;
    if (Zvpack_ReadContentFile(path, text, &why)) return true;
    if (error) *error = Zvpack_ReadFault(path, why);
    return false;
}

}  // namespace

bool Zvpack_BuildContentText(const std::string& json, const ContentNames& functions,
                             std::vector<uint8_t>* out, std::string* error, const std::string& folder,
                             ContentSideFiles* sideFiles, ContentIds* ids, bool debugger, bool developer) {
    try {
        Game game;
        game.developer = developer;
        LoadAndCatalogue(json, kRootFile, functions, folder, &game);
        ReadGeneral(&game);
        if (debugger) game.general.releaseFlag = 0;
        ReadFunctions(functions, &game);
        ReadPages(&game);
        ReadSprites(&game);
        ReadTilesets(&game);
        ReadObjects(&game);
        ReadRooms(&game);
        ReadSounds(&game);
        ReadPaths(&game);
        ReadFonts(&game);
        ReadParticleSystems(&game);
        ReadCurves(&game);
        ReadTimelines(&game);
        ReadEffects(&game);
        ReadSequences(&game);
        ReadFiles(&game);
        ReadExtensions(&game);
        ReadBytecodeScripts(functions, &game);
        *out = Write(game, functions);
        if (sideFiles) *sideFiles = std::move(game.sideFiles);
        if (ids) ids->manifest = ManifestText(game.catalogue);
        if (ids) ids->notes = std::move(game.notes);
        return true;
    } catch (const FieldError& e) {
        if (error) *error = e.message;
        return false;
    }
}

bool Zvpack_BuildContentFolder(const std::string& folder, const ContentNames& functions,
                               std::vector<uint8_t>* out, std::string* error, ContentSideFiles* sideFiles,
                               ContentIds* ids, bool debugger, bool developer) {
    std::string text;
    return ReadRoot(folder, &text, error) &&
           Zvpack_BuildContentText(text, functions, out, error, folder, sideFiles, ids, debugger, developer);
}

bool Zvpack_ContentIdsText(const std::string& json, const ContentNames& functions, const std::string& folder,
                           const std::string& codeNamespace, ContentIds* ids, std::string* error) {
    try {
        Game game;
        LoadAndCatalogue(json, kRootFile, functions, folder, &game);
        ids->manifest = ManifestText(game.catalogue);
        ids->header = HeaderText(game.catalogue, codeNamespace);
        return true;
    } catch (const FieldError& e) {
        if (error) *error = e.message;
        return false;
    }
}

bool Zvpack_ContentIdsFolder(const std::string& folder, const ContentNames& functions,
                             const std::string& codeNamespace, ContentIds* ids, std::string* error) {
    std::string text;
    return ReadRoot(folder, &text, error) &&
           Zvpack_ContentIdsText(text, functions, folder, codeNamespace, ids, error);
}
