#include "runner/graphics/draw/text_draw.h"

#include <algorithm>

#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/draw/draw_probe.h"
#include "runner/graphics/draw/room_draw.h"
#include "runner/graphics/font/text.h"
#include "runner/graphics/maths/matrix.h"
#include "runner/graphics/prim/primitives.h"
#include "runner/graphics/state/render_state.h"

namespace {

// The states of a clip level, in the order of its values.
constexpr int32_t kClipStates[kTextClipStateCount] = {
    kRS_StencilRef,   kRS_StencilEnable,   kRS_StencilFunc, kRS_StencilPass, kRS_ColourWriteEnable,
    kRS_ZWriteEnable, kRS_AlphaTestEnable, kRS_AlphaRef,    kRS_AlphaFunc};
enum ClipSlot { kRef, kEnable, kFunc, kPass, kColourMask, kDepthWrite, kAlphaTest, kAlphaRef, kAlphaFunc };

// Stencil comparisons and operations by their render-state numbers.
constexpr uint32_t kCmpLess = 2, kCmpEqual = 3, kCmpLessEqual = 4, kCmpGreater = 5;
constexpr uint32_t kOpReplace = 3, kOpIncr = 7;

// What the states were before the outermost clip, and the clips in force (innermost first). Made
// on first use and kept for the run.
struct TextClipState {
    uint32_t saved[kTextClipStateCount];
    TextClipLevel* levels = nullptr;
    int32_t active = 0;
};
TextClipState* g_clip = nullptr;

TextClipState& Clip() {
    if (!g_clip) {
        g_clip = new TextClipState();
        std::fill(g_clip->saved, g_clip->saved + kTextClipStateCount, kTextClipUnset);
    }
    return *g_clip;
}

void Set(ClipSlot slot, uint32_t value) {
    RenderStateManager::SetRenderState(kClipStates[slot], value);
}

// The frame, drawn into the stencil only (the colour writes are off while it is drawn).
void DrawFrameQuad(float frameW, float frameH) {
    auto* v = static_cast<VertexColour*>(
        VertexBuilder_AllocVerts(kPrimTriangleStrip, nullptr, kVertexFormatColour, 4));
    if (v) {
        const float z = GR_GetDepth(), r = frameW + 1, b = frameH + 1;
        v[0] = {0, 0, z, 0xFFFFFFFFu};
        v[1] = {r, 0, z, 0xFFFFFFFFu};
        v[2] = {0, b, z, 0xFFFFFFFFu};
        v[3] = {r, b, z, 0xFFFFFFFFu};
    }
    VertexBuilder_Flush();
}

// Without an alpha test of its own, the frame would mark even its see-through texels.
void FrameAlphaTest(const uint32_t saved[]) {
    if (saved[kAlphaTest] != 0) return;
    Set(kAlphaTest, 1);
    Set(kAlphaRef, 0);
    Set(kAlphaFunc, kCmpGreater);
}

void DrawClipped(TextLineList* lines, float charSpacing, float lineSpacing, float frameW, float frameH,
                 bool baseline, const FontEffectParams* effects) {
    TextClipState& clip = Clip();
    if (clip.active == 0) {
        for (int i = 0; i < kTextClipStateCount; ++i)
            clip.saved[i] = RenderStateManager::GetRenderState(kClipStates[i]);
        Set(kEnable, 1);
    }
    const auto n = static_cast<uint32_t>(clip.active + 1);
    auto* level = new TextClipLevel{
        {n, kTextClipUnset, kCmpGreater, kOpReplace, 0, 0, kTextClipUnset, kTextClipUnset, kTextClipUnset},
        clip.levels};
    clip.levels = level;
    ++clip.active;
    TextClipLevel_Apply(level);
    const bool ownAlphaTest = clip.saved[kAlphaTest] == 0;
    FrameAlphaTest(clip.saved);
    DrawFrameQuad(frameW, frameH);

    // The text shows only inside the frame of this level.
    Set(kPass, kOpIncr);
    Set(kFunc, n < 2 ? kCmpLessEqual : kCmpEqual);
    Set(kColourMask, n < 2 ? clip.saved[kColourMask] : 0);
    Set(kDepthWrite, n < 2 ? clip.saved[kDepthWrite] : 0);
    if (ownAlphaTest) {
        Set(kAlphaTest, 0);
        Set(kAlphaRef, clip.saved[kAlphaRef]);
        Set(kAlphaFunc, clip.saved[kAlphaFunc]);
    }
    Text_DrawBlock(0, 0, lines, charSpacing, lineSpacing, 0, effects, baseline);
    VertexBuilder_Flush();

    // The frame's mark is taken away again. The text raised its pixels above n, so matching n alone
    // would leave them marked for the next clipped text of the same view (which would then show
    // outside its own frame): every value above the outer level's goes back to that level's.
    FrameAlphaTest(clip.saved);
    Set(kRef, n - 1);
    Set(kPass, kOpReplace);
    Set(kFunc, kCmpLess);
    Set(kColourMask, 0);
    Set(kDepthWrite, 0);
    DrawFrameQuad(frameW, frameH);

    clip.levels = level->next;
    --clip.active;
    TextClipLevel_Apply(level);
    delete level;
    if (!clip.levels) {
        for (int i = 0; i < kTextClipStateCount; ++i)
            RenderStateManager::SetRenderState(kClipStates[i], clip.saved[i]);
    }
}

bool IsIdentity(const float* m) {
    float id[16];
    Matrix_Identity(id);
    return std::equal(id, id + 16, m);
}

}  // namespace

void TextClipLevel_Apply(const TextClipLevel* level) {
    if (!level) return;
    for (int i = 0; i < kTextClipStateCount; ++i)
        if (level->values[i] != kTextClipUnset)
            RenderStateManager::SetRenderState(kClipStates[i], level->values[i]);
}

void Text_DrawInFrame(const char* text, int32_t font, uint32_t colour, float alpha, float frameW,
                      float frameH, int32_t alignment, bool wrap, float charSpacing, float lineSpacing,
                      float paragraphSpacing, bool baseline, const FontEffectParams* effects) {
    const int32_t oldFont = Text_GetFont();
    const uint32_t oldColour = GR_Draw_GetColour();
    const float oldAlpha = GR_Draw_GetAlpha();
    GR_Draw_SetColour(colour & 0xFFFFFFu);
    GR_Draw_SetAlpha(std::clamp(alpha, 0.0f, 1.0f));
    Text_SetFont(font);
    TextLineList lines;
    float widest = 0, height = 0;
    Text_LayoutBlock(text, &lines, static_cast<int32_t>(frameW), static_cast<int32_t>(frameH), alignment,
                     wrap, charSpacing, lineSpacing, paragraphSpacing, &widest, &height);
    const bool probed = DrawProbe_Active();
    if (probed) {
        // The block's box as laid out: its lines side by side with their alignment offsets.
        float left = 0, right = 0;
        bool first = true;
        for (const TextLine* l = lines.head; l; l = l->next) {
            left = first ? l->xOffset : std::min(left, l->xOffset);
            right = first ? l->xOffset + l->width : std::max(right, l->xOffset + l->width);
            first = false;
        }
        DrawProbe_TextBegin(left, 0, right, height);
    }
    if (wrap && (widest > frameW + 2 || height > frameH + 2)) {
        VertexBuilder_Flush();
        DrawClipped(&lines, charSpacing, lineSpacing, frameW, frameH, baseline, effects);
    } else {
        Text_DrawBlock(0, 0, &lines, charSpacing, lineSpacing, paragraphSpacing, effects, baseline);
    }
    if (probed) DrawProbe_TextEnd(text);
    Text_FreeLines(&lines);
    Text_SetFont(oldFont);
    GR_Draw_SetColour(oldColour);
    GR_Draw_SetAlpha(oldAlpha);
}

void Layer_DrawText(const RoomDrawRect&, const RoomDrawLayer& layer, const RoomDrawElement& e) {
    if (!e.text || !*e.text) return;
    // The local transform: origin, scale, rotation, then the position on the layer; each only when
    // it changes something.
    float local[16], step[16], product[16];
    Matrix_Identity(local);
    auto apply = [&](const float* m) {
        if (IsIdentity(m)) return;
        Matrix_Multiply(product, local, m);
        std::copy(product, product + 16, local);
    };
    Matrix_Identity(step);
    step[12] = -e.xorigin;
    step[13] = -e.yorigin;
    apply(step);
    Matrix_Identity(step);
    step[0] = e.xscale;
    step[5] = e.yscale;
    apply(step);
    Matrix_BuildRotationZ(step, e.angle);
    apply(step);
    Matrix_Identity(step);
    step[12] = e.x + layer.x;
    step[13] = e.y + layer.y;
    apply(step);
    float world[16], combined[16];
    GR_GetMatrix(kMatrixWorld, world);
    Matrix_Multiply(combined, local, world);
    GR_SetMatrix(kMatrixWorld, combined);
    Text_DrawInFrame(e.text, e.font, e.colour, e.alpha, e.frameWidth, e.frameHeight, e.alignment, e.wrap,
                     e.charSpacing, e.lineSpacing, 0);
    VertexBuilder_Flush();
    GR_SetMatrix(kMatrixWorld, world);
}
