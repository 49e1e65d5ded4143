// The skeleton data of a sprite: built from the skeleton block of a SPRT record, its atlas pages
// placed on the sprite's texture-page entries, and the sprite-level name queries.
#include <algorithm>
#include <set>

#include "runner/core/error/console.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/sprites/sprite.h"
#include "runner/library/ds/ds_entries.h"
#include "runner/library/ds/ds_list.h"
#include "runner/library/ds/ds_map.h"
#include "runner/core/value/value.h"
#include "runner/sprites/skeleton/skeleton.h"

namespace {

// Pages handed out to the atlas being read from the game data (main thread only).
struct PreloadedPage {
    int32_t width = 0, height = 0;
    TPageEntry* entry = nullptr;
};
std::vector<PreloadedPage> g_preload;
size_t g_preloadCount = 0, g_preloadNext = 0;

void CreatePage(skl::AtlasPage* page, const char* path) {
    if (!page) return;
    // An asynchronous load only notes its pages; their textures are made on the main thread.
    if (page->atlas && page->atlas->rendererObject) {
        SkeletonAtlas_RecordPage(page, path);
        return;
    }
    if (g_preloadCount == 0) {
        SkeletonAtlas_LoadPageFile(page, path);
        return;
    }
    const PreloadedPage& p = g_preload[g_preloadNext];
    page->rendererObject = new SkeletonPageTexture{p.entry, -1, false};
    page->width = p.width;
    page->height = p.height;
    if (g_preloadNext + 1 < g_preloadCount) ++g_preloadNext;
}

// Every page record is deleted with its atlas (custom attachments' atlases too); a texture is
// freed only when the page owns it.
void DisposePage(skl::AtlasPage* page) {
    auto* rec = page ? static_cast<SkeletonPageTexture*>(page->rendererObject) : nullptr;
    if (!rec) return;
    if (rec->texture != -1 && !rec->borrowed) GR_Texture_Free(rec->texture);
    delete rec;
    page->rendererObject = nullptr;
}

void AddNames(int32_t list, const std::vector<std::string>& names) {
    CDS_List* l = DsList_Find(list);
    if (!l) return;
    for (const std::string& n : names) {
        RValue v;
        RValue_InitString(&v, n.c_str());
        l->Add(&v);
        FreeValue(&v);
    }
}

template <typename T>
std::vector<std::string> Names(const std::vector<std::unique_ptr<T>>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i->name);
    return out;
}

}  // namespace

void Skeleton_InstallAtlasHooks() {
    skl::AtlasHooks hooks;
    hooks.createPage = CreatePage;
    hooks.disposePage = DisposePage;
    skl::Atlas_SetHooks(hooks);
}

CSkeletonSprite* CSkeletonSprite::LoadFromChunk(const uint8_t* text, size_t jsonLength, size_t atlasLength,
                                                const std::vector<SkeletonPageRecord>& pages,
                                                const std::vector<TPageEntry*>& entries) {
    auto* s = new CSkeletonSprite();
    // The texts stay as the data file holds them; descrambled copies are read.
    std::string json(reinterpret_cast<const char*>(text), jsonLength);
    std::string atlasText(reinterpret_cast<const char*>(text) + jsonLength, atlasLength);
    skl::Descramble(json.data(), json.size());
    skl::Descramble(atlasText.data(), atlasText.size());
    if (g_preload.size() < pages.size()) g_preload.resize(pages.size());
    for (size_t i = 0; i < pages.size(); ++i)
        g_preload[i] =
            PreloadedPage{pages[i].width, pages[i].height, i < entries.size() ? entries[i] : nullptr};
    // Pages past the last frame entry keep the last entry.
    for (size_t i = entries.size(); i < pages.size() && !entries.empty(); ++i)
        g_preload[i].entry = entries.back();
    g_preloadCount = pages.size();
    g_preloadNext = 0;
    s->atlas = skl::Atlas::Read(atlasText.data(), atlasText.size(), "", nullptr, &s->error);
    g_preloadCount = 0;
    if (s->atlas) s->data = skl::ReadSkeletonJson(json.data(), json.size(), *s->atlas, &s->error);
    return s;
}

CSkeletonSprite::~CSkeletonSprite() {
    data.reset();
    clipper.reset();
    atlas.reset();
}

void CSkeletonSprite::ListAnimations(int32_t list) const {
    if (data) AddNames(list, Names(data->animations));
}
void CSkeletonSprite::ListBones(int32_t list) const {
    if (data) AddNames(list, Names(data->bones));
}
void CSkeletonSprite::ListSkins(int32_t list) const {
    if (data) AddNames(list, Names(data->skins));
}
void CSkeletonSprite::ListSlots(int32_t list) const {
    if (data) AddNames(list, Names(data->slots));
}

void Skeleton_AddSlotMap(int32_t list, const std::string& slot, const std::string& bone,
                         const std::string& attachment) {
    const DsMapTriple entries[] = {{"name", 0, slot.c_str()},
                                   {"bone", 0, bone.c_str()},
                                   {"attachment", 0, attachment.empty() ? "(none)" : attachment.c_str()}};
    DsList_AddMap(list, DsMap_CreateFromEntries(entries, 3));
}

void CSkeletonSprite::ListSlotData(int32_t list) const {
    if (!data || !DsList_Find(list)) return;
    for (const auto& s : data->slots) Skeleton_AddSlotMap(list, s->name, s->bone->name, s->attachmentName);
}

std::vector<std::string> CSkeletonSprite::ListSlotAttachmentNames(const std::string& slot) const {
    std::set<std::string> names;
    const int32_t index = data ? data->FindSlotIndex(slot) : -1;
    if (index < 0) return {};
    for (const auto& skin : data->skins)
        for (const skl::Skin::Entry& e : skin->Entries())
            if (e.slotIndex == index) names.insert(e.name);
    return {names.begin(), names.end()};
}

int32_t CSkeletonSprite::GetAtlasPageCount() const {
    return atlas ? static_cast<int32_t>(atlas->Pages().size()) : 0;
}

int32_t CSkeletonSprite::GetAtlasPageTexture(int32_t page) const {
    if (!atlas || atlas->Pages().empty()) return -1;
    if (page < 0 || size_t(page) >= atlas->Pages().size()) page = 0;
    const auto* rec = static_cast<const SkeletonPageTexture*>(atlas->Pages()[size_t(page)]->rendererObject);
    if (!rec) return -1;
    return rec->entry ? rec->entry->page : rec->texture;
}

CSkeletonSprite* Sprite_LoadSkeletonBlock(const ByteView& file, size_t at,
                                          const std::vector<TPageEntry*>& entries, std::string* error) {
    int32_t h[4];
    for (int i = 0; i < 4; ++i)
        if (!file.I32(at + 4u * size_t(i), &h[i])) {
            if (error) *error = "the skeleton header lies outside the file";
            return nullptr;
        }
    at += 16;
    const int32_t version = h[0], jsonLength = h[2], atlasLength = h[3];
    if (version > 3 || version < 0) {
        auto* s = new CSkeletonSprite();
        s->error = "unknown skeleton data version " + std::to_string(version);
        return s;
    }
    std::vector<SkeletonPageRecord> pages;
    int32_t count = 1;
    if (version <= 1) {
        int32_t w = 0, hgt = 0;
        if (!file.I32(at + 4, &w) || !file.I32(at + 8, &hgt)) {
            if (error) *error = "the skeleton header lies outside the file";
            return nullptr;
        }
        pages.push_back({w, hgt});
        at += 12;
    } else {
        if (!file.I32(at, &count)) {
            if (error) *error = "the skeleton header lies outside the file";
            return nullptr;
        }
        at += 4;
    }
    if (jsonLength < 0 || atlasLength < 0 || !file.Has(at, size_t(jsonLength) + size_t(atlasLength))) {
        if (error) *error = "the skeleton texts lie outside the file";
        return nullptr;
    }
    const uint8_t* text = file.Image() + at;
    at += size_t(jsonLength) + size_t(atlasLength);
    if (version >= 2) {
        if (count < 0 || !file.Has(at, size_t(count) * 12)) {
            if (error) *error = "the skeleton page records lie outside the file";
            return nullptr;
        }
        for (int32_t i = 0; i < count; ++i) {
            SkeletonPageRecord r;
            file.I32(at + 12u * size_t(i), &r.width);
            file.I32(at + 12u * size_t(i) + 4, &r.height);
            pages.push_back(r);
        }
    }
    // The single-page form places its page on the sprite's first frame entry.
    return CSkeletonSprite::LoadFromChunk(text, size_t(jsonLength), size_t(atlasLength), pages, entries);
}

int32_t Skeleton_ErrorCount = 0;
std::string Skeleton_LastErrorText;

void Sprite_ReportInvalidSkeleton(CSprite* sprite) {
    CSkeletonSprite* s = sprite->skeleton;
    const std::string line = std::string("Spine Error Detected: ") + (sprite->name ? sprite->name : "") +
                             " - " + (s ? s->error : std::string());
    // The report becomes the skeleton's error, as the skeleton built-ins show it.
    if (s) s->error = line;
    ++Skeleton_ErrorCount;
    Skeleton_LastErrorText = line;
    if (!MainConsole) return;
    const std::string bang(77, '!');
    MainConsole->Output("%s\n%s\n", bang.c_str(), bang.c_str());
    MainConsole->Output("%s\n", line.c_str());
    MainConsole->Output("%s\n%s\n", bang.c_str(), bang.c_str());
}
