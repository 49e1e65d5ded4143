#include <string>

#include "builtin_call.h"
#include "renderer_fixture.h"
#include "runner/core/gc/object_base.h"
#include "runner/graphics/vertex/vertex_format.h"

namespace test_graphics_vertex_format {

namespace {

class VertexFormatTest : public RendererTest {
  protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) VertexFormat_RegisterBuiltins();
        registered = true;
        Bring(RecordingFactory);
    }
    void TearDown() override {
        VertexFormat_FreeAll();
        RendererTest::TearDown();
    }
    // Builds a format from named adders and gives its id.
    int32_t Build(std::initializer_list<const char*> adders) {
        EXPECT_FALSE(CallBuiltin("vertex_format_begin").raised);
        for (const char* a : adders) EXPECT_FALSE(CallBuiltin(a).raised) << a;
        BuiltinResult r = CallBuiltin("vertex_format_end");
        EXPECT_EQ(RValue_Kind(&r.value), static_cast<uint32_t>(VALUE_REF));
        EXPECT_EQ(static_cast<int32_t>(r.value.bits >> 32), REFTYPE_VERTEX_FORMAT);
        return static_cast<int32_t>(r.value.bits & 0xFFFFFFFFu);
    }
    // Draws once in a built-in format, so the built-in layouts are made and the log starts after them.
    void MakeBuiltinLayouts() {
        ASSERT_NE(VertexBuilder_AllocVerts(kPrimTriangleList, nullptr, kVertexFormatColour, 3), nullptr);
        VertexBuilder_Flush();
        Rec()->ClearLog();
    }
};

TEST_F(VertexFormatTest, ElementsArePackedInOrder) {
    struct Case {
        std::initializer_list<const char*> adders;
        std::vector<int32_t> offsets;
        int32_t stride;
        uint32_t usageMask;
    } cases[] = {
        {{"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_texcoord"},
         {0, 8, 12},
         20,
         0x16},
        {{"vertex_format_add_position_3d", "vertex_format_add_normal", "vertex_format_add_color",
          "vertex_format_add_textcoord"},
         {0, 12, 24, 28},
         36,
         0x1E},
    };
    for (const auto& c : cases) {
        VertexFormat* f = VertexFormat_Find(Build(c.adders));
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->elementCount, static_cast<int32_t>(c.offsets.size()));
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            EXPECT_EQ(f->elements[i].offset, c.offsets[i]);
            EXPECT_EQ(f->elements[i].bit, 1u << i);
        }
        EXPECT_EQ(f->stride, c.stride);
        EXPECT_EQ(f->usageMask, c.usageMask);
        EXPECT_EQ(f->elementMask, (1u << c.offsets.size()) - 1);
    }
}

TEST_F(VertexFormatTest, IdsAreNeverGivenTwiceAndDeleteIsQuiet) {
    int32_t a = Build({"vertex_format_add_position"});
    int32_t b = Build({"vertex_format_add_position"});
    EXPECT_EQ(b, a + 1);
    EXPECT_NE(a & kVertexFormatIdBase, 0);
    EXPECT_TRUE(VertexFormat_Equal(VertexFormat_Find(a), VertexFormat_Find(b)));
    int32_t c = Build({"vertex_format_add_colour", "vertex_format_add_position"});
    int32_t d = Build({"vertex_format_add_position", "vertex_format_add_colour"});
    EXPECT_FALSE(VertexFormat_Equal(VertexFormat_Find(c), VertexFormat_Find(d)));

    for (double id : {double(a), double(a), 12345.0})
        EXPECT_FALSE(CallBuiltin("vertex_format_delete", {RealArg(id)}).raised);
    EXPECT_EQ(VertexFormat_Find(a), nullptr);
    EXPECT_EQ(Build({"vertex_format_add_position"}), d + 1);
}

TEST_F(VertexFormatTest, RefusalsLeaveTheStateUnchanged) {
    EXPECT_TRUE(CallBuiltin("vertex_format_end").raised);
    // A format without elements is registered with stride 0, and the next one can begin.
    CallBuiltin("vertex_format_begin");
    BuiltinResult empty = CallBuiltin("vertex_format_end");
    EXPECT_FALSE(empty.raised);
    EXPECT_EQ(VertexFormat_Building(), nullptr);
    ASSERT_NE(VertexFormat_Find(static_cast<int32_t>(empty.value.bits)), nullptr);
    EXPECT_EQ(VertexFormat_Find(static_cast<int32_t>(empty.value.bits))->stride, 0);

    CallBuiltin("vertex_format_begin");
    CallBuiltin("vertex_format_add_position");
    BuiltinResult again = CallBuiltin("vertex_format_begin");
    EXPECT_TRUE(again.raised);
    EXPECT_EQ(again.value.real, -1);
    EXPECT_EQ(VertexFormat_Building()->elementCount, 1);
    EXPECT_TRUE(CallBuiltin("vertex_format_begin", {RealArg(1)}).raised);

    for (int i = 1; i < 32; ++i) EXPECT_FALSE(CallBuiltin("vertex_format_add_position").raised);
    EXPECT_TRUE(CallBuiltin("vertex_format_add_position").raised);
    EXPECT_EQ(VertexFormat_Building()->elementCount, 32);
    int32_t id = static_cast<int32_t>(CallBuiltin("vertex_format_end").value.bits);
    EXPECT_TRUE(CallBuiltin("vertex_format_add_normal").raised);
    EXPECT_EQ(VertexFormat_Find(id)->stride, 32 * 8);

    struct Custom {
        double type, usage;
        bool raised;
        int32_t storedUsage;
    } customs[] = {{1, 5, false, 4}, {1, 6, false, 4}, {4, 14, false, 14}, {7, 1, true, 0},
                   {1, 0, true, 0},  {1, 15, true, 0}, {0, 0, true, 0}};
    CallBuiltin("vertex_format_begin");
    int32_t added = 0;
    for (const auto& c : customs) {
        EXPECT_EQ(CallBuiltin("vertex_format_add_custom", {RealArg(c.type), RealArg(c.usage)}).raised,
                  c.raised);
        if (!c.raised) {
            EXPECT_EQ(VertexFormat_Building()->elements[added++].usage, c.storedUsage);
        }
    }
    EXPECT_EQ(VertexFormat_Building()->elementCount, added);
}

TEST_F(VertexFormatTest, InfoDescribesTheElements) {
    int32_t id = Build({"vertex_format_add_position", "vertex_format_add_colour"});
    BuiltinResult r = CallBuiltin("vertex_format_get_info", {RealArg(id)});
    ASSERT_EQ(RValue_Kind(&r.value), static_cast<uint32_t>(VALUE_OBJECT));
    KKObjectBase* info = r.value.obj;
    EXPECT_EQ(info->FindMember("stride")->real, 12);
    EXPECT_EQ(info->FindMember("num_elements")->real, 2);
    RValue* elements = info->FindMember("elements");
    ASSERT_EQ(RValue_Kind(elements), static_cast<uint32_t>(VALUE_ARRAY));
    ASSERT_EQ(elements->arr->length, 2);
    KKObjectBase* second = elements->arr->items[1].obj;
    EXPECT_EQ(second->FindMember("offset")->real, 8);
    EXPECT_EQ(second->FindMember("type")->real, 5);
    EXPECT_EQ(second->FindMember("size")->real, 4);
    FreeValue(&r.value);

    BuiltinResult unknown = CallBuiltin("vertex_format_get_info", {RealArg(999)});
    EXPECT_EQ(RValue_Kind(&unknown.value), static_cast<uint32_t>(VALUE_UNDEFINED));
}

TEST_F(VertexFormatTest, CustomFormatsDrawThroughTheBatcherWithTheirLayout) {
    int32_t id =
        Build({"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_texcoord"});
    Rec()->ClearLog();
    void* v = VertexBuilder_AllocVerts(kPrimTriangleList, nullptr, static_cast<uint32_t>(id), 3);
    ASSERT_NE(v, nullptr);
    VertexBuilder_Flush();
    ASSERT_EQ(Rec()->Draws().size(), 1u);
    const GpuDrawRecord& d = Rec()->Draws()[0];
    EXPECT_EQ(d.stride, 20u);
    ASSERT_NE(d.layout, nullptr);
    const auto& e = d.layout->Elements();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_STREQ(e[1].semantic, "COLOR");
    EXPECT_EQ(e[2].byteOffset, 12u);
    EXPECT_EQ(e[2].format, GpuFormat::R32G32_Float);
}

// A second colour leaves the usage mask of the textured pair: its layout takes only the elements the
// pair's vertex shader reads, and is made once for every later draw.
TEST_F(VertexFormatTest, ABuiltinPairsLayoutTakesTheElementsItsShaderReads) {
    int32_t id = Build({"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_colour",
                        "vertex_format_add_texcoord"});
    MakeBuiltinLayouts();
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(VertexBuilder_AllocVerts(kPrimTriangleList, nullptr, static_cast<uint32_t>(id), 3),
                  nullptr);
        VertexBuilder_Flush();
    }
    ASSERT_EQ(Rec()->Draws().size(), 2u);
    const GpuDrawRecord& d = Rec()->Draws()[1];
    EXPECT_EQ(d.stride, 24u);
    ASSERT_NE(d.layout, nullptr);
    const auto& e = d.layout->Elements();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_STREQ(e[0].semantic, "POSITION");
    EXPECT_STREQ(e[1].semantic, "COLOR");
    EXPECT_EQ(e[1].semanticIndex, 0u);
    EXPECT_EQ(e[1].byteOffset, 8u);
    EXPECT_STREQ(e[2].semantic, "TEXCOORD");
    EXPECT_EQ(e[2].byteOffset, 16u);
    EXPECT_EQ(Rec()->CountOf(GpuOp::CreateInputLayout), 1u);
}

// A layout the device refuses is reported once; the draws with that format fail without trying again.
TEST_F(VertexFormatTest, ALayoutThatCannotBeMadeIsReportedOnceAndNotTriedAgain) {
    int32_t id =
        Build({"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_texcoord"});
    MakeBuiltinLayouts();
    Rec()->FailNext(GpuOp::CreateInputLayout, kGpu_InvalidArg);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(VertexBuilder_AllocVerts(kPrimTriangleList, nullptr, static_cast<uint32_t>(id), 3),
                  nullptr);
        VertexBuilder_Flush();
    }
    EXPECT_EQ(console.Count("Could not generate input layout (is there a mismatch between your shader and "
                            "vertex format?)\n"),
              1);
    EXPECT_EQ(console.Count("Draw failed due to invalid input layout\n"), 3);
    EXPECT_EQ(Rec()->CountOf(GpuOp::CreateInputLayout), 1u);
    EXPECT_TRUE(Rec()->Draws().empty());
}

}  // namespace

}  // namespace test_graphics_vertex_format
