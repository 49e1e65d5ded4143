#include "builtin_call.h"
#include "renderer_fixture.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/vertex/vertex_buffer.h"
#include "runner/graphics/vertex/vertex_format.h"

namespace {

RValue Ref(int32_t type, int32_t index) {
    RValue v;
    v.flags = 0;
    v.kind = VALUE_REF;
    v.bits = (static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32) | static_cast<uint32_t>(index);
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
        VertexBuilderHooks hooks;
        VertexFormat_FillBatcherHooks(&hooks);
        VertexBuilder_SetHooks(hooks);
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
        VertexBuilder_SetHooks({});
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
    EXPECT_TRUE(console.Saw("size exceeds maximum allowable size"));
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

TEST_F(VertexBufferTest, FillingFromBytesReplacesTheContents) {
    std::vector<uint8_t> block(20 * 5 + 7, 0);
    float x = 42;
    std::memcpy(&block[20 * 2], &x, 4);
    ASSERT_TRUE(VertexBuffer_FillFromBuffer(Vb(), block.data(), block.size(), format_, 0, -1));
    EXPECT_EQ(Vb()->vertexCount, 5);
    EXPECT_EQ(Vb()->capacity, block.size());
    ASSERT_TRUE(VertexBuffer_FillFromBuffer(Vb(), block.data(), block.size(), format_, 40, 10));
    EXPECT_EQ(Vb()->vertexCount, 10);
    EXPECT_EQ(reinterpret_cast<const float*>(Vb()->data)[0], 42);
    EXPECT_EQ(Vb()->data[199], 0);  // beyond what the source holds
    EXPECT_FALSE(VertexBuffer_FillFromBuffer(Vb(), block.data(), block.size(), format_, 0, 0x7FFFFFFF));
    EXPECT_FALSE(VertexBuffer_FillFromBuffer(Vb(), block.data(), block.size(), 12345, 0, -1));
    EXPECT_EQ(Vb()->vertexCount, 10);
}

}  // namespace
