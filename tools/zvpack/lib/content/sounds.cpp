// Sounds of the content.
#include "tools/zvpack/lib/content/content_internal.h"

#include "tools/zvpack/lib/audio_files/audio_files.h"
#include "tools/zvpack/lib/cache/content_cache.h"
#include "tools/zvpack/lib/sond.h"

namespace zvpack_content {

// Sounds come from WAV or Ogg Vorbis files of the content folder or are synthesised (read by the sound
// module, which also encodes through the content cache), and are stored in their audio group (group 0
// in the data file, the others in their own files), or streamed from a file of their own beside the
// data file.
void ReadSounds(Game* game) {
    game->sounds.resize(game->catalogue.Count(kKindSound));
    game->groupCount = game->catalogue.Count(kKindAudioGroup);
    for (const Listed* listed : game->catalogue.Entries(kKindAudioGroup))
        if (listed->entry) Keys(listed->entry, listed->where, {"name", "index"});
    for (const Listed* listed : game->catalogue.Entries(kKindSound)) {
        json_object* s = listed->entry;
        const std::string& where = listed->where;
        PreparedSound prepared;
        std::string why;
        if (!Zvpack_PrepareSound(s, game->folder, listed->name, {"name", "index", "gain", "group"},
                                 Zvpack_GetContentCache(), &prepared, &why)) {
            // The module places faults relative to the entry ("frequency: ...").
            const size_t colon = why.find(": ");
            if (colon == std::string::npos) FailAt(where, "%s", why.c_str());
            FailAt(At(where, why.substr(0, colon).c_str()), "%s", why.substr(colon + 2).c_str());
        }
        SoundInfo info;
        info.name = listed->name;
        info.kind = prepared.kind;
        info.gain = static_cast<float>(Number(s, "gain", 1.0, 0.0, 1.0, where));
        info.duration = prepared.duration;
        const int32_t group = Ref(*game, kKindAudioGroup, s, "group", where);
        info.group = group < 0 ? 0 : group;
        if (!prepared.fileName.empty()) {
            if (Member(s, "group")) FailAt(At(where, "group"), "a streamed sound belongs to no group");
            info.fileName = prepared.fileName;
            game->sideFiles[info.fileName] = std::string(prepared.data.begin(), prepared.data.end());
        } else {
            info.groupSlot = game->groupData.Add(info.group, std::move(prepared.data));
        }
        game->sounds[static_cast<size_t>(listed->index)] = info;
    }
    for (const auto& [file, bytes] : game->groupData.GroupFiles(static_cast<int32_t>(game->groupCount)))
        game->sideFiles[file] = std::string(bytes.begin(), bytes.end());
}

}  // namespace zvpack_content
