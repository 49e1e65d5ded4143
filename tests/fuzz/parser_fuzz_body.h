// One input of the markup parser, run from a probe's Step in a started library game with the
// layout fixture: the first byte picks the element's options (bit 0 tags ignored, bit 1 a
// right-to-left hint, bit 2 a starting scale of 2), the rest is the text. The library's errors and
// the runtime's conversion errors are caught, as a game's try would; every finished parse must have
// left its terminator last and glyph records that count the controls before them in order.
#pragma once

#include <cstdint>
#include <string>

#include "runner/core/exception/try_scope.h"
#include "tests/textlib/parse_probe.h"

inline bool ParserFuzz_OneInput(const uint8_t* data, size_t size) {
    using namespace parseprobe;
    if (size == 0) return true;
    ElementSetup setup;
    setup.ignoreTags = (data[0] & 1) != 0;
    if (data[0] & 2) setup.hint = Value(int64_t{6});
    if (data[0] & 4) setup.preScale = 2;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    ScriptTry guard;
    try {
        Parsed p = Parse(text, setup);
        if (p.glyphs.empty() || p.glyphs.back()[0] != 0 || p.controls.size() < 3) return false;
        double previous = 0;
        for (size_t i = 0; i < p.glyphs.size(); ++i) {
            const double controls = p.Field(static_cast<int32_t>(i), 18);
            if (controls < previous || controls > static_cast<double>(p.controls.size())) return false;
            previous = controls;
        }
        return p.Field(static_cast<int32_t>(p.glyphs.size()) - 1, 18) ==
               static_cast<double>(p.controls.size());
    } catch (const KKZVLException& e) {
        Value caught;
        guard.Catch(e, caught.raw());
        return true;
    }
}
