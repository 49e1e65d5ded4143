// One input of a whole model build, parser through vertex buffers, run from a probe's Step in a
// started game with the layout fixture. The first byte picks the element's options (bit 0 tags
// ignored, bit 1 a right-to-left hint, bit 2 a starting scale of 2, bit 3 wrapping at 120 px, bit 4
// wrapping per character, bit 5 pages 70 px high, bit 6 fitting the box instead of paging, bit 7
// centred), the rest is the text. The library's errors are caught, as a game's try would; a model
// that builds must have at least one page, and every quad of every page must lie inside that
// page's box.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "runner/core/exception/try_scope.h"
#include "tests/textlib/fixture_font.h"
#include "tests/textlib/minimal_element.h"
#include "textlib/support/library_script.h"

struct StagesFuzzBuiltins {
    ScriptBuiltin vertex_get_number{"vertex_get_number"};
    ScriptBuiltin buffer_create_from_vertex_buffer{"buffer_create_from_vertex_buffer"};
};

// Every corner of every quad of the page's buffers inside the page's box (its edges included); why
// names the first corner outside.
inline bool StagesFuzz_QuadsInside(zv::Value page, std::string* why = nullptr) {
    using namespace zv;
    using namespace zv::textlib;
    constexpr int32_t kVertexBytes = 44, kBufferF32 = 8;
    StagesFuzzBuiltins more;
    const double minX = page[v___min_x].Real(), maxX = page[v___max_x].Real();
    const double minY = page[v___min_y].Real(), maxY = page[v___max_y].Real();
    Value entries = page[v___vertex_buffer_array];
    for (int32_t e = 0; e < Call(f_array_length, entries).Int(); ++e) {
        const Value vb = entries[e].Get()[0];
        const int32_t count = Call(more.vertex_get_number, vb).Int();
        if (count % 6 != 0) {
            if (why) *why = std::to_string(count) + " vertices, not whole quads";
            return false;
        }
        const Value bytes = Call(more.buffer_create_from_vertex_buffer, vb, 1, 1);
        bool inside = true;
        for (int32_t v = 0; v < count && inside; ++v) {
            const double x = Call(f_buffer_peek, bytes, v * kVertexBytes, kBufferF32).Real();
            const double y = Call(f_buffer_peek, bytes, v * kVertexBytes + 4, kBufferF32).Real();
            const double scale = Call(f_buffer_peek, bytes, v * kVertexBytes + 36, kBufferF32).Real();
            // The corners are float32; the box is not rounded. A kerned pair split across lines keeps
            // the kern in its first glyph's advance, so that quad may pass its line by the kern.
            constexpr double kSlack = 1e-3;
            const double kernSlack = -textfixture::kKernAmount * std::abs(scale);
            inside = x >= minX - kSlack && x <= maxX + 1 + kernSlack + kSlack && y >= minY - kSlack &&
                     y <= maxY + 1 + kSlack;
            if (!inside && why)
                *why = "vertex " + std::to_string(v) + " at " + std::to_string(x) + "," + std::to_string(y) +
                       " outside " + std::to_string(minX) + ".." + std::to_string(maxX) + " x " +
                       std::to_string(minY) + ".." + std::to_string(maxY);
        }
        Call(f_buffer_delete, bytes);
        if (!inside) return false;
    }
    return true;
}

inline bool StagesFuzz_OneInput(const uint8_t* data, size_t size, std::string* why = nullptr) {
    using namespace zv;
    using namespace zv::textlib;
    if (size == 0) return true;
    const uint8_t options = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    Value element = TextElement_Minimal(text, textfixture::kFont);
    element[v___ignore_command_tags] = (options & 1) != 0;
    if (options & 2) element[v___bidi_hint] = Value(int64_t{6});
    if (options & 4) element[v___pre_scale] = 2;
    if (options & 24) {
        element[v___wrap_apply] = true;
        element[v___wrap_max_width] = 120;
        element[v___wrap_per_char] = (options & 16) != 0;
    }
    if (options & 96) {
        element[v___wrap_apply] = true;
        element[v___wrap_max_height] = 70;
        element[v___wrap_no_pages] = (options & 64) != 0;
    }
    if (options & 128) element[v___starting_halign] = 1;
    ScriptTry guard;
    try {
        Value model = TextElement_NewModel(element, "stages fuzz");
        const int32_t pages = model[v___pages].Int();
        bool ok = pages >= 1;
        if (!ok && why) *why = "no page";
        for (int32_t p = 0; p < pages && ok; ++p)
            ok = StagesFuzz_QuadsInside(model[v___pages_array].Get()[p], why);
        // Flushed at once, so the cache and the vertex buffers do not grow from input to input.
        Invoke(model, v___flush);
        return ok;
    } catch (const KKZVLException& e) {
        Value caught;
        guard.Catch(e, caught.raw());
        return true;
    }
}
