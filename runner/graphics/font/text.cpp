#include "runner/graphics/font/text.h"
#include "runner/graphics/prim/primitives.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <algorithm>

#include "runner/core/compiled/frame.h"
#include "runner/core/error/console.h"
#include "runner/graphics/draw/draw_probe.h"
#include "runner/graphics/font/builtin_font.h"
#include "runner/graphics/font/font.h"
#include "runner/graphics/font/font_table.h"
#include "runner/graphics/quad/quad.h"
#include "runner/shell/datafile/options.h"

namespace {

int32_t g_fontIndex = -1;
CFontZV* g_current = nullptr;
std::unique_ptr<CFontZV> g_defaultFont;
int32_t g_halign = 0, g_valign = 0;

constexpr int32_t kNoWrap = 10000000;

// One code point of UTF-8; a byte that starts no valid sequence stands for itself.
int32_t NextCodePoint(const unsigned char*& p) {
    const unsigned char b = *p;
    int32_t extra = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (b >= 0x80 && b < 0xC0) extra = 0;
    int32_t cp = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : extra == 1 ? b & 0x1F : b;
    for (int32_t k = 1; k <= extra; ++k) {
        if ((p[k] & 0xC0) != 0x80) {
            ++p;
            return b;
        }
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    p += 1 + extra;
    return cp;
}

void AddLine(TextLineList* list, int32_t* text) {
    auto* line = new TextLine;
    line->text = text;
    if (list->tail)
        list->tail->next = line;
    else
        list->head = line;
    list->tail = line;
    ++list->count;
}

std::string CallStackText() {
    std::string out;
    for (const StackTraceFrame* f = g_StackTraceHead; f != nullptr; f = f->previous) {
        out += f->name ? f->name : "?";
        out += " (line " + std::to_string(f->line) + ")\n";
    }
    return out;
}

bool IsBreak(int32_t c) {
    return c == 10 || c == 13;
}

struct Split {
    TextLineList list;
    Split(const char* text, int32_t width) { Text_SplitLines(text, width, &list); }
    ~Split() { Text_FreeLines(&list); }
};

// Each pass of a text: a drop-shadow pass first when the font's effects ask for one, then the text.
template <typename DrawPass>
void Passes(CFontZV* font, DrawPass draw, const FontEffectParams* params = nullptr) {
    const bool shadow = Font_NeedsShadowPass(font, params);
    for (int pass = shadow ? 0 : 1; pass < 2; ++pass) {
        if (font->sdfEnabled) Font_BeginSdf(font, pass == 0, params);
        draw(pass == 0);
        if (font->sdfEnabled) Font_EndSdf();
    }
}

}  // namespace

int32_t* Text_DecodeUtf8(const char* text, int32_t* n) {
    const size_t bytes = text ? std::strlen(text) : 0;
    auto* out = static_cast<int32_t*>(std::malloc((bytes + 1) * sizeof(int32_t)));
    int32_t count = 0;
    for (auto p = reinterpret_cast<const unsigned char*>(text); p && *p;) out[count++] = NextCodePoint(p);
    out[count] = 0;
    *n = count;
    return out;
}


uint32_t Text_DrawColourNow() {
    return GR_Draw_GetColour();
}

float Text_DrawAlphaNow() {
    return GR_Draw_GetAlpha();
}

void Text_SelectFont() {
    g_current = Font_Data(g_fontIndex);
    if (g_current != nullptr) return;
    if (!g_defaultFont) g_defaultFont = std::make_unique<CFontZV>(g_BuiltinFont);
    g_current = g_defaultFont.get();
}

CFontZV* Text_CurrentFont() {
    Text_SelectFont();
    return g_current;
}

void Text_SetFont(int32_t index) {
    if (Font_Exists(index)) {
        g_fontIndex = index;
        return;
    }
    g_fontIndex = -1;
    Text_SelectFont();
}

int32_t Text_GetFont() {
    return g_fontIndex;
}
void Text_SetHAlign(int32_t value) {
    g_halign = value == 1 || value == 2 ? value : 0;
}
int32_t Text_GetHAlign() {
    return g_halign;
}
void Text_SetVAlign(int32_t value) {
    g_valign = value == 1 || value == 2 ? value : 0;
}
int32_t Text_GetVAlign() {
    return g_valign;
}

void Text_Reset() {
    g_fontIndex = -1;
    g_halign = g_valign = 0;
    g_PreGraphics.drawColour = g_PreGraphics.defaultDrawColour;
}

void Text_Shutdown() {
    g_defaultFont.reset();
    g_current = nullptr;
    Text_Reset();
}

bool Text_IsBreakSpace(int32_t c) {
    return c == 0 || (c >= 9 && c <= 13) || c == 32 || c == 0x85 || c == 0x1680 || c == 0x180E ||
           (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200D) || c == 0x2028 || c == 0x2029 ||
           c == 0x205F || c == 0x3000;
}

void Text_FreeLines(TextLineList* list) {
    for (TextLine* l = list->head; l != nullptr;) {
        TextLine* next = l->next;
        delete l;
        l = next;
    }
    std::free(list->buffer);
    *list = TextLineList{};
}

void Text_SplitLines(const char* text, int32_t width, TextLineList* list) {
    Text_FreeLines(list);
    const bool wrap = width >= 0;
    const int32_t W = wrap ? width : kNoWrap;
    int32_t n = 0;
    int32_t* buf = Text_DecodeUtf8(text, &n);
    list->buffer = buf;
    if (n == 0) return;
    CFontZV* font = Text_CurrentFont();
    auto advance = [font](int32_t c) { return font ? font->GetAdvance(c) : 0; };
    int32_t start = 0, i = 0, ended = 0;  // ended: the break that ended the previous line
    while (start < n) {
        int32_t sum = 0;
        if (!wrap) {
            while (i < n && !IsBreak(buf[i])) ++i;
        } else {
            while (i < n && sum < W && buf[i] == 32) {
                sum += advance(32);
                ++i;
            }
            while (i < n && sum < W && !IsBreak(buf[i])) {
                sum += advance(buf[i]);
                ++i;
            }
        }
        // The second half of a CR LF or LF CR pair is no line of its own.
        if (i == start && i < n && ((buf[i] == 13 && ended == 10) || (buf[i] == 10 && ended == 13))) {
            ended = 0;
            start = i = i + 1;
            continue;
        }
        if (wrap && sum > W) --i;
        if (i < n && IsBreak(buf[i])) {
            ended = buf[i];
            buf[i] = 0;
            AddLine(list, buf + start);
        } else if (i == start) {
            if (MainConsole) {
                MainConsole->Output("string \"%s\" with width %d - unable to fit\ncallstack - %s\n",
                                    text ? text : "", W, CallStackText().c_str());
            }
            return;
        } else {
            if (i < n && !Text_IsBreakSpace(buf[i])) {
                int32_t j = i - 1;
                while (j >= start + 1 && buf[j] != 32) --j;
                if (j >= start + 1) {
                    i = j;
                } else {
                    // A word longer than the width stays whole on its line.
                    while (!Text_IsBreakSpace(buf[i])) ++i;
                }
            }
            ended = i < n && IsBreak(buf[i]) ? buf[i] : 0;
            int32_t k = i;
            while (k > start && Text_IsBreakSpace(buf[k - 1])) --k;
            buf[k] = 0;
            buf[i] = 0;
            AddLine(list, buf + start);
        }
        start = i = i + 1;
    }
}

namespace {

// The straight forms: lines one separation apart, aligned around (x, y). The gradient form aligns
// vertically by whole separations.
template <typename DrawLine>
void DrawStraightLines(float x, float y, const char* text, int32_t sep, int32_t width, bool gradient,
                       DrawLine drawLine) {
    Text_SelectFont();
    CFontZV* font = g_current;
    if (font == nullptr) return;
    Split s(text, width);
    const int32_t L = font->GetLineHeight();
    if (sep < 0) sep = L;
    const int32_t n = s.list.count;
    if (n == 0) return;
    if (g_valign == 1)
        y -= gradient ? static_cast<float>(n * sep / 2)
                      : static_cast<float>(L / 2) + static_cast<float>((n - 1) * sep / 2);
    else if (g_valign == 2)
        y -= gradient ? static_cast<float>(n * sep)
                      : static_cast<float>(L) + static_cast<float>((n - 1) * sep);
    const bool probed = DrawProbe_Active();
    if (probed) {
        // The lines' box as they are placed below.
        float left = x, right = x;
        for (TextLine* l = s.list.head; l != nullptr; l = l->next) {
            const auto w = static_cast<float>(font->MeasureLine(l->text, 0));
            const float lx = g_halign == 0 ? x : x - (g_halign == 1 ? std::floor(w / 2) : w);
            left = std::min(left, lx);
            right = std::max(right, lx + w);
        }
        DrawProbe_TextBegin(left, y, right, y + static_cast<float>((n - 1) * sep + L));
    }
    Passes(font, [&](bool shadow) {
        const float ox = shadow ? font->effects.dropShadowOffsetX : 0,
                    oy = shadow ? font->effects.dropShadowOffsetY : 0;
        int32_t i = 0;
        for (TextLine* l = s.list.head; l != nullptr; l = l->next, ++i) {
            if (l->text[0] == 0) continue;
            float lx = x;
            if (g_halign != 0) {
                const int32_t w = font->MeasureLine(l->text, 0);
                lx -= static_cast<float>(g_halign == 1 ? w / 2 : w);
            }
            drawLine(font, lx + ox, y + static_cast<float>(i * sep) + oy, l->text);
        }
    });
    if (probed) DrawProbe_TextEnd(text, false, true);
}

}  // namespace

void Text_Draw(float x, float y, const char* text, int32_t sep, int32_t width) {
    const uint32_t colour = Text_DrawColourNow();
    const float alpha = Text_DrawAlphaNow();
    DrawStraightLines(x, y, text, sep, width, false,
                      [&](CFontZV* f, float lx, float ly, const int32_t* line) {
                          f->DrawLine(lx, ly, line, colour, alpha);
                      });
}

void Text_DrawColour(float x, float y, const char* text, int32_t sep, int32_t width, uint32_t c1, uint32_t c2,
                     uint32_t c3, uint32_t c4, float alpha) {
    DrawStraightLines(x, y, text, sep, width, true, [&](CFontZV* f, float lx, float ly, const int32_t* line) {
        f->DrawLineColours(lx, ly, line, c1, c2, c3, c4, alpha);
    });
}

namespace {

template <typename DrawLine>
void DrawTransformedLines(float x, float y, const char* text, int32_t sep, int32_t width, float xs, float ys,
                          float angle, DrawLine drawLine) {
    Text_SelectFont();
    CFontZV* font = Text_CurrentFont();
    if (font == nullptr) return;
    Split s(text, width);
    const int32_t n = s.list.count;
    if (n == 0) return;
    const float a = angle * static_cast<float>(M_PI) / 180.0f;
    const float sn = std::sin(a), cs = std::cos(a);
    if (sep < 0) sep = font->GetLineHeight();
    const float stepX = sn * ys * static_cast<float>(sep), stepY = cs * ys * static_cast<float>(sep);
    if (Text_GetVAlign() == 1) {
        x -= static_cast<float>(n) * stepX * 0.5f;
        y -= static_cast<float>(n) * stepY * 0.5f;
    } else if (Text_GetVAlign() == 2) {
        x -= static_cast<float>(n) * stepX;
        y -= static_cast<float>(n) * stepY;
    }
    const float X = xs * font->xScale, Y = ys * font->yScale;
    Passes(font, [&](bool shadow) {
        const float offX = shadow ? font->effects.dropShadowOffsetX : 0;
        const float offY = shadow ? font->effects.dropShadowOffsetY : 0;
        const float sx = x + offX * X * cs + offY * Y * sn, sy = y - offX * X * sn + offY * Y * cs;
        int32_t i = 0;
        for (TextLine* l = s.list.head; l != nullptr; l = l->next, ++i) {
            if (l->text[0] == 0) continue;
            const float ox = sx + static_cast<float>(i) * stepX, oy = sy + static_cast<float>(i) * stepY;
            float J = 0;
            if (Text_GetHAlign() != 0) {
                const float w = static_cast<float>(font->MeasureLine(l->text, 0)) * xs;
                J = Text_GetHAlign() == 1 ? -(w * 0.5f) : -w;
            }
            drawLine(font, ox + J * cs, oy - J * sn, l->text, X, Y);
        }
    });
}

}  // namespace

void Text_DrawTransformed(float x, float y, const char* text, int32_t sep, int32_t width, float xs, float ys,
                          float angle) {
    const uint32_t colour = Text_DrawColourNow();
    const float alpha = Text_DrawAlphaNow();
    DrawTransformedLines(x, y, text, sep, width, xs, ys, angle,
                         [&](CFontZV* f, float lx, float ly, const int32_t* line, float X, float Y) {
                             f->DrawLineTransformed(lx, ly, line, X, Y, angle, colour, alpha);
                         });
}

void Text_DrawTransformedColour(float x, float y, const char* text, int32_t sep, int32_t width, float xs,
                                float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                float alpha) {
    DrawTransformedLines(x, y, text, sep, width, xs, ys, angle,
                         [&](CFontZV* f, float lx, float ly, const int32_t* line, float X, float Y) {
                             f->DrawLineTransformedColours(lx, ly, line, X, Y, angle, c1, c2, c3, c4, alpha);
                         });
}

int32_t Text_GetHeight(const char* text, int32_t sep, int32_t width) {
    Text_SelectFont();
    CFontZV* font = g_current;
    if (font == nullptr) return 0;
    Split s(text, width);
    const int32_t L = font->GetLineHeight();
    if (sep < 0) sep = L;
    return s.list.count == 0 ? 0 : L + sep * (s.list.count - 1);
}

int32_t Text_GetWidth(const char* text, int32_t, int32_t width) {
    Text_SelectFont();
    CFontZV* font = g_current;
    if (font == nullptr) return 0;
    Split s(text, width);
    int32_t widest = 0;
    for (TextLine* l = s.list.head; l != nullptr; l = l->next)
        widest = std::max(widest, font->MeasureLine(l->text, 0));
    return widest;
}

namespace {

TextLine* AddBlockLine(TextLineList* list, int32_t* text, float y, float width, int32_t words) {
    AddLine(list, text);
    TextLine* line = list->tail;
    line->y = y;
    line->width = width;
    line->wordCount = words;
    return line;
}

}  // namespace

void Text_LayoutBlock(const char* text, TextLineList* list, int32_t frameWidth, int32_t frameHeight,
                      int32_t alignment, bool wrap, float letterSpacing, float lineSpacing,
                      float paragraphSpacing, float* widestOut, float* heightOut) {
    Text_FreeLines(list);
    int32_t n = 0;
    int32_t* buf = Text_DecodeUtf8(text, &n);
    list->buffer = buf;
    CFontZV* font = Text_CurrentFont();
    float widest = 0, sum = 0;
    if (font != nullptr && n > 0) {
        const auto H = static_cast<float>(font->lineHeight);
        const float SP = static_cast<float>(font->GetAdvance(32)) * font->xScale + letterSpacing;
        const auto FW = static_cast<float>(frameWidth);
        // Paragraphs: the runs between breaks, a CR LF or LF CR pair being one break.
        std::vector<std::pair<int32_t, int32_t>> paragraphs;
        for (int32_t p = 0; p < n;) {
            int32_t e = p;
            while (e < n && !IsBreak(buf[e])) ++e;
            paragraphs.emplace_back(p, e);
            if (e == n) break;
            int32_t next = e + 1;
            if (next < n && IsBreak(buf[next]) && buf[next] != buf[e]) ++next;
            buf[e] = 0;
            p = next;
        }
        for (size_t pi = 0; pi < paragraphs.size(); ++pi) {
            auto [p, e] = paragraphs[pi];
            const bool lastParagraph = pi + 1 == paragraphs.size();
            if (!wrap) {
                const float width = static_cast<float>(font->MeasureLine(buf + p, letterSpacing));
                widest = std::max(widest, width);
                TextLine* line = AddBlockLine(list, buf + p, sum, width, 0);
                line->last = p == e || lastParagraph;
                sum += H + lineSpacing;
                // Only the last paragraph adds its spacing, which the height then takes off again.
                if (lastParagraph) sum += paragraphSpacing;
                continue;
            }
            int32_t q = p;
            while (q < e && buf[q] == 32) ++q;
            if (q == e) {
                sum += H + lineSpacing + paragraphSpacing;
                continue;
            }
            TextLine* before = list->tail;
            int32_t lineStart = q, prevEnd = q, k = 0;
            float C = 0;
            for (int32_t i = q; i < e;) {
                int32_t j = i;
                while (j < e && buf[j] != 32) ++j;
                const float K = font->MeasureRun(buf + i, j - i, letterSpacing);
                const float gap = k > 0 ? SP : 0;
                if (C + gap + K <= FW) {
                    C += gap + K;
                    ++k;
                } else if (k > 0) {
                    buf[prevEnd] = 0;
                    AddBlockLine(list, buf + lineStart, sum, C, k);
                    widest = std::max(widest, C);
                    sum += H + lineSpacing;
                    lineStart = i;
                    C = K;
                    k = 1;
                } else {
                    // A word wider than the frame is a line of its own.
                    AddBlockLine(list, buf + i, sum, K, 1);
                    widest = std::max(widest, K);
                    sum += H + lineSpacing;
                    if (j < e) buf[j] = 0;
                    lineStart = j + 1;
                    while (lineStart < e && buf[lineStart] == 32) ++lineStart;
                    i = prevEnd = lineStart;
                    C = 0;
                    k = 0;
                    continue;
                }
                prevEnd = j;
                // A run of spaces after a word shrinks to one.
                int32_t m = j;
                while (m < e && buf[m] == 32) ++m;
                if (m - j > 1) {
                    std::memmove(buf + j + 1, buf + m, static_cast<size_t>(e - m) * sizeof(int32_t));
                    e -= m - j - 1;
                    buf[e] = 0;
                }
                i = j + 1;
            }
            if (k > 0) {
                const float width = font->MeasureRun(buf + lineStart, e - lineStart, letterSpacing);
                AddBlockLine(list, buf + lineStart, sum, width, k);
                widest = std::max(widest, width);
                sum += H + lineSpacing;
            }
            if (list->tail != before && list->tail != nullptr) list->tail->last = true;
            sum += paragraphSpacing;
        }
        if (wrap) {
            float free = static_cast<float>(frameHeight) - (sum - lineSpacing - paragraphSpacing);
            const int32_t v = alignment >> 8;
            if (v == 1)
                free *= 0.5f;
            else if (v != 2)
                free = 0;
            if (free != 0)
                for (TextLine* l = list->head; l; l = l->next) l->y += free;
        }
        const float R = wrap ? FW : widest;
        for (TextLine* l = list->head; l; l = l->next) {
            switch (alignment & 0xFF) {
                case 1:
                    l->xOffset = (R - l->width) * 0.5f;
                    break;
                case 2:
                    l->xOffset = R - l->width;
                    break;
                case 3:
                    if (!l->last && l->wordCount > 1)
                        l->spaceExtra = (R - l->width) / static_cast<float>(l->wordCount - 1);
                    break;
                default:
                    break;
            }
        }
    }
    if (widestOut) *widestOut = widest;
    if (heightOut) *heightOut = sum - lineSpacing - paragraphSpacing;
}

void Text_DrawBlock(float x, float y, TextLineList* list, float letterSpacing, float, float,
                    const FontEffectParams* params, bool baseline) {
    Text_SelectFont();
    CFontZV* font = g_current;
    if (font == nullptr || list == nullptr) return;
    const uint32_t colour = Text_DrawColourNow();
    const float alpha = Text_DrawAlphaNow();
    const FontEffectParams& effects = params ? *params : font->effects;
    Passes(
        font,
        [&](bool shadow) {
            const float ox = shadow ? effects.dropShadowOffsetX : 0,
                        oy = shadow ? effects.dropShadowOffsetY : 0;
            for (TextLine* l = list->head; l; l = l->next) {
                if (l->text[0] == 0) continue;
                font->DrawLineSpaced(x + l->xOffset + ox, y + l->y + oy, l->text, colour, alpha,
                                     letterSpacing, l->spaceExtra, params, baseline);
            }
        },
        params);
}
