// The general-information chunk (GEN8; the header pass also takes GEN7 and GENL).
#include "runner/shell/datafile/game_data.h"

namespace {

// Reads payload fields at offsets from the payload's start with one failure flag, so a short chunk
// is refused once.
class PayloadReader {
  public:
    explicit PayloadReader(const GameDataChunk& chunk)
        : cursor_(chunk.file, chunk.payloadOffset, chunk.payloadOffset, chunk.payloadOffset + chunk.length) {}

    template <typename T>
    T Get(uint32_t offset) {
        return cursor_.At<T>(cursor_.begin + offset);
    }

    // A name offset: 0 gives fallback; any other offset must hold a text.
    const char* Name(uint32_t offset, const char* fallback) {
        const uint32_t at = Get<uint32_t>(offset);
        if (!cursor_.ok || at == 0) return fallback;
        const char* text = cursor_.view.Text(at);
        if (!text) cursor_.ok = false;
        return text;
    }

    bool Ok() const { return cursor_.ok; }

  private:
    ByteCursor cursor_;
};

}  // namespace

// Where the room order lies for a format version.
uint32_t General_RoomOrderOffset(uint8_t version) {
    if (version < 8) return 44;
    if (version <= 9) return 100;
    if (version == 10) return 104;
    if (version == 11) return 112;
    if (version == 12) return 120;
    if (version == 13) return 124;
    return 128;
}

bool General_Parse(const GameDataChunk& chunk, GameDataHeader* out) {
    PayloadReader r(chunk);
    GameDataHeader h;
    h.present = true;
    h.releaseFlag = r.Get<uint8_t>(0);
    h.version = r.Get<uint8_t>(1);
    const uint8_t v = h.version;
    h.configName = r.Name(8, "Default");
    h.firstInstanceId = r.Get<uint32_t>(12);
    h.secondIdCounter = r.Get<uint32_t>(16);
    h.gameId = r.Get<uint32_t>(20);
    for (uint32_t i = 0; i < 4; ++i) h.keptWords[i] = r.Get<uint32_t>(24 + 4 * i);
    h.projectName = r.Name(40, nullptr);
    if (v >= 8) {
        h.windowWidth = r.Get<int32_t>(60);
        h.windowHeight = r.Get<int32_t>(64);
        h.windowFlags = r.Get<uint32_t>(68);
        if (g_GameDataSwitches.inAWindow) h.windowFlags &= ~kGameFlagFullScreen;
        h.kept72 = r.Get<uint32_t>(72);
        for (uint32_t i = 0; i < 16; ++i) h.guid[i] = r.Get<uint8_t>(76 + i);
        h.kept92 = r.Get<uint64_t>(92);
    }
    if (v >= 10) h.displayName = r.Name(100, nullptr);
    if (v >= 11) h.kept104 = r.Get<uint64_t>(104);
    if (v >= 12) h.featureMask = r.Get<uint64_t>(112);
    if (v >= 13) h.kept120 = r.Get<uint32_t>(120);
    if (v >= 14) h.kept124 = r.Get<uint32_t>(124);

    const uint32_t orderAt = General_RoomOrderOffset(v);
    const uint32_t count = r.Get<uint32_t>(orderAt);
    if (r.Ok() && (chunk.length - orderAt - 4) / 4 < count)
        return GameData_Fail("Damaged general chunk: a room order of %u rooms does not fit", count);
    for (uint32_t i = 0; r.Ok() && i < count; ++i) h.roomOrder.push_back(r.Get<int32_t>(orderAt + 4 + 4 * i));
    if (v >= 14) {
        const uint32_t after = orderAt + 4 + 4 * count;
        for (uint32_t i = 0; i < 5; ++i) h.kept64[i] = r.Get<uint64_t>(after + 8 * i);
        h.gameSpeed = r.Get<float>(after + 40);
    }
    h.newLayouts = v >= 15;
    if (!r.Ok())
        return GameData_Fail("Damaged general chunk: %u bytes are too few for format version %u",
                             chunk.length, static_cast<unsigned>(v));
    *out = std::move(h);
    return true;
}

bool General_LoadChunk(const GameDataChunk& chunk) {
    GameDataHeader header;
    if (!General_Parse(chunk, &header)) return false;
    g_GameData.header = std::move(header);
    return true;
}
