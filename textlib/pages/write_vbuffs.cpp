// Layout stage 9: the positioned glyphs written as quads into each page's vertex buffer for their
// texture, the in-text events filed by character and line, the regions' boxes per line, and the
// model's buffers closed (and frozen when the element asks).
#include <cmath>
#include <limits>

#include "textlib/pages/pages.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr int32_t kCurveSegments = 19;
constexpr double kCurveStep = 1.0 / 19;

// The sprite animation word travels in a float: every value it takes must stay exact there.
constexpr double kExactFloatLimit = 16777216;  // 2^24
constexpr int32_t kMaxInlineFrames = 64;

// Vertex-position grid fields.
constexpr int32_t kLeft = 0;
constexpr int32_t kTop = 1;
constexpr int32_t kRight = 2;
constexpr int32_t kBottom = 3;

// Control kinds.
constexpr int32_t kControlEvent = 0;
constexpr int32_t kControlColour = 2;
constexpr int32_t kControlEffects = 3;
constexpr int32_t kControlCycle = 4;
constexpr int32_t kControlRegion = 5;

// What one build carries from glyph to glyph and page to page.
struct Writer {
    Value me;
    Value glyphs;
    Value controls;
    Value positions;
    Value page;
    // running state
    Value extraX = 1;
    Value baseColour = Value(int64_t{-1});
    Value colour = Value(int64_t{-1});
    Value cycle = 0;
    Value effects = 0;
    double spriteWord = 0;
    int32_t controlIndex = 0;
    Value regionName;
    int32_t regionStart = 0;
    int32_t boxStart = 0;
    Value boxArray;
    // per page
    Value buffer;
    Value lastTexture;
    Value animation = 0;
    // curve
    Value lengths;
    bool curve = false;
    int32_t segment = 0;
    double previousLength = 0;
    double nextLength = 0;
    double lastCentreY = -kInfinity;

    void PushBox(int32_t a, int32_t b) {
        Value box = Value::Struct();
        box[v___x1] = Call(f_ds_grid_get_min, positions, a, kLeft, b, kLeft);
        box[v___y1] = Call(f_ds_grid_get_min, positions, a, kTop, b, kTop);
        box[v___x2] = Call(f_ds_grid_get_max, positions, a, kRight, b, kRight);
        box[v___y2] = Call(f_ds_grid_get_max, positions, a, kBottom, b, kBottom);
        Call(f_array_push, boxArray, box);
    }

    // The open region's boxes up to glyph `last`, recorded on the page.
    void CloseRegion(int32_t last) {
        if (regionStart > last) return;
        PushBox(boxStart, last);
        const int32_t pageStart = page[v___glyph_start].Int();
        Value record = Value::Struct();
        record[v___name] = regionName;
        record[v___bbox_array] = boxArray;
        record[v___start_glyph] = regionStart - pageStart;
        record[v___end_glyph] = last - pageStart;
        Call(f_array_push, page[v___region_array], record);
    }

    void OpenRegion(const Value& name, int32_t glyph) {
        regionName = name;
        regionStart = boxStart = glyph;
        boxArray = Value::Array({});
    }

    void RegionBoundary(const Value& name, int32_t glyph) {
        if (!regionName.IsUndefined()) CloseRegion(glyph - 1);
        OpenRegion(name, glyph);
    }

    void RegionLineBreak(int32_t glyph, bool newline) {
        if (regionName.IsUndefined()) return;
        // The newline glyph belongs to the box it ends; a page break's does not.
        const int32_t last = newline ? glyph : glyph - 1;
        if (regionStart <= last) PushBox(boxStart, last);
        boxStart = last + 1;
    }

    void FileEvent(Value event) {
        const Value position(Value(animation).Int64() / 1000);
        const Value lineIndex = std::fmod(animation.Real(), 1000.0) + (position > 0 ? 1 : 0);
        event[v_position] = position;
        event[v_character_index] = position;
        event[v_line_index] = lineIndex;
        Append(page[v___char_events], position, event);
        Append(page[v___line_events], lineIndex, event);
    }

    static void Append(const Value& events, const Value& key, const Value& event) {
        Value list = Call(f_variable_struct_get, events, key);
        if (!Call(f_is_array, list)) {
            list = Value::Array({});
            Call(f_variable_struct_set, events, key, list);
        }
        Call(f_array_push, list, event);
    }

    void ApplyControls(int32_t upTo) {
        for (; controlIndex < upTo; ++controlIndex) {
            const Value type = Pages_Cell(controls, controlIndex, 0);
            const Value data = Pages_Cell(controls, controlIndex, 1);
            if (type == kControlColour) {
                baseColour = data;
                colour = baseColour;
            } else if (type == kControlEffects) {
                effects = data;
            } else if (type == kControlCycle) {
                cycle = data;
                colour = cycle.IsUndefined() ? baseColour : cycle;
            } else if (type == kControlEvent) {
                FileEvent(data);
            } else if (type == kControlRegion) {
                RegionBoundary(data, currentGlyph);
            }
        }
    }
    int32_t currentGlyph = 0;

    // The curve parameter of a quad centred at cx on the line whose centre is cy.
    double CurveParameter(double cx, double cy) {
        if (cy > lastCentreY) {
            segment = 0;
            previousLength = 0;
            nextLength = lengths[1].Real();
        }
        lastCentreY = cy;
        for (;;) {
            // A segment of no length holds no point of its own: it is passed over, never divided by.
            if (cx <= nextLength && nextLength > previousLength)
                return kCurveStep * (segment + (cx - previousLength) / (nextLength - previousLength));
            segment += 1;
            if (segment >= kCurveSegments) return 1;
            previousLength = nextLength;
            nextLength = lengths[segment + 1].Real();
        }
    }

    void Vertex(double x, double y, double centreX, double u, double v, double centreY) {
        Call(f_vertex_position_3d, buffer, x, y, animation);
        Call(f_vertex_normal, buffer, centreX, spriteWord, effects);
        Call(f_vertex_argb, buffer, colour);
        Call(f_vertex_texcoord, buffer, u, v);
        Call(f_vertex_float2, buffer, extraX, centreY);
    }

    void Quad(const Value& texture, int32_t glyph, double left, double top, double right, double bottom,
              double hw, double hh, double u0, double v0, double u1, double v1) {
        if (texture != lastTexture) {
            lastTexture = texture;
            buffer = Invoke(page, v___get_vertex_buffer, texture, Pages_Cell(glyphs, glyph, GLYPH_MSDF_RANGE),
                            Pages_Cell(glyphs, glyph, GLYPH_MSDF_THICKNESS_OFFSET),
                            Pages_Cell(glyphs, glyph, GLYPH_BILINEAR), me);
        }
        if (curve) {
            const double cx = left + hw;
            const double cy = top + hh;
            const double t = CurveParameter(cx, cy);
            left = right = t;
            top = bottom = cy;
        }
        Vertex(left, top, hw, u0, v0, hh);
        Vertex(right, bottom, -hw, u1, v1, -hh);
        Vertex(left, bottom, hw, u0, v1, -hh);
        Vertex(right, bottom, -hw, u1, v1, -hh);
        Vertex(left, top, hw, u0, v0, hh);
        Vertex(right, top, -hw, u1, v0, hh);
    }

    void GlyphQuad(int32_t glyph) {
        const double left = Pages_Cell(positions, glyph, kLeft).Real();
        const double top = Pages_Cell(positions, glyph, kTop).Real();
        const double right = Pages_Cell(positions, glyph, kRight).Real();
        const double bottom = Pages_Cell(positions, glyph, kBottom).Real();
        extraX = Pages_Cell(glyphs, glyph, GLYPH_SCALE);
        Quad(Pages_Cell(glyphs, glyph, GLYPH_TEXTURE), glyph, left, top, right, bottom,
             Pages_Cell(glyphs, glyph, GLYPH_WIDTH).Real() * 0.5,
             Pages_Cell(glyphs, glyph, GLYPH_HEIGHT).Real() * 0.5,
             Pages_Cell(glyphs, glyph, GLYPH_TEX_U0).Real(), Pages_Cell(glyphs, glyph, GLYPH_TEX_V0).Real(),
             Pages_Cell(glyphs, glyph, GLYPH_TEX_U1).Real(), Pages_Cell(glyphs, glyph, GLYPH_TEX_V1).Real());
    }

    void SpriteQuads(int32_t glyph) {
        const double x = Pages_Cell(glyphs, glyph, GLYPH_X).Real();
        const double y = Pages_Cell(glyphs, glyph, GLYPH_Y).Real();
        const double w = Pages_Cell(glyphs, glyph, GLYPH_WIDTH).Real();
        const double h = Pages_Cell(glyphs, glyph, GLYPH_HEIGHT).Real();
        const Value sprite = Pages_Cell(glyphs, glyph, GLYPH_SPRITE_INDEX);
        double firstFrame = Pages_Cell(glyphs, glyph, GLYPH_IMAGE_INDEX).Real();
        double speed = Pages_Cell(glyphs, glyph, GLYPH_IMAGE_SPEED).Real();
        const double xRatio = Call(f_sprite_get_width, sprite).Real() / w;
        const double yRatio = Call(f_sprite_get_height, sprite).Real() / h;
        const Value savedEffects = effects;
        if (speed > 0) effects = Value(effects.Int64() | 1);
        const int32_t spriteFrames = Call(f_sprite_get_number, sprite).Int();
        int32_t frames = spriteFrames;
        if (frames >= kMaxInlineFrames) {
            Call(zvl_Script___vevizuri_trace, "In-line sprites cannot have more than 64 frames ("_k,
                 Call(f_sprite_get_name, sprite), ")"_k);
            frames = kMaxInlineFrames;
        }
        if (speed >= 4) {
            Call(zvl_Script___vevizuri_trace,
                 "Image speed cannot be more than 4.0 ("_k + Call(f_string, speed) + ")"_k);
            speed = 4;
        }
        if (speed < 0) {
            Call(zvl_Script___vevizuri_trace,
                 "Image speed cannot be less than 0.0 ("_k + Call(f_string, speed) + ")"_k);
            speed = 0;
        }
        const int32_t repeats = speed > 0 ? frames : 1;
        double speedUnits = std::floor(1024 * speed);
        // The last quad's word must stay below 2^24: a first frame past the sprite's count is the same
        // frame taken modulo that count, and the speed gives way last.
        if (4096 * speedUnits + 64.0 * frames + firstFrame + (repeats - 1) >= kExactFloatLimit &&
            spriteFrames > 0)
            firstFrame = std::fmod(std::fmod(firstFrame, spriteFrames) + spriteFrames, spriteFrames);
        const double frameWord = 64.0 * frames + firstFrame + (repeats - 1);
        if (4096 * speedUnits + frameWord >= kExactFloatLimit)
            speedUnits = std::max(0.0, std::floor((kExactFloatLimit - 1 - frameWord) / 4096));
        spriteWord = 4096 * speedUnits + 64.0 * frames + firstFrame;
        double subImage = firstFrame;
        for (int32_t i = 0; i < repeats; ++i) {
            const Value texture = Call(f_sprite_get_texture, sprite, subImage);
            Value uvs = Call(f_sprite_get_uvs, sprite, subImage);
            const double left = std::floor(x + uvs[4].Real() / xRatio);
            const double top = std::floor(y + uvs[5].Real() / yRatio);
            const double right = left + uvs[6].Real() * w;
            const double bottom = top + uvs[7].Real() * h;
            Quad(texture, glyph, left, top, right, bottom, (right - left) * 0.5, (bottom - top) * 0.5,
                 uvs[0].Real(), uvs[1].Real(), uvs[2].Real(), uvs[3].Real());
            subImage += 1;
            spriteWord += 1;
        }
        effects = savedEffects;
        spriteWord = 0;
    }
};

}  // namespace

RValue* zvl_Script___vevizuri_gen_9_write_vbuffs(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script(__func__, s, o);
    Value statics = Statics(zvl_Script___vevizuri_gen_9_write_vbuffs);
    Line(1);
    StaticInit(statics, v__once,
               [&] { statics[v__generator_state] = Call(zvl_Script___vevizuri_get_generator_state); });
    Value state = statics[v__generator_state];
    Writer wr;
    wr.me = SelfValue();
    wr.glyphs = state[v___glyph_grid];
    wr.controls = state[v___control_grid];
    wr.positions = state[v___vbuff_pos_grid];
    Value element = state[v___element];
    const int32_t glyphCount = state[v___glyph_count].Int();
    Line(2);
    if (glyphCount > 0) {
        Pages_GridReserve(wr.positions, glyphCount);
        const int32_t last = glyphCount - 1;
        Call(f_ds_grid_set_grid_region, wr.positions, wr.glyphs, 0, GLYPH_X, last, GLYPH_Y, 0, kLeft);
        Call(f_ds_grid_set_grid_region, wr.positions, wr.glyphs, 0, GLYPH_X, last, GLYPH_Y, 0, kRight);
        Call(f_ds_grid_add_grid_region, wr.positions, wr.glyphs, 0, GLYPH_WIDTH, last, GLYPH_WIDTH, 0,
             kRight);
        Call(f_ds_grid_add_grid_region, wr.positions, wr.glyphs, 0, GLYPH_HEIGHT, last, GLYPH_HEIGHT, 0,
             kBottom);
    }
    Line(3);
    wr.lengths = state[v___bezier_lengths_array];
    if (Call(f_is_array, wr.lengths)) {
        wr.curve = true;
        wr.nextLength = wr.lengths[1].Real();
    }
    Line(4);
    Value pages = wr.me[v___pages_array];
    const int32_t pageCount = wr.me[v___pages].Int();
    int32_t glyph = 0;
    bool visited = false;
    for (int32_t p = 0; p < pageCount; ++p) {
        wr.page = pages[p];
        wr.buffer = Value();
        wr.lastTexture = Value();
        wr.animation = 0;
        Line(5);
        glyph = wr.page[v___glyph_start].Int();
        const int32_t count = wr.page[v___glyph_count].Int();
        for (int32_t g = 0; g < count; ++g, ++glyph) {
            visited = true;
            wr.currentGlyph = glyph;
            wr.animation = Pages_Cell(wr.glyphs, glyph, GLYPH_ANIMATION_INDEX);
            Line(6);
            wr.ApplyControls(Pages_Cell(wr.glyphs, glyph, GLYPH_CONTROL_COUNT).Int());
            Line(7);
            const Value code = Pages_Cell(wr.glyphs, glyph, GLYPH_UNICODE);
            if (code == -1) {
                wr.SpriteQuads(glyph);
            } else if (code == -2) {
                wr.GlyphQuad(glyph);
            } else if (code == 0 || code == 10) {
                wr.RegionLineBreak(glyph, code == 10);
            } else if (code > 32 && code != 160 && code != 8203) {
                wr.GlyphQuad(glyph);
            }
        }
        Line(8);
        if (!wr.regionName.IsUndefined()) wr.CloseRegion(glyph - 1);
        wr.regionStart = wr.boxStart = glyph;
        wr.boxArray = Value::Array({});
    }
    Line(9);
    // Events after the last glyph visited are filed with its animation value.
    if (visited) {
        const int32_t upTo = Pages_Cell(wr.glyphs, glyph - 1, GLYPH_CONTROL_COUNT).Int();
        for (; wr.controlIndex < upTo; ++wr.controlIndex)
            if (Pages_Cell(wr.controls, wr.controlIndex, 0) == kControlEvent)
                wr.FileEvent(Pages_Cell(wr.controls, wr.controlIndex, 1));
    }
    Line(10);
    if (!wr.me[v___uses_standard_font] && !wr.me[v___uses_msdf_font]) wr.me[v___uses_standard_font] = true;
    Line(11);
    Invoke(wr.me, v___finalize_vertex_buffers, element[v___freeze]);
    return Return(result, Value());
}
