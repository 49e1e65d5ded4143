// Bounding boxes and one-bit collision masks: computing the box from the pixels, generating masks of
// the four shapes, looking a frame's mask up, and the instance-facing transformed box.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "runner/core/code/profile_sections.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/objects/instance/instance.h"
#include "runner/shell/datafile/options.h"
#include "platform/skeleton/skeleton.h"
#include "runner/sprites/skeleton/skeleton.h"
#include "runner/sprites/sprite.h"
#include "runner/sprites/sprite_vector.h"

namespace {

// Opaque bounds (alpha > 0) of a bitmap: left, top, right, bottom; false when none.
bool OpaqueBounds(const CSpriteBitmap& b, int32_t out[4]) {
    int32_t l = b.width, t = b.height, r = -1, btm = -1;
    for (int32_t y = 0; y < b.height; ++y)
        for (int32_t x = 0; x < b.width; ++x) {
            size_t i = static_cast<size_t>(y) * static_cast<size_t>(b.width) + static_cast<size_t>(x);
            if (i >= b.pixels.size() || (b.pixels[i] >> 24) == 0) continue;
            l = std::min(l, x);
            r = std::max(r, x);
            t = std::min(t, y);
            btm = std::max(btm, y);
        }
    if (r < 0) return false;
    out[0] = l;
    out[1] = t;
    out[2] = r;
    out[3] = btm;
    return true;
}

}  // namespace

uint32_t CSprite::MaskStride() const {
    const double w = static_cast<double>(bboxRight) - static_cast<double>(bboxLeft) + 1.0;
    if (!(w > 0)) return 0;
    return static_cast<uint32_t>((static_cast<int64_t>(w) + 7) >> 3);
}

int32_t CSprite::MaskRows() const {
    const double h = static_cast<double>(bboxBottom) - static_cast<double>(bboxTop) + 1.0;
    return h > 0 ? static_cast<int32_t>(h) : 0;
}

size_t CSprite::MaskBytes() const {
    return size_t{MaskStride()} * static_cast<size_t>(MaskRows());
}

const uint8_t* CSprite::GetCollisionMask(int32_t frame) const {
    if (!masks.empty()) {
        if (!separateMasks) return masks[0].bits;
        int32_t n = static_cast<int32_t>(masks.size());
        int32_t f = frame % n;
        if (f < 0) f += n;
        return masks[static_cast<size_t>(f)].bits;
    }
    if (fileMasks && fileMaskCount > 0) {
        if (!separateMasks) return fileMasks;
        int32_t f = frame % fileMaskCount;
        if (f < 0) f += fileMaskCount;
        return fileMasks + MaskBytes() * static_cast<size_t>(f);
    }
    return nullptr;
}

bool CSprite::TestMaskPoint(int32_t x, int32_t y, const uint8_t* mask) const {
    if (!mask) return true;
    const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (fx < bboxLeft || fx > bboxRight || fy < bboxTop || fy > bboxBottom) return false;
    const int32_t dx = x - static_cast<int32_t>(bboxLeft);
    const int32_t dy = y - static_cast<int32_t>(bboxTop);
    const size_t at = static_cast<size_t>(dx >> 3) + static_cast<size_t>(dy) * MaskStride();
    return (mask[at] & (0x80u >> (dx & 7))) != 0;
}

void CSprite::ComputeMaxRadius() {
    const int32_t cx[4] = {0, width, 0, width}, cy[4] = {0, 0, height, height};
    int32_t best = 0;
    for (int i = 0; i < 4; ++i) {
        const double dx = std::ceil(std::fabs(static_cast<double>(cx[i] - originX)));
        const double dy = std::ceil(std::fabs(static_cast<double>(cy[i] - originY)));
        best = std::max(best, static_cast<int32_t>(std::ceil(std::sqrt(dx * dx + dy * dy))));
    }
    maxRadius = best;
}

bool CSprite::SourceBitmaps(std::vector<CSpriteBitmap*>* out, bool* temporary) const {
    out->clear();
    if (!bitmaps.empty()) {
        *out = bitmaps;
        *temporary = false;
        return true;
    }
    *temporary = true;
    for (int32_t f = 0; f < frameCount; ++f) {
        CSpriteBitmap* b = Sprite_ReadFrameBitmap(this, f);
        if (!b) break;
        out->push_back(b);
    }
    return false;
}

void CSprite::ComputeBoundingBox() {
    ComputeMaxRadius();
    if (bboxMode == kBBoxManual) return;
    if (!transparent || bboxMode == kBBoxFullImage) {
        float box[4];
        if (kind == kSpriteSkeleton && Skeleton_SetupBox(skeleton, box)) {
            bboxLeft = static_cast<float>(static_cast<int32_t>(box[0]));
            bboxRight = static_cast<float>(static_cast<int32_t>(box[2]));
            // Boxes are y down: a skeleton posed y up is turned over.
            const auto top = static_cast<float>(static_cast<int32_t>(box[1]));
            const auto bottom = static_cast<float>(static_cast<int32_t>(box[3]));
            bboxTop = skl::YDown() ? top : -bottom;
            bboxBottom = skl::YDown() ? bottom : -top;
        } else {
            bboxLeft = bboxTop = 0;
            bboxRight = static_cast<float>(width - 1);
            bboxBottom = static_cast<float>(height - 1);
        }
    }
    if (frameCount <= 0) bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
    if (kind == kSpriteVector) {
        if (vector && frameCount > 0) {
            bboxLeft = vector->left;
            bboxTop = vector->top;
            bboxRight = vector->right;
            bboxBottom = vector->bottom;
        }
        return;
    }
    if (bboxMode != kBBoxAutomatic || kind != kSpriteBitmap) return;
    std::vector<CSpriteBitmap*> source;
    bool temporary = false;
    SourceBitmaps(&source, &temporary);
    if (!source.empty()) {
        float l = static_cast<float>(width - 1), t = static_cast<float>(height - 1), r = 0, b = 0;
        bool any = false;
        for (CSpriteBitmap* bm : source) {
            int32_t o[4];
            if (!bm || !OpaqueBounds(*bm, o)) continue;
            any = true;
            l = std::min(l, static_cast<float>(o[0]));
            t = std::min(t, static_cast<float>(o[1]));
            r = std::max(r, static_cast<float>(o[2]));
            b = std::max(b, static_cast<float>(o[3]));
        }
        // A sprite without any opaque pixel keeps an empty box at the top-left.
        if (!any) l = t = r = b = 0;
        bboxLeft = l;
        bboxTop = t;
        bboxRight = r;
        bboxBottom = b;
    }
    if (temporary)
        for (CSpriteBitmap* bm : source) delete bm;
}

void CSprite::FreeMasks() {
    if (masksOwned)
        for (SpriteMask& m : masks) delete[] m.bits;
    masks.clear();
    masksOwned = false;
}

uint8_t* CSprite::BuildFrameMask(uint8_t* accumulator, uint8_t* target, const CSpriteBitmap* bitmap,
                                 int32_t shape, uint32_t tolerance) const {
    const uint32_t stride = MaskStride();
    const int32_t rows = MaskRows();
    const size_t bytes = MaskBytes();
    if (shape != kMaskPrecise) std::memset(target, 0, bytes);
    const auto left = static_cast<int32_t>(bboxLeft), top = static_cast<int32_t>(bboxTop);
    if (shape == kMaskPrecise) {
        const int64_t count = bitmap ? static_cast<int64_t>(bitmap->pixels.size()) : 0;
        const int32_t w = bitmap ? bitmap->width : 0;
        for (int32_t r = 0; r < rows; ++r)
            for (uint32_t k = 0; k < stride; ++k) {
                const int64_t p = int64_t{left} + int64_t{r + top} * w + 8 * int64_t{k};
                uint8_t byte = 0;
                for (int b = 0; b < 8; ++b) {
                    const int64_t i = p + b;
                    if (bitmap && i >= 0 && i < count &&
                        (bitmap->pixels[static_cast<size_t>(i)] & 0xFF000000u) > tolerance)
                        byte |= static_cast<uint8_t>(0x80u >> b);
                }
                target[static_cast<size_t>(r) * stride + k] = byte;
            }
    } else if (shape == kMaskEllipse || shape == kMaskDiamond) {
        const float cx = (bboxLeft + bboxRight) * 0.5f, rx = cx - bboxLeft + 0.5f;
        const float cy = (bboxTop + bboxBottom) * 0.5f, ry = cy - bboxTop + 0.5f;
        if (rx > 0 && ry > 0)
            for (int32_t i = top; i <= static_cast<int32_t>(bboxBottom); ++i)
                for (int32_t j = left; j <= static_cast<int32_t>(bboxRight); ++j) {
                    const float u = (static_cast<float>(j) - cx) / rx, v = (static_cast<float>(i) - cy) / ry;
                    const bool inside =
                        shape == kMaskEllipse ? u * u + v * v < 1.0f : std::fabs(u) + std::fabs(v) < 1.0f;
                    if (!inside) continue;
                    const size_t at =
                        static_cast<size_t>((j - left) >> 3) + static_cast<size_t>(i - top) * stride;
                    if (at < bytes) target[at] |= static_cast<uint8_t>(0x80u >> ((j - left) & 7));
                }
    }
    if (accumulator)
        for (size_t i = 0; i < bytes; ++i) target[i] |= accumulator[i];
    return accumulator;
}

void CSprite::GenerateCollisionMask(bool separate, int32_t mode, const float rect[4], int32_t maskKind,
                                    uint32_t tolerance) {
    if (kind != kSpriteBitmap) return;
    FreeMasks();
    if (frames && !ownsEntries) return;
    std::vector<CSpriteBitmap*> source;
    bool temporary = false;
    if (!bitmaps.empty()) {
        source = bitmaps;
    } else if (!((mode == kBBoxManual || mode == kBBoxFullImage) && maskKind == kMaskRectangle)) {
        SourceBitmaps(&source, &temporary);
    }
    bboxMode = mode;
    if (mode == kBBoxFullImage) {
        bboxLeft = bboxTop = 0;
        bboxRight = static_cast<float>(width - 1);
        bboxBottom = static_cast<float>(height - 1);
    } else if (mode == kBBoxManual) {
        if (maskKind == kMaskEllipse || maskKind == kMaskDiamond) {
            bboxLeft = rect[0];
            bboxTop = rect[1];
            bboxRight = rect[2];
            bboxBottom = rect[3];
        } else {
            auto clampTo = [](float v, int32_t hi) {
                return std::clamp(v, 0.0f, static_cast<float>(std::max(0, hi)));
            };
            bboxLeft = clampTo(rect[0], width - 1);
            bboxTop = clampTo(rect[1], height - 1);
            bboxRight = clampTo(rect[2], width - 1);
            bboxBottom = clampTo(rect[3], height - 1);
        }
    } else {
        float l = FLT_MAX, t = FLT_MAX, r = -FLT_MAX, b = -FLT_MAX;
        const bool trimEntries = ownsEntries && frames && !temporary;
        for (size_t f = 0; f < source.size(); ++f) {
            const CSpriteBitmap* bm = source[f];
            if (!bm) continue;
            for (int32_t y = 0; y < bm->height; ++y)
                for (int32_t x = 0; x < bm->width; ++x) {
                    const size_t i =
                        static_cast<size_t>(y) * static_cast<size_t>(bm->width) + static_cast<size_t>(x);
                    if (i >= bm->pixels.size() || (bm->pixels[i] & 0xFF000000u) <= tolerance) continue;
                    l = std::min(l, static_cast<float>(x));
                    r = std::max(r, static_cast<float>(x));
                    t = std::min(t, static_cast<float>(y));
                    b = std::max(b, static_cast<float>(y));
                }
            if (trimEntries && static_cast<int32_t>(f) < ownedEntryCount) {
                TPageEntry* e = frames[f];
                int32_t o[4];
                if (OpaqueBounds(*bm, o)) {
                    e->x = static_cast<int16_t>(e->x + o[0]);
                    e->y = static_cast<int16_t>(e->y + o[1]);
                    e->xOffset = static_cast<int16_t>(o[0]);
                    e->yOffset = static_cast<int16_t>(o[1]);
                    e->width = e->cropWidth = static_cast<int16_t>(o[2] - o[0] + 1);
                    e->height = e->cropHeight = static_cast<int16_t>(o[3] - o[1] + 1);
                } else {
                    e->xOffset = e->yOffset = 0;
                    e->cropWidth = e->cropHeight = 1;
                }
            }
        }
        if (l == FLT_MAX || frameCount <= 0) l = t = r = b = 0;
        bboxLeft = l;
        bboxTop = t;
        bboxRight = r;
        bboxBottom = b;
    }
    if (maskKind != kMaskRectangle && frameCount > 0) {
        const size_t bytes = MaskBytes();
        uint8_t* first = nullptr;
        for (int32_t f = 0; f < frameCount; ++f) {
            SpriteMask m;
            m.size = static_cast<int32_t>(bytes);
            m.bits = new uint8_t[std::max<size_t>(bytes, 1)]();
            const CSpriteBitmap* bm =
                f < static_cast<int32_t>(source.size()) ? source[static_cast<size_t>(f)] : nullptr;
            // A frame that could not be read has no pixels: its precise mask stays empty.
            BuildFrameMask(separate ? nullptr : first, m.bits, bm, maskKind, tolerance);
            if (f == 0) first = m.bits;
            masks.push_back(m);
        }
        masksOwned = true;
    }
    if (temporary)
        for (CSpriteBitmap* bm : source) delete bm;
}

void CSprite::BuildMasks() {
    FreeMasks();
    if (collisionKind != kCollisionPrecise || !transparent || frameCount <= 0 || kind != kSpriteBitmap ||
        bitmaps.empty() || (frames && !ownsEntries))
        return;
    const size_t bytes = MaskBytes();
    const uint32_t stride = MaskStride();
    const auto left = static_cast<int32_t>(bboxLeft), top = static_cast<int32_t>(bboxTop);
    for (int32_t f = 0; f < frameCount; ++f) {
        SpriteMask m;
        m.size = static_cast<int32_t>(bytes);
        m.bits = new uint8_t[std::max<size_t>(bytes, 1)]();
        const CSpriteBitmap* bm =
            f < static_cast<int32_t>(bitmaps.size()) ? bitmaps[static_cast<size_t>(f)] : nullptr;
        if (bm)
            for (int32_t y = 0; y < MaskRows(); ++y)
                for (uint32_t x = 0; x < stride * 8; ++x) {
                    const int64_t px = int64_t{left} + x, py = int64_t{top} + y;
                    if (px >= bm->width || px < 0 || py < 0) continue;
                    const int64_t i = py * bm->width + px;
                    if (i >= static_cast<int64_t>(bm->pixels.size()) ||
                        (bm->pixels[static_cast<size_t>(i)] >> 24) == 0)
                        continue;
                    if (static_cast<float>(px) > bboxRight) continue;
                    m.bits[static_cast<size_t>(y) * stride + (x >> 3)] |=
                        static_cast<uint8_t>(0x80u >> (x & 7));
                }
        masks.push_back(m);
    }
    masksOwned = true;
}

void CSprite::GetTransformedBBox(float out[4], float xscale, float yscale) const {
    const bool snapped = g_Options.collisionSetting;
    const float inc = snapped ? 1.0f : 0.0f;
    const float ax = std::fabs(xscale), ay = std::fabs(yscale);
    float l, t, r, b;
    if (NineSliceEnabled()) {
        const SpriteNineSlice& n = *nineSlice;
        const bool full = bboxLeft == 0 && bboxTop == 0 &&
                          static_cast<int32_t>(bboxRight + 1) ==
                              static_cast<int32_t>(static_cast<float>(width - 1) + inc) &&
                          static_cast<int32_t>(bboxBottom + 1) ==
                              static_cast<int32_t>(static_cast<float>(height - 1) + inc);
        auto map = [](float e, int32_t lo, int32_t hi, int32_t size, float scale) {
            const float E = static_cast<float>(size) * scale;
            float F, G;
            if (static_cast<float>(lo) > E) {
                G = 0;
                F = E;
            } else {
                F = static_cast<float>(lo);
                G = E < static_cast<float>(hi + lo) ? 0.0f : std::max(0.0f, E - static_cast<float>(hi + lo));
            }
            float v;
            if (e <= static_cast<float>(lo)) {
                v = e;
            } else if (e >= static_cast<float>(size - hi)) {
                v = e - static_cast<float>(size - hi) + G + F;
            } else {
                const float span = static_cast<float>(size - hi - lo);
                // A zero-width centre maps every inner edge to the end of the left part.
                v = span > 0 ? (e - static_cast<float>(lo)) / span * G + F : F;
            }
            return std::min(v, E);
        };
        if (full) {
            l = t = 0;
            r = (bboxRight + 1) * ax;
            b = (bboxBottom + 1) * ay;
        } else {
            l = map(bboxLeft, n.left, n.right, width, ax);
            r = map(bboxRight + 1, n.left, n.right, width, ax);
            t = map(bboxTop, n.top, n.bottom, height, ay);
            b = map(bboxBottom + 1, n.top, n.bottom, height, ay);
        }
        l -= static_cast<float>(originX) * ax;
        r -= static_cast<float>(originX) * ax;
        t -= static_cast<float>(originY) * ay;
        b -= static_cast<float>(originY) * ay;
    } else {
        l = (bboxLeft - static_cast<float>(originX)) * ax;
        r = (bboxRight + 1 - static_cast<float>(originX)) * ax;
        t = (bboxTop - static_cast<float>(originY)) * ay;
        b = (bboxBottom + 1 - static_cast<float>(originY)) * ay;
    }
    if (xscale < 0) {
        l = -l;
        r = -r;
    }
    if (yscale < 0) {
        t = -t;
        b = -b;
    }
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    out[0] = l;
    out[1] = t;
    out[2] = r - inc;
    out[3] = b - inc;
}

void CSprite::SetBBox(const float rect[4]) {
    if (bboxMode != kBBoxManual) return;
    const bool same =
        rect[0] == bboxLeft && rect[1] == bboxTop && rect[2] == bboxRight && rect[3] == bboxBottom;
    bboxLeft = rect[0];
    bboxTop = rect[1];
    bboxRight = rect[2];
    bboxBottom = rect[3];
    if (!same) BuildMasks();
}

void CSprite::SetBBoxMode(uint32_t mode) {
    if (mode > 2 || static_cast<int32_t>(mode) == bboxMode) return;
    bboxMode = static_cast<int32_t>(mode);
    ComputeBoundingBox();
    BuildMasks();
}

bool Sprite_EllipseHitsRect(float x1, float y1, float x2, float y2, const float quad[8]) {
    ProfileScope section(PROFILE_RUNNER, PROFILE_PRECISE_COLLISION);
    const float left = quad[0], top = quad[1], right = quad[4], bottom = quad[5];
    const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f, rx = (x2 - x1) * 0.5f, ry = (y2 - y1) * 0.5f;
    const auto xa = static_cast<int64_t>(std::floor(std::max(x1, left)));
    const auto xb = static_cast<int64_t>(std::ceil(std::min(x2, right)));
    const auto ya = static_cast<int64_t>(std::floor(std::max(y1, top)));
    const auto yb = static_cast<int64_t>(std::ceil(std::min(y2, bottom)));
    for (int64_t x = xa; x <= xb; ++x)
        for (int64_t y = ya; y <= yb; ++y) {
            const float u = (static_cast<float>(x) - cx) / rx, v = (static_cast<float>(y) - cy) / ry;
            if (u * u + v * v <= 1.0f) return true;
        }
    return false;
}

bool Sprite_LineHitsRect(float x1, float y1, float x2, float y2, const float quad[8]) {
    const float left = quad[0], top = quad[1], right = quad[2], bottom = quad[5];
    if (x1 == x2 && y1 == y2) return left <= x1 && x1 < right && top <= y1 && y1 < bottom;
    if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
        const float slope = (y2 - y1) / (x2 - x1);
        for (auto i = static_cast<int64_t>(std::max(left, x1));
             i <= static_cast<int64_t>(std::min(right, x2)); ++i) {
            const float y = y1 + (static_cast<float>(i) - x1) * slope;
            if (y >= top && y <= bottom) return true;
        }
        return false;
    }
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const float slope = (x2 - x1) / (y2 - y1);
    for (auto j = static_cast<int64_t>(std::max(top, y1)); j <= static_cast<int64_t>(std::min(bottom, y2));
         ++j) {
        const float x = x1 + (static_cast<float>(j) - y1) * slope;
        if (x >= left && x <= right) return true;
    }
    return false;
}

void Sprite_DirtyInstanceBBoxes(int32_t index) {
    Instance_ForEachInCurrentRoom([index](CInstance* inst) {
        if (inst->spriteIndex != index) return;
        inst->instFlags |= InstanceFlags::BBoxDirty;
        inst->QueueCollisionUpdate();
    });
}
