// Sounds synthesised here.
#include "tools/zvpack/lib/content/content_internal.h"

#include "tools/zvpack/lib/sond.h"

namespace zvpack_content {

// ---- sounds ---------------------------------------------------------------------------------------

SynthWave WaveOf(const std::string& name, const std::string& where) {
    if (name == "sine") return SynthWave::Sine;
    if (name == "square") return SynthWave::Square;
    if (name == "saw") return SynthWave::Saw;
    if (name == "noise") return SynthWave::Noise;
    Fail("%s: wave \"%s\" is not sine, square, saw or noise", where.c_str(), name.c_str());
}

// Sounds are synthesised here and stored in the data file (group 0), as WAV or Ogg Vorbis.
void ReadSounds(json_object* root, Game* game) {
    ForEach(ArrayMember(root, "sounds", "sounds"), [&](json_object* s, size_t i) {
        const std::string where = Where("sound", i, s);
        SynthRecipe recipe;
        recipe.wave = WaveOf(OptionalText(s, "wave", where).value_or("sine"), where);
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
        const std::string format = OptionalText(s, "format", where).value_or("wav");
        const std::vector<int16_t> pcm = Zvpack_SynthesisePcm(recipe);
        SoundInfo info;
        info.name = Text(s, "name", where);
        info.gain = static_cast<float>(Number(s, "gain", 1.0, 0.0, 1.0, where));
        info.duration = static_cast<float>(recipe.seconds);
        info.groupSlot = static_cast<int32_t>(game->soundData.size());
        std::vector<uint8_t> blob;
        if (format == "wav") {
            info.kind = kSoundUncompressed;
            blob = Zvpack_EncodeWav(pcm, recipe.rate, recipe.channels);
        } else if (format == "ogg") {
            // Decoded once when its group is prepared, or while it plays (sync groups need that).
            const std::string decode = OptionalText(s, "decode", where).value_or("load");
            if (decode != "load" && decode != "play")
                Fail("%s: decode \"%s\" is not load or play", where.c_str(), decode.c_str());
            info.kind = decode == "load" ? kSoundDecodedOnLoad : kSoundCompressed;
            const OggEncoder encode = Zvpack_GetOggEncoder();
            if (!encode) Fail("%s: this build cannot encode Ogg Vorbis", where.c_str());
            if (!encode(pcm, recipe.rate, recipe.channels, &blob))
                Fail("%s: the Ogg Vorbis encoder failed", where.c_str());
        } else {
            Fail("%s: format \"%s\" is not wav or ogg", where.c_str(), format.c_str());
        }
        game->sounds.push_back(info);
        game->soundData.push_back(std::move(blob));
    });
}

}  // namespace zvpack_content
