#include "runner/graphics/texgroup/texgroup_builtins.h"

#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/prim/array_values.h"
#include "runner/graphics/texgroup/load_manager.h"
#include "runner/graphics/texgroup/texture_group.h"
#include "runner/graphics/texture/gpu_texture.h"

namespace {

bool (*g_spriteExists)(int32_t) = nullptr;

void Line(const char* format, const char* name) {
    if (MainConsole) MainConsole->Output(format, name);
}

bool IsString(RValue* args, int32_t i) {
    return RValue_Kind(&args[i]) == VALUE_STRING;
}

// The group a string argument names (with the not-found line), or null for other arguments.
TextureGroup* GroupArg(RValue* args, const char* notFound, int32_t* index) {
    *index = -1;
    if (!IsString(args, 0)) return nullptr;
    const char* name = Arg_GetString(args, 0);
    TextureGroup* g = TextureGroup_FindByName(name, index);
    if (!g && notFound) Line(notFound, name);
    return g;
}

bool PageReady(int32_t id) {
    const TexturePage* p = GR_Texture_Find(id);
    return p && !p->borrowed && p->texture && (p->texture->flags & kTexResident) != 0;
}

// Pushes a page onto the device; answers its group when it has its own texture, else -1.
int32_t PrefetchPage(int32_t id) {
    const TexturePage* p = GR_Texture_GetForDraw(id, false, false, false, true);
    if (!p || p->borrowed || !p->texture) return -1;
    GR_D3D_PrefetchTexture(p->texture);
    return p->group;
}

void FlushPage(int32_t id) {
    const TexturePage* p = GR_Texture_Find(id);
    if (p && !p->borrowed && p->texture) GR_D3D_UnbindTexture(p->texture);
}

void F_TextureIsReady(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignReal(&result, 0);
    if (!IsString(args, 0)) return AssignReal(&result, PageReady(Arg_GetInt32(args, 0)) ? 1 : 0);
    int32_t index = -1;
    const TextureGroup* g = GroupArg(args, "texture_is_ready(): Texture group %s not found\n", &index);
    if (!g) return;
    bool ready = true;
    for (int32_t t : g->textures) ready = ready && PageReady(t);
    AssignReal(&result, ready ? 1 : 0);
}

void F_TexturePrefetch(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignReal(&result, -1);
    if (!IsString(args, 0)) {
        // The rest of the page's group follows it; the group's status is then current.
        const int32_t group = PrefetchPage(Arg_GetInt32(args, 0));
        if (group < 0) return;
        TextureGroup_Prefetch(group);
        TextureGroup_UpdateStatus(group);
        return;
    }
    int32_t index = -1;
    const TextureGroup* g = GroupArg(args, "texture_prefetch(): Texture group %s not found\n", &index);
    if (!g) return;
    for (int32_t t : std::vector<int32_t>(g->textures)) PrefetchPage(t);
    TextureGroup_Prefetch(index);
    TextureGroup_UpdateStatus(index);
}

void F_TextureFlush(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignReal(&result, -1);
    TextureLoadManager* m = TextureLoadManager::Instance();
    if (!IsString(args, 0)) {
        const int32_t id = Arg_GetInt32(args, 0);
        if (m) m->CancelPage(id, true);
        VertexBuilder_Flush();
        FlushPage(id);
        if (const TexturePage* p = GR_Texture_Find(id)) TextureGroup_UpdateStatus(p->group);
        return;
    }
    int32_t index = -1;
    const TextureGroup* g = GroupArg(args, "texture_flush(): Texture group %s not found\n", &index);
    if (!g) return;
    if (m) m->CancelGroup(index, false);
    VertexBuilder_Flush();
    for (int32_t t : g->textures) FlushPage(t);
    TextureGroup_UpdateStatus(index);
}

void F_TextureDebugMessages(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    g_TextureDebugLevel = Arg_GetInt32(args, 0);
    AssignReal(&result, -1);
}

void F_TextureGroupGetNames(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    const int32_t n = TextureGroup_Count();
    if (n == 0) return;
    std::vector<double> values(static_cast<size_t>(n), 0);
    std::vector<const char*> texts(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) texts[static_cast<size_t>(i)] = TextureGroup_Get(i)->name.c_str();
    RValue_MakeMixedArray(&result, n, values.data(), texts.data());
}

void ListOf(RValue& result, int32_t argc, RValue* args, const char* name,
            std::vector<int32_t> TextureGroup::*list) {
    if (argc != 1) return Error_Raise("%s() - needs the name of the texture group", name);
    int32_t index = -1;
    const TextureGroup* g = TextureGroup_FindByName(Arg_GetString(args, 0), &index);
    std::vector<double> values;
    if (g)
        for (int32_t v : g->*list) values.push_back(v);
    RValue_MakeRealArray(&result, static_cast<int32_t>(values.size()), values.data());
}

void F_TextureGroupGetTextures(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ListOf(result, argc, args, "texturegroup_get_textures", &TextureGroup::textures);
    // A game that lists a group's pages is about to wait for them: they are the ones made ahead.
    if (const TextureGroup* g = TextureGroup_FindByName(Arg_GetString(args, 0), nullptr))
        for (int32_t t : g->textures) GR_Texture_MarkListed(t);
}
void F_TextureGroupGetSprites(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ListOf(result, argc, args, "texturegroup_get_sprites", &TextureGroup::sprites);
}
void F_TextureGroupGetFonts(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ListOf(result, argc, args, "texturegroup_get_fonts", &TextureGroup::fonts);
}
void F_TextureGroupGetTilesets(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ListOf(result, argc, args, "texturegroup_get_tilesets", &TextureGroup::tilesets);
}

void F_TextureGroupLoad(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, -1);
    if (argc < 1) return;
    int32_t index = -1;
    if (!GroupArg(args, "texturegroup_load(): Texture group \"%s\" not found\n", &index)) return;
    TextureLoadManager* m = TextureLoadManager::Instance();
    const bool prefetch = argc < 2 || Arg_GetBool(args, 1);
    if (m && m->LoadGroup(index, prefetch, m->asynchronousLoading)) AssignReal(&result, 0);
}

void F_TextureGroupUnload(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignReal(&result, -1);
    int32_t index = -1;
    if (!GroupArg(args, "texturegroup_load(): Texture group %s not found\n", &index)) return;
    TextureLoadManager* m = TextureLoadManager::Instance();
    if (m && m->UnloadGroup(index)) AssignReal(&result, 0);
}

void F_TextureGroupGetStatus(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignReal(&result, -1);
    int32_t index = -1;
    const TextureGroup* g = GroupArg(args, "texturegroup_load(): Texture group %s not found\n", &index);
    if (!g) return;
    const int32_t status = TextureGroup_GetStatus(index);
    if (status < 0)
        return Line("texturegroup_load(): Texture group %s status can't be determined\n", g->name.c_str());
    AssignReal(&result, status);
}

void F_TextureGroupSetMode(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, -1);
    TextureLoadManager* m = TextureLoadManager::Instance();
    if (!m) return;
    if (argc >= 1) m->implicitLoading = !Arg_GetBool(args, 0);
    if (argc >= 2) {
        m->debug = Arg_GetBool(args, 1);
        if (TextureGroup_InfoHooks().show) TextureGroup_InfoHooks().show(m->debug);
    }
    if (argc >= 3) {
        const int32_t sprite = Arg_GetInt32(args, 2);
        m->placeholderSprite = sprite;
        if (sprite != -1 && !(g_spriteExists && g_spriteExists(sprite))) {
            if (MainConsole)
                MainConsole->Output(
                    "texturegroup_mode: Specified sprite %d does not exist, switching back to default\n",
                    sprite);
            m->placeholderSprite = -1;
        }
    }
}

}  // namespace

void TextureGroup_RegisterBuiltins(bool (*spriteExists)(int32_t sprite)) {
    g_spriteExists = spriteExists;
    Function_Register("texture_is_ready", F_TextureIsReady, 1, 1);
    Function_Register("texture_prefetch", F_TexturePrefetch, 1, 1);
    Function_Register("texture_flush", F_TextureFlush, 1, 1);
    Function_Register("texturegroup_get_textures", F_TextureGroupGetTextures, 1, 1);
    Function_Register("texturegroup_get_sprites", F_TextureGroupGetSprites, 1, 1);
    Function_Register("texturegroup_get_fonts", F_TextureGroupGetFonts, 1, 1);
    Function_Register("texturegroup_get_tilesets", F_TextureGroupGetTilesets, 1, 1);
    Function_Register("texturegroup_get_names", F_TextureGroupGetNames, 0, 1);
    Function_Register("texturegroup_load", F_TextureGroupLoad, -1, 1);
    Function_Register("texturegroup_unload", F_TextureGroupUnload, 1, 1);
    Function_Register("texturegroup_get_status", F_TextureGroupGetStatus, 1, 1);
    Function_Register("texturegroup_set_mode", F_TextureGroupSetMode, -1, 1);
    Function_Register("texture_debug_messages", F_TextureDebugMessages, 1, 1);
}
