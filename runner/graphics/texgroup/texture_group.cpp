#include "runner/graphics/texgroup/texture_group.h"

#include <strings.h>

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/texgroup/load_manager.h"
#include "runner/graphics/texture/gpu_texture.h"

namespace {

std::vector<TextureGroup> g_groups;

bool ReadList(const ByteView& file, uint32_t at, std::vector<int32_t>* out) {
    out->clear();
    if (at == 0) return true;
    uint32_t count = 0;
    if (!file.List(at, &count)) return false;
    out->resize(count);
    for (uint32_t i = 0; i < count; ++i) file.I32(size_t{at} + 4 + size_t{i} * 4, &(*out)[i]);
    return true;
}

// A text of the record: null offset gives the empty text; a missing or over-long one fails.
bool ReadText(const ByteView& file, uint32_t at, std::string* out) {
    out->clear();
    if (at == 0) return true;
    const char* text = file.Text(at);
    if (!text || std::strlen(text) > kTextureGroupNameMax) return false;
    *out = text;
    return true;
}

bool LeavesFolders(const char* name) {
    if (name[0] == '/' || name[0] == '\\' || std::strchr(name, ':') != nullptr) return true;
    for (const char* p = name; *p;) {
        const size_t n = std::strcspn(p, "/\\");
        if (n == 2 && p[0] == '.' && p[1] == '.') return true;
        p += n;
        if (*p) ++p;
    }
    return false;
}

}  // namespace

bool TextureGroupInfo_LoadChunk(const GameDataChunk& chunk) {
    TextureGroup_FreeAll();
    const ByteView& file = chunk.file;
    ByteView payload(file.Image(), chunk.payloadOffset + chunk.length);
    uint32_t version = 0, count = 0;
    if (!payload.U32(chunk.payloadOffset, &version)) return GameData_Fail("Damaged TGIN chunk: no version");
    if (version > 1) return true;
    if (!payload.List(chunk.payloadOffset + 4, &count))
        return GameData_Fail("Damaged TGIN chunk: its group list does not fit");
    std::vector<TextureGroup> groups(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        payload.U32(chunk.payloadOffset + 8 + size_t{i} * 4, &at);
        uint32_t w[8];
        for (uint32_t k = 0; k < 8; ++k)
            if (!file.U32(size_t{at} + 4 * k, &w[k]))
                return GameData_Fail("Damaged TGIN chunk: group %u lies outside the file", i);
        TextureGroup& g = groups[i];
        if (!ReadText(file, w[0], &g.name) || g.name.empty() || !ReadText(file, w[1], &g.directory) ||
            !ReadText(file, w[2], &g.extension))
            return GameData_Fail("Damaged TGIN chunk: group %u has a missing or over-long name", i);
        g.loadType = w[3];
        if (!ReadList(file, w[4], &g.textures) || !ReadList(file, w[5], &g.sprites) ||
            !ReadList(file, w[6], &g.fonts) || !ReadList(file, w[7], &g.tilesets))
            return GameData_Fail("Damaged TGIN chunk: a list of group %u does not fit the file", i);
        g.loaded = g.loadType == kTextureGroupLoadDefault ? 1 : 0;
    }
    g_groups = std::move(groups);
    return true;
}

void TextureGroup_FreeAll() {
    g_groups.clear();
}

int32_t TextureGroup_Count() {
    return static_cast<int32_t>(g_groups.size());
}

TextureGroup* TextureGroup_Get(int32_t index) {
    if (index < 0 || index >= TextureGroup_Count()) return nullptr;
    return &g_groups[static_cast<size_t>(index)];
}

void TextureGroup_RemapTextureIds(const std::vector<int32_t>& pageIds) {
    for (TextureGroup& g : g_groups)
        for (int32_t& t : g.textures)
            if (t >= 0 && static_cast<size_t>(t) < pageIds.size()) t = pageIds[static_cast<size_t>(t)];
}

void TextureGroup_AssignPages() {
    for (int32_t i = 0; i < TextureGroup_Count(); ++i) {
        const TextureGroup& g = g_groups[static_cast<size_t>(i)];
        const bool internal = g.name.compare(0, 6, "__KK__") == 0;
        for (int32_t t : g.textures) {
            TexturePage* p = GR_Texture_Find(t);
            if (!p) continue;
            p->group = i;
            p->internal = internal ? 1 : 0;
        }
    }
}

TextureGroup* TextureGroup_FindByName(const char* name, int32_t* index) {
    if (index) *index = -1;
    if (!name) return nullptr;
    for (int32_t i = 0; i < TextureGroup_Count(); ++i) {
        if (strcasecmp(g_groups[static_cast<size_t>(i)].name.c_str(), name) != 0) continue;
        if (index) *index = i;
        return &g_groups[static_cast<size_t>(i)];
    }
    return nullptr;
}

TextureGroup* TextureGroup_FindByTexture(int32_t textureId) {
    for (TextureGroup& g : g_groups)
        for (int32_t t : g.textures)
            if (t == textureId) return &g;
    return nullptr;
}

void TextureGroup_UpdateStatus(int32_t group) {
    TextureGroup* g = TextureGroup_Get(group);
    if (!g) return;
    g->loaded = 1;
    g->fetched = 1;
    g->failed = 0;
    for (int32_t t : g->textures) {
        const TexturePage* p = GR_Texture_Find(t);
        if (!p) {
            g->loaded = g->fetched = 0;
            return;
        }
        if (p->failed != 0) g->failed = 1;
        if (!p->texture || p->borrowed) {
            g->loaded = g->fetched = 0;
            return;
        }
        if ((p->texture->flags & kTexResident) == 0) g->fetched = 0;
    }
}

int32_t TextureGroup_GetStatus(int32_t group) {
    const TextureGroup* g = TextureGroup_Get(group);
    if (!g) return -1;
    if (g->fetched) return 3;
    TextureLoadManager* m = TextureLoadManager::Instance();
    if (!m) return -1;
    const int32_t job = m->FindGroupJob(group, false);
    if (job == -1) return g->loaded ? 2 : 0;
    if (!m->GroupJobListed(job)) return 0;
    return g->loaded ? 2 : 1;
}

bool TextureGroupFile_Name(int32_t pageId, char* out, size_t size) {
    if (!out || size == 0) return false;
    out[0] = '\0';
    const TexturePage* p = GR_Texture_Find(pageId);
    if (!p) return false;
    const TextureGroup* g = TextureGroup_Get(p->group);
    int n = 0;
    if (!g)
        n = std::snprintf(out, size, "texture_%d.kktex", p->fileIndex);
    else if (!g->directory.empty())
        n = std::snprintf(out, size, "%s/%s_%d%s", g->directory.c_str(), g->name.c_str(), p->groupSlot,
                          g->extension.c_str());
    else
        n = std::snprintf(out, size, "%s_%d%s", g->name.c_str(), p->groupSlot, g->extension.c_str());
    if (n < 0 || static_cast<size_t>(n) >= size || LeavesFolders(out)) {
        out[0] = '\0';
        return false;
    }
    return true;
}

namespace {
TextureGroupInfoHooks g_infoHooks;
}  // namespace

void TextureGroup_SetInfoHooks(const TextureGroupInfoHooks& hooks) {
    g_infoHooks = hooks;
}

const TextureGroupInfoHooks& TextureGroup_InfoHooks() {
    return g_infoHooks;
}

void TextureGroup_DrawInfo() {
    const TextureGroupInfoHooks& h = g_infoHooks;
    if (!h.drawOutlinedText) return;
    constexpr uint32_t kOutline = 0xFF000000u, kFill = 0xFFFFFFFFu;
    constexpr float kLeft = 15, kTop = 100;
    const float line = h.lineHeight ? h.lineHeight() : 14.0f;
    int32_t widest = 200;
    for (int32_t i = 0; i < TextureGroup_Count(); ++i)
        if (const TextureGroup* g = TextureGroup_Get(i); g && h.textWidth)
            widest = std::max(widest, h.textWidth(g->name.c_str()) + 20);
    const auto column = static_cast<float>(widest + 15);
    h.drawOutlinedText(kLeft, kTop, kOutline, kFill, "Texture Group Info");
    h.drawOutlinedText(kLeft, kTop + 2 * line, kOutline, kFill, "Name:");
    h.drawOutlinedText(column, kTop + 2 * line, kOutline, kFill, "Status:");
    static const char* const kStatus[] = {"Unknown", "Unloaded", "Loading", "Loaded", "Fetched"};
    float y = kTop + 3 * line;
    for (int32_t i = 0; i < TextureGroup_Count(); ++i) {
        const TextureGroup* g = TextureGroup_Get(i);
        if (!g || g->name.rfind("__KK__", 0) == 0) continue;
        h.drawOutlinedText(kLeft, y, kOutline, kFill, g->name.c_str());
        h.drawOutlinedText(column, y, kOutline, kFill, kStatus[TextureGroup_GetStatus(i) + 1]);
        y += line;
    }
}
