#include "tools/zvpack/lib/atlas.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>
#include <tuple>
#include <utility>

#include "tools/zvpack/lib/images.h"
#include "tools/zvpack/lib/parallel.h"

namespace {

// A bottom-left skyline: the page's filled outline as runs of equal height, left to right.
struct Skyline {
    struct Run {
        int32_t x, y, width;
    };
    int32_t size;
    std::vector<Run> runs;
    int32_t usedWidth = 0, usedHeight = 0;

    explicit Skyline(int32_t side) : size(side), runs{{0, 0, side}} {}

    // The lowest place (then the leftmost) where a w x h rectangle fits; false when none does.
    bool Find(int32_t w, int32_t h, int32_t* outX, int32_t* outY) const {
        bool found = false;
        int32_t bestTop = 0, bestX = 0, bestY = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            const int32_t x = runs[i].x;
            if (x + w > size) break;
            int32_t y = 0;
            for (size_t k = i; k < runs.size() && runs[k].x < x + w; ++k) y = std::max(y, runs[k].y);
            if (y + h > size) continue;
            if (!found || y + h < bestTop || (y + h == bestTop && x < bestX)) {
                found = true;
                bestTop = y + h;
                bestX = x;
                bestY = y;
            }
        }
        *outX = bestX;
        *outY = bestY;
        return found;
    }

    void Place(int32_t x, int32_t y, int32_t w, int32_t h) {
        std::vector<Run> next;
        for (const Run& r : runs) {
            const int32_t end = r.x + r.width;
            if (end <= x || r.x >= x + w) {
                next.push_back(r);
                continue;
            }
            if (r.x < x) next.push_back({r.x, r.y, x - r.x});
            if (r.x <= x) next.push_back({x, y + h, w});
            if (end > x + w) next.push_back({x + w, r.y, end - (x + w)});
        }
        runs.clear();
        for (const Run& r : next) {
            if (!runs.empty() && runs.back().y == r.y && runs.back().x + runs.back().width == r.x)
                runs.back().width += r.width;
            else
                runs.push_back(r);
        }
        usedWidth = std::max(usedWidth, x + w);
        usedHeight = std::max(usedHeight, y + h);
    }
};

struct Placement {
    int32_t page = -1;
    int32_t x = 0, y = 0;  // the block's own pixels, inside its border
};

uint64_t Digest(const AtlasBlock& b) {
    uint64_t h = 1469598103934665603ull;
    const size_t n = static_cast<size_t>(b.width) * static_cast<size_t>(b.height) * 4;
    for (size_t i = 0; i < n; ++i) h = (h ^ b.rgba[i]) * 1099511628211ull;
    return h;
}

bool SamePixels(const AtlasBlock& a, const AtlasBlock& b) {
    return a.width == b.width && a.height == b.height &&
           std::memcmp(a.rgba, b.rgba, static_cast<size_t>(a.width) * static_cast<size_t>(a.height) * 4) == 0;
}

bool AllWhite(const AtlasBlock& b) {
    const size_t n = static_cast<size_t>(b.width) * static_cast<size_t>(b.height);
    for (size_t i = 0; i < n; ++i)
        if ((b.rgba[i * 4] & b.rgba[i * 4 + 1] & b.rgba[i * 4 + 2]) != 255) return false;
    return true;
}

// Copies the block to (x, y) of the page with its border of repeated edge pixels around it.
void Blit(const AtlasBlock& b, int32_t x, int32_t y, std::vector<uint8_t>* page, int32_t pageWidth) {
    const int32_t border = b.border;
    for (int32_t row = -border; row < b.height + border; ++row) {
        const int32_t sy = std::clamp(row, 0, b.height - 1);
        uint8_t* dst = page->data() + (static_cast<size_t>(y + row) * static_cast<size_t>(pageWidth) +
                                       static_cast<size_t>(x - border)) *
                                          4;
        const uint8_t* src = b.rgba + static_cast<size_t>(sy) * static_cast<size_t>(b.width) * 4;
        for (int32_t c = 0; c < border; ++c) std::memcpy(dst + static_cast<size_t>(c) * 4, src, 4);
        std::memcpy(dst + static_cast<size_t>(border) * 4, src, static_cast<size_t>(b.width) * 4);
        const uint8_t* last = src + static_cast<size_t>(b.width - 1) * 4;
        for (int32_t c = 0; c < border; ++c)
            std::memcpy(dst + static_cast<size_t>(border + b.width + c) * 4, last, 4);
    }
}

}  // namespace

TrimmedFrame Zvpack_TrimFrame(const uint8_t* rgba, int32_t imageWidth, int32_t x, int32_t y, int32_t width,
                              int32_t height) {
    const auto alpha = [&](int32_t fx, int32_t fy) {
        return rgba[(static_cast<size_t>(y + fy) * static_cast<size_t>(imageWidth) +
                     static_cast<size_t>(x + fx)) *
                        4 +
                    3];
    };
    int32_t l = width, t = height, r = -1, b = -1;
    for (int32_t fy = 0; fy < height; ++fy)
        for (int32_t fx = 0; fx < width; ++fx)
            if (alpha(fx, fy)) {
                l = std::min(l, fx);
                r = std::max(r, fx);
                t = std::min(t, fy);
                b = std::max(b, fy);
            }
    TrimmedFrame out;
    if (r < 0) {
        out.rgba.assign(4, 0);
        return out;
    }
    l = std::max(l - 1, 0);
    t = std::max(t - 1, 0);
    r = std::min(r + 1, width - 1);
    b = std::min(b + 1, height - 1);
    out.left = l;
    out.top = t;
    out.width = r - l + 1;
    out.height = b - t + 1;
    out.rgba.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
    for (int32_t row = 0; row < out.height; ++row)
        std::memcpy(&out.rgba[static_cast<size_t>(row) * static_cast<size_t>(out.width) * 4],
                    rgba + (static_cast<size_t>(y + t + row) * static_cast<size_t>(imageWidth) +
                            static_cast<size_t>(x + l)) *
                               4,
                    static_cast<size_t>(out.width) * 4);
    return out;
}

bool Zvpack_PackAtlases(const std::vector<AtlasBlock>& blocks, int32_t defaultPageSize,
                        std::vector<TexturePageEntry>* entries, std::vector<TexturePageInfo>* pages,
                        std::string* error, const std::vector<int32_t>& groupPageSizes) {
    for (size_t i = 0; i < blocks.size(); ++i) {
        const AtlasBlock& b = blocks[i];
        if (b.width < 1 || b.height < 1 || !b.rgba || b.border < 0 || b.border > 64 ||
            b.width + 2 * b.border > 32767 || b.height + 2 * b.border > 32767) {
            *error = "image " + std::to_string(i) + " has no pixels or is too large for a page";
            return false;
        }
    }
    // The first of identical blocks of a group stands for the others.
    std::vector<size_t> original(blocks.size());
    std::map<std::tuple<uint32_t, int32_t, int32_t, int32_t, uint64_t>, std::vector<size_t>> seen;
    for (size_t i = 0; i < blocks.size(); ++i) {
        original[i] = i;
        std::vector<size_t>& same =
            seen[{blocks[i].group, blocks[i].width, blocks[i].height, blocks[i].border, Digest(blocks[i])}];
        for (size_t k : same)
            if (SamePixels(blocks[k], blocks[i])) {
                original[i] = k;
                break;
            }
        if (original[i] == i) same.push_back(i);
    }
    std::vector<uint32_t> groups;
    for (const AtlasBlock& b : blocks) groups.push_back(b.group);
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());

    // White images (glyph sheets) never share a page with coloured ones: a page of white images
    // only is kept at one byte a texel by the runner, where one coloured image beside them would
    // make the whole page four. A group's coloured pages come first, then its white ones.
    std::vector<bool> white(blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) white[i] = original[i] == i && AllWhite(blocks[i]);
    std::vector<Placement> placed(blocks.size());
    std::vector<std::pair<uint32_t, bool>> passes;  // (group, white pages)
    for (uint32_t group : groups) passes.insert(passes.end(), {{group, false}, {group, true}});
    for (const auto& [group, whitePages] : passes) {
        // Tallest first, then widest, then in listing order: a fixed order gives the same pages.
        std::vector<size_t> order;
        for (size_t i = 0; i < blocks.size(); ++i)
            if (blocks[i].group == group && original[i] == i && white[i] == whitePages) order.push_back(i);
        if (order.empty()) continue;
        const auto outer = [&](size_t i, bool wide) {
            return (wide ? blocks[i].width : blocks[i].height) + 2 * blocks[i].border;
        };
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            if (outer(a, false) != outer(b, false)) return outer(a, false) > outer(b, false);
            return outer(a, true) > outer(b, true);
        });
        const int32_t pageSize = group < groupPageSizes.size() && groupPageSizes[group] > 0
                                     ? groupPageSizes[group]
                                     : defaultPageSize;
        const auto firstPage = static_cast<int32_t>(pages->size());
        std::vector<Skyline> open;  // the group's pages, by page index from firstPage
        for (size_t i : order) {
            const int32_t border = blocks[i].border;
            const int32_t w = outer(i, true), h = outer(i, false);
            int32_t x = 0, y = 0;
            size_t p = 0;
            if (w > pageSize || h > pageSize) {
                // Larger than a page: a page of its own size.
                p = open.size();
                open.emplace_back(std::max(w, h));
            } else {
                for (; p < open.size(); ++p)
                    if (open[p].size == pageSize && open[p].Find(w, h, &x, &y)) break;
                if (p == open.size()) {
                    open.emplace_back(pageSize);
                    open.back().Find(w, h, &x, &y);
                }
            }
            open[p].Place(x, y, w, h);
            placed[i] = {firstPage + static_cast<int32_t>(p), x + border, y + border};
        }
        // The group's pages are painted and encoded side by side.
        std::vector<TexturePageInfo> painted(open.size());
        Zvpack_ForEachIndex(open.size(), [&](size_t p) {
            const int32_t pw = open[p].usedWidth, ph = open[p].usedHeight;
            TexturePageInfo& page = painted[p];
            page.width = static_cast<int16_t>(pw);
            page.height = static_cast<int16_t>(ph);
            page.group = group;
            // An image that fills its page alone without a border (a large font's sheet) is the page.
            std::vector<size_t> on;
            for (size_t i : order)
                if (placed[i].page == firstPage + static_cast<int32_t>(p)) on.push_back(i);
            if (on.size() == 1 && blocks[on[0]].border == 0 && blocks[on[0]].width == pw &&
                blocks[on[0]].height == ph) {
                page.data = Zvpack_EncodeQoif(blocks[on[0]].rgba, pw, ph, false);
                return;
            }
            // A page of white images is white where nothing lies too, so that the runner keeps it at
            // one byte a texel: its clear area is as clear either way.
            std::vector<uint8_t> pixels(static_cast<size_t>(pw) * static_cast<size_t>(ph) * 4, 0);
            if (whitePages)
                for (size_t k = 0; k < pixels.size(); k += 4) pixels[k] = pixels[k + 1] = pixels[k + 2] = 255;
            for (size_t i : on) Blit(blocks[i], placed[i].x, placed[i].y, &pixels, pw);
            page.data = Zvpack_EncodeQoif(pixels.data(), pw, ph, false);
        });
        for (TexturePageInfo& page : painted) {
            if (page.data.empty()) {
                *error = "a texture page could not be encoded";
                return false;
            }
            pages->push_back(std::move(page));
        }
    }
    for (size_t k = 0; k < entries->size(); ++k) {
        TexturePageEntry& e = (*entries)[k];
        const int32_t block = e.page;
        if (block < 0 || static_cast<size_t>(block) >= blocks.size()) {
            *error = "texture-page entry " + std::to_string(k) + " names no image";
            return false;
        }
        const AtlasBlock& b = blocks[static_cast<size_t>(block)];
        if (e.x < 0 || e.y < 0 || e.width < 1 || e.height < 1 || e.x + e.width > b.width ||
            e.y + e.height > b.height) {
            *error = "texture-page entry " + std::to_string(k) + " lies outside its image";
            return false;
        }
        const Placement& at = placed[original[static_cast<size_t>(block)]];
        e.x = static_cast<int16_t>(e.x + at.x);
        e.y = static_cast<int16_t>(e.y + at.y);
        e.page = static_cast<int16_t>(at.page);
    }
    return true;
}
