#include "builtin_call.h"
#include "renderer_fixture.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/vertex/vertex_buffer.h"
#include "runner/graphics/vertex/vertex_format.h"
#include "runner/library/buffer/buffer.h"
#include "runner/shell/support/release_mode.h"

namespace test_graphics_vertex_buffer {

namespace {

RValue Ref(int32_t type, int32_t index) {
    RValue v;
    v = MakeRef(type, index);
    return v;
}

class VertexBufferTest : public RendererTest {
  protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            VertexFormat_RegisterBuiltins();
            VertexBuffer_RegisterBuiltins();
        }
        registered = true;
        Bring(RecordingFactory);
        // position (8) + colour (4) + texcoord (8): 20 bytes.
        CallBuiltin("vertex_format_begin");
        CallBuiltin("vertex_format_add_position");
        CallBuiltin("vertex_format_add_colour");
        CallBuiltin("vertex_format_add_texcoord");
        format_ = static_cast<int32_t>(CallBuiltin("vertex_format_end").value.bits);
        vb_ =
            Ref(REFTYPE_VERTEX_BUFFER, static_cast<int32_t>(CallBuiltin("vertex_create_buffer").value.bits));
    }
    void TearDown() override {
        VertexBuffer_SetReleaseMode(true);
        VertexBuffer_DeleteAll();
        VertexFormat_FreeAll();
        GR_Texture_FreeAll();
        RendererTest::TearDown();
    }
    bool Call(const char* name, std::vector<double> rest) {
        std::vector<RValue> args{vb_};
        for (double d : rest) args.push_back(RealArg(d));
        return CallBuiltin(name, args).raised;
    }
    void Fill(int n) {
        std::vector<RValue> args{vb_, Ref(REFTYPE_VERTEX_FORMAT, format_)};
        ASSERT_FALSE(CallBuiltin("vertex_begin", args).raised);
        for (int i = 0; i < n; ++i) {
            Call("vertex_position", {double(i), 0});
            Call("vertex_colour", {0xFFFFFF, 1});
            Call("vertex_texcoord", {0, 0});
        }
        ASSERT_FALSE(Call("vertex_end", {}));
    }
    VertexBuffer* Vb() { return VertexBuffer_Get(static_cast<int32_t>(vb_.bits)); }
    uint32_t DrawnVertices() {
        VertexBuilder_Flush();
        uint32_t n = 0;
        for (const auto& d : Rec()->Draws()) n += d.count;
        return n;
    }
    int32_t format_ = 0;
    RValue vb_{};
};

TEST_F(VertexBufferTest, WritersFollowTheFormat) {
    EXPECT_TRUE(Call("vertex_position", {1, 2}));  // before vertex_begin
    std::vector<RValue> args{vb_, Ref(REFTYPE_VERTEX_FORMAT, format_)};
    CallBuiltin("vertex_begin", args);
    console.lines.clear();
    EXPECT_FALSE(Call("vertex_colour", {0x0000FF, 0.5}));
    EXPECT_EQ(console.lines.size(), 1u);  // colour before position: one warning
    EXPECT_FALSE(Call("vertex_position", {3, 4}));
    EXPECT_TRUE(Call("vertex_position", {5, 6}));   // already written in this vertex
    EXPECT_TRUE(Call("vertex_normal", {0, 0, 1}));  // not in the format
    EXPECT_TRUE(Call("vertex_end", {}));            // a vertex is in progress
    EXPECT_FALSE(Call("vertex_texcoord", {0.25, 0.5}));
    EXPECT_EQ(Vb()->vertexCount, 1);
    EXPECT_EQ(Vb()->length, 20u);
    const auto* f = reinterpret_cast<const float*>(Vb()->data);
    EXPECT_EQ(f[0], 3);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(Vb()->data)[2], 0x7F0000FFu);
    EXPECT_EQ(f[4], 0.5f);
    EXPECT_FALSE(Call("vertex_end", {}));

    BuiltinResult ext = CallBuiltin("vertex_create_buffer_ext", {RealArg(10)});
    RValue small = ext.value;
    EXPECT_EQ(CallBuiltin("vertex_get_buffer_size", {small}).value.real, 256);
    EXPECT_EQ(CallBuiltin("vertex_get_buffer_size", {Ref(REFTYPE_VERTEX_BUFFER, 999)}).value.real, -1);
}

TEST_F(VertexBufferTest, SubmitRangesAndLargeLists) {
    EXPECT_TRUE(Call("vertex_submit", {4, -1}));  // never ended
    Fill(50);
    Rec()->ClearLog();
    EXPECT_FALSE(Call("vertex_submit_ext", {4, -1, 10, 100}));
    EXPECT_EQ(DrawnVertices(), 40u);
    EXPECT_TRUE(Call("vertex_submit_ext", {4, -1, -1, 5}));
    EXPECT_TRUE(Call("vertex_submit", {7, -1}));

    Fill(20000);
    Rec()->ClearLog();
    console.lines.clear();
    EXPECT_FALSE(Call("vertex_submit", {5, -1}));  // a strip that large is refused
    EXPECT_TRUE(console.Has("size exceeds maximum allowable size"));
    EXPECT_EQ(DrawnVertices(), 0u);
    Rec()->ClearLog();
    EXPECT_FALSE(Call("vertex_submit", {4, -1}));  // a list that large goes in several reservations
    EXPECT_EQ(DrawnVertices(), 20000u);
}

TEST_F(VertexBufferTest, TexturesAreLookedUpNeverTrusted) {
    Fill(3);
    EXPECT_TRUE(Call("vertex_submit", {4, 42}));  // no such page
    RValue forged;
    forged.flags = 0;
    forged.kind = VALUE_PTR;
    forged.ptr = reinterpret_cast<void*>(0x1234);
    EXPECT_TRUE(CallBuiltin("vertex_submit", {vb_, RealArg(4), forged}).raised);

    uint32_t px = 0xFFFFFFFFu;
    int32_t page = GR_Texture_AddFromPixels(1, 1, &px, 4, 6);
    TPageEntry entry{0, 0, 1, 1, 0, 0, 1, 1, 1, 1, static_cast<int16_t>(page)};
    RValue known = forged;
    known.ptr = &entry;
    EXPECT_TRUE(CallBuiltin("vertex_submit", {vb_, RealArg(4), known}).raised);  // not registered
    GR_TPE_Register(&entry);
    Rec()->ClearLog();
    EXPECT_FALSE(CallBuiltin("vertex_submit", {vb_, RealArg(4), known}).raised);
    EXPECT_FALSE(Call("vertex_submit", {4, double(page)}));
    VertexBuilder_Flush();
    ASSERT_EQ(Rec()->Draws().size(), 1u);  // same texture, format and primitive: one draw
    EXPECT_EQ(Rec()->Draws()[0].views[0], GR_Texture_Find(page)->texture->objects->srv);
    GR_TPE_Unregister(&entry);
}

TEST_F(VertexBufferTest, FrozenBuffersDrawFromTheirCopy) {
    Fill(6);
    uint32_t capacity = Vb()->capacity;
    EXPECT_EQ(CallBuiltin("vertex_freeze", {vb_}).value.real, 0);
    EXPECT_TRUE(Vb()->frozen);
    EXPECT_EQ(Vb()->data, nullptr);
    EXPECT_EQ(CallBuiltin("vertex_get_buffer_size", {vb_}).value.real, capacity);
    EXPECT_TRUE(CallBuiltin("vertex_freeze", {vb_}).raised);
    EXPECT_TRUE(Call("vertex_position", {0, 0}));
    EXPECT_TRUE(Call("vertex_submit", {6, -1}));  // no fans from a frozen buffer

    Rec()->ClearLog();
    EXPECT_FALSE(Call("vertex_submit_ext", {4, -1, 3, 3}));
    ASSERT_EQ(Rec()->Draws().size(), 1u);
    EXPECT_EQ(Rec()->Draws()[0].vertexBuffer, Vb()->gpuCopy);
    EXPECT_EQ(Rec()->Draws()[0].count, 3u);
    const auto& bytes = GpuRecordingDevice::BufferData(Vb()->gpuCopy);
    float x;
    std::memcpy(&x, &bytes[20 * 5], 4);
    EXPECT_EQ(x, 5);
}

TEST_F(VertexBufferTest, ReleaseModeWritesInOrderWithoutChecks) {
    VertexBuffer_SetReleaseMode(false);
    std::vector<RValue> args{vb_, Ref(REFTYPE_VERTEX_FORMAT, format_)};
    CallBuiltin("vertex_begin", args);
    EXPECT_FALSE(Call("vertex_colour", {0xFF, 1}));
    EXPECT_FALSE(Call("vertex_position", {1, 2}));
    EXPECT_FALSE(Call("vertex_texcoord", {3, 4}));
    EXPECT_EQ(Vb()->vertexCount, 1);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(Vb()->data)[0], 0xFF0000FFu);  // as written, not as declared
    EXPECT_FALSE(
        CallBuiltin("vertex_position", {Ref(REFTYPE_VERTEX_BUFFER, 999), RealArg(1), RealArg(1)}).raised);
    Call("vertex_end", {});
}

TEST_F(VertexBufferTest, ReleaseModeReachesTheVertexBuiltins) {
    for (bool release : {true, false}) {
        Run_SetReleaseMode(release);
        // Writing before vertex_begin: an error when checked, ignored when not.
        EXPECT_EQ(Call("vertex_position", {1, 2}), !release) << release;
    }
}

// After vertex_begin with a narrower format the count is of narrow vertices while the contents keep
// the wide format: reads in the wide stride stop at the bytes written.
TEST_F(VertexBufferTest, ReadsAfterBeginningANarrowerFormatStayInsideTheData) {
    vb_ = CallBuiltin("vertex_create_buffer_ext", {RealArg(256)}).value;
    Fill(2);  // two 20-byte vertices
    CallBuiltin("vertex_format_begin");
    CallBuiltin("vertex_format_add_colour");
    int32_t narrow = static_cast<int32_t>(CallBuiltin("vertex_format_end").value.bits);
    ASSERT_FALSE(CallBuiltin("vertex_begin", {vb_, Ref(REFTYPE_VERTEX_FORMAT, narrow)}).raised);
    for (int i = 0; i < 300; ++i) Call("vertex_colour", {0xFFFFFF, 1});
    ASSERT_EQ(Vb()->vertexCount, 300);
    ASSERT_EQ(Vb()->length, 1200u);  // 60 vertices' worth in the 20-byte format
    ASSERT_LT(Vb()->capacity, 300u * 20);

    Rec()->ClearLog();
    EXPECT_FALSE(Call("vertex_submit", {1, -1}));
    EXPECT_EQ(DrawnVertices(), 60u);
    RValue other = CallBuiltin("vertex_create_buffer").value;
    EXPECT_FALSE(CallBuiltin("vertex_update_buffer_from_vertex", {other, RealArg(0), vb_}).raised);
    VertexBuffer* o = VertexBuffer_Get(static_cast<int32_t>(other.bits));
    EXPECT_EQ(o->vertexCount, 60);
    EXPECT_EQ(o->length, 1200u);
}

TEST_F(VertexBufferTest, CopiesBetweenBuffersNeedTheSameFormat) {
    Fill(4);
    RValue other = CallBuiltin("vertex_create_buffer").value;
    EXPECT_FALSE(
        CallBuiltin("vertex_update_buffer_from_vertex", {other, RealArg(2), vb_, RealArg(1), RealArg(2)})
            .raised);
    VertexBuffer* o = VertexBuffer_Get(static_cast<int32_t>(other.bits));
    EXPECT_EQ(o->vertexCount, 4);
    EXPECT_EQ(o->format, format_);
    EXPECT_EQ(reinterpret_cast<const float*>(o->data + 2 * 20)[0], 1);
    EXPECT_TRUE(CallBuiltin("vertex_update_buffer_from_vertex", {vb_, RealArg(0), vb_}).raised);
    EXPECT_TRUE(CallBuiltin("vertex_update_buffer_from_vertex", {other, RealArg(-1), vb_}).raised);
    EXPECT_FALSE(CallBuiltin("vertex_delete_buffer", {other}).raised);
    EXPECT_TRUE(CallBuiltin("vertex_delete_buffer", {other}).raised);
}

// Binary buffers come from the built-in library's table, reached through the lookup start-up installs.
class VertexFromBinaryTest : public VertexBufferTest {
  protected:
    void SetUp() override {
        VertexBufferTest::SetUp();
        VertexBuffer_SetBinaryBufferLookup(BufferManager_GetBytes);
    }
    void TearDown() override {
        VertexBuffer_SetBinaryBufferLookup(nullptr);
        BufferManager_FreeAll();
        VertexBufferTest::TearDown();
    }
    // A binary buffer holding n vertices of the 20-byte format whose x is 10 * i + 1.
    static RValue Binary(int n, int32_t type = kBufferGrow, int64_t size = 16) {
        int32_t index = BufferManager_CreateBuffer(size, type, 1);
        for (int i = 0; i < n; ++i) {
            float v[5] = {10.0f * i + 1, 0, 0, 0, 0};
            std::memcpy(&v[2], "\xff\xff\xff\xff", 4);
            EXPECT_EQ(BufferManager_GetBuffer(index)->WriteBytes(1, v, sizeof v), 0);
        }
        return Ref(REFTYPE_BUFFER, index);
    }
    RValue Format() const { return Ref(REFTYPE_VERTEX_FORMAT, format_); }
    // The x of every vertex of a vertex buffer.
    static std::vector<float> Xs(const RValue& ref) {
        VertexBuffer* vb = VertexBuffer_Get(static_cast<int32_t>(ref.bits));
        std::vector<float> xs;
        if (vb == nullptr) return xs;
        for (int32_t i = 0; i < vb->vertexCount; ++i) {
            float x;
            std::memcpy(&x, vb->data + 20 * i, 4);
            xs.push_back(x);
        }
        return xs;
    }
};

TEST_F(VertexFromBinaryTest, CreatingTakesTheWholeBufferOrARange) {
    RValue bin = Binary(5);
    BuiltinResult whole = CallBuiltin("vertex_create_buffer_from_buffer", {bin, Format()});
    ASSERT_FALSE(whole.raised);
    EXPECT_EQ(Xs(whole.value), (std::vector<float>{1, 11, 21, 31, 41}));
    EXPECT_FALSE(CallBuiltin("vertex_submit", {whole.value, RealArg(4), RealArg(-1)}).raised);

    BuiltinResult part =
        CallBuiltin("vertex_create_buffer_from_buffer_ext", {bin, Format(), RealArg(20), RealArg(2)});
    ASSERT_FALSE(part.raised);
    EXPECT_EQ(Xs(part.value), (std::vector<float>{11, 21}));
    // More vertices than the buffer holds past the offset: the rest is zero.
    BuiltinResult past =
        CallBuiltin("vertex_create_buffer_from_buffer_ext", {bin, Format(), RealArg(80), RealArg(3)});
    ASSERT_FALSE(past.raised);
    EXPECT_EQ(Xs(past.value)[0], 41);
    EXPECT_EQ(Xs(past.value).size(), 3u);

    // A wrapping buffer is read around its end.
    RValue ring = Binary(3, kBufferWrap, 60);
    BuiltinResult wrapped =
        CallBuiltin("vertex_create_buffer_from_buffer_ext", {ring, Format(), RealArg(40), RealArg(3)});
    ASSERT_FALSE(wrapped.raised);
    EXPECT_EQ(Xs(wrapped.value), (std::vector<float>{21, 1, 11}));
}

TEST_F(VertexFromBinaryTest, CreatingRefusesBadArgumentsAndSizes) {
    RValue bin = Binary(2);
    const int32_t before = VertexBuffer_Count();
    struct Case {
        const char* name;
        const char* builtin;
        std::vector<RValue> args;
    } cases[] = {
        {"argument count", "vertex_create_buffer_from_buffer", {bin}},
        {"no such buffer", "vertex_create_buffer_from_buffer", {Ref(REFTYPE_BUFFER, 77), Format()}},
        {"no such format", "vertex_create_buffer_from_buffer", {bin, Ref(REFTYPE_VERTEX_FORMAT, 12345)}},
        {"ext argument count", "vertex_create_buffer_from_buffer_ext", {bin, Format(), RealArg(0)}},
        {"negative count", "vertex_create_buffer_from_buffer_ext", {bin, Format(), RealArg(0), RealArg(-1)}},
        // 20 x 0x7FFFFFFF bytes is far past the cap: refused before anything is allocated.
        {"huge count",
         "vertex_create_buffer_from_buffer_ext",
         {bin, Format(), RealArg(0), RealArg(0x7FFFFFFF)}},
    };
    for (const Case& c : cases) {
        BuiltinResult r = CallBuiltin(c.builtin, c.args);
        EXPECT_TRUE(r.raised) << c.name;
        EXPECT_EQ(RValue_Kind(&r.value), VALUE_REAL) << c.name;
        EXPECT_EQ(r.value.real, -1) << c.name;
    }
    // No buffer was left behind by a refusal.
    for (int32_t i = 0; i < VertexBuffer_Count(); ++i) {
        if (i == static_cast<int32_t>(vb_.bits)) continue;
        EXPECT_EQ(VertexBuffer_Get(i), nullptr) << i;
    }
    EXPECT_EQ(VertexBuffer_Count(), before);
}

// A vertex buffer's data stops at 1 GiB: a size asked for past it, or an update that would land past
// it, is refused before anything is allocated and leaves the buffer as it was.
TEST_F(VertexFromBinaryTest, NoBufferGrowsPastTheCap) {
    BuiltinResult big = CallBuiltin("vertex_create_buffer_ext", {RealArg(double(kVertexBufferMaxBytes) + 1)});
    EXPECT_TRUE(big.raised);
    EXPECT_EQ(big.value.real, -1);
    RValue bin = Binary(1);
    Fill(2);
    const uint32_t capacity = Vb()->capacity, length = Vb()->length;
    // 0x40000000 = 20 x 53687091 + 4: the second float of the position, and so is the end 20 bytes on.
    const double past = double(kVertexBufferMaxBytes);
    EXPECT_TRUE(CallBuiltin("vertex_update_buffer_from_buffer", {vb_, RealArg(past), bin}).raised);
    EXPECT_EQ(Vb()->capacity, capacity);
    EXPECT_EQ(Vb()->length, length);
    EXPECT_EQ(Vb()->vertexCount, 2);
}

TEST_F(VertexFromBinaryTest, UpdatingWritesAtAlignedPlacesOnly) {
    Fill(2);
    RValue bin = Binary(3);  // 60 bytes
    // Two vertices from the binary buffer's second one, written over the second vertex and past it.
    EXPECT_FALSE(
        CallBuiltin("vertex_update_buffer_from_buffer", {vb_, RealArg(20), bin, RealArg(20), RealArg(40)})
            .raised);
    EXPECT_EQ(Xs(vb_), (std::vector<float>{0, 11, 21}));
    EXPECT_EQ(Vb()->length, 60u);
    // Without a size: the whole used part after the source offset.
    EXPECT_FALSE(CallBuiltin("vertex_update_buffer_from_buffer", {vb_, RealArg(60), bin}).raised);
    EXPECT_EQ(Xs(vb_), (std::vector<float>{0, 11, 21, 1, 11, 21}));
    // Nothing to copy: no error, no change.
    EXPECT_FALSE(CallBuiltin("vertex_update_buffer_from_buffer", {vb_, RealArg(0), bin, RealArg(60)}).raised);
    EXPECT_EQ(Vb()->vertexCount, 6);

    struct Case {
        const char* name;
        std::vector<RValue> args;
    } cases[] = {
        {"argument count", {vb_, RealArg(0)}},
        {"no vertex buffer", {Ref(REFTYPE_VERTEX_BUFFER, 999), RealArg(0), bin}},
        {"negative destination", {vb_, RealArg(-4), bin}},
        {"no binary buffer", {vb_, RealArg(0), Ref(REFTYPE_BUFFER, 55)}},
        {"negative source", {vb_, RealArg(0), bin, RealArg(-1)}},
        {"inside a float", {vb_, RealArg(2), bin, RealArg(0), RealArg(4)}},
        {"ends inside a float", {vb_, RealArg(0), bin, RealArg(0), RealArg(6)}},
        {"past the cap", {vb_, RealArg(0x7FFFFFEC), bin, RealArg(0), RealArg(20)}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(CallBuiltin("vertex_update_buffer_from_buffer", c.args).raised) << c.name;
        EXPECT_EQ(Xs(vb_), (std::vector<float>{0, 11, 21, 1, 11, 21})) << c.name;
    }
    ASSERT_EQ(VertexBuffer_Freeze(Vb()), 0);
    EXPECT_TRUE(CallBuiltin("vertex_update_buffer_from_buffer", {vb_, RealArg(0), bin}).raised);
}

}  // namespace

}  // namespace test_graphics_vertex_buffer
