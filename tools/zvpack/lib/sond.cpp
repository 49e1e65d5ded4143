#include "tools/zvpack/lib/sond.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A u32 count and one offset slot per entry; answers the slots.
std::vector<size_t> Table(ChunkBuilder& c, size_t count) {
    c.U32(static_cast<uint32_t>(count));
    std::vector<size_t> slots;
    for (size_t i = 0; i < count; ++i) slots.push_back(c.Reserve());
    return slots;
}

void PutBytes(std::vector<uint8_t>* out, const void* bytes, size_t count) {
    const size_t at = out->size();
    out->resize(at + count);
    if (count) std::memcpy(out->data() + at, bytes, count);
}

void PutBlob(std::vector<uint8_t>* out, const std::vector<uint8_t>& blob) {
    const auto length = static_cast<uint32_t>(blob.size());
    PutBytes(out, &length, 4);
    PutBytes(out, blob.data(), blob.size());
}

void PatchU32(std::vector<uint8_t>* out, size_t at, uint32_t v) {
    std::memcpy(out->data() + at, &v, 4);
}

void PutU32(std::vector<uint8_t>* out, uint32_t v) {
    PutBytes(out, &v, 4);
}

void PutText(std::vector<uint8_t>* out, const char* text) {
    PutBytes(out, text, 4);
}

OggEncoder g_oggEncoder = nullptr;

}  // namespace

void Zvpack_WriteSOND(DataFileWriter& writer, const std::vector<std::optional<SoundInfo>>& sounds) {
    ChunkBuilder& c = writer.Chunk("SOND");
    const std::vector<size_t> slots = Table(c, sounds.size());
    for (size_t i = 0; i < sounds.size(); ++i) {
        if (!sounds[i]) continue;
        const SoundInfo& s = *sounds[i];
        c.SetLocal(slots[i], c.Size());
        c.Text(s.name);
        c.I32(s.kind);
        c.U32(0);
        c.Text(s.fileName.empty() ? nullptr : s.fileName.c_str());
        c.U32(0);
        c.F32(s.gain);
        c.U32(0);
        c.I32(s.group);
        c.I32(s.groupSlot);
        c.F32(s.duration);
    }
}

void Zvpack_WriteAUDO(DataFileWriter& writer, const std::vector<std::optional<std::vector<uint8_t>>>& blobs) {
    ChunkBuilder& c = writer.Chunk("AUDO");
    const std::vector<size_t> slots = Table(c, blobs.size());
    for (size_t i = 0; i < blobs.size(); ++i) {
        if (!blobs[i]) continue;
        c.Align4();
        c.SetLocal(slots[i], c.U32(static_cast<uint32_t>(blobs[i]->size())));
        c.Bytes(blobs[i]->data(), blobs[i]->size());
    }
}

void Zvpack_WriteAGRP(DataFileWriter& writer, const std::vector<std::optional<std::string>>& groups) {
    ChunkBuilder& c = writer.Chunk("AGRP");
    const std::vector<size_t> slots = Table(c, groups.size());
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i]) c.SetLocal(slots[i], c.Text(*groups[i]));
}

std::vector<uint8_t> Zvpack_BuildAudioGroupFile(
    const std::vector<std::optional<std::vector<uint8_t>>>& blobs) {
    std::vector<uint8_t> out;
    PutText(&out, "FORM");
    PutU32(&out, 0);
    PutText(&out, "AUDO");
    PutU32(&out, 0);
    PutU32(&out, static_cast<uint32_t>(blobs.size()));
    const size_t table = out.size();
    out.resize(out.size() + 4 * blobs.size(), 0);
    for (size_t i = 0; i < blobs.size(); ++i) {
        if (!blobs[i]) continue;
        while (out.size() % 4) out.push_back(0);
        PatchU32(&out, table + 4 * i, static_cast<uint32_t>(out.size()));
        PutBlob(&out, *blobs[i]);
    }
    PatchU32(&out, 4, static_cast<uint32_t>(out.size() - 8));
    PatchU32(&out, 12, static_cast<uint32_t>(out.size() - 16));
    return out;
}

std::vector<int16_t> Zvpack_SynthesisePcm(const SynthRecipe& recipe) {
    const int32_t channels = std::clamp(recipe.channels, 1, 2);
    const auto frames = static_cast<size_t>(std::max(0.0, recipe.seconds) * recipe.rate);
    std::vector<int16_t> out(frames * static_cast<size_t>(channels));
    uint32_t noise = recipe.seed ? recipe.seed : 1;
    const double releaseStart = recipe.seconds - recipe.release;
    for (size_t f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / recipe.rate;
        const double phase = std::fmod(t * recipe.frequency, 1.0);
        double v = 0.0;
        switch (recipe.wave) {
            case SynthWave::Sine:
                v = std::sin(2.0 * M_PI * phase);
                break;
            case SynthWave::Square:
                v = phase < 0.5 ? 1.0 : -1.0;
                break;
            case SynthWave::Saw:
                v = 2.0 * phase - 1.0;
                break;
            case SynthWave::Noise:
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                v = static_cast<double>(noise) / 2147483648.0 - 1.0;
                break;
        }
        // Attack rises to 1, decay falls to the sustain level, release falls to 0 at the end.
        double envelope = recipe.sustain;
        if (recipe.attack > 0 && t < recipe.attack)
            envelope = t / recipe.attack;
        else if (recipe.decay > 0 && t < recipe.attack + recipe.decay)
            envelope = 1.0 - (1.0 - recipe.sustain) * (t - recipe.attack) / recipe.decay;
        if (recipe.release > 0 && t >= releaseStart)
            envelope *= std::max(0.0, (recipe.seconds - t) / recipe.release);
        const double s = std::clamp(v * envelope * recipe.amplitude, -1.0, 1.0);
        for (int32_t c = 0; c < channels; ++c)
            out[f * channels + c] = static_cast<int16_t>(std::lround(s * 32767.0));
    }
    return out;
}

std::vector<uint8_t> Zvpack_EncodeWav(const std::vector<int16_t>& samples, int32_t rate, int32_t channels) {
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    auto u16 = [&out](uint16_t v) { PutBytes(&out, &v, 2); };
    PutText(&out, "RIFF");
    PutU32(&out, 36 + dataBytes);
    PutText(&out, "WAVE");
    PutText(&out, "fmt ");
    PutU32(&out, 16);
    u16(1);  // PCM
    u16(static_cast<uint16_t>(channels));
    PutU32(&out, static_cast<uint32_t>(rate));
    PutU32(&out, static_cast<uint32_t>(rate * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    PutText(&out, "data");
    PutU32(&out, dataBytes);
    PutBytes(&out, samples.data(), dataBytes);
    return out;
}

void Zvpack_SetOggEncoder(OggEncoder encoder) {
    g_oggEncoder = encoder;
}

OggEncoder Zvpack_GetOggEncoder() {
    return g_oggEncoder;
}
