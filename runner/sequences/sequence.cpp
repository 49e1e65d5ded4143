#include "runner/sequences/sequence.h"

#include <cmath>
#include <memory>
#include <vector>

#include "runner/core/error/console.h"

namespace {

std::vector<std::unique_ptr<CSequence>> g_sequences;
std::vector<std::unique_ptr<CSequenceInstance>> g_instances;

// The head at the ends of the sequence, by its playback mode.
void ApplyPlayback(CSequenceInstance* inst, const CSequence* seq) {
    const float length = seq->length;
    if (length <= 0) {
        inst->headPosition = 0;
        inst->finished = true;
        return;
    }
    float& head = inst->headPosition;
    if (head >= 0 && head < length) return;
    switch (seq->playback) {
        case eSequencePlayback_Loop:
            head = std::fmod(std::fmod(head, length) + length, length);
            break;
        case eSequencePlayback_PingPong:
            head = head < 0 ? -head : 2 * length - head;
            head = std::fmin(std::fmax(head, 0.0f), length);
            inst->headDirection = -inst->headDirection;
            break;
        default:
            head = head < 0 ? 0 : length;
            inst->finished = true;
            break;
    }
}

}  // namespace

bool Sequence_LoadChunk(const ChunkImage& file, size_t bodyOffset, size_t bodyLength) {
    uint32_t n = 0;
    const bool ok = bodyLength >= 4 && file.Has(bodyOffset, bodyLength) && file.Read(bodyOffset, &n) &&
                    (bodyLength - 4) / 4 >= n;
    if (!ok) {
        if (DebugConsole) DebugConsole->Output("SEQN chunk is damaged\n");
        return false;
    }
    // Every record is read before the table changes.
    std::vector<std::unique_ptr<CSequence>> loaded(n);
    for (uint32_t k = 0; k < n; ++k) {
        uint32_t record = 0, nameOffset = 0;
        file.Read(bodyOffset + 4 + size_t{4} * k, &record);
        if (record == 0) continue;
        auto seq = std::make_unique<CSequence>();
        const char* name = nullptr;
        const bool read = file.Read(record, &nameOffset) && (name = file.Text(nameOffset)) != nullptr &&
                          file.Read(size_t{record} + 4, &seq->playback) &&
                          file.Read(size_t{record} + 8, &seq->playbackSpeed) &&
                          file.Read(size_t{record} + 12, &seq->playbackSpeedType) &&
                          file.Read(size_t{record} + 16, &seq->length) && std::isfinite(seq->length);
        if (!read) {
            if (DebugConsole) DebugConsole->Output("SEQN record %u is damaged\n", k);
            return false;
        }
        seq->name = name;
        seq->index = static_cast<int32_t>(k);
        loaded[k] = std::move(seq);
    }
    SequenceInstance_DestroyAll();
    g_sequences = std::move(loaded);
    return true;
}

void Sequence_Clear() {
    SequenceInstance_DestroyAll();
    g_sequences.clear();
}

int32_t Sequence_Count() {
    return static_cast<int32_t>(g_sequences.size());
}

CSequence* Sequence_Get(int32_t index) {
    if (index < 0 || index >= Sequence_Count()) return nullptr;
    return g_sequences[static_cast<size_t>(index)].get();
}

CSequence* Sequence_FindByName(const char* name) {
    if (!name) return nullptr;
    for (auto& s : g_sequences)
        if (s && s->name == name) return s.get();
    return nullptr;
}

CSequenceInstance* SequenceManager::GetInstance(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(g_instances.size())) return nullptr;
    return g_instances[static_cast<size_t>(index)].get();
}

CSequence* SequenceManager::GetSequence(const CSequenceInstance* instance) {
    return instance ? Sequence_Get(instance->sequenceIndex) : nullptr;
}

int32_t SequenceInstance_Create(int32_t sequence, float headPosition, float speedScale) {
    if (!Sequence_Get(sequence)) return -1;
    auto inst = std::make_unique<CSequenceInstance>();
    inst->sequenceIndex = sequence;
    inst->headPosition = inst->lastHeadPosition = headPosition;
    inst->speedScale = speedScale;
    // Slots of destroyed instances are reused, so the table stays as large as the most alive at once.
    for (size_t i = 0; i < g_instances.size(); ++i)
        if (!g_instances[i]) {
            inst->index = static_cast<int32_t>(i);
            g_instances[i] = std::move(inst);
            return static_cast<int32_t>(i);
        }
    inst->index = static_cast<int32_t>(g_instances.size());
    g_instances.push_back(std::move(inst));
    return static_cast<int32_t>(g_instances.size() - 1);
}

void SequenceInstance_Destroy(int32_t index) {
    if (index >= 0 && index < static_cast<int32_t>(g_instances.size()))
        g_instances[static_cast<size_t>(index)].reset();
}

void SequenceInstance_Pause(CSequenceInstance* instance) {
    if (instance) instance->paused = true;
}

void SequenceInstance_Resume(CSequenceInstance* instance) {
    if (instance) instance->paused = false;
}

void SequenceInstance_DestroyAll() {
    g_instances.clear();
}

void Sequence_AdvanceInstances(double gameSpeed) {
    for (auto& inst : g_instances) {
        if (!inst || inst->paused || inst->finished) continue;
        const CSequence* seq = Sequence_Get(inst->sequenceIndex);
        if (!seq) continue;
        double step = seq->playbackSpeed * inst->speedScale * inst->headDirection;
        if (seq->playbackSpeedType != 1) step = gameSpeed > 0 ? step / gameSpeed : 0;
        inst->lastHeadPosition = inst->headPosition;
        inst->headPosition += static_cast<float>(step);
        ApplyPlayback(inst.get(), seq);
    }
}
