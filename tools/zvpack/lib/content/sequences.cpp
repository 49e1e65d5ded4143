// Sequences with their track trees: each track's keys show an asset (graphic, sequence, instance and
// particle tracks), a value (real tracks) or a text (text tracks); group tracks hold sub-tracks.
// Moment tracks (a script per key) and message tracks (a broadcast text per key) stand at the root
// only: they are the sequence's own keys, not drawn tracks.
#include "tools/zvpack/lib/content/content_internal.h"

namespace zvpack_content {

namespace {

struct TrackKind {
    const char* name;
    int32_t code;     // the runner's track type
    const char* key;  // what a key of it names; null: keys carry nothing
    AssetKind asset;  // for keys naming an asset
};
constexpr TrackKind kTrackKinds[] = {
    {"graphic", 1, "sprite", kKindSprite},   {"sequence", 7, "sequence", kKindSequence},
    {"instance", 14, "object", kKindObject}, {"particles", 18, "system", kKindParticleSystem},
    {"real", 3, "value", kKindCount},        {"text", 17, "text", kKindCount},
    {"group", 11, nullptr, kKindCount},      {"moment", 16, "script", kKindScript},
    {"message", 15, "message", kKindCount},
};

SequenceTrackInfo ReadTrack(const Game& game, json_object* t, const std::string& where, int depth) {
    if (depth > 32) FailAt(where, "tracks nest deeper than 32");
    Keys(t, where, {"type", "name", "keys", "tracks"});
    if (!Member(t, "type")) FailAt(At(where, "type"), "is missing");
    const std::string type =
        Choice(t, "type",
               {"graphic", "sequence", "instance", "particles", "real", "text", "group", "moment", "message"},
               where);
    const TrackKind* kind = nullptr;
    for (const TrackKind& k : kTrackKinds)
        if (type == k.name) kind = &k;
    const bool event = type == "moment" || type == "message";
    if (event && depth > 0)
        FailAt(At(where, "type"), "a %s track stands at the sequence's root only", type.c_str());
    if (event && Member(t, "tracks"))
        FailAt(At(where, "tracks"), "a %s track has no sub-tracks", type.c_str());
    SequenceTrackInfo track;
    track.type = kind->code;
    track.name = OptionalText(t, "name", where).value_or(type);
    ForEach(ArrayMember(t, "keys", where), [&](json_object* k, size_t n) {
        const std::string at = At(At(where, "keys"), n);
        if (kind->key)
            Keys(k, at, {"frame", "length", kind->key});
        else
            Keys(k, at, {"frame", "length"});
        SequenceKeyInfo key;
        key.frame = static_cast<float>(Number(k, "frame", 0, 0, 1e9, at));
        key.length = static_cast<float>(Number(k, "length", 1, 0, 1e9, at));
        if (kind->key && !Member(k, kind->key)) FailAt(At(at, kind->key), "is missing");
        if (kind->asset != kKindCount)
            key.objectIndex = Ref(game, kind->asset, k, kind->key, at);
        else if (type == "real")
            key.value = static_cast<float>(Number(k, "value", 0, -1e9, 1e9, at));
        else if (type == "text")
            key.text = OptionalText(k, "text", at).value_or("");
        else if (type == "message")
            key.text = Text(k, "message", at);
        track.keys.push_back(std::move(key));
    });
    ForEach(ArrayMember(t, "tracks", where), [&](json_object* sub, size_t n) {
        track.tracks.push_back(ReadTrack(game, sub, At(At(where, "tracks"), n), depth + 1));
    });
    return track;
}

}  // namespace

void ReadSequences(Game* game) {
    game->sequences.resize(game->catalogue.Count(kKindSequence));
    for (const Listed* listed : game->catalogue.Entries(kKindSequence)) {
        json_object* s = listed->entry;
        const std::string& where = listed->where;
        Keys(s, where, {"name", "index", "playback", "speed", "speed_type", "length", "tracks"});
        SequenceInfo info;
        info.name = listed->name;
        const std::string playback = Choice(s, "playback", {"once", "loop", "back_and_forth"}, where);
        info.playback = playback == "once" ? 0 : playback == "loop" ? 1 : 2;
        info.playbackSpeed = static_cast<float>(Number(s, "speed", 1, 0, 1e6, where));
        info.playbackSpeedType =
            Choice(s, "speed_type", {"frames_per_step", "frames_per_second"}, where) == "frames_per_step";
        info.length = static_cast<float>(Number(s, "length", 60, 0, 1e9, where));
        ForEach(ArrayMember(s, "tracks", where), [&](json_object* t, size_t n) {
            info.tracks.push_back(ReadTrack(*game, t, At(At(where, "tracks"), n), 0));
        });
        game->sequences[static_cast<size_t>(listed->index)] = std::move(info);
    }
}

}  // namespace zvpack_content
