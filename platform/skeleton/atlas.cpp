// The atlas text: pages, each a name line followed by "key: value" lines, then its regions, each a
// name line followed by indented "key: value" lines; a blank line ends a page.
#include <cctype>
#include <cstdlib>

#include "platform/skeleton/skeleton.h"

namespace skl {

namespace {

AtlasHooks g_hooks;

constexpr int32_t kMaxPageSide = 1 << 16;

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// "a, b" into two integers within [low, high].
bool Pair(const std::string& value, int32_t low, int32_t high, int32_t* a, int32_t* b) {
    const size_t comma = value.find(',');
    if (comma == std::string::npos) return false;
    const std::string first = Trim(value.substr(0, comma)), second = Trim(value.substr(comma + 1));
    if (first.empty() || second.empty()) return false;
    char* end = nullptr;
    const long x = std::strtol(first.c_str(), &end, 10);
    if (*end) return false;
    const long y = std::strtol(second.c_str(), &end, 10);
    if (*end) return false;
    if (x < low || x > high || y < low || y > high) return false;
    *a = static_cast<int32_t>(x);
    *b = static_cast<int32_t>(y);
    return true;
}

bool Fail(std::string* error, const std::string& why, size_t line) {
    if (error) *error = "atlas line " + std::to_string(line) + ": " + why;
    return false;
}

}  // namespace

void Atlas_SetHooks(const AtlasHooks& hooks) {
    g_hooks = hooks;
}

const AtlasHooks& Atlas_Hooks() {
    return g_hooks;
}

Atlas::~Atlas() {
    regions_.clear();
    if (g_hooks.disposePage)
        for (auto& p : pages_) g_hooks.disposePage(p.get());
}

AtlasPage* Atlas::AddPage(const std::string& name, int32_t width, int32_t height, void* renderer) {
    auto p = std::make_unique<AtlasPage>();
    p->name = name;
    p->width = width;
    p->height = height;
    p->rendererObject = renderer;
    p->atlas = this;
    pages_.push_back(std::move(p));
    return pages_.back().get();
}

AtlasRegion* Atlas::AddRegion(AtlasPage* page, const std::string& name, int32_t width, int32_t height,
                              float u, float v, float u2, float v2) {
    auto r = std::make_unique<AtlasRegion>();
    r->name = name;
    r->page = page;
    r->width = r->originalWidth = width;
    r->height = r->originalHeight = height;
    r->u = u;
    r->v = v;
    r->u2 = u2;
    r->v2 = v2;
    regions_.push_back(std::move(r));
    return regions_.back().get();
}

const AtlasRegion* Atlas::FindRegion(const std::string& name) const {
    for (const auto& r : regions_)
        if (r->name == name) return r.get();
    return nullptr;
}

std::unique_ptr<Atlas> Atlas::Read(const char* text, size_t length, const std::string& directory,
                                   void* renderer, std::string* error) {
    auto atlas = std::make_unique<Atlas>();
    atlas->rendererObject = renderer;
    AtlasPage* page = nullptr;
    AtlasRegion* region = nullptr;
    bool pageHeader = false;  // reading the page's own keys
    size_t at = 0, lineNo = 0;
    // Page hooks run once the page's size is known: at its first region or its end.
    auto announce = [&](AtlasPage* p) {
        if (p && g_hooks.createPage) g_hooks.createPage(p, (directory + p->name).c_str());
    };
    while (at <= length && text) {
        size_t end = at;
        while (end < length && text[end] != '\n') ++end;
        std::string raw(text + at, end - at);
        at = end + 1;
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const std::string line = Trim(raw);
        const bool indented = !raw.empty() && (raw[0] == ' ' || raw[0] == '\t');
        if (line.empty()) {
            if (pageHeader) announce(page);
            page = nullptr;
            region = nullptr;
            pageHeader = false;
            if (end >= length) break;
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            if (!page) {
                if (atlas->pages_.size() >= 4096) {
                    Fail(error, "too many pages", lineNo);
                    return nullptr;
                }
                page = atlas->AddPage(line, 0, 0, nullptr);
                pageHeader = true;
            } else {
                if (pageHeader) announce(page);
                pageHeader = false;
                if (page->width <= 0 || page->height <= 0) {
                    Fail(error, "page \"" + page->name + "\" has no size", lineNo);
                    return nullptr;
                }
                region = atlas->AddRegion(page, line, 0, 0, 0, 0, 0, 0);
            }
            continue;
        }
        const std::string key = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
        if (!page) {
            Fail(error, "a setting outside a page", lineNo);
            return nullptr;
        }
        if (pageHeader && !indented) {
            if (key == "size" && !Pair(value, 1, kMaxPageSide, &page->width, &page->height)) {
                Fail(error, "bad page size", lineNo);
                return nullptr;
            }
            continue;  // filter, format and repeat settings are not used
        }
        if (!region) {
            Fail(error, "a region setting without a region", lineNo);
            return nullptr;
        }
        bool ok = true;
        if (key == "xy") {
            ok = Pair(value, 0, kMaxPageSide, &region->x, &region->y);
        } else if (key == "size") {
            ok = Pair(value, 1, kMaxPageSide, &region->width, &region->height);
            region->originalWidth = region->width;
            region->originalHeight = region->height;
        } else if (key == "orig") {
            ok = Pair(value, 1, kMaxPageSide, &region->originalWidth, &region->originalHeight);
        } else if (key == "offset") {
            ok = Pair(value, 0, kMaxPageSide, &region->offsetX, &region->offsetY);
        } else if (key == "rotate") {
            ok = value == "false";  // packed regions are never turned
        }
        if (!ok) {
            Fail(error, "bad value of \"" + key + "\"", lineNo);
            return nullptr;
        }
        if (int64_t{region->x} + region->width > page->width ||
            int64_t{region->y} + region->height > page->height) {
            Fail(error, "region \"" + region->name + "\" lies outside its page", lineNo);
            return nullptr;
        }
        region->u = static_cast<float>(region->x) / static_cast<float>(page->width);
        region->v = static_cast<float>(region->y) / static_cast<float>(page->height);
        region->u2 = static_cast<float>(region->x + region->width) / static_cast<float>(page->width);
        region->v2 = static_cast<float>(region->y + region->height) / static_cast<float>(page->height);
    }
    if (pageHeader) announce(page);
    if (atlas->pages_.empty()) {
        if (error) *error = "the atlas has no pages";
        return nullptr;
    }
    return atlas;
}

}  // namespace skl
