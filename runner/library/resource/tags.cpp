#include "runner/library/resource/tags.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "runner/core/containers/hash_map.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/library/array/array_ops.h"
#include "runner/library/resource/asset_lookup.h"
#include "runner/core/containers/byte_view.h"
#include "runner/shell/datafile/game_data.h"

namespace {

constexpr uint32_t kTagsVersion = 1;

// A tag is its canonical text: one stored copy per tag, compared by address everywhere.
struct AssetTagList {
    std::vector<const char*> tags;
};

using AssetTagMap = RobinHoodMap<int32_t, AssetTagList*, hashmap_detail::IntHash, true>;

struct TagTables {
    std::deque<std::string> texts;  // the canonical texts; a deque keeps their addresses
    std::unordered_map<std::string_view, const char*> names;
    std::unique_ptr<AssetTagMap> assets = std::make_unique<AssetTagMap>();
    std::deque<AssetTagList> lists;

    const char* Intern(std::string_view text) {
        auto found = names.find(text);
        if (found != names.end()) return found->second;
        const std::string& stored = texts.emplace_back(text);
        names.emplace(std::string_view(stored), stored.c_str());
        return stored.c_str();
    }
    AssetTagList* Find(int32_t key) const { return assets->Find(key); }
    AssetTagList* FindOrAdd(int32_t key) {
        if (AssetTagList* list = Find(key)) return list;
        AssetTagList* list = &lists.emplace_back();
        assets->Insert(key, list);
        return list;
    }
};

TagTables g_tags;

bool Holds(const AssetTagList& list, const char* tag) {
    return std::find(list.tags.begin(), list.tags.end(), tag) != list.tags.end();
}

}  // namespace

void Tags_Reset() {
    g_tags = TagTables{};
}

bool Tags_LoadChunk(const ByteView& file, size_t bodyOffset, size_t bodyLength) {
    Tags_Reset();
    if (!file.Has(bodyOffset, bodyLength)) return false;
    const size_t end = bodyOffset + bodyLength;
    size_t at = bodyOffset;
    auto word = [&](uint32_t* v) {
        if (at + 4 > end || !file.Read(at, v)) return false;
        at += 4;
        return true;
    };
    uint32_t version = 0;
    if (!word(&version)) return false;
    if (version != kTagsVersion) {
        if (MainConsole) MainConsole->Output("unknown TAGS_VERSION:%d expected:%d\n", version, kTagsVersion);
        return true;
    }
    // Everything is read and checked before the tables change.
    TagTables loaded;
    uint32_t count = 0;
    if (!word(&count) || count > (end - at) / 4) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        word(&offset);
        const char* text = file.Text(offset);
        if (!text) return false;
        loaded.Intern(text);
    }
    uint32_t assets = 0;
    if (!word(&assets) || assets > (end - at) / 4) return false;
    for (uint32_t a = 0; a < assets; ++a) {
        uint32_t record = 0;
        word(&record);
        uint32_t key = 0, tags = 0;
        if (!file.Read(record, &key) || !file.Read(record + 4, &tags) || !file.Has(record + 8, 4ull * tags))
            return false;
        AssetTagList* list = loaded.FindOrAdd(static_cast<int32_t>(key));
        for (uint32_t t = 0; t < tags; ++t) {
            uint32_t offset = 0;
            file.Read(record + 8 + 4 * static_cast<size_t>(t), &offset);
            const char* text = file.Text(offset);
            if (!text) return false;
            list->tags.push_back(loaded.Intern(text));
        }
    }
    g_tags = std::move(loaded);
    return true;
}

bool Tags_ReadChunk(const GameDataChunk& chunk) {
    if (Tags_LoadChunk(ByteView{chunk.file.Image(), chunk.file.Size()}, chunk.payloadOffset, chunk.length))
        return true;
    // Tags are not needed to run the game: a damaged table is reported and left empty.
    if (MainConsole) MainConsole->Output("TAGS chunk is damaged: the game runs without asset tags\n");
    return true;
}

void TagManager_Canonicalize(std::vector<const char*>* tags, bool create) {
    size_t kept = 0;
    for (const char* text : *tags) {
        auto found = g_tags.names.find(std::string_view(text));
        const char* canonical = found != g_tags.names.end() ? found->second : nullptr;
        if (!canonical && create && *text) canonical = g_tags.Intern(text);
        if (canonical) (*tags)[kept++] = canonical;
    }
    tags->resize(kept);
}

bool Tags_Get(int32_t key, std::vector<std::string>* out) {
    out->clear();
    const AssetTagList* list = g_tags.Find(key);
    if (!list) return false;
    for (const char* tag : list->tags) out->emplace_back(tag);
    return true;
}

namespace {

// The asset a tag built-in names: a name, a reference or an index with the type argument at
// typeArg. False when the type is needed and missing (the error is raised).
bool AssetArg(const char* name, int32_t argc, RValue* args, int32_t typeArg, int32_t* index, int32_t* type) {
    RValue* first = &args[0];
    if (RValue_Kind(first) == VALUE_STRING) {
        *index = Asset_FindByName(RValue_StringText(first) ? RValue_StringText(first) : "", type);
        if (*index < 0) *type = -1;
        return true;
    }
    if (argc > typeArg) {
        *index = RValue_Kind(first) == VALUE_REF ? static_cast<int32_t>(first->i64) : Arg_GetInt32(args, 0);
        *type = Arg_GetInt32(args, typeArg);
        return true;
    }
    // A reference carries its own kind.
    if (RValue_Kind(first) == VALUE_REF) {
        const auto refType = static_cast<int32_t>(static_cast<uint64_t>(first->i64) >> 32);
        *index = static_cast<int32_t>(first->i64);
        *type = refType - kAssetRefFamily;
        if (*type >= 0 && *type < kAssetTypeCount) return true;
    }
    Error_Raise("%s() - asset type argument is required", name);
    return false;
}

bool CountIn(const char* name, int32_t argc, int32_t low, int32_t high) {
    if (argc >= low && argc <= high) return true;
    Error_Raise("%s() - wrong number of arguments", name);
    return false;
}

void F_AssetAddTags(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, 0.0);
    int32_t index = -1, type = -1;
    if (!CountIn("asset_add_tags", argc, 2, 3) || !AssetArg("asset_add_tags", argc, args, 2, &index, &type))
        return;
    std::vector<const char*> tags;
    if (index < 0 || !Arg_GetStringList(args, 1, "asset_add_tags", &tags)) return;
    AssetTagList* list = g_tags.FindOrAdd(Tags_AssetKey(type, index));
    TagManager_Canonicalize(&tags, true);
    const size_t before = list->tags.size();
    for (const char* tag : tags)
        if (!Holds(*list, tag)) list->tags.push_back(tag);
    Arg_ResultReal(result, list->tags.size() > before ? 1.0 : 0.0);
}

void F_AssetRemoveTags(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, 0.0);
    int32_t index = -1, type = -1;
    if (!CountIn("asset_remove_tags", argc, 2, 3) ||
        !AssetArg("asset_remove_tags", argc, args, 2, &index, &type))
        return;
    AssetTagList* list = index < 0 ? nullptr : g_tags.Find(Tags_AssetKey(type, index));
    std::vector<const char*> tags;
    if (!list || !Arg_GetStringList(args, 1, "asset_remove_tags", &tags)) return;
    TagManager_Canonicalize(&tags, false);
    bool removed = false;
    for (const char* tag : tags) {
        auto at = std::find(list->tags.begin(), list->tags.end(), tag);
        if (at == list->tags.end()) continue;
        // The last tag takes the freed place.
        *at = list->tags.back();
        list->tags.pop_back();
        removed = true;
    }
    Arg_ResultReal(result, removed ? 1.0 : 0.0);
}

void F_AssetClearTags(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, 0.0);
    int32_t index = -1, type = -1;
    if (!CountIn("asset_clear_tags", argc, 1, 2) || !AssetArg("asset_clear_tags", argc, args, 1, &index, &type))
        return;
    AssetTagList* list = index < 0 ? nullptr : g_tags.Find(Tags_AssetKey(type, index));
    if (!list) return;
    list->tags.clear();
    Arg_ResultReal(result, 1.0);
}

void StringsResult(RValue& result, const std::vector<std::string>& texts) {
    Array_NewResult(result);
    for (size_t i = texts.size(); i-- > 0;)
        if (RValue* cell = Array_ElementForWrite(&result, static_cast<int32_t>(i)))
            RValue_InitString(cell, texts[i].c_str());
}

void F_AssetGetTags(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    int32_t index = -1, type = -1;
    std::vector<std::string> texts;
    if (CountIn("asset_get_tags", argc, 1, 2) && AssetArg("asset_get_tags", argc, args, 1, &index, &type) &&
        index >= 0)
        Tags_Get(Tags_AssetKey(type, index), &texts);
    StringsResult(result, texts);
}

template <bool All>
void F_AssetHasTags(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const char* name = All ? "asset_has_tag" : "asset_has_any_tag";
    Arg_ResultReal(result, 0.0);
    int32_t index = -1, type = -1;
    if (!CountIn(name, argc, 2, 3) || !AssetArg(name, argc, args, 2, &index, &type)) return;
    const AssetTagList* list = index < 0 ? nullptr : g_tags.Find(Tags_AssetKey(type, index));
    std::vector<const char*> tags;
    if (!list || !Arg_GetStringList(args, 1, All ? "asset_has_tags" : "asset_has_any_tag", &tags)) return;
    const size_t given = tags.size();
    TagManager_Canonicalize(&tags, false);
    if (All && tags.size() < given) return;
    for (const char* tag : tags) {
        if (Holds(*list, tag) != All) {
            Arg_ResultReal(result, All ? 0.0 : 1.0);
            return;
        }
    }
    Arg_ResultReal(result, All ? 1.0 : 0.0);
}

// Calls f(key) for every asset whose list holds any of the tags, in the table's slot order.
template <typename F>
void ForEachTagged(std::vector<const char*> tags, F&& f) {
    TagManager_Canonicalize(&tags, false);
    if (tags.empty()) return;
    g_tags.assets->ForEach([&](int32_t key, AssetTagList* list) {
        for (const char* tag : tags)
            if (Holds(*list, tag)) {
                f(key);
                return;
            }
    });
}

void F_TagGetAssets(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    std::vector<std::string> names;
    std::vector<const char*> tags;
    if (CountIn("tag_get_assets", argc, 1, 1) && Arg_GetStringList(args, 0, "tag_get_assets", &tags)) {
        ForEachTagged(tags, [&](int32_t key) {
            const auto type = static_cast<int32_t>(static_cast<uint32_t>(key) >> 24);
            const auto index = static_cast<int32_t>(static_cast<uint32_t>(key) & 0xFFFFFFu);
            if (const char* assetName = Asset_GetName(index, type)) names.emplace_back(assetName);
        });
    }
    StringsResult(result, names);
}

void F_TagGetAssetIds(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    std::vector<int32_t> ids;
    std::vector<const char*> tags;
    int32_t type = -1;
    if (CountIn("tag_get_asset_ids", argc, 2, 2) && Arg_GetStringList(args, 0, "tag_get_asset_ids", &tags)) {
        type = Arg_GetInt32(args, 1);
        ForEachTagged(tags, [&](int32_t key) {
            if (type != -1 && static_cast<int32_t>(static_cast<uint32_t>(key) >> 24) != type) return;
            ids.push_back(static_cast<int32_t>(static_cast<uint32_t>(key) & 0xFFFFFFu));
        });
    }
    // Assets of every kind (type -1) come back as plain indices: no one reference type fits them.
    Array_NewResult(result);
    for (size_t i = ids.size(); i-- > 0;) {
        RValue* cell = Array_ElementForWrite(&result, static_cast<int32_t>(i));
        if (!cell) continue;
        if (type >= 0)
            Asset_MakeRef(cell, type, ids[i]);
        else
            ConstructValueReal(cell, ids[i]);
    }
}

}  // namespace

void Tags_RegisterBuiltins() {
    Function_Register("asset_add_tags", F_AssetAddTags, 2);
    Function_Register("asset_remove_tags", F_AssetRemoveTags, 2);
    Function_Register("asset_clear_tags", F_AssetClearTags, 1);
    Function_Register("asset_get_tags", F_AssetGetTags, 1);
    Function_Register("asset_has_tags", F_AssetHasTags<true>, 2);
    Function_Register("asset_has_any_tag", F_AssetHasTags<false>, 2);
    Function_Register("tag_get_assets", F_TagGetAssets, 1);
    Function_Register("tag_get_asset_ids", F_TagGetAssetIds, 2);
}
