// Sequences with their track trees: each track's keys show an asset (graphic, sequence, instance and
// particle tracks), a value (real tracks) or a text (text tracks); group tracks hold sub-tracks.
// Moment tracks (a script per key) and message tracks (a broadcast text per key) stand at the root
// only: they are the sequence's own keys, not drawn tracks. A sprite's own sequence has the same
// form, and may hold one frames track (the frame each key's stretch of time shows) at its root.
#include "tools/zvpack/lib/content/content_internal.h"

#include <algorithm>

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
    {"message", 15, "message", kKindCount},  {"frames", 13, "image", kKindCount},
};

// `spriteFrames`: the number of frames of the sprite whose own sequence this is (0: a sequence of
// its own, where a frames track means nothing).
SequenceTrackInfo ReadTrack(const Game& game, json_object* t, const std::string& where, int depth,
                            int32_t spriteFrames) {
    if (depth > 32) FailAt(where, "tracks nest deeper than 32");
    Keys(t, where, {"type", "name", "keys", "tracks"});
    if (!Member(t, "type")) FailAt(At(where, "type"), "is missing");
    const std::string type = Choice(t, "type",
                                    {"graphic", "sequence", "instance", "particles", "real", "text", "group",
                                     "moment", "message", "frames"},
                                    where);
    const TrackKind* kind = nullptr;
    for (const TrackKind& k : kTrackKinds)
        if (type == k.name) kind = &k;
    const bool event = type == "moment" || type == "message";
    if (event && depth > 0)
        FailAt(At(where, "type"), "a %s track stands at the sequence's root only", type.c_str());
    if (event && Member(t, "tracks"))
        FailAt(At(where, "tracks"), "a %s track has no sub-tracks", type.c_str());
    if (type == "frames" && (spriteFrames == 0 || depth > 0))
        FailAt(At(where, "type"), "a frames track stands at the root of a sprite's own sequence only");
    SequenceTrackInfo track;
    track.type = kind->code;
    track.name = OptionalText(t, "name", where).value_or(type);
    ForEach(ArrayMember(t, "keys", where), [&](json_object* k, size_t n) {
        const std::string at = At(At(where, "keys"), n);
        if (type == "text")
            Keys(k, at, {"frame", "length", "text", "font"});
        else if (kind->key)
            Keys(k, at, {"frame", "length", kind->key});
        else
            Keys(k, at, {"frame", "length"});
        SequenceKeyInfo key;
        key.frame = static_cast<float>(Number(k, "frame", 0, 0, 1e9, at));
        key.length = static_cast<float>(Number(k, "length", 1, 0, 1e9, at));
        // A message key whose message is null holds no message.
        json_object* held = nullptr;
        key.noMessage = type == "message" && json_object_object_get_ex(k, "message", &held) && !held;
        if (kind->key && !key.noMessage && !Member(k, kind->key)) FailAt(At(at, kind->key), "is missing");
        if (kind->asset != kKindCount)
            key.objectIndex = Ref(game, kind->asset, k, kind->key, at);
        else if (type == "real")
            key.value = static_cast<float>(Number(k, "value", 0, -1e9, 1e9, at));
        else if (type == "text") {
            key.text = OptionalText(k, "text", at).value_or("");
            if (Member(k, "font")) key.objectIndex = Ref(game, kKindFont, k, "font", at);
        } else if (type == "message" && !key.noMessage)
            key.text = Text(k, "message", at);
        else if (type == "frames")
            key.objectIndex = Int(k, "image", 0, 0, spriteFrames - 1, at);
        track.keys.push_back(std::move(key));
    });
    ForEach(ArrayMember(t, "tracks", where), [&](json_object* sub, size_t n) {
        track.tracks.push_back(ReadTrack(game, sub, At(At(where, "tracks"), n), depth + 1, spriteFrames));
    });
    return track;
}

}  // namespace

SequenceInfo ReadSequence(const Game& game, json_object* s, const std::string& where,
                          const std::vector<const char*>& ownKeys, int32_t spriteFrames) {
    std::vector<const char*> keys = ownKeys;
    for (const char* key : {"playback", "speed", "speed_type", "length", "tracks"}) keys.push_back(key);
    Keys(s, where, keys);
    SequenceInfo info;
    const std::string playback = Choice(s, "playback", {"once", "loop", "back_and_forth"}, where);
    info.playback = playback == "once" ? 0 : playback == "loop" ? 1 : 2;
    info.playbackSpeed = static_cast<float>(Number(s, "speed", 1, 0, 1e6, where));
    info.playbackSpeedType =
        Choice(s, "speed_type", {"frames_per_step", "frames_per_second"}, where) == "frames_per_step";
    info.length = static_cast<float>(Number(s, "length", 60, 0, 1e9, where));
    ForEach(ArrayMember(s, "tracks", where), [&](json_object* t, size_t n) {
        info.tracks.push_back(ReadTrack(game, t, At(At(where, "tracks"), n), 0, spriteFrames));
    });
    if (std::count_if(info.tracks.begin(), info.tracks.end(), [](const auto& t) { return t.type == 13; }) > 1)
        FailAt(At(where, "tracks"), "a sprite's sequence holds one frames track");
    return info;
}

void ReadSequences(Game* game) {
    game->sequences.resize(game->catalogue.Count(kKindSequence));
    for (const Listed* listed : game->catalogue.Entries(kKindSequence)) {
        SequenceInfo info = ReadSequence(*game, listed->entry, listed->where, {"name", "index"}, 0);
        info.name = listed->name;
        game->sequences[static_cast<size_t>(listed->index)] = std::move(info);
    }
}

}  // namespace zvpack_content
