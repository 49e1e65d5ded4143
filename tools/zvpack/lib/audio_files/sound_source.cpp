#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "tools/zvpack/lib/audio_files/audio_files.h"
#include "tools/zvpack/lib/cache/content_cache.h"
#include "tools/zvpack/lib/content_file.h"
#include "tools/zvpack/lib/json_fields.h"
#include "tools/zvpack/lib/sond.h"

namespace {

enum class Source { Wav, Ogg, Synth };

SynthRecipe ReadRecipe(zvpack_json::Fields& f, const SynthRecipe& defaults = SynthRecipe{}) {
    SynthRecipe r = defaults;
    r.wave = [&] {
        static const char* const kWaves[] = {"sine", "square", "saw", "noise"};
        const std::string wave =
            f.Choice("wave", kWaves[static_cast<int>(defaults.wave)], {"sine", "square", "saw", "noise"});
        return wave == "square"  ? SynthWave::Square
               : wave == "saw"   ? SynthWave::Saw
               : wave == "noise" ? SynthWave::Noise
                                 : SynthWave::Sine;
    }();
    r.frequency = f.Number("frequency", defaults.frequency, 1.0, 20000.0);
    r.seconds = f.Number("seconds", defaults.seconds, 0.001, 600.0);
    r.amplitude = f.Number("amplitude", defaults.amplitude, 0.0, 1.0);
    r.rate = f.Int("rate", defaults.rate, 8000, 48000);
    r.channels = f.Int("channels", defaults.channels, 1, 2);
    r.attack = f.Number("attack", defaults.attack, 0.0, 600.0);
    r.decay = f.Number("decay", defaults.decay, 0.0, 600.0);
    r.sustain = f.Number("sustain", defaults.sustain, 0.0, 1.0);
    r.release = f.Number("release", defaults.release, 0.0, 600.0);
    r.seed = static_cast<uint32_t>(f.Int("seed", static_cast<int32_t>(defaults.seed), 1, 0x7FFFFFFF));
    return r;
}

// "notes": tones mixed into one sound of the entry's length, each {"at" (seconds from the start), and
// the tone keys, the entry's own being the defaults}. A note running past the end goes on from the
// start, so a loop's last notes ring into its first ones and the loop has no seam.
std::vector<int16_t> MixNotes(json_object* notes, const SynthRecipe& sound, const std::string& where) {
    const size_t frames = static_cast<size_t>(sound.seconds * sound.rate + 0.5);
    const size_t width = static_cast<size_t>(sound.channels);
    std::vector<int32_t> mix(std::max<size_t>(frames, 1) * width, 0);
    for (size_t i = 0; i < json_object_array_length(notes); ++i) {
        zvpack_json::Fields n(json_object_array_get_idx(notes, i), zvpack_json::At(where, i));
        const double at = n.Number("at", 0.0, 0.0, sound.seconds);
        if (n.Take("rate") || n.Take("channels"))
            zvpack_json::FailAt(n.Where(), "a note has the rate and channels of its sound");
        const SynthRecipe recipe = ReadRecipe(n, sound);
        n.Finish();
        const std::vector<int16_t> pcm = Zvpack_SynthesisePcm(recipe);
        const size_t start = static_cast<size_t>(at * sound.rate + 0.5) * width;
        for (size_t k = 0; k < pcm.size(); ++k) mix[(start + k) % mix.size()] += pcm[k];
    }
    std::vector<int16_t> out(mix.size());
    for (size_t k = 0; k < mix.size(); ++k) out[k] = static_cast<int16_t>(std::clamp(mix[k], -32768, 32767));
    return out;
}

std::vector<uint8_t> ReadFile(const std::string& path, const std::string& where) {
    std::string bytes, why;
    if (!Zvpack_ReadContentFile(path, &bytes, &why))
        zvpack_json::FailAt(where, "%s", Zvpack_ReadFault("\"" + path + "\"", why).c_str());
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void Prepare(json_object* sound, const std::string& folder, const std::string& name,
             const std::vector<std::string>& callerKeys, ContentCache* cache, PreparedSound* out) {
    zvpack_json::Fields f(sound, "");
    f.Allow(callerKeys);
    Source source = Source::Synth;
    std::vector<uint8_t> file;
    WavSound wav;
    OggFacts ogg;
    std::string why;
    if (std::optional<std::string> path = f.OptionalText("file")) {
        const std::string fault = Zvpack_ContentNameFault(folder, *path);
        if (!fault.empty()) zvpack_json::FailAt(f.At("file"), "\"%s\" %s", path->c_str(), fault.c_str());
        const std::string full = path->empty() || folder.empty() ? *path : folder + "/" + *path;
        file = ReadFile(full, f.At("file"));
        if (file.size() >= 4 && std::equal(file.begin(), file.begin() + 4, "OggS")) {
            if (!Zvpack_CheckOgg(file, &ogg, &why))
                zvpack_json::FailAt(f.At("file"), "%s: %s", path->c_str(), why.c_str());
            source = Source::Ogg;
        } else {
            if (!Zvpack_ReadWav(file, &wav, &why))
                zvpack_json::FailAt(f.At("file"), "%s: %s", path->c_str(), why.c_str());
            source = Source::Wav;
        }
    }
    SynthRecipe recipe;
    if (source == Source::Synth) {
        recipe = ReadRecipe(f);
        json_object* notes = f.List("notes", false);
        wav.pcm = notes ? MixNotes(notes, recipe, f.At("notes")) : Zvpack_SynthesisePcm(recipe);
        wav.rate = recipe.rate;
        wav.channels = recipe.channels;
        wav.seconds = recipe.seconds;
    }
    const bool stream = f.Bool("stream", false);
    const std::string format =
        f.Choice("format", source == Source::Ogg || stream ? "ogg" : "wav", {"wav", "ogg"});
    json_object* decodeValue = f.Take("decode");
    const std::string decode = f.Choice("decode", "load", {"load", "play"});
    f.Finish();
    if (source == Source::Ogg && format == "wav")
        zvpack_json::FailAt(f.At("format"), "an Ogg file is stored as it is (\"ogg\")");
    if (stream && format == "wav")
        zvpack_json::FailAt(f.At("format"), "streamed sounds are Ogg files (\"ogg\")");
    if (decodeValue && (format == "wav" || stream))
        zvpack_json::FailAt(f.At("decode"),
                            "only Ogg sounds kept in an audio group are decoded on load or play");

    if (format == "wav") {
        out->kind = kSoundUncompressed;
        out->data = Zvpack_EncodeWav(wav.pcm, wav.rate, wav.channels);
        out->duration = static_cast<float>(wav.seconds);
    } else {
        if (source == Source::Ogg) {
            out->data = std::move(file);
        } else {
            std::string why2;
            if (!Zvpack_EncodeOggCached(cache, wav.pcm, wav.rate, wav.channels, &out->data, &why2))
                zvpack_json::FailAt(f.At("format"), "%s", why2.c_str());
        }
        out->duration = static_cast<float>(source == Source::Ogg ? ogg.seconds : wav.seconds);
        out->kind = stream ? kSoundStreamedFile : decode == "load" ? kSoundDecodedOnLoad : kSoundCompressed;
    }
    out->fileName = stream ? name + ".ogg" : std::string();
}

}  // namespace

bool Zvpack_PrepareSound(json_object* sound, const std::string& folder, const std::string& name,
                         const std::vector<std::string>& callerKeys, ContentCache* cache, PreparedSound* out,
                         std::string* error) {
    try {
        *out = PreparedSound{};
        Prepare(sound, folder, name, callerKeys, cache, out);
        return true;
    } catch (const zvpack_json::FieldError& e) {
        if (error) *error = e.message;
        return false;
    }
}

bool Zvpack_EncodeOggCached(ContentCache* cache, const std::vector<int16_t>& pcm, int32_t rate,
                            int32_t channels, std::vector<uint8_t>* ogg, std::string* error) {
    const OggEncoder encode = Zvpack_GetOggEncoder();
    if (!encode) {
        if (error) *error = "this build cannot encode Ogg Vorbis";
        return false;
    }
    char head[96];
    std::snprintf(head, sizeof head, "ogg %d rate %d channels %d samples ", kZvpackSoundVersion, rate,
                  channels);
    const std::string key = head + Zvpack_DigestHex(pcm.data(), pcm.size() * sizeof(int16_t));
    if (cache && cache->Get(key, ogg)) {
        // A stored file that no longer checks out is encoded again.
        OggFacts facts;
        if (Zvpack_CheckOgg(*ogg, &facts, nullptr)) return true;
    }
    if (!encode(pcm, rate, channels, ogg)) {
        if (error) *error = "the Ogg Vorbis encoder failed";
        return false;
    }
    if (cache) cache->Put(key, *ogg);
    return true;
}

int32_t AudioGroupBlobs::Add(int32_t group, std::vector<uint8_t> blob) {
    auto& list = m_groups[group];
    list.emplace_back(std::move(blob));
    return static_cast<int32_t>(list.size() - 1);
}

std::vector<std::optional<std::vector<uint8_t>>> AudioGroupBlobs::DataFileBlobs() const {
    auto found = m_groups.find(0);
    return found == m_groups.end() ? std::vector<std::optional<std::vector<uint8_t>>>{} : found->second;
}

std::map<std::string, std::vector<uint8_t>> AudioGroupBlobs::GroupFiles(int32_t groupCount) const {
    std::map<std::string, std::vector<uint8_t>> files;
    for (int32_t g = 1; g < groupCount; ++g) {
        auto found = m_groups.find(g);
        files["audiogroup" + std::to_string(g) + ".dat"] = Zvpack_BuildAudioGroupFile(
            found == m_groups.end() ? std::vector<std::optional<std::vector<uint8_t>>>{} : found->second);
    }
    return files;
}
