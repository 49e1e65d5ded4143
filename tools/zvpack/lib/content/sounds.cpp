// Sounds synthesised here.
#include "tools/zvpack/lib/content/content_internal.h"

#include "tools/zvpack/lib/sond.h"

namespace zvpack_content {

// Sounds are synthesised here and stored in the data file (group 0), as WAV or Ogg Vorbis; a sound's
// blob takes the group slot of its index.
void ReadSounds(Game* game) {
    game->sounds.resize(game->catalogue.Count(kKindSound));
    game->soundData.resize(game->sounds.size());
    for (const Listed* listed : game->catalogue.Entries(kKindSound)) {
        json_object* s = listed->entry;
        const std::string& where = listed->where;
        Keys(s, where,
             {"name", "index", "wave", "frequency", "seconds", "amplitude", "rate", "channels", "attack",
              "decay", "sustain", "release", "seed", "gain", "format", "decode"});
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
        info.groupSlot = listed->index;
        std::vector<uint8_t> blob;
        if (format == "wav") {
            if (Member(s, "decode")) FailAt(At(where, "decode"), "only an ogg sound is decoded");
            info.kind = kSoundUncompressed;
            blob = Zvpack_EncodeWav(pcm, recipe.rate, recipe.channels);
        } else {
            // Decoded once when its group is prepared, or while it plays (sync groups need that).
            const std::string decode = Choice(s, "decode", {"load", "play"}, where);
            info.kind = decode == "load" ? kSoundDecodedOnLoad : kSoundCompressed;
            const OggEncoder encode = Zvpack_GetOggEncoder();
            if (!encode) FailAt(At(where, "format"), "this build cannot encode Ogg Vorbis");
            if (!encode(pcm, recipe.rate, recipe.channels, &blob))
                FailAt(where, "the Ogg Vorbis encoder failed");
        }
        game->sounds[static_cast<size_t>(listed->index)] = info;
        game->soundData[static_cast<size_t>(listed->index)] = std::move(blob);
    }
}

}  // namespace zvpack_content
