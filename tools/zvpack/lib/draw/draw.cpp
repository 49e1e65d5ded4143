#include "tools/zvpack/lib/draw/draw.h"

#include <cairo.h>

#include <memory>

#include "tools/zvpack/lib/cache/content_cache.h"
#include "tools/zvpack/lib/draw/limits.h"
#include "tools/zvpack/lib/draw/shapes.h"
#include "tools/zvpack/lib/json_fields.h"

namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// cairo keeps premultiplied native-endian ARGB words; the data file wants straight RGBA bytes.
void Unpremultiply(cairo_surface_t* surface, int32_t width, int32_t height, std::vector<uint8_t>* rgba) {
    cairo_surface_flush(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    rgba->assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    uint8_t* out = rgba->data();
    for (int32_t y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int32_t x = 0; x < width; ++x, out += 4) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            if (a == 0) continue;
            const auto straight = [a](uint32_t c) { return static_cast<uint8_t>((c * 255 + a / 2) / a); };
            out[0] = straight((p >> 16) & 0xFF);
            out[1] = straight((p >> 8) & 0xFF);
            out[2] = straight(p & 0xFF);
            out[3] = static_cast<uint8_t>(a);
        }
    }
}

void DrawOne(json_object* frame, const std::string& where, int32_t width, int32_t height,
             std::vector<uint8_t>* rgba) {
    zvpack_json::Fields f(frame, where);
    json_object* shapes = f.List("shapes", true);
    f.Finish();
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
        zvpack_json::FailAt(where, "cannot make a drawing surface");
    const size_t n = json_object_array_length(shapes);
    for (size_t i = 0; i < n; ++i)
        Draw_Shape(cr.get(), json_object_array_get_idx(shapes, i), zvpack_json::At(f.At("shapes"), i), width,
                   height);
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
        zvpack_json::FailAt(where, "drawing failed: %s", cairo_status_to_string(cairo_status(cr.get())));
    Unpremultiply(surface.get(), width, height, rgba);
}

void CheckSize(int32_t width, int32_t height) {
    if (width < 1 || height < 1 || width > kDrawSizeLimit || height > kDrawSizeLimit)
        zvpack_json::FailAt("", "a frame of %d x %d pixels is outside 1 to %d", width, height,
                            kDrawSizeLimit);
}

template <typename Body>
bool Guarded(std::string* error, Body&& body) {
    try {
        body();
        return true;
    } catch (const zvpack_json::FieldError& e) {
        if (error) *error = e.message;
        return false;
    }
}

}  // namespace

bool Zvpack_DrawFrame(json_object* frame, int32_t width, int32_t height, std::vector<uint8_t>* rgba,
                      std::string* error) {
    return Guarded(error, [&] {
        CheckSize(width, height);
        DrawOne(frame, "", width, height, rgba);
    });
}

bool Zvpack_DrawFrames(json_object* frames, int32_t width, int32_t height,
                       std::vector<std::vector<uint8_t>>* rgba, std::string* error) {
    return Guarded(error, [&] {
        CheckSize(width, height);
        if (!json_object_is_type(frames, json_type_array)) zvpack_json::FailAt("frames", "must be a list");
        const size_t n = json_object_array_length(frames);
        if (n == 0) zvpack_json::FailAt("frames", "needs at least one frame");
        rgba->assign(n, {});
        for (size_t i = 0; i < n; ++i)
            DrawOne(json_object_array_get_idx(frames, i), zvpack_json::At("frames", i), width, height,
                    &(*rgba)[i]);
    });
}

bool Zvpack_DrawFramesCached(ContentCache* cache, json_object* frames, int32_t width, int32_t height,
                             std::vector<std::vector<uint8_t>>* rgba, std::string* error) {
    if (!cache || width < 1 || height < 1 || width > kDrawSizeLimit || height > kDrawSizeLimit)
        return Zvpack_DrawFrames(frames, width, height, rgba, error);
    // The rasteriser's version is in the key: another one may place edge pixels differently.
    const std::string key = "draw " + std::to_string(kZvpackDrawVersion) + " cairo " +
                            cairo_version_string() + " " + std::to_string(width) + "x" +
                            std::to_string(height) + " " +
                            json_object_to_json_string_ext(frames, JSON_C_TO_STRING_PLAIN);
    const size_t frameBytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    std::vector<uint8_t> stored;
    if (cache->Get(key, &stored) && frameBytes > 0 && !stored.empty() && stored.size() % frameBytes == 0) {
        rgba->clear();
        for (size_t at = 0; at < stored.size(); at += frameBytes)
            rgba->emplace_back(stored.begin() + static_cast<ptrdiff_t>(at),
                               stored.begin() + static_cast<ptrdiff_t>(at + frameBytes));
        return true;
    }
    if (!Zvpack_DrawFrames(frames, width, height, rgba, error)) return false;
    stored.clear();
    for (const std::vector<uint8_t>& frame : *rgba) stored.insert(stored.end(), frame.begin(), frame.end());
    cache->Put(key, stored);
    return true;
}
