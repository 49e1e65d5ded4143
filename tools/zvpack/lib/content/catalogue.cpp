// The catalogue: every asset's name, kind and index, settled before any asset is read, so that entries
// may name assets listed after them and the ids the code is compiled against come from the same rules
// as the data file.
#include <algorithm>
#include <cctype>
#include <memory>
#include <sstream>

#include "tools/zvpack/lib/content/content_internal.h"

namespace zvpack_content {

namespace {

struct KindTable {
    const char* noun;                // in messages: "a sprite"
    const char* manifest;            // the manifest's key
    std::vector<const char*> lists;  // the description's lists of this kind, in numbering order
};

const KindTable& KindOf(AssetKind kind) {
    static const KindTable kTable[kKindCount] = {
        {"a sprite", "sprites", {"sprites", "msdf_fonts", "sprite_fonts"}},
        {"an object", "objects", {"objects"}},
        {"a room", "rooms", {"rooms"}},
        {"a sound", "sounds", {"sounds"}},
        {"a font", "fonts", {"fonts"}},
        {"a path", "paths", {"paths"}},
        {"a tileset", "tilesets", {"tilesets"}},
        {"a script", "scripts", {"bytecode_scripts"}},
        {"a particle system", "particle_systems", {"particle_systems"}},
        {"an animation curve", "animation_curves", {"animation_curves"}},
        {"a timeline", "timelines", {"timelines"}},
        {"an audio group", "audio_groups", {"audio_groups"}},
        {"a sequence", "sequences", {"sequences"}},
        {"a texture group", "texture_groups", {"texture_groups"}},
        {"a texture-page entry", "texture_page_entries", {}},
    };
    return kTable[kind];
}

bool IsIdentifier(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

json_object* ParseObject(const std::string& text, const std::string& file) {
    std::string why;
    json_object* root = zvpack_json::ParseWhole(text, &why);
    if (!root) Fail("%s: %s", file.c_str(), why.c_str());
    if (!json_object_is_type(root, json_type_object)) {
        json_object_put(root);
        Fail("%s: must be one JSON object", file.c_str());
    }
    return root;
}

}  // namespace

const char* KindNoun(AssetKind kind) {
    return KindOf(kind).noun;
}

const std::vector<const char*>& KindLists() {
    static const std::vector<const char*> lists = [] {
        std::vector<const char*> all;
        for (int k = 0; k < kKindCount; ++k)
            for (const char* list : KindOf(static_cast<AssetKind>(k)).lists) all.push_back(list);
        return all;
    }();
    return lists;
}

void LoadSources(const std::string& rootText, const std::string& rootFile, Game* game) {
    const auto add = [&](const std::string& text, const std::string& file) {
        game->documents.push_back(std::make_unique<Document>());
        game->documents.back()->root = ParseObject(text, file);
        game->sources.push_back({file, game->documents.back()->root});
    };
    add(rootText, rootFile);
    json_object* root = game->sources[0].root;
    const std::vector<std::string> includes = Texts(root, "include", rootFile + ":");
    for (size_t i = 0; i < includes.size(); ++i) {
        const std::string& file = includes[i];
        std::string text, why;
        const std::string here = At(At(rootFile + ":", "include"), i);
        if (!Zvpack_ReadContentFile(InFolder(*game, file, here), &text, &why))
            FailAt(At(At(rootFile + ":", "include"), i), "%s",
                   Zvpack_ReadFault("\"" + file + "\"", why).c_str());
        add(text, InFolder(*game, file, here));
    }
    // Every key of every file is a list of some kind; the root also holds the game's settings.
    for (size_t s = 0; s < game->sources.size(); ++s) {
        const Source& source = game->sources[s];
        json_object_object_foreach(source.root, key, value) {
            (void)value;
            const std::vector<const char*>& lists = KindLists();
            bool known = std::any_of(lists.begin(), lists.end(),
                                     [&](const char* l) { return std::strcmp(l, key) == 0; });
            static const char* const kRootOnly[] = {"general", "options", "include", "files",
                                                    "texture_pages"};
            static const char* const kAnywhere[] = {"texture_pages", "effects", "extensions"};
            for (const char* k : kAnywhere) known = known || std::strcmp(k, key) == 0;
            if (s == 0)
                for (const char* k : kRootOnly) known = known || std::strcmp(k, key) == 0;
            if (known) continue;
            std::string list;
            for (const char* l : lists) list += std::string(", ") + l;
            FailAt(At(source.file + ":", key),
                   "unknown key (known here: %stexture_pages, effects, extensions%s)",
                   s == 0 ? "general, options, include, files, " : "", list.c_str());
        }
    }
}

void Catalogue::Add(AssetKind kind, const char* list, json_object* entry, const std::string& where,
                    const std::string& name, int32_t pin) {
    if (!IsIdentifier(name))
        FailAt(At(where, "name"),
               "\"%s\" is not a usable name (letters, digits and _, not starting with a digit)",
               name.c_str());
    auto [at, fresh] = names.emplace(name, std::make_pair(kind, static_cast<int32_t>(listed[kind].size())));
    if (!fresh) {
        const Listed& first = listed[at->second.first][static_cast<size_t>(at->second.second)];
        FailAt(At(where, "name"), "\"%s\" is already the name of %s (%s)", name.c_str(),
               KindNoun(at->second.first), first.where.c_str());
    }
    listed[kind].push_back({kind, list, entry, where, name, pin});
}

namespace {

std::string Folded(const std::string& name) {
    std::string out = name;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Objects by case-insensitive name (names differing only in case by their bytes). A pin does not
// place its object: the order must put it there, so that an added or renamed object that would move
// an index the code relies on stops the build.
void NumberByName(std::vector<Listed>& entries) {
    std::vector<Listed*> order;
    for (Listed& e : entries) order.push_back(&e);
    std::sort(order.begin(), order.end(), [](const Listed* a, const Listed* b) {
        const std::string fa = Folded(a->name), fb = Folded(b->name);
        return fa != fb ? fa < fb : a->name < b->name;
    });
    for (size_t i = 0; i < order.size(); ++i) {
        Listed& e = *order[i];
        if (e.index >= 0 && static_cast<size_t>(e.index) != i)
            FailAt(At(e.where, "index"),
                   "is %d, but in name order \"%s\" is object %zu (an anchor may not move)", e.index,
                   e.name.c_str(), i);
        e.index = static_cast<int32_t>(i);
    }
}

}  // namespace

void Catalogue::Number(bool objectsByName) {
    for (int k = 0; k < kKindCount; ++k) {
        if (k == kKindPageEntry) continue;  // placed already
        if (k == kKindObject && objectsByName) {
            NumberByName(listed[k]);
            for (const Listed& e : listed[k]) names[e.name].second = e.index;
            continue;
        }
        std::vector<Listed>& entries = listed[k];
        std::vector<const Listed*> slots(entries.size(), nullptr);
        for (Listed& e : entries) {
            if (e.index < 0) continue;
            if (static_cast<size_t>(e.index) >= entries.size())
                FailAt(At(e.where, "index"), "is %d, but there are only %zu %s (indices 0 to %zu)", e.index,
                       entries.size(), KindOf(static_cast<AssetKind>(k)).manifest, entries.size() - 1);
            if (const Listed* other = slots[static_cast<size_t>(e.index)])
                FailAt(At(e.where, "index"), "%d is pinned already by %s", e.index, other->where.c_str());
            slots[static_cast<size_t>(e.index)] = &e;
        }
        size_t free = 0;
        for (Listed& e : entries) {
            if (e.index >= 0) continue;
            while (slots[free]) ++free;
            e.index = static_cast<int32_t>(free);
            slots[free] = &e;
        }
        for (const Listed& e : entries) names[e.name].second = e.index;
    }
}

int32_t Catalogue::Find(AssetKind kind, const std::string& name) const {
    auto it = names.find(name);
    return it == names.end() || it->second.first != kind ? -1 : it->second.second;
}

std::vector<const Listed*> Catalogue::Entries(AssetKind kind, const char* list) const {
    std::vector<const Listed*> out;
    for (const Listed& e : listed[kind])
        if (!list || std::strcmp(e.list, list) == 0) out.push_back(&e);
    return out;
}

size_t Catalogue::Count(AssetKind kind) const {
    return listed[kind].size();
}

namespace {

// general.object_order, read with the catalogue since the ids are settled before the settings.
bool ObjectsByName(const Game& game) {
    const Source& root = game.sources[0];
    json_object* general = ObjectMember(root.root, "general", root.file + ":");
    const std::string where = At(root.file + ":", "general");
    const std::optional<std::string> order = OptionalText(general, "object_order", where);
    if (!order || *order == "listing") return false;
    if (*order == "name") return true;
    FailAt(At(where, "object_order"), "is \"%s\", not \"listing\" or \"name\"", order->c_str());
}

}  // namespace

void ReadCatalogue(const ContentNames& functions, Game* game) {
    static const char kScript[] = "zvl_Script_";
    for (size_t i = 0; i < functions.count; ++i) {
        const char* name = functions.names[i];
        if (!name || !*name) Fail("compiled function %zu has no name", i);
        if (std::strncmp(name, kScript, sizeof kScript - 1) == 0)
            game->catalogue.Add(kKindScript, "", nullptr, std::string("compiled function ") + name,
                                name + sizeof kScript - 1, -1);
    }
    // The default audio group is always there, at index 0.
    game->catalogue.Add(kKindAudioGroup, "", nullptr, "the default audio group", "audiogroup_default", 0);
    game->catalogue.Add(kKindTextureGroup, "", nullptr, "the default texture group", "Default", 0);
    for (int k = 0; k < kKindCount; ++k)
        for (const char* list : KindOf(static_cast<AssetKind>(k)).lists)
            for (const Source& source : game->sources)
                ForEach(ArrayMember(source.root, list, source.file + ":"), [&](json_object* entry, size_t i) {
                    const std::string where = At(At(source.file + ":", list), i);
                    if (!json_object_is_type(entry, json_type_object)) FailAt(where, "must be an object");
                    game->catalogue.Add(static_cast<AssetKind>(k), list, entry, where,
                                        Text(entry, "name", where),
                                        Int(entry, "index", -1, 0, 1 << 20, where));
                });
    int32_t entryIndex = 0;
    for (const Source& source : game->sources)
        ForEach(ArrayMember(source.root, "texture_pages", source.file + ":"),
                [&](json_object* page, size_t i) {
                    const std::string where = At(At(source.file + ":", "texture_pages"), i);
                    ForEach(ArrayMember(page, "entries", where), [&](json_object* entry, size_t k) {
                        const std::string at = At(At(where, "entries"), k);
                        if (std::optional<std::string> name = OptionalText(entry, "name", at))
                            game->catalogue.Add(kKindPageEntry, "entries", entry, at, *name, entryIndex);
                        ++entryIndex;
                    });
                });
    game->catalogue.Number(ObjectsByName(*game));
}

int32_t Ref(const Game& game, AssetKind kind, json_object* o, const char* key, const std::string& where) {
    std::optional<std::string> name = OptionalText(o, key, where);
    if (!name) return -1;
    return RefName(game, kind, *name, At(where, key));
}

int32_t RefName(const Game& game, AssetKind kind, const std::string& name, const std::string& place) {
    const int32_t index = game.catalogue.Find(kind, name);
    if (index >= 0) return index;
    auto it = game.catalogue.names.find(name);
    if (it != game.catalogue.names.end())
        FailAt(place, "\"%s\" is %s, not %s", name.c_str(), KindNoun(it->second.first), KindNoun(kind));
    FailAt(place, "\"%s\" is not %s", name.c_str(), KindNoun(kind));
}

namespace {

std::vector<const Listed*> ByIndex(const Catalogue& catalogue, AssetKind kind) {
    std::vector<const Listed*> out;
    for (const Listed& e : catalogue.listed[kind]) out.push_back(&e);
    std::sort(out.begin(), out.end(), [](const Listed* a, const Listed* b) { return a->index < b->index; });
    return out;
}

}  // namespace

std::string ManifestText(const Catalogue& catalogue) {
    std::ostringstream out;
    out << "{";
    for (int k = 0; k < kKindCount; ++k) {
        out << (k ? ",\n " : "\n ") << '"' << KindOf(static_cast<AssetKind>(k)).manifest << "\": {";
        const std::vector<const Listed*> byIndex = ByIndex(catalogue, static_cast<AssetKind>(k));
        for (size_t i = 0; i < byIndex.size(); ++i)
            out << (i ? ", " : "") << "\"" << byIndex[i]->name << "\": " << byIndex[i]->index;
        out << "}";
    }
    out << "\n}\n";
    return out.str();
}

// No path in the text: the same content gives the same header in every checkout, so compiler caches
// shared between checkouts still hit.
std::string HeaderText(const Catalogue& catalogue, const std::string& codeNamespace) {
    std::ostringstream out;
    out << "// Made by zvpack from a content folder: its asset ids. Edit the content, not this.\n"
        << "#pragma once\n\n#include <cstdint>\n\nnamespace " << codeNamespace << " {\n";
    for (int k = 0; k < kKindCount; ++k) {
        out << "\n// " << KindOf(static_cast<AssetKind>(k)).manifest << "\n";
        for (const Listed* e : ByIndex(catalogue, static_cast<AssetKind>(k)))
            out << "constexpr int32_t " << e->name << " = " << e->index << ";\n";
    }
    out << "\n}  // namespace " << codeNamespace << "\n";
    return out.str();
}

}  // namespace zvpack_content
