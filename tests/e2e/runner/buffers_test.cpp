// Binary buffers in a running game: a probe's Step calls the buffer, digest and async built-ins by
// name as compiled code does; asynchronous saves and loads come back through the Save-Load event.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <fstream>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/variable/builtin_catalogue.h"
#include "runner/library/buffer/buffer.h"
#include "runner/library/buffer/gif_writer.h"
#include "runner/graphics/surface/surface.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/platform/platform_query.h"
#include "runner/shell/window/main_window.h"
#include "tests/e2e/builtin_order.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tests/shell/spawn_catcher.h"

namespace e2e_buffers {

namespace {

constexpr int kEventOther = 7;
constexpr double kU8 = 1, kU16 = 3, kU32 = 5, kF64 = 9, kString = 11;

struct Probe {
    std::vector<std::pair<double, double>> events;  // (id, status) of each Save-Load event
};
Probe g_probe;

void ProbeSaveLoad(CInstance* self, CInstance*, CCode*, RValue*) {
    Val map;
    ASSERT_TRUE(AsyncLoad(self, &map));
    const double id = Call(self, "ds_map_find_value", {map, Val("id")}).Real();
    const double status = Call(self, "ds_map_find_value", {map, Val("status")}).Real();
    EXPECT_EQ(Call(self, "ds_map_find_value", {map, Val("error")}).Real(), 0);
    g_probe.events.emplace_back(id, status);
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_probe_Step_0", AsCompiled(&StepProbe_Handler)},
    {"zvl_Object_obj_probe_Other_72", AsCompiled(&ProbeSaveLoad)},
};
const CompiledFunctionTable kTable{kDefs, 2};

class Buffers : public StepProbeTest {
  protected:
    void SetUp() override {
        g_probe = Probe{};
        ProbeGameSetup setup;
        setup.displayName = "e2e buffers";
        setup.probeEvents.resize(8);
        setup.probeEvents[3] = {{0, 0}};
        setup.probeEvents[kEventOther] = {{72, 1}};
        harness_ = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
        ASSERT_TRUE(harness_->Start());
    }
    // Writes into the game's own save area, as another program editing the file would.
    bool WriteSaved(const std::string& name, const std::string& content) {
        FILE* f = std::fopen((std::string(SaveArea_GetPrefix()) + name).c_str(), "wb");
        if (!f) return false;
        const bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
        return std::fclose(f) == 0 && ok;
    }
};

TEST_F(Buffers, ScriptsWriteReadHashAndCompress) {
    InStep([](CInstance* self) {
        Val b = Call(self, "buffer_create", {Val(0), Val(1), Val(1)});
        ASSERT_EQ(b.Kind(), VALUE_REF);
        EXPECT_EQ(Call(self, "buffer_write", {b, Val(kU32), Val(4000000000.0)}).Real(), 0);
        Call(self, "buffer_write", {b, Val(kString), Val("abc")});
        Call(self, "buffer_write", {b, Val(kF64), Val(2.5)});
        EXPECT_EQ(Call(self, "buffer_get_size", {b}).Real(), 16);
        EXPECT_EQ(Call(self, "buffer_tell", {b}).Real(), 16);
        Call(self, "buffer_seek", {b, Val(0), Val(0)});
        EXPECT_EQ(Call(self, "buffer_read", {b, Val(kU32)}).Real(), 4000000000.0);
        EXPECT_EQ(Call(self, "buffer_read", {b, Val(kString)}).Text(), "abc");
        EXPECT_EQ(Call(self, "buffer_read", {b, Val(kF64)}).Real(), 2.5);
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "buffer_read", {b, Val(kU8)});
                  }),
                  "Attempting to read from outside the buffer, returning 0");
        EXPECT_EQ(Call(self, "buffer_peek", {b, Val(4), Val(kString)}).Text(), "abc");
        Call(self, "buffer_poke", {b, Val(0), Val(kU16), Val(0x4142)});
        EXPECT_EQ(Call(self, "buffer_peek", {b, Val(0), Val(kU8)}).Real(), 0x42);

        Val text = Call(self, "buffer_base64_encode", {b, Val(4), Val(3)});
        EXPECT_EQ(text.Text(), "YWJj");
        Val decoded = Call(self, "buffer_base64_decode", {text});
        EXPECT_EQ(Call(self, "buffer_get_size", {decoded}).Real(), 3);
        EXPECT_EQ(Call(self, "buffer_md5", {decoded, Val(0), Val(-1)}).Text(),
                  "900150983cd24fb0d6963f7d28e17f72");
        EXPECT_EQ(Call(self, "buffer_sha1", {decoded, Val(0), Val(-1)}).Text(),
                  "a9993e364706816aba3e25717850c26c9cd0d89d");
        EXPECT_EQ(Call(self, "buffer_crc32", {decoded, Val(0), Val(-1)}).Real(), 3403398717.0);
        EXPECT_EQ(Call(self, "md5_string_utf8", {Val("abc")}).Text(), "900150983cd24fb0d6963f7d28e17f72");
        EXPECT_EQ(Call(self, "sha1_string_utf8", {Val("")}).Text(),
                  "da39a3ee5e6b4b0d3255bfef95601890afd80709");
        // "ab" as 16-bit units: 61 00 62 00.
        Val units = Call(self, "buffer_create", {Val(4), Val(0), Val(1)});
        for (int byte : {0x61, 0, 0x62, 0}) Call(self, "buffer_write", {units, Val(kU8), Val(byte)});
        EXPECT_EQ(Call(self, "md5_string_unicode", {Val("ab")}).Text(),
                  Call(self, "buffer_md5", {units, Val(0), Val(-1)}).Text());
        // U+1F600 as its low 16 bits and then the rest, not as a surrogate pair: 00 F6 01 00.
        EXPECT_EQ(Call(self, "sha1_string_unicode", {Val("\xF0\x9F\x98\x80")}).Text(),
                  "c7caa935d2910f33488d8a17bd12be06d29cee1c");

        // Unsigned 32-bit fills keep values of 2^31 and above.
        Val words = Call(self, "buffer_create", {Val(8), Val(0), Val(4)});
        for (double v : {2147483648.0, 4294967295.0}) {
            Call(self, "buffer_fill", {words, Val(0), Val(kU32), Val(v), Val(8)});
            EXPECT_EQ(Call(self, "buffer_peek", {words, Val(4), Val(kU32)}).Real(), v);
        }

        // Values are read as arguments are: a real past 32 bits wraps (4294967596 is 300, low byte
        // 44); an unsigned write reads a negative unsigned, a fill reads it signed.
        Val mixed = Call(self, "buffer_create", {Val(8), Val(0), Val(1)});
        Call(self, "buffer_write", {mixed, Val(kU8), Val(4294967596.0)});
        EXPECT_EQ(Call(self, "buffer_peek", {mixed, Val(0), Val(kU8)}).Real(), 44);
        Call(self, "buffer_poke", {mixed, Val(4), Val(kU32), Val(-3000000000.0)});
        EXPECT_EQ(Call(self, "buffer_peek", {mixed, Val(4), Val(kU32)}).Real(), 2147483648.0);
        Call(self, "buffer_fill", {mixed, Val(4), Val(kU32), Val(-3000000000.0), Val(4)});
        EXPECT_EQ(Call(self, "buffer_peek", {mixed, Val(4), Val(kU32)}).Real(), 1294967296.0);

        Val big = Call(self, "buffer_create", {Val(4096), Val(0), Val(1)});
        Call(self, "buffer_fill", {big, Val(0), Val(kU8), Val(7), Val(4096)});
        Val packed = Call(self, "buffer_compress", {big, Val(0), Val(-1)});
        ASSERT_EQ(packed.Kind(), VALUE_REF);
        EXPECT_LT(Call(self, "buffer_get_size", {packed}).Real(), 100);
        Val unpacked = Call(self, "buffer_decompress", {packed});
        EXPECT_EQ(Call(self, "buffer_get_size", {unpacked}).Real(), 4096);
        EXPECT_EQ(Call(self, "buffer_peek", {unpacked, Val(4095), Val(kU8)}).Real(), 7);
        EXPECT_EQ(Call(self, "buffer_decompress", {big}).Real(), -1);  // not a zlib stream

        Call(self, "buffer_copy", {big, Val(0), Val(2), b, Val(14)});
        EXPECT_EQ(Call(self, "buffer_peek", {b, Val(15), Val(kU8)}).Real(), 7);
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "buffer_copy", {b, Val(0), Val(1), b, Val(0)});
                  }),
                  "Source and Destination buffers can't be the same");
        EXPECT_EQ(
            ErrorOf([&] {
                Call(self, "buffer_create", {Val(8), Val(7), Val(1)});
            }),
            "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
            "buffer_vbuffer");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "buffer_create", {Val(8), Val(0), Val(2048)});
                  }),
                  "buffer_create: Illegal alignment size 2048");
        EXPECT_EQ(Call(self, "buffer_sizeof", {Val(kF64)}).Real(), 8);
        EXPECT_EQ(Call(self, "buffer_get_alignment", {b}).Real(), 1);
        Call(self, "buffer_delete", {b});
        EXPECT_EQ(Call(self, "buffer_exists", {b}).Real(), 0);
        EXPECT_EQ(Call(self, "buffer_get_type", {b}).Real(), -1);
        // The quiet reads answer for any argument, never raising: a text that is no number names no buffer.
        for (const char* name : {"buffer_exists", "buffer_get_type", "buffer_get_alignment"}) {
            Val answer;
            EXPECT_EQ(ErrorOf([&] {
                          answer = Call(self, name, {Val("no buffer")});
                      }),
                      "<no error>")
                << name;
            EXPECT_EQ(answer.Real(), std::string(name) == "buffer_exists" ? 0 : -1) << name;
        }
        const Val live = Call(self, "buffer_create", {Val(4), Val(1), Val(1)});
        const std::string digits = std::to_string(static_cast<int>(live.Real()));
        EXPECT_EQ(Call(self, "buffer_exists", {Val(digits.c_str())}).Real(), 1);
        EXPECT_EQ(Call(self, "buffer_get_type", {Val(digits.c_str())}).Real(), 1);
        Call(self, "buffer_delete", {live});
        EXPECT_EQ(ErrorOf([&] { Call(self, "buffer_tell", {b}); }),
                  "Illegal Buffer Index " + std::to_string(static_cast<int>(b.Real())));
    });
}

// A file is hashed from the save area before the bundle; a missing one gives a string with no text at
// all, which a buffer refuses to write (an empty text would write its terminator).
TEST_F(Buffers, FilesAreHashedAndAMissingFileHasNoText) {
    for (const char* name : {"both.txt", "bundled.txt"}) {
        std::ofstream bundle(harness_->GameFolder() + "/" + name, std::ios::binary);
        bundle << "abc";
    }
    InStep([](CInstance* self) {
        Val saved = Call(self, "buffer_create", {Val(0), Val(1), Val(1)});
        Call(self, "buffer_write", {saved, Val(13.0), Val("xyz")});  // buffer_text: no terminator
        Call(self, "buffer_save", {saved, Val("both.txt")});
        EXPECT_EQ(Call(self, "md5_file", {Val("bundled.txt")}).Text(), "900150983cd24fb0d6963f7d28e17f72");
        EXPECT_EQ(Call(self, "sha1_file", {Val("bundled.txt")}).Text(),
                  "a9993e364706816aba3e25717850c26c9cd0d89d");
        EXPECT_EQ(Call(self, "md5_file", {Val("both.txt")}).Text(),
                  Call(self, "md5_string_utf8", {Val("xyz")}).Text());
        EXPECT_EQ(Call(self, "sha1_file", {Val("both.txt")}).Text(),
                  Call(self, "sha1_string_utf8", {Val("xyz")}).Text());
        Val b = Call(self, "buffer_create", {Val(0), Val(1), Val(1)});
        for (const char* name : {"md5_file", "sha1_file"}) {
            const Val missing = Call(self, name, {Val("no_such_file.txt")});
            ASSERT_EQ(missing.Kind(), static_cast<uint32_t>(VALUE_STRING)) << name;
            EXPECT_EQ(RValue_StringText(&missing.v), nullptr) << name;
            EXPECT_EQ(Call(self, "buffer_write", {b, Val(kString), missing}).Real(), -1) << name;
            EXPECT_EQ(Call(self, "buffer_tell", {b}).Real(), 0) << name;
        }
    });
}

TEST_F(Buffers, SavesAndLoadsInTheSaveAreaAndThroughTheAsyncEvent) {
    double saveId = -1, loadId = -1;
    Val target;
    InStep([&](CInstance* self) {
        Val b = Call(self, "buffer_create", {Val(8), Val(0), Val(1)});
        Call(self, "buffer_write", {b, Val(kString), Val("saved")});
        EXPECT_EQ(Call(self, "buffer_save", {b, Val("plain.bin")}).Real(), 0);
        Val loaded = Call(self, "buffer_load", {Val("plain.bin")});
        EXPECT_EQ(Call(self, "buffer_get_size", {loaded}).Real(), 6);
        EXPECT_EQ(Call(self, "buffer_load", {Val("../../etc/passwd")}).Real(), -1);

        saveId = Call(self, "buffer_save_async", {b, Val("a.bin"), Val(0), Val(-1)}).Real();
        EXPECT_GE(saveId, 0);
        Call(self, "buffer_poke", {b, Val(0), Val(kU8), Val('X')});  // the queued copy keeps "saved"
        Call(self, "buffer_delete", {b});
    });
    ASSERT_TRUE(harness_->RunUntil([] { return !g_probe.events.empty(); }, 10));
    EXPECT_EQ(g_probe.events[0], std::make_pair(saveId, 1.0));
    std::string content;
    ASSERT_TRUE(harness_->ReadSavedFile("default/a.bin", &content));
    EXPECT_EQ(content, std::string("saved") + '\0');
    EXPECT_TRUE(harness_->ReadSavedFile("plain.bin", &content));

    InStep([&](CInstance* self) {
        target = Call(self, "buffer_create", {Val(2), Val(1), Val(1)});
        loadId = Call(self, "buffer_load_async", {target, Val("a.bin"), Val(0), Val(-1)}).Real();
        EXPECT_GE(loadId, 0);
        EXPECT_EQ(ErrorOf([&] { Call(self, "buffer_delete", {target}); }),
                  "Cannot delete buffer, it's in use by 1 others");
    });
    ASSERT_TRUE(harness_->RunUntil([] { return g_probe.events.size() == 2; }, 10));
    EXPECT_EQ(g_probe.events[1], std::make_pair(loadId, 1.0));
    InStep([&](CInstance* self) {
        EXPECT_EQ(Call(self, "buffer_peek", {target, Val(0), Val(kString)}).Text(), "saved");
        EXPECT_EQ(ErrorOf([&] { Call(self, "buffer_delete", {target}); }), "<no error>");

        // A group of two loads, one missing: one event, status 0.
        Val x = Call(self, "buffer_create", {Val(1), Val(1), Val(1)});
        Val y = Call(self, "buffer_create", {Val(1), Val(1), Val(1)});
        Call(self, "buffer_async_group_begin", {Val("default")});
        EXPECT_EQ(Call(self, "buffer_load_async", {x, Val("a.bin"), Val(0), Val(-1)}).Real(), -1);
        EXPECT_EQ(Call(self, "buffer_load_async", {y, Val("gone.bin"), Val(0), Val(-1)}).Real(), -1);
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "buffer_save_async", {x, Val("c.bin"), Val(0), Val(-1)});
                  }),
                  "mixing async save and loads in the same group");
        loadId = Call(self, "buffer_async_group_end", {}).Real();
        EXPECT_GE(loadId, 0);

        EXPECT_EQ(ErrorOf([&] { Call(self, "buffer_async_group_begin", {Val("a/b")}); }),
                  "Group name should not contain whitespace or slash characters.");
        Call(self, "buffer_async_group_begin", {Val("profile")});
        EXPECT_EQ(ErrorOf([&] { Call(self, "buffer_async_group_end", {}); }), "no content in group to save");
        EXPECT_EQ(ErrorOf([&] { Call(self, "buffer_async_group_begin", {Val("other")}); }),
                  "only one buffer group at a time");
        Val z = Call(self, "buffer_create", {Val(1), Val(1), Val(1)});
        Call(self, "buffer_write", {z, Val(kU8), Val('s')});
        Call(self, "buffer_save_async", {z, Val("p.bin"), Val(0), Val(-1)});
        Call(self, "buffer_async_group_end", {});
    });
    ASSERT_TRUE(harness_->RunUntil([] { return g_probe.events.size() == 4; }, 10));
    EXPECT_EQ(g_probe.events[2], std::make_pair(loadId, 0.0));
    EXPECT_EQ(g_probe.events[3].second, 1.0);
    EXPECT_TRUE(harness_->ReadSavedFile("profile/p.bin", &content));
    EXPECT_EQ(content, "s");

    // A group mixing a shipped file with saved data is refused, and its loads let go of their buffers.
    FILE* shipped = std::fopen((harness_->GameFolder() + "/shipped.bin").c_str(), "wb");
    ASSERT_NE(shipped, nullptr);
    std::fputs("ship", shipped);
    std::fclose(shipped);
    InStep([&](CInstance* self) {
        Val x = Call(self, "buffer_create", {Val(1), Val(1), Val(1)});
        Call(self, "buffer_async_group_begin", {Val("mixed")});
        Call(self, "buffer_load_async", {x, Val("a.bin"), Val(0), Val(-1)});
        Call(self, "buffer_load_async", {x, Val("shipped.bin"), Val(0), Val(-1)});
        EXPECT_EQ(ErrorOf([&] { Call(self, "buffer_async_group_end", {}); }),
                  "Do not mix buffer loads from bundle and savedata in one group.");
        EXPECT_EQ(ErrorOf([&] { Call(self, "buffer_delete", {x}); }), "<no error>");
        // A single load of a shipped file is fine.
        Val y = Call(self, "buffer_create", {Val(1), Val(1), Val(1)});
        EXPECT_GE(Call(self, "buffer_load_async", {y, Val("shipped.bin"), Val(0), Val(-1)}).Real(), 0);
        target = y;
    });
    ASSERT_TRUE(harness_->RunUntil([] { return g_probe.events.size() == 5; }, 10));
    EXPECT_EQ(g_probe.events[4].second, 1.0);
    InStep([&](CInstance* self) {
        EXPECT_EQ(Call(self, "buffer_peek", {target, Val(0), Val(kU8)}).Real(), 's');
        // A script cannot widen the save area: "temprloc" is taken and ignored, and a name with the
        // long-path escape is refused rather than written outside the group's folder.
        EXPECT_EQ(Call(self, "buffer_async_group_option", {Val("temprloc"), Val("/tmp")}).Real(), 0);
        Val w = Call(self, "buffer_create", {Val(1), Val(1), Val(1)});
        Call(self, "buffer_write", {w, Val(kU8), Val('e')});
        saveId = Call(self, "buffer_save_async", {w, Val("\\\\?\\/tmp/escaped.bin"), Val(0), Val(-1)}).Real();
    });
    ASSERT_TRUE(harness_->RunUntil([] { return g_probe.events.size() == 6; }, 10));
    EXPECT_EQ(g_probe.events[5], std::make_pair(saveId, 0.0));
    EXPECT_FALSE(std::ifstream("/tmp/escaped.bin").good());
}

TEST_F(Buffers, ProtectedMapFilesAndPlatformStubs) {
    InStep([&](CInstance* self) {
        Val map = Call(self, "ds_map_create");
        Call(self, "ds_map_add", {map, Val("score"), Val(12)});
        Val list = Call(self, "ds_list_create");
        Call(self, "ds_list_add", {list, Val(3)});
        Call(self, "ds_map_add_list", {map, Val("items"), list});
        EXPECT_EQ(Call(self, "ds_map_secure_save", {map, Val("secure.dat")}).Real(), 0);
        Val back = Call(self, "ds_map_secure_load", {Val("secure.dat")});
        ASSERT_EQ(back.Kind(), VALUE_REF);
        EXPECT_EQ(Call(self, "ds_map_find_value", {back, Val("score")}).Real(), 12);
        Val items = Call(self, "ds_map_find_value", {back, Val("items")});
        EXPECT_EQ(Call(self, "ds_list_find_value", {items, Val(0)}).Real(), 3);
        EXPECT_EQ(Call(self, "ds_map_secure_load", {Val("missing.dat")}).Real(), -1);

        // The buffer form stands at the position it was written at.
        Val b = Call(self, "buffer_create", {Val(16), Val(1), Val(1)});
        Call(self, "buffer_seek", {b, Val(0), Val(10)});
        EXPECT_EQ(Call(self, "ds_map_secure_save_buffer", {map, b}).Real(), 0);
        Call(self, "buffer_seek", {b, Val(0), Val(10)});
        Val fromBuffer = Call(self, "ds_map_secure_load_buffer", {b});
        ASSERT_EQ(fromBuffer.Kind(), VALUE_REF);
        EXPECT_EQ(Call(self, "ds_map_find_value", {fromBuffer, Val("score")}).Real(), 12);
        Call(self, "buffer_seek", {b, Val(0), Val(0)});
        EXPECT_EQ(Call(self, "ds_map_secure_load_buffer", {b}).Real(), -1);
        EXPECT_EQ(Call(self, "ds_map_secure_load_buffer", {Val(999)}).Real(), -1);
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "ds_map_secure_save_buffer", {map, Val(999)});
                  }),
                  "Illegal Buffer Index 999");

        EXPECT_EQ(Call(self, "achievement_post", {Val("a"), Val(5)}).Real(), 0);
        EXPECT_EQ(Call(self, "xboxone_get_user", {Val(0)}).Real(), -1);
        EXPECT_EQ(Call(self, "switch_get_operation_mode").Real(), -1);
        // A name of each family answers its family's value, with any number of arguments.
        struct Stub {
            const char* name;
            double answer;
        };
        const Stub families[] = {
            {"push_set_application_badge_number", 0},   {"achievement_login_status", 0},
            {"clickable_set_style", 0},                 {"winphone_tile_small_background_image", 0},
            {"ps4_gamepad_reset_colour", -1},           {"ps5_get_game_presets", -1},
            {"psn_account_id_for_pad", -1},             {"matchmaking_session_invite_start", -1},
            {"xboxseriesxs_supports_high_frame_rate", -1}, {"uwp_check_privilege", -1},
            {"vrq_resume_movie_recording", -1},         {"xboxlive_get_user_count", -1},
            {"xboxone_get_activating_user", -1},        {"switch_set_cpu_boost_mode", -1},
            {"extension_stubfunc_real", 0},
        };
        for (const Stub& f : families) {
            EXPECT_EQ(Call(self, f.name).Real(), f.answer) << f.name;
            EXPECT_EQ(Call(self, f.name, {Val(1), Val("x"), Val(3)}).Real(), f.answer) << f.name;
        }
    });
    std::string stored;
    ASSERT_TRUE(harness_->ReadSavedFile("secure.dat", &stored));
    ASSERT_GT(stored.size(), 80u);
    const std::string good = stored;
    stored[5] = stored[5] == 'a' ? 'b' : 'a';
    ASSERT_TRUE(WriteSaved("secure.dat", stored));
    InStep([&](CInstance* self) {
        EXPECT_EQ(Call(self, "ds_map_secure_load", {Val("secure.dat")}).Real(), -1);
    });
    // This machine's prefix before a text that is no JSON: the map reference with index -1.
    // "bm90IGpzb24A" is "not json" with its zero byte.
    ASSERT_TRUE(WriteSaved("secure.dat", good.substr(0, 80) + "bm90IGpzb24A"));
    InStep([&](CInstance* self) {
        const Val broken = Call(self, "ds_map_secure_load", {Val("secure.dat")});
        ASSERT_EQ(broken.Kind(), VALUE_REF);
        EXPECT_EQ(broken.v.bits, (uint64_t{REFTYPE_DS_MAP} << 32) | 0xFFFFFFFFu);
    });
    // A file of that name in the game bundle is read before the save area's.
    {
        std::ofstream bundle(harness_->GameFolder() + "/secure.dat", std::ios::binary);
        bundle << good;
    }
    InStep([&](CInstance* self) {
        Val back = Call(self, "ds_map_secure_load", {Val("secure.dat")});
        ASSERT_EQ(back.Kind(), VALUE_REF);
        EXPECT_EQ(Call(self, "ds_map_find_value", {back, Val("score")}).Real(), 12);
    });
}

TEST_F(Buffers, SurfacePixelsGoIntoAndOutOfBuffers) {
    InStep([&](CInstance* self) {
        const int32_t surface = GR_Surface_Create(4, 2, -1, kFormatRGBA8);
        ASSERT_GE(surface, 0);
        Val pixels = Call(self, "buffer_create", {Val(40), Val(0), Val(1)});
        for (int i = 0; i < 32; ++i) Call(self, "buffer_poke", {pixels, Val(8 + i), Val(kU8), Val(i * 7)});
        Call(self, "buffer_set_surface", {pixels, Val(surface), Val(8)});
        Val back = Call(self, "buffer_create", {Val(0), Val(1), Val(1)});
        Call(self, "buffer_get_surface", {back, Val(surface), Val(0)});
        EXPECT_EQ(Call(self, "buffer_get_size", {back}).Real(), 32);
        EXPECT_EQ(Call(self, "buffer_md5", {back, Val(0), Val(32)}).Text(),
                  Call(self, "buffer_md5", {pixels, Val(8), Val(32)}).Text());
        // A fixed buffer takes the rows that fit whole: one row of 16 bytes in 20.
        Val small = Call(self, "buffer_create", {Val(20), Val(0), Val(1)});
        Call(self, "buffer_get_surface", {small, Val(surface), Val(0)});
        EXPECT_EQ(Call(self, "buffer_tell", {small}).Real(), 16);
        // Too few bytes behind the offset: the surface stays as it was.
        Call(self, "buffer_set_surface", {pixels, Val(surface), Val(9)});
        Val again = Call(self, "buffer_create", {Val(0), Val(1), Val(1)});
        Call(self, "buffer_get_surface", {again, Val(surface), Val(0)});
        EXPECT_EQ(Call(self, "buffer_peek", {again, Val(1), Val(kU8)}).Real(), 7);
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "buffer_get_surface", {back, Val(surface + 100), Val(0)});
                  }),
                  "surface does not exist " + std::to_string(surface + 100));
        GR_Surface_Free(surface, true);
    });
}

TEST_F(Buffers, VertexBufferBytesCopyIntoBuffers) {
    InStep([&](CInstance* self) {
        Call(self, "vertex_format_begin");
        Call(self, "vertex_format_add_position");
        Val format = Call(self, "vertex_format_end");
        Val vb = Call(self, "vertex_create_buffer");
        Call(self, "vertex_begin", {vb, format});
        for (int i = 0; i < 3; ++i) Call(self, "vertex_position", {vb, Val(i * 10), Val(i)});
        Call(self, "vertex_end", {vb});

        Val whole = Call(self, "buffer_create_from_vertex_buffer", {vb, Val(0), Val(1)});
        ASSERT_EQ(whole.Kind(), VALUE_REF);
        EXPECT_EQ(Call(self, "buffer_get_size", {whole}).Real(), 24);
        EXPECT_EQ(Call(self, "buffer_peek", {whole, Val(16), Val(8)}).Real(), 20);
        Val part = Call(self, "buffer_create_from_vertex_buffer_ext", {vb, Val(1), Val(1), Val(2), Val(5)});
        EXPECT_EQ(Call(self, "buffer_get_size", {part}).Real(), 8);  // the count is cut to one vertex
        EXPECT_EQ(Call(self, "buffer_peek", {part, Val(4), Val(8)}).Real(), 2);
        Val grow = Call(self, "buffer_create", {Val(0), Val(1), Val(1)});
        Call(self, "buffer_copy_from_vertex_buffer", {vb, Val(1), Val(2), grow, Val(4)});
        EXPECT_EQ(Call(self, "buffer_get_size", {grow}).Real(), 20);
        EXPECT_EQ(Call(self, "buffer_peek", {grow, Val(4), Val(8)}).Real(), 10);
        EXPECT_EQ(
            ErrorOf([&] {
                Call(self, "buffer_create_from_vertex_buffer_ext", {vb, Val(1), Val(1), Val(3), Val(1)});
            }),
            "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range.");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "buffer_copy_from_vertex_buffer", {vb, Val(0), Val(0), grow, Val(0)});
                  }),
                  "buffer_copy_from_vertex_buffer: Specified number of verts invalid.");
        Val empty = Call(self, "vertex_create_buffer");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "buffer_create_from_vertex_buffer", {empty, Val(0), Val(1)});
                  }),
                  "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer.");
    });
}

TEST_F(Buffers, ApplicationAndSystemQueries) {
    SpawnCatcher opener;
    const auto& started = opener.started;
    InStep([&](CInstance* self) {
        const double t0 = Call(self, "get_timer").Real();
        harness_->AdvanceClock(5000);
        EXPECT_GE(Call(self, "get_timer").Real(), t0);
        EXPECT_EQ(Call(self, "code_is_compiled").Real(), 1);
        EXPECT_EQ(Call(self, "base64_encode", {Val("hello")}).Text(), "aGVsbG8=");
        EXPECT_EQ(Call(self, "base64_decode", {Val("aGVsbG8=")}).Text(), "hello");
        EXPECT_EQ(Call(self, "url_get_domain", {Val("x")}).Text(), "localhost");
        EXPECT_EQ(Call(self, "os_get_config").Text(), "Default");

        EXPECT_EQ(
            ErrorOf([&] { Call(self, "url_open", {Val("C:/nothing.txt")}); }),
            "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or "
            "included file.");
        EXPECT_EQ(ErrorOf([&] { Call(self, "url_open", {Val("FILE:/etc/passwd")}); }),
                  "Requested URI protocol is not supported.");
        EXPECT_EQ(Call(self, "url_open_ext", {Val("https://example.org/a"), Val("_blank")}).Real(), 0);
        EXPECT_EQ(Call(self, "url_open", {Val("mailto:someone@example.org")}).Real(), 0);
        EXPECT_EQ(Call(self, "url_open", {Val("ftp://example.org")}).Real(), 1);  // refused, nothing started

        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "analytics_event_ext", {Val("e"), Val("k"), Val("v")});
                  }),
                  "malformed analytics parameter must be string, number pair");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "analytics_event_ext", {Val("e"), Val("k"), Val(1), Val("x")});
                  }),
                  "<no error>");
        // A pair's value is a real: a 64-bit integer is refused like a text.
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "analytics_event_ext", {Val("e"), Val("k"), Val::Kind(VALUE_INT64, 1)});
                  }),
                  "malformed analytics parameter must be string, number pair");
        const double id = Call(self, "cloud_string_save", {Val("data"), Val("desc")}).Real();
        EXPECT_EQ(Call(self, "cloud_string_save", {Val("data"), Val("desc")}).Real(), id);
        EXPECT_EQ(ErrorOf([&] { Call(self, "os_is_network_connected", {Val(7)}); }),
                  "os_is_network_connected called with unsupported attempt_connection parameter (7)\n");
        EXPECT_EQ(BuiltinDeclaredCount("os_is_network_connected"), 0);  // its argument is optional

        Val info = Call(self, "os_get_info");
        ASSERT_EQ(info.Kind(), VALUE_REF);
        const std::string udid = Call(self, "ds_map_find_value", {info, Val("udid")}).Text();
        EXPECT_EQ(udid.size(), 32u);
        EXPECT_EQ(Call(self, "ds_map_find_value", {info, Val("is64bit")}).Real(), 1);
        Val again = Call(self, "os_get_info");
        EXPECT_EQ(Call(self, "ds_map_find_value", {again, Val("udid")}).Text(), udid);  // one id per install
        EXPECT_NE(udid, Platform_GetMachineId());
    });
    opener.Restore();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", "https://example.org/a"}));
    EXPECT_EQ(started[1], (std::vector<std::string>{"xdg-open", "mailto:someone@example.org"}));
}

// GIF bytes read back with the decoder of the same library.
struct GifReader {
    const std::string* bytes;
    size_t at = 0;
    static int Read(GifFileType* file, GifByteType* out, int n) {
        auto* r = static_cast<GifReader*>(file->UserData);
        const size_t take = std::min(static_cast<size_t>(n), r->bytes->size() - r->at);
        std::memcpy(out, r->bytes->data() + r->at, take);
        r->at += take;
        return static_cast<int>(take);
    }
};

TEST_F(Buffers, GifsRecordSurfacesFrameByFrame) {
    // Four quadrants of a 32 x 32 surface, one colour each (R, G, B bytes).
    const uint8_t colours[4][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {250, 250, 40}};
    std::string gif;
    InStep([&](CInstance* self) {
        const int32_t surface = GR_Surface_Create(32, 32, -1, kFormatRGBA8);
        ASSERT_GE(surface, 0);
        Val pixels = Call(self, "buffer_create", {Val(32 * 32 * 4), Val(0), Val(1)});
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const uint8_t* c = colours[(y / 16) * 2 + x / 16];
                for (int k = 0; k < 4; ++k)
                    Call(self, "buffer_poke",
                         {pixels, Val((y * 32 + x) * 4 + k), Val(kU8), Val(k < 3 ? c[k] : 255)});
            }
        Call(self, "buffer_set_surface", {pixels, Val(surface), Val(0)});

        EXPECT_EQ(ErrorOf([&] { Call(self, "gif_open", {Val(4)}); }),
                  "gif_open: must specify dimensions for gif");
        Val tiny = Call(self, "gif_open", {Val(4), Val(4)});
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "gif_add_surface", {tiny, Val(surface), Val(1)});
                  }),
                  "Gif too small");
        Val g = Call(self, "gif_open", {Val(32), Val(32)});
        EXPECT_EQ(Call(self, "gif_add_surface", {g, Val(surface), Val(10)}).Real(), 0);
        EXPECT_EQ(Call(self, "gif_add_surface", {g, Val(surface), Val(20), Val(0), Val(0), Val(0)}).Real(),
                  0);
        const int32_t buffer = static_cast<int32_t>(Call(self, "gif_save_buffer", {g}).Real());
        CBuffer* b = BufferManager_GetBuffer(buffer);
        ASSERT_NE(b, nullptr);
        gif.assign(reinterpret_cast<const char*>(b->data), static_cast<size_t>(b->usedSize));
        EXPECT_EQ(Call(self, "gif_save_buffer", {g}).Real(), -1);  // already closed

        // A size whose frames could not be held is refused when the animation is opened.
        const struct {
            double width, height, answer;
        } sizes[] = {{8193, 8192, -1}, {70000, 1, -1}, {0, 10, -1}, {8192, 8192, 0}};
        for (const auto& size : sizes) {
            const double opened = Call(self, "gif_open", {Val(size.width), Val(size.height)}).Real();
            EXPECT_EQ(opened < 0 ? -1 : 0, size.answer) << size.width << " x " << size.height;
            if (opened < 0) continue;
            Val written = Call(self, "gif_save_buffer", {Val(opened)});
            EXPECT_GE(written.Real(), 0);
            Call(self, "buffer_delete", {written});
        }
        EXPECT_TRUE(harness_->ConsoleHas(
            "gif_open: 8193 x 8192 pixels is larger than a GIF frame may be (67108864 pixels)"));

        Val file = Call(self, "gif_open", {Val(32), Val(32)});
        Call(self, "gif_add_surface", {file, Val(surface), Val(5)});
        EXPECT_EQ(Call(self, "gif_save", {file, Val("shot.gif")}).Real(), 0);
        GR_Surface_Free(surface, true);
    });
    std::string saved;
    ASSERT_TRUE(harness_->ReadSavedFile("shot.gif", &saved));
    EXPECT_EQ(saved.substr(0, 6), "GIF89a");

    GifReader reader{&gif};
    int error = 0;
    GifFileType* file = DGifOpen(&reader, GifReader::Read, &error);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(DGifSlurp(file), GIF_OK);
    EXPECT_EQ(file->SWidth, 32);
    ASSERT_EQ(file->ImageCount, 2);
    for (int frame = 0; frame < 2; ++frame) {
        GraphicsControlBlock control;
        ASSERT_EQ(DGifSavedExtensionToGCB(file, frame, &control), GIF_OK);
        EXPECT_EQ(control.DelayTime, frame == 0 ? 10 : 20);
        const SavedImage& image = file->SavedImages[frame];
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : file->SColorMap;
        EXPECT_EQ(image.ImageDesc.ColorMap != nullptr, frame == 0);  // only the learnt palette is local
        for (int q = 0; q < 4; ++q) {
            const int x = (q % 2) * 16 + 8, y = (q / 2) * 16 + 8;
            const GifByteType index = image.RasterBits[y * 32 + x];
            const GifColorType c = map->Colors[index];
            if (frame == 1) {
                EXPECT_EQ(index, Gif_FixedIndex(colours[q][0], colours[q][1], colours[q][2]));
            }
            const int tolerance = frame == 0 ? 12 : 40;
            EXPECT_NEAR(c.Red, colours[q][0], tolerance) << frame << "/" << q;
            EXPECT_NEAR(c.Green, colours[q][1], tolerance) << frame << "/" << q;
            EXPECT_NEAR(c.Blue, colours[q][2], tolerance) << frame << "/" << q;
        }
    }
    DGifCloseFile(file, &error);
}

TEST_F(Buffers, APauseEventLastsOneFrame) {
    ASSERT_NE(Window_Hooks().registerPauseEvent, nullptr);
    std::vector<double> paused;
    auto sample = [&] {
        InStep([&](CInstance* self) { paused.push_back(Call(self, "os_is_paused").Real()); });
    };
    sample();
    Window_Hooks().registerPauseEvent();  // as the window does when another program takes activation
    sample();
    sample();
    EXPECT_EQ(paused, (std::vector<double>{0, 1, 0}));
    EXPECT_TRUE(harness_->ConsoleHas("Pause event has been registered for this frame"));
    EXPECT_TRUE(harness_->ConsoleHas("Pause event has been unregistered"));
    InStep([&](CInstance* self) {
        EXPECT_EQ(Call(self, "device_mouse_raw_x", {Val(10)}).Real(), 0);
        EXPECT_GT(Call(self, "display_get_dpi_x").Real(), 0);
    });
}

}  // namespace

}  // namespace e2e_buffers
