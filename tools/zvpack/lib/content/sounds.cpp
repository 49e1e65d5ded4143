// Sounds synthesised here.
#include "tools/zvpack/lib/content/content_internal.h"

#include "tools/zvpack/lib/sond.h"

namespace zvpack_content {

// Sounds are synthesised here, as WAV or Ogg Vorbis, and stored in their audio group (group 0 in the
// data file, the others in their own files), or streamed from a file of their own beside the data file.
void ReadSounds(Game* game) {
    game->sounds.resize(game->catalogue.Count(kKindSound));
    game->groupData.resize(game->catalogue.Count(kKindAudioGroup));
    for (const Listed* listed : game->catalogue.Entries(kKindAudioGroup))
        if (listed->entry) Keys(listed->entry, listed->where, {"name", "index"});
    for (const Listed* listed : game->catalogue.Entries(kKindSound)) {
        json_object* s = listed->entry;
        const std::string& where = listed->where;
        Keys(s, where,
             {"name", "index", "wave", "frequency", "seconds", "amplitude", "rate", "channels", "attack",
              "decay", "sustain", "release", "seed", "gain", "format", "decode", "group", "stream"});
        SynthRecipe recipe;
        const std::string wave = Choice(s, "wave", {"sine", "square", "saw", "noise"}, where);
        recipe.wave = wave == "sine"     ? SynthWave::Sine
                      : wave == "square" ? SynthWave::Square
                      : wave == "saw"    ? SynthWave::Saw
                                         : SynthWave::Noise;
        recipe.frequency = Number(s, "frequency", 440.0, 1.0, 20000.0, where);
        recipe.seconds = Number(s, "seconds", 0.5, 0.001, 60.0, where);
        recipe.amplitude = Number(s, "amplitude", 0.5, 0.0, 1.0, where);
        recipe.rate = Int(s, "rate", 44100, 8000, 48000, where);
        recipe.channels = Int(s, "channels", 1, 1, 2, where);
        recipe.attack = Number(s, "attack", 0.0, 0.0, 60.0, where);
        recipe.decay = Number(s, "decay", 0.0, 0.0, 60.0, where);
        recipe.sustain = Number(s, "sustain", 1.0, 0.0, 1.0, where);
        recipe.release = Number(s, "release", 0.0, 0.0, 60.0, where);
        recipe.seed = static_cast<uint32_t>(Int(s, "seed", 1, 1, 0x7FFFFFFF, where));
        const std::string format = Choice(s, "format", {"wav", "ogg"}, where);
        const std::vector<int16_t> pcm = Zvpack_SynthesisePcm(recipe);
        SoundInfo info;
        info.name = listed->name;
        info.gain = static_cast<float>(Number(s, "gain", 1.0, 0.0, 1.0, where));
        info.duration = static_cast<float>(recipe.seconds);
        const int32_t group = Ref(*game, kKindAudioGroup, s, "group", where);
        info.group = group < 0 ? 0 : group;
        const bool stream = Bool(s, "stream", false, where);
        if (stream && format != "ogg") FailAt(At(where, "stream"), "a streamed sound is an ogg sound");
        if (stream && Member(s, "group")) FailAt(At(where, "group"), "a streamed sound belongs to no group");
        std::vector<uint8_t> blob;
        if (format == "wav") {
            if (Member(s, "decode")) FailAt(At(where, "decode"), "only an ogg sound is decoded");
            info.kind = kSoundUncompressed;
            blob = Zvpack_EncodeWav(pcm, recipe.rate, recipe.channels);
        } else {
            // Decoded once when its group is prepared, or while it plays (sync groups need that).
            if (stream && Member(s, "decode"))
                FailAt(At(where, "decode"), "a streamed sound is decoded as it plays");
            const std::string decode = Choice(s, "decode", {"load", "play"}, where);
            info.kind = stream             ? kSoundStreamedFile
                        : decode == "load" ? kSoundDecodedOnLoad
                                           : kSoundCompressed;
            const OggEncoder encode = Zvpack_GetOggEncoder();
            if (!encode) FailAt(At(where, "format"), "this build cannot encode Ogg Vorbis");
            if (!encode(pcm, recipe.rate, recipe.channels, &blob))
                FailAt(where, "the Ogg Vorbis encoder failed");
        }
        if (stream) {
            info.fileName = listed->name + ".ogg";
            game->sideFiles[info.fileName] = std::string(blob.begin(), blob.end());
        } else {
            std::vector<std::optional<std::vector<uint8_t>>>& slots =
                game->groupData[static_cast<size_t>(info.group)];
            info.groupSlot = static_cast<int32_t>(slots.size());
            slots.push_back(std::move(blob));
        }
        game->sounds[static_cast<size_t>(listed->index)] = info;
    }
    for (size_t g = 1; g < game->groupData.size(); ++g) {
        const std::vector<uint8_t> file = Zvpack_BuildAudioGroupFile(game->groupData[g]);
        game->sideFiles["audiogroup" + std::to_string(g) + ".dat"] = std::string(file.begin(), file.end());
    }
}

}  // namespace zvpack_content
