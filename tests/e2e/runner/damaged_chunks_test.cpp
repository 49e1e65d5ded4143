// Damaged data files that once loaded as if nothing were wrong: an audio group whose name lies past
// the end of the file, a sprite frame whose texture entry points at bytes that are no entry, the
// real game cut short at a chunk boundary and the real game with a chunk twice. Each load now ends with the
// chunk's reason.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/audio/assets/audio_asset.h"
#include "runner/graphics/shader/shader.h"
#include "tests/e2e/content_game.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/images.h"
#include "tools/zvpack/lib/sond.h"

namespace e2e_damaged_chunks {

namespace {

constexpr size_t kTexturePageEntryBytes = 22;

// The payload offset of the first chunk with this id.
size_t PayloadOf(const std::vector<uint8_t>& bytes, const char* id) {
    for (size_t at = 8; at + 8 <= bytes.size();) {
        uint32_t length = 0;
        std::memcpy(&length, bytes.data() + at + 4, 4);
        if (std::memcmp(bytes.data() + at, id, 4) == 0) return at + 8;
        at += 8 + length;
    }
    ADD_FAILURE() << "no chunk " << id;
    return 0;
}

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// The probe game with one sprite of two frames; `frameAfterEntries` points its second frame just past
// the last texture entry.
E2EOptions SpriteGame(bool frameAfterEntries) {
    ProbeGameSetup setup;
    setup.moreChunks = [frameAfterEntries](DataFileWriter& w) {
        const std::vector<uint8_t> pixels(8 * 8 * 4, 0xFF);
        TexturePageInfo page;
        page.width = page.height = 8;
        page.data = Zvpack_EncodeQoif(pixels.data(), 8, 8, false);
        Zvpack_WriteTXTR(w, {page});
        const std::vector<size_t> at = Zvpack_WriteTPAG(w, {{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}});
        SpriteInfo s;
        s.name = "spr_two";
        s.width = s.height = 8;
        s.bboxRight = s.bboxBottom = 7;
        s.frames = {{"TPAG", at[0]}, {"TPAG", frameAfterEntries ? at[0] + kTexturePageEntryBytes : at[0]}};
        Zvpack_WriteSPRT(w, {s});
    };
    return ProbeGameOptions(StepProbe_Table(), setup);
}

E2EOptions AudioGroupGame() {
    ProbeGameSetup setup;
    setup.moreChunks = [](DataFileWriter& w) {
        Zvpack_WriteAGRP(w, {std::string("audiogroup_default"), std::string("audiogroup_music")});
    };
    return ProbeGameOptions(StepProbe_Table(), setup);
}

TEST(DamagedChunks, AnAudioGroupWhoseNameLiesPastTheEndOfTheFileEndsTheLoad) {
    E2EOptions options = AudioGroupGame();
    {
        E2EHarness intact(options);
        ASSERT_TRUE(intact.Start());
    }
    std::vector<uint8_t>& bytes = options.dataFile;
    const size_t agrp = PayloadOf(bytes, "AGRP");
    const uint32_t record = U32At(bytes, agrp + 8);  // the second group's record
    const uint32_t far = static_cast<uint32_t>(bytes.size()) + 64;
    std::memcpy(bytes.data() + record, &far, 4);
    E2EHarness h(options);
    EXPECT_FALSE(h.Start());
    EXPECT_TRUE(h.ConsoleHas("AGRP chunk: a group's name lies outside the file"));
}

TEST(DamagedChunks, ASpriteFrameJustPastTheLastTextureEntryEndsTheLoad) {
    {
        E2EHarness intact(SpriteGame(false));
        ASSERT_TRUE(intact.Start());
    }
    E2EHarness h(SpriteGame(true));
    EXPECT_FALSE(h.Start());
    EXPECT_TRUE(h.ConsoleHas("Damaged SPRT chunk: sprite 0: a frame entry is no texture entry"));
}

// The real game's data file cut short just before one of its chunks, its length fixed: the load ends
// naming the chunk that what is left needs (and the game's other main chunks that went with it),
// never starting a game of no rooms or a blank window.
TEST(DamagedChunks, TheRealGameCutShortAtAChunkBoundaryEndsTheLoadNamingWhatIsMissing) {
    E2EOptions whole = ContentGame_RealGame();
    ContentCommand_HoldDataFile(&whole);
    ASSERT_FALSE(whole.dataFile.empty());
    const struct {
        const char* cutBefore;
        const char* line;
        const char* ending;
    } cases[] = {
        {"ROOM", "The game data file has no ROOM chunk, which its room order names",
         "; it has no TXTR, OBJT, FONT, SCPT or SPRT chunk either (is the file cut short?)"},
        {"TXTR", "The game data file has no TXTR chunk, which the texture entries of its TPAG chunk lie on",
         "; it has no OBJT, FONT, SCPT or SPRT chunk either (is the file cut short?)"},
        {"OBJT", "The game data file has no OBJT chunk, which the instances of room ",
         "; it has no FONT, SCPT or SPRT chunk either (is the file cut short?)"},
        {"FONT", "The game data file has no SPRT chunk, which object ",
         "; it has no FONT or SCPT chunk either (is the file cut short?)"},
        {"SCPT", "The game data file has no SPRT chunk, which object ",
         "names a sprite of; it has no SCPT chunk either (is the file cut short?)"},
        {"SPRT", "The game data file has no SPRT chunk, which object ",
         "names a sprite of (is the file cut short?)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cutBefore);
        E2EOptions options = whole;
        std::vector<uint8_t>& bytes = options.dataFile;
        bytes.resize(PayloadOf(bytes, c.cutBefore) - 8);
        const uint32_t form = static_cast<uint32_t>(bytes.size() - 8);
        std::memcpy(bytes.data() + 4, &form, 4);
        {
            E2EHarness h(options);
            EXPECT_FALSE(h.Start());
            EXPECT_TRUE(h.ConsoleHas(c.line));
            EXPECT_TRUE(h.ConsoleHas(c.ending));
        }
        // The sounds and groups read before the load failed went with the runner.
        EXPECT_TRUE(Audio_GetAssetTables().assets.empty());
        EXPECT_TRUE(Audio_GetAssetTables().names.empty());
    }
}

// A chunk that appears twice makes the file's tables ambiguous: whichever copy a reader took, the
// file is not what was built. Every kind is refused alike, before any is read.
TEST(DamagedChunks, TheRealGameWithAChunkTwiceEndsTheLoadNamingIt) {
    E2EOptions whole = ContentGame_RealGame();
    ContentCommand_HoldDataFile(&whole);
    ASSERT_FALSE(whole.dataFile.empty());
    for (const char* id : {"SPRT", "OBJT", "ROOM", "CODE", "TXTR"}) {
        SCOPED_TRACE(id);
        E2EOptions options = whole;
        std::vector<uint8_t>& bytes = options.dataFile;
        const size_t at = PayloadOf(bytes, id) - 8;
        const std::vector<uint8_t> chunk(bytes.begin() + at, bytes.begin() + at + 8 + U32At(bytes, at + 4));
        const size_t copyAt = bytes.size();
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        const uint32_t form = static_cast<uint32_t>(bytes.size() - 8);
        std::memcpy(bytes.data() + 4, &form, 4);
        E2EHarness h(options);
        EXPECT_FALSE(h.Start());
        EXPECT_TRUE(h.ConsoleHas("The game data file " + h.GameFolder() + "/data.win is damaged: chunk " +
                                 std::string(id) +
                                 " appears twice (at " + std::to_string(at) + " and " +
                                 std::to_string(copyAt) + ")"))
            << h.ConsoleText();
        EXPECT_EQ(h.ExitCode(), 1);
    }
}

// A chunk renamed (any chunk, the header among them) or a file whose mark is not the container's is
// refused in one line that names the file, the chunk and where it lies, before any chunk is read.
TEST(DamagedChunks, TheRealGameWithARenamedChunkOrMarkEndsTheLoadNamingIt) {
    E2EOptions whole = ContentGame_RealGame();
    ContentCommand_HoldDataFile(&whole);
    ASSERT_FALSE(whole.dataFile.empty());
    const struct {
        const char* id;
        const char* renamed;
        const char* ending;
    } cases[] = {
        {"SPRT", "SPRX", ""},
        {"OBJT", "TJBO", ""},
        {"GEN8", "GEN9", ", and no GEN8 chunk, which holds the game's header"},
        {"FORM", "MROF", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.renamed);
        E2EOptions options = whole;
        std::vector<uint8_t>& bytes = options.dataFile;
        const bool mark = std::string(c.id) == "FORM";
        const size_t at = mark ? 0 : PayloadOf(bytes, c.id) - 8;
        std::memcpy(bytes.data() + at, c.renamed, 4);
        E2EHarness h(options);
        EXPECT_FALSE(h.Start());
        EXPECT_EQ(h.ExitCode(), 1);
        const std::string file = h.GameFolder() + "/data.win";
        const std::string line =
            mark ? "The game data file " + file + " does not start with FORM (it starts with MROF)"
                 : "The game data file " + file + " holds a chunk this runner does not know: " + c.renamed +
                       " at offset " + std::to_string(at) + c.ending;
        EXPECT_TRUE(h.ConsoleHas(line)) << line << "\n" << h.ConsoleText();
        EXPECT_FALSE(h.ConsoleHas("record 1 is damaged")) << h.ConsoleText();
        EXPECT_FALSE(h.ConsoleHas("Entering main loop")) << h.ConsoleText();
    }
}

// The real game's first shader entry with its vertex blob past the end of the file: the load ends
// naming the shader, and no shader of the chunk is kept.
TEST(DamagedChunks, TheRealGameWithAShaderBlobPastTheEndEndsTheLoadNamingTheShader) {
    E2EOptions options = ContentGame_RealGame();
    ContentCommand_HoldDataFile(&options);
    std::vector<uint8_t>& bytes = options.dataFile;
    const size_t shdr = PayloadOf(bytes, "SHDR");
    ASSERT_GT(U32At(bytes, shdr), 0u);
    const uint32_t entry = U32At(bytes, shdr + 4);
    const std::string name(reinterpret_cast<const char*>(bytes.data() + U32At(bytes, entry)));
    const uint32_t far = static_cast<uint32_t>(bytes.size()) + 64;
    std::memcpy(bytes.data() + entry + 32, &far, 4);  // the vertex blob's offset
    E2EHarness h(options);
    EXPECT_FALSE(h.Start());
    EXPECT_TRUE(h.ConsoleHas("Damaged SHDR chunk: shader 0 (" + name + ") has a shader text outside the file"))
        << h.ConsoleText();
    EXPECT_EQ(Shader_Count(), 0);
}

}  // namespace

}  // namespace e2e_damaged_chunks
