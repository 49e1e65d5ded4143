// Reading the vector payload: items (shapes with their fills and tessellated subshapes, bitmaps),
// the timeline of display objects, gradient textures and run-length masks.
#include "runner/sprites/sprite_vector.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/core/containers/byte_view.h"
#include "runner/graphics/image/image.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/sprites/sprite.h"

VectorData::~VectorData() {
    for (VectorItem& item : items) {
        if (item.textureId >= 0) GR_Texture_Free(item.textureId);
        for (VectorStyleGroup& g : item.groups)
            for (VectorFillStyle& f : g.fills)
                if (f.textureId >= 0) GR_Texture_Free(f.textureId);
    }
}

namespace {

// The shared cursor over the payload with the payload's own refusals; every read is checked and a
// failed read stops the whole load.
struct Reader {
    ByteCursor cursor;

    Reader(const uint8_t* payload, size_t length) : cursor(ByteView(payload, length), 0) {}

    const uint8_t* Here() const { return cursor.view.Image() + cursor.at; }
    bool Has(size_t bytes) const { return cursor.Within(cursor.at, bytes); }
    bool Fail(const char* why) { return cursor.Fail(why); }
    bool Word(int32_t* out) { return cursor.Next(out) || Fail("the payload ends early"); }
    bool Float(float* out) { return cursor.Next(out) || Fail("the payload ends early"); }
    // A count whose elements of `size` bytes each must fit what is left.
    bool Count(int32_t* out, size_t size) {
        if (!Word(out)) return false;
        if (*out < 0 || size_t(*out) > (cursor.end - cursor.at) / std::max<size_t>(size, 1))
            return Fail("a count does not fit");
        return true;
    }
    bool Skip(size_t bytes) { return cursor.Bytes(bytes) || Fail("the payload ends early"); }
    bool Align4() { return Skip((4 - cursor.at % 4) % 4); }
    bool Floats(std::vector<float>* out, size_t count) {
        const uint8_t* bytes = cursor.Bytes(count * 4);
        if (!bytes) return Fail("the payload ends early");
        out->resize(count);
        if (count) std::memcpy(out->data(), bytes, count * 4);
        return true;
    }
    // Indices stored one to a word, the low 16 bits used; each must name one of `limit` vertices.
    bool Indices(std::vector<uint16_t>* out, size_t count, size_t limit) {
        const uint8_t* bytes = cursor.Bytes(count * 4);
        if (!bytes) return Fail("the payload ends early");
        out->resize(count);
        for (size_t i = 0; i < count; ++i) {
            uint32_t w;
            std::memcpy(&w, bytes + i * 4, 4);
            (*out)[i] = static_cast<uint16_t>(w & 0xFFFF);
            if ((*out)[i] >= limit) return Fail("a vertex index lies past its vertices");
        }
        return true;
    }
    // A 3 x 3 matrix of which the first two rows are kept, placed in a 4 x 4 one.
    bool Matrix(float out[16]) {
        float m[9];
        for (float& v : m)
            if (!Float(&v)) return false;
        const float r[16] = {m[0], m[3], 0, 0, m[1], m[4], 0, 0, 0, 0, 1, 0, m[2], m[5], 0, 1};
        std::memcpy(out, r, sizeof r);
        return true;
    }
};

bool ReadFill(Reader& r, int32_t version, const std::vector<VectorItem>& items, VectorFillStyle* f) {
    if (!r.Word(&f->type)) return false;
    if (f->type == kVectorFillSolid) return r.Word(reinterpret_cast<int32_t*>(&f->colour));
    if (f->type == kVectorFillGradient) {
        if (!r.Word(&f->kind)) return false;
        if (version >= 8 && !r.Word(&f->frameIndex)) return false;
        int32_t n = 0;
        if (!r.Matrix(f->matrix) || !r.Count(&n, 8)) return false;
        for (int32_t i = 0; i < n; ++i) {
            int32_t ratio = 0, colour = 0;
            if (!r.Word(&ratio) || !r.Word(&colour)) return false;
            f->stops.emplace_back(ratio, static_cast<uint32_t>(colour));
        }
        return true;
    }
    if (f->type == kVectorFillBitmap) {
        if (!r.Word(&f->kind) || !r.Word(&f->bitmapId) || !r.Matrix(f->matrix)) return false;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].type == kVectorItemBitmap && items[i].id == f->bitmapId) {
                f->bitmapItem = static_cast<int32_t>(i);
                break;
            }
        return true;
    }
    return true;
}

bool ReadSubshape(Reader& r, int32_t version, VectorSubshape* s) {
    int32_t fillVerts = 0, pairs = 0, fillTris = 0, lineVerts = 0, lineTris = 0;
    int32_t fillEdges = 0, fillNormals = 0, lineEdges = 0, lineNormals = 0;
    if (!r.Word(&s->word) || !r.Word(&s->fillIndex) || !r.Word(&s->lineIndex) || !r.Count(&fillVerts, 8) ||
        !r.Count(&pairs, 8) || !r.Count(&fillTris, 12) || !r.Count(&lineVerts, 8) || !r.Count(&lineTris, 12))
        return false;
    if (version >= 5 && (!r.Count(&fillEdges, 8) || !r.Count(&fillNormals, 8))) return false;
    if (version >= 6 && (!r.Count(&lineEdges, 8) || !r.Count(&lineNormals, 8))) return false;
    const size_t fv = size_t(fillVerts), lv = size_t(lineVerts);
    // Index pairs are kept but never drawn: any 16-bit value is accepted.
    return r.Floats(&s->fillVerts, fv * 2) && r.Indices(&s->pairs, size_t(pairs) * 2, 0x10000) &&
           r.Indices(&s->fillTris, size_t(fillTris) * 3, fv) && r.Floats(&s->lineVerts, lv * 2) &&
           r.Indices(&s->lineTris, size_t(lineTris) * 3, lv) &&
           r.Indices(&s->fillEdges, size_t(fillEdges) * 2, fv) &&
           r.Floats(&s->fillNormals, size_t(fillNormals) * 2) &&
           r.Indices(&s->lineEdges, size_t(lineEdges) * 2, lv) &&
           r.Floats(&s->lineNormals, size_t(lineNormals) * 2) &&
           (s->fillNormals.empty() || s->fillNormals.size() == s->fillVerts.size() ||
            r.Fail("fringe normals do not match their vertices")) &&
           (s->lineNormals.empty() || s->lineNormals.size() == s->lineVerts.size() ||
            r.Fail("fringe normals do not match their vertices"));
}

void MakeGradientTexture(VectorFillStyle* f) {
    if (f->kind != kVectorGradientLinear && f->kind != kVectorGradientRadial) return;
    const bool linear = f->kind == kVectorGradientLinear;
    const int32_t w = linear ? 256 : 64, h = linear ? 1 : 64;
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            int32_t ratio = x;
            if (f->kind == kVectorGradientRadial) {
                const double d = std::sqrt(double((x - 31) * (x - 31) + (y - 31) * (y - 31)));
                ratio = static_cast<int32_t>(d / 31.0 * 255.0);
            }
            px[size_t(y) * size_t(w) + size_t(x)] = VectorGradient_ColourAt(f, ratio);
        }
    f->textureId = GR_Texture_AddFromPixels(w, h, px.data(), px.size() * 4, 6);
}

// The shared JPEG tables of an older payload (kind 0 bitmaps decode from them and their own bytes).
struct JpegTables {
    const uint8_t* bytes = nullptr;
    size_t length = 0;
};

// The decoder's image copied out (null pixels: the decode failed). The size is taken by reference:
// it is read only once the decoder, an argument of the same call, has written it.
template <typename Free>
bool TakePixels(void* decoded, const int32_t& w, const int32_t& h, Free release, std::vector<uint32_t>* px) {
    if (!decoded) return false;
    if (w > 0 && h > 0)
        px->assign(static_cast<uint32_t*>(decoded), static_cast<uint32_t*>(decoded) + size_t(w) * size_t(h));
    release(decoded);
    return !px->empty();
}

// Inline bitmaps of older payloads: JPEG (with the shared tables, whole, or with a separate
// deflated alpha plane), PNG, GIF, palette indices and raw pixels.
void DecodeBitmap(VectorItem* item, int32_t kind, int32_t width, int32_t height, const uint8_t* image,
                  size_t imageSize, const uint8_t* alpha, size_t alphaSize, const uint8_t* palette,
                  size_t paletteSize, const JpegTables& tables) {
    std::vector<uint32_t> px;
    int32_t w = width, h = height;
    if (kind == 0 || kind == 1 || kind == 2) {
        std::vector<uint8_t> joined;
        const uint8_t* jpeg = image;
        size_t jpegSize = imageSize;
        if (kind == 0 && tables.length > 0) {
            joined.assign(tables.bytes, tables.bytes + tables.length);
            joined.insert(joined.end(), image, image + imageSize);
            jpeg = joined.data();
            jpegSize = joined.size();
        }
        if (!TakePixels(Image_DecodeJPEG(jpeg, jpegSize, &w, &h), w, h, Image_FreeJPEG, &px)) return;
        if (kind == 2) {
            // One alpha byte per pixel, deflated; without all of them the bitmap has no texture.
            std::vector<uint8_t> plane(px.size());
            uLongf planeSize = static_cast<uLongf>(plane.size());
            if (uncompress(plane.data(), &planeSize, alpha, static_cast<uLong>(alphaSize)) != Z_OK ||
                planeSize != plane.size())
                return;
            for (size_t i = 0; i < px.size(); ++i) px[i] = (px[i] & 0x00FFFFFFu) | uint32_t(plane[i]) << 24;
        }
    } else if (kind == 3) {
        if (!TakePixels(Image_DecodePNG(image, imageSize, &w, &h, false), w, h, ReadPNG_FreeImage, &px))
            return;
    } else if (kind == 4) {
        if (!TakePixels(ReadGIF(image, imageSize, &w, &h, false, false), w, h, Image_FreeGIF, &px)) return;
    } else if (kind == 5 || kind == 8) {
        if (w <= 0 || h <= 0) return;
        const size_t stride = (size_t(w) + 3) & ~size_t(3);
        if (imageSize < stride * size_t(h)) return;
        px.resize(size_t(w) * size_t(h));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const size_t e = size_t(image[size_t(y) * stride + size_t(x)]) * 4;
                if (e + 4 > paletteSize) continue;
                px[size_t(y) * size_t(w) + size_t(x)] =
                    uint32_t(palette[e + 2]) | uint32_t(palette[e + 1]) << 8 | uint32_t(palette[e]) << 16 |
                    uint32_t(palette[e + 3]) << 24;
            }
    } else if (kind == 6 || kind == 7 || kind == 9) {
        if (w <= 0 || h <= 0 || imageSize / 4 < size_t(w) * size_t(h)) return;
        px.resize(size_t(w) * size_t(h));
        for (size_t i = 0; i < px.size(); ++i) {
            const uint8_t* s = image + i * 4;
            px[i] = uint32_t(s[2]) | uint32_t(s[1]) << 8 | uint32_t(s[0]) << 16 | uint32_t(s[3]) << 24;
        }
    } else {
        return;
    }
    item->textureId = GR_Texture_AddFromPixels(w, h, px.data(), px.size() * 4, 6);
    item->width = w;
    item->height = h;
}

bool ReadItem(Reader& r, int32_t version, std::vector<VectorItem>& items, VectorItem* item,
              const JpegTables& tables) {
    if (!r.Word(&item->type) || !r.Word(&item->id)) return false;
    if (item->type == kVectorItemShape) {
        int32_t groups = 0;
        for (float& b : item->bounds)
            if (!r.Float(&b)) return false;
        if (!r.Count(&groups, 12)) return false;
        item->groups.resize(size_t(groups));
        for (VectorStyleGroup& g : item->groups) {
            int32_t fills = 0, lines = 0, subshapes = 0;
            if (!r.Count(&fills, 4) || !r.Count(&lines, 4) || !r.Count(&subshapes, 32)) return false;
            g.fills.resize(size_t(fills));
            for (VectorFillStyle& f : g.fills) {
                if (!ReadFill(r, version, items, &f)) return false;
                if (f.type == kVectorFillGradient && f.frameIndex < 0) MakeGradientTexture(&f);
            }
            for (int32_t i = 0; i < lines; ++i) {
                int32_t c = 0;
                if (!r.Word(&c)) return false;
                g.lineColours.push_back(static_cast<uint32_t>(c));
            }
            g.subshapes.resize(size_t(subshapes));
            for (VectorSubshape& s : g.subshapes)
                if (!ReadSubshape(r, version, &s)) return false;
        }
        return true;
    }
    if (item->type == kVectorItemBitmap) {
        int32_t kind = 0, width = 0, height = 0;
        if (!r.Word(&kind) || !r.Word(&width) || !r.Word(&height)) return false;
        if (version >= 8) {
            // The image is a texture-page frame; its own size scales bitmap fills onto the page.
            item->width = std::max(width, 0);
            item->height = std::max(height, 0);
            return r.Word(&item->frameIndex);
        }
        int32_t sizes[3];
        for (int32_t& s : sizes)
            if (!r.Word(&s)) return false;
        if (sizes[0] < 0 || sizes[1] < 0 || sizes[2] < 0) return r.Fail("a negative blob size");
        const size_t total = size_t(sizes[0]) + size_t(sizes[1]) + size_t(sizes[2]);
        if (!r.Has(total)) return r.Fail("a bitmap lies past the payload");
        const uint8_t* image = r.Here();
        DecodeBitmap(item, kind, width, height, image, size_t(sizes[0]), image + sizes[0], size_t(sizes[1]),
                     image + sizes[0] + sizes[1], size_t(sizes[2]), tables);
        return r.Skip(total) && r.Align4();
    }
    return true;
}

}  // namespace

uint32_t VectorGradient_ColourAt(const VectorFillStyle* style, int32_t ratio) {
    if (!style || style->stops.empty()) return 0;
    ratio = std::clamp(ratio, 0, 255);
    const auto& stops = style->stops;
    if (ratio < stops[0].first) return stops[0].second;
    size_t i = 1;
    while (i < stops.size() && stops[i].first < ratio) ++i;
    if (i >= stops.size()) return stops.back().second;
    const int32_t d = stops[i - 1].first, c = stops[i].first;
    const int32_t e = c == d ? 0 : ((ratio - d) * 256) / (c - d), h = 256 - e;
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        const uint32_t a = (stops[i].second >> (8 * k)) & 0xFF, b = (stops[i - 1].second >> (8 * k)) & 0xFF;
        out |= ((uint32_t(e) * a / 256 + uint32_t(h) * b / 256) & 0xFF) << (8 * k);
    }
    return out;
}

void CSprite::UnpackVectorMasks(const std::vector<std::pair<const uint8_t*, size_t>>& codes) {
    CSprite* s = this;
    s->FreeMasks();
    if (s->collisionKind != kCollisionPrecise || codes.empty()) return;
    const size_t bytes = s->MaskBytes();
    for (const auto& [code, length] : codes) {
        SpriteMask m;
        m.size = static_cast<int32_t>(bytes);
        m.bits = new uint8_t[std::max<size_t>(bytes, 1)]();
        size_t bit = 0;
        for (size_t i = 0; i < length && bit < bytes * 8; ++i) {
            const bool set = (code[i] & 0x80) != 0;
            const size_t run = size_t(code[i] & 0x7F) + 1;
            for (size_t k = 0; k < run && bit < bytes * 8; ++k, ++bit)
                if (set) m.bits[bit >> 3] |= static_cast<uint8_t>(0x80u >> (bit & 7));
        }
        s->masks.push_back(m);
    }
    s->masksOwned = true;
}

bool CSprite::LoadVectorData(const uint8_t* payload, size_t length, int32_t originX, int32_t originY,
                             std::string* error) {
    CSprite* s = this;
    delete s->vector;
    s->vector = nullptr;
    if (!payload || length == 0) {
        if (error) *error = "no vector payload";
        return false;
    }
    Reader r{payload, length};
    auto* v = new VectorData;
    auto fail = [&]() {
        if (error) *error = r.cursor.failure ? r.cursor.failure : "the vector payload is damaged";
        delete v;
        return false;
    };
    int32_t head = 0, tableLength = 0;
    if (!r.Word(&head)) return fail();
    if (head < 0) {
        tableLength = head & 0x7FFFFFFF;
        if (!r.Word(&v->version)) return fail();
    } else {
        tableLength = head;
    }
    JpegTables tables;
    if (r.Has(size_t(tableLength))) tables = JpegTables{r.Here(), size_t(tableLength)};
    if (!r.Skip(size_t(tableLength)) || !r.Align4()) return fail();
    int32_t itemCount = 0;
    if (!r.Count(&itemCount, 8)) return fail();
    v->items.reserve(size_t(itemCount));
    for (int32_t i = 0; i < itemCount; ++i) {
        VectorItem item;
        if (!ReadItem(r, v->version, v->items, &item, tables)) return fail();
        v->items.push_back(std::move(item));
    }
    int32_t frameCount = 0, maskCount = 0;
    float bounds[4];
    if (!r.Word(&v->timelineWord) || !r.Count(&frameCount, 20)) return fail();
    for (float& b : bounds)
        if (!r.Float(&b)) return fail();
    if (!r.Count(&maskCount, 4) || !r.Word(&v->maskWidth) || !r.Word(&v->maskHeight)) return fail();
    v->left = bounds[0] * 0.05f;
    v->right = bounds[1] * 0.05f;
    v->top = bounds[2] * 0.05f;
    v->bottom = bounds[3] * 0.05f;
    v->frames.resize(size_t(frameCount));
    for (VectorFrame& f : v->frames) {
        int32_t objects = 0;
        if (!r.Count(&objects, 100)) return fail();
        for (float& b : f.bounds)
            if (!r.Float(&b))
                return fail();
            else
                b *= 0.05f;
        f.objects.resize(size_t(objects));
        for (VectorDisplayObject& o : f.objects) {
            int32_t w[12];
            for (int32_t& x : w)
                if (!r.Word(&x)) return fail();
            o.shown = w[0] != 0;
            o.item = w[1];
            if (o.item < 0 || o.item >= itemCount) {
                r.Fail("a display object names no item");
                return fail();
            }
            o.depth = w[2];
            o.clipDepth = w[3];
            const int32_t mult[4] = {w[6], w[5], w[4], w[7]}, offs[4] = {w[10], w[9], w[8], w[11]};
            const int32_t fringe[4] = {0, w[9], w[8], w[11]};
            std::memcpy(o.multiplier, mult, sizeof mult);
            std::memcpy(o.offset, offs, sizeof offs);
            std::memcpy(o.fringeOffset, fringe, sizeof fringe);
            for (float& b : o.bounds)
                if (!r.Float(&b))
                    return fail();
                else
                    b *= 0.05f;
            if (!r.Matrix(o.matrix)) return fail();
        }
    }
    std::vector<std::pair<const uint8_t*, size_t>> codes;
    for (int32_t i = 0; i < maskCount; ++i) {
        int32_t n = 0;
        if (!r.Count(&n, 1)) return fail();
        codes.emplace_back(r.Here(), size_t(n));
        if (!r.Skip(size_t(n)) || !r.Align4()) return fail();
    }
    s->vector = v;
    s->kind = kSpriteVector;
    if (maskCount > 0) {
        s->width = v->maskWidth;
        s->height = v->maskHeight;
        if (!s->fromFile) s->collisionKind = kCollisionPrecise;
    } else {
        s->width = static_cast<int32_t>(v->right);
        s->height = static_cast<int32_t>(v->bottom);
        if (!s->fromFile) s->collisionKind = kCollisionRectangle;
    }
    if (!s->fromFile) {
        s->bboxMode = kBBoxAutomatic;
        s->preload = true;
        s->bboxLeft = v->left;
        s->bboxTop = v->top;
        s->bboxRight = v->right;
        s->bboxBottom = v->bottom;
        s->originX = originX;
        s->originY = originY;
    }
    if (maskCount > 0) s->UnpackVectorMasks(codes);
    s->frameCount = frameCount;
    s->transparent = true;
    float best = 0;
    const float cx[4] = {s->bboxLeft, s->bboxRight, s->bboxLeft, s->bboxRight};
    const float cy[4] = {s->bboxTop, s->bboxTop, s->bboxBottom, s->bboxBottom};
    for (int i = 0; i < 4; ++i)
        best = std::max(best, std::hypot(cx[i] - float(s->originX), cy[i] - float(s->originY)));
    s->maxRadius = static_cast<int32_t>(best);
    return true;
}
