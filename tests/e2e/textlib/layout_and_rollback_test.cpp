// A rollback load in a running game puts the instances it keeps back on their layers: the saved
// record holds no layer, so the load reconciles each kept instance's layer id with the layer that
// holds it. The layout chain's fuzz corpus builds whole models in the running library game, and
// the Devanagari stage's visual order is held against an outside shaper with a real Devanagari font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <hb.h>

#include "runner/net/rollback/session.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/world/layer.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tests/fuzz/stages_fuzz_body.h"
#include "tests/textlib/fixture_font.h"
#include "tests/textlib/krutidev_font.h"
#include "tests/textlib/textlib_game.h"

namespace e2e_layout_and_rollback {

namespace {

constexpr int kObjBox = 1;

ProbeGameSetup RollbackLayersSetup() {
    ProbeGameSetup setup;
    setup.displayName = "e2e rollback layers";
    ObjectInfo box;
    box.name = "obj_box";
    box.managed = true;
    setup.moreObjects = {box};
    return setup;
}

CInstance* CreateOn(CInstance* self, const char* layer) {
    const Val id = Call(self, "instance_create_layer", {Val(0), Val(0), Val(layer), Val(kObjBox)});
    return Instance_Find(static_cast<int32_t>(id.Real()));
}

// Where an instance is: the id it names and the layer whose element holds it.
struct Place {
    int32_t named, holder;
    bool onLayer;
    bool operator==(const Place&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Place& p) {
        return out << "named " << p.named << ", held by " << p.holder << (p.onLayer ? ", on a layer" : "");
    }
};
Place PlaceOf(const CInstance* inst) {
    return {inst->layerId, Layer_GetInstanceLayerId(g_RunRoom, inst->id),
            (inst->instFlags & InstanceFlags::OnLayer) != 0};
}

}  // namespace

TEST(LayoutAndRollbackE2E, RollbackLoadPutsKeptInstancesBackOnTheirLayers) {
    E2EHarness h(ProbeGameOptions(StepProbe_Table(), RollbackLayersSetup()));
    ASSERT_TRUE(h.Start());
    ASSERT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
        const auto layer = [&](const char* name, int depth) {
            return static_cast<int32_t>(Call(self, "layer_create", {Val(depth), Val(name)}).Real());
        };
        const int32_t home = layer("home", 100), other = layer("other", 200), gone = layer("gone", 300);
        CInstance* stale = CreateOn(self, "home");      // still held by home, naming another layer
        CInstance* dropped = CreateOn(self, "home");    // held by no layer, naming another layer
        CInstance* orphan = CreateOn(self, "home");     // held by no layer, naming a destroyed one
        CInstance* untouched = CreateOn(self, "home");  // left as it was
        ASSERT_TRUE(stale && dropped && orphan && untouched);
        std::vector<uint8_t> bytes;
        std::vector<int32_t> ids;
        ASSERT_TRUE(Rollback_GetListener()->SaveState(&bytes, &ids));

        CLayer* homeLayer = Layer_FindById(g_RunRoom, home);
        stale->layerId = other;
        Layer_RemoveInstanceFromLayer(g_RunRoom, homeLayer, dropped);
        dropped->layerId = other;
        Layer_RemoveInstanceFromLayer(g_RunRoom, homeLayer, orphan);
        orphan->layerId = gone;
        Call(self, "layer_destroy", {Val(gone)});
        ASSERT_EQ(Layer_FindById(g_RunRoom, gone), nullptr);

        ASSERT_TRUE(Rollback_GetListener()->LoadState(bytes.data(), bytes.size(), &ids));
        EXPECT_EQ(PlaceOf(stale), (Place{home, home, true}));
        EXPECT_EQ(PlaceOf(dropped), (Place{other, other, true}));
        EXPECT_EQ(PlaceOf(untouched), (Place{home, home, true}));
        // The named layer is gone: the instance goes by its saved depth.
        const Place orphanPlace = PlaceOf(orphan);
        EXPECT_TRUE(orphanPlace.onLayer);
        EXPECT_NE(orphanPlace.named, -1);
        EXPECT_EQ(orphanPlace.named, orphanPlace.holder);
        EXPECT_EQ(Call(self, "layer_get_depth", {Val(orphanPlace.named)}).Real(), 100);
        EXPECT_EQ(orphan->depth, 100);
    }));
    // The restored instances are drawn and stepped from their layers in the frames after.
    h.RunFrames(2);
    EXPECT_EQ(h.InstanceCount("obj_box"), 4);
}

// Every file of the layout fuzz corpus builds a model whose quads lie inside their pages' boxes, or
// ends in a caught library error.
TEST(LayoutAndRollbackE2E, TheLayoutFuzzCorpusBuildsWithQuadsInsideThePages) {
    const char* fixtures = std::getenv("ZV_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    const std::filesystem::path folder = std::filesystem::path(fixtures) / "fuzz" / "stages";
    E2EHarness h(TextFixture_Options());
    ASSERT_TRUE(h.Start());
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        ASSERT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
            zv::Script script("probe", self, self);
            std::string why;
            EXPECT_TRUE(StagesFuzz_OneInput(bytes.data(), bytes.size(), &why)) << entry.path() << ": " << why;
        }));
        ++files;
    }
    EXPECT_GE(files, 10u);
}

// A justified line reaches the alignment width through its gaps: the page and model boxes take the
// whole line, so every quad stays inside them.
TEST(LayoutAndRollbackE2E, JustifiedLinesLieInsideTheModelsBox) {
    using namespace zv;
    using namespace zv::textlib;
    E2EHarness h(TextFixture_Options());
    ASSERT_TRUE(h.Start());
    ASSERT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
        Script script("probe", self, self);
        // Words of 40 and spaces of 5: two lines of 85 spread to 120, then a last line of 40.
        Value element = TextElement_Minimal("[fa_justify]aaaa bbbb cccc dddd eeee", textfixture::kFont);
        element[v___wrap_apply] = true;
        element[v___wrap_max_width] = 120;
        Value model = TextElement_NewModel(element, "justified");
        ASSERT_EQ(Invoke(model, v___get_line_count, 0).Real(), 3);
        EXPECT_EQ(model[v___min_x].Real(), 0);
        EXPECT_EQ(model[v___max_x].Real(), 120);
        EXPECT_EQ(Invoke(model, v___get_width).Real(), 121);
        Value page = model[v___pages_array].Get()[0];
        EXPECT_EQ(page[v___max_x].Real(), 120);
        EXPECT_TRUE(StagesFuzz_QuadsInside(page));
    }));
}

// ---- Devanagari visual order against the outside shaper ----------------------------------------

namespace {

constexpr const char* kDevanagariFont = "/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf";

// The Devanagari letters and signs the words below use, by the font's glyph-name parts (a part
// "kadeva" or "ka", a ligature "kadeva_viramadeva_ssadeva", a variant "isigndeva.alt4").
const std::map<std::string, std::u32string>& GlyphNameParts() {
    static const std::map<std::string, std::u32string> parts = {
        {"ka", U"\u0915"},     {"qa", U"\u0915\u093C"}, {"ta", U"\u0924"},     {"tha", U"\u0925"},
        {"tta", U"\u091F"},    {"dha", U"\u0927"},      {"na", U"\u0928"},     {"pa", U"\u092A"},
        {"ba", U"\u092C"},     {"ma", U"\u092E"},       {"ya", U"\u092F"},     {"ra", U"\u0930"},
        {"va", U"\u0935"},     {"ssa", U"\u0937"},      {"sa", U"\u0938"},     {"ha", U"\u0939"},
        {"virama", U"\u094D"}, {"isign", U"\u093F"},    {"iisign", U"\u0940"}, {"aasign", U"\u093E"},
    };
    return parts;
}

// The characters of the shaped glyphs in visual order, each glyph spelt by its name's parts.
std::u32string ShaperVisual(hb_font_t* font, const std::u32string& word) {
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(word.data()), static_cast<int>(word.size()),
                        0, static_cast<int>(word.size()));
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HB_SCRIPT_DEVANAGARI);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer, &count);
    std::u32string visual;
    for (unsigned g = 0; g < count; ++g) {
        char name[64] = {};
        hb_font_get_glyph_name(font, glyphs[g].codepoint, name, sizeof name);
        std::string full = name;
        full = full.substr(0, full.find('.'));
        for (size_t start = 0; start <= full.size();) {
            const size_t end = std::min(full.find('_', start), full.size());
            std::string part = full.substr(start, end - start);
            if (part.size() > 4 && part.ends_with("deva")) part.resize(part.size() - 4);
            const auto found = GlyphNameParts().find(part);
            if (found == GlyphNameParts().end()) {
                ADD_FAILURE() << "glyph name part " << part << " of " << name;
                visual += U'?';
            } else {
                visual += found->second;
            }
            start = end + 1;
        }
    }
    hb_buffer_destroy(buffer);
    return visual;
}

// Stage 3's KrutiDev codes read back as Devanagari through the library's own lookup table (the
// longest KrutiDev run first; of several spellings the shortest), with the short i and the reph,
// which the stage writes itself.
class KrutidevReader {
  public:
    KrutidevReader() {
        using namespace zv;
        using namespace zv::textlib;
        const Value map = Call(zvl_Script___vevizuri_get_krutidev_lookup_map);
        for (Value key = Call(f_ds_map_find_first, map); !key.IsUndefined();
             key = Call(f_ds_map_find_next, map, key)) {
            std::u32string devanagari;
            for (int64_t packed = key.Int64(); packed != 0; packed >>= 16)
                devanagari += static_cast<char32_t>(packed & 0xFFFF);
            Value codes = Call(f_ds_map_find_value, map, key);
            std::vector<int32_t> krutidev;
            for (int32_t i = 0; i < Call(f_array_length, codes).Int(); ++i)
                krutidev.push_back(codes[i].Get().Int());
            Add(krutidev, devanagari);
        }
        Add({102}, U"\u093F");
        Add({90}, U"\u0930\u094D");
    }
    std::u32string Read(const std::vector<double>& codes) const {
        std::vector<int32_t> krutidev;
        for (double c : codes)
            if (c > 0) krutidev.push_back(static_cast<int32_t>(c >= 65535 ? c - 65535 : c));
        std::u32string out;
        for (size_t i = 0; i < krutidev.size();) {
            size_t length = 0;
            for (const auto& [run, devanagari] : spellings_)
                if (run.size() > length && i + run.size() <= krutidev.size() &&
                    std::equal(run.begin(), run.end(), krutidev.begin() + static_cast<std::ptrdiff_t>(i))) {
                    length = run.size();
                }
            if (length == 0) {
                out += U'?';
                ++i;
                continue;
            }
            out += spellings_.at(
                std::vector<int32_t>(krutidev.begin() + static_cast<std::ptrdiff_t>(i),
                                     krutidev.begin() + static_cast<std::ptrdiff_t>(i + length)));
            i += length;
        }
        return out;
    }

  private:
    void Add(const std::vector<int32_t>& krutidev, const std::u32string& devanagari) {
        auto [it, added] = spellings_.emplace(krutidev, devanagari);
        if (!added && (devanagari.size() < it->second.size() ||
                       (devanagari.size() == it->second.size() && devanagari < it->second)))
            it->second = devanagari;
    }
    std::map<std::vector<int32_t>, std::u32string> spellings_;
};

std::string Utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

// Words with the short i and the reph: stage 3's visual order against the shaper's with the Lohit
// Devanagari font. The library writes KrutiDev's glyph order, so a few words differ by design.
TEST(LayoutAndRollbackE2E, DevanagariVisualOrderMatchesTheShaperSaveKrutidevsOwnForms) {
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(kDevanagariFont);
    ASSERT_NE(blob, nullptr) << kDevanagariFont;
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    struct Case {
        std::u32string word;
        std::u32string knownDifference = {};  // the library's order where it differs by design
    } cases[] = {
        {U"\u0915\u093F"},                          // ki: the short i before its consonant
        {U"\u0915\u093F\u0924\u093E\u092C"},        // kitab
        {U"\u0939\u093F\u092E"},                    // him
        {U"\u0927\u0930\u094D\u092E"},              // dharm: the reph after its consonant
        {U"\u0930\u094D\u0915\u093E"},              // the reph after the consonant and its aa sign
        {U"\u0915\u093E\u0930\u094D\u092F"},        // karya
        {U"\u092A\u0930\u094D\u092F\u091F\u0928"},  // paryatan
        {U"\u0930\u094D\u0915\u093F"},              // reph and short i on one consonant
        {U"\u0915\u0940\u0930\u094D\u0924\u093F"},  // kirti
        {U"\u0915\u0930\u094D"},                    // a reph at the very end stays
        // KrutiDev writes a conjunct's half form before the short i, which stands before the last
        // consonant only; the shaper puts it before the whole conjunct.
        {U"\u0915\u094D\u0937\u093F", U"\u0915\u094D\u093F\u0937"},
        {U"\u0938\u094D\u0925\u093F", U"\u0938\u094D\u093F\u0925"},
        // KrutiDev has no ka with nukta: the nukta is dropped, the order is the shaper's.
        {U"\u0958\u093F", U"\u093F\u0915"},
    };
    E2EHarness h(TextlibProbe_Options());
    ASSERT_TRUE(h.Start());
    ASSERT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
        using namespace zv::textlib;
        zv::Script script("probe", self, self);
        KrutidevFont();
        const KrutidevReader reader;
        for (const Case& c : cases) {
            const std::u32string shaper = ShaperVisual(font, c.word);
            const std::u32string library = reader.Read(Krutidev(c.word));
            if (c.knownDifference.empty()) {
                EXPECT_EQ(Utf8(library), Utf8(shaper)) << Utf8(c.word);
            } else {
                EXPECT_EQ(Utf8(library), Utf8(c.knownDifference)) << Utf8(c.word);
                EXPECT_NE(Utf8(library), Utf8(shaper)) << Utf8(c.word) << ": no longer a difference";
            }
        }
    }));
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}

}  // namespace e2e_layout_and_rollback
