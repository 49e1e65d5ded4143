// The field generator: outlines become contours of line, quadratic and cubic edges; each contour is
// cut into runs at its corners and the runs are coloured so that the two edges of every corner share
// exactly one channel; each channel holds the signed pseudo-distance to its nearest edge, and texels
// where the median of the three would put the texel on the wrong side of the outline take the true
// distance in all three.
#include "tools/zvpack/lib/msdf.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <json-c/json.h>

#include "tools/zvpack/lib/memo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

namespace {

struct Vec {
    double x = 0, y = 0;
};
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y};
}
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}
Vec operator*(double s, Vec a) {
    return {s * a.x, s * a.y};
}
double Dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y;
}
double Cross(Vec a, Vec b) {
    return a.x * b.y - a.y * b.x;
}
double Length(Vec a) {
    return std::sqrt(Dot(a, a));
}
Vec Normalise(Vec a) {
    const double l = Length(a);
    return l > 0 ? Vec{a.x / l, a.y / l} : Vec{0, 1};
}
Vec Mix(Vec a, Vec b, double t) {
    return a + t * (b - a);
}

enum Channel : uint8_t { kRed = 1, kGreen = 2, kBlue = 4, kWhite = 7 };
constexpr uint8_t kCyan = kGreen | kBlue, kMagenta = kRed | kBlue, kYellow = kRed | kGreen;

// Distance of a point to an edge, as compared between edges: the smaller magnitude wins, and on a tie
// the edge met more squarely (smaller |cos| between the edge and the way to the point).
struct EdgeDistance {
    double distance = -std::numeric_limits<double>::infinity();
    double dot = 1;
    double t = 0;  // where on the edge; below 0 or above 1 when the nearest point is past an end
    bool Closer(const EdgeDistance& o) const {
        const double a = std::fabs(distance), b = std::fabs(o.distance);
        return a < b - 1e-12 || (std::fabs(a - b) <= 1e-12 && dot < o.dot);
    }
};

struct Edge {
    int order = 1;  // 1 line, 2 quadratic, 3 cubic
    std::array<Vec, 4> p{};
    uint8_t colour = kWhite;

    Vec Point(double t) const {
        if (order == 1) return Mix(p[0], p[1], t);
        if (order == 2) return Mix(Mix(p[0], p[1], t), Mix(p[1], p[2], t), t);
        const Vec a = Mix(p[0], p[1], t), b = Mix(p[1], p[2], t), c = Mix(p[2], p[3], t);
        return Mix(Mix(a, b, t), Mix(b, c, t), t);
    }
    Vec Direction(double t) const {
        if (order == 1) return p[1] - p[0];
        if (order == 2) {
            const Vec d = Mix(p[1] - p[0], p[2] - p[1], t);
            return Length(d) > 0 ? d : p[2] - p[0];
        }
        const Vec d = Mix(Mix(p[1] - p[0], p[2] - p[1], t), Mix(p[2] - p[1], p[3] - p[2], t), t);
        if (Length(d) > 0) return d;
        return t < 0.5 ? p[2] - p[0] : p[3] - p[1];
    }
    Vec End() const { return p[order]; }

    // Splits into three pieces of equal parameter length.
    std::array<Edge, 3> Thirds() const {
        std::array<Edge, 3> out;
        for (int k = 0; k < 3; ++k) {
            out[k] = *this;
            const double a = k / 3.0, b = (k + 1) / 3.0;
            // The piece's control points from the curve's values and slopes at its ends.
            const Vec pa = Point(a), pb = Point(b);
            const double h = b - a;
            if (order == 1) {
                out[k].p = {pa, pb, {}, {}};
            } else if (order == 2) {
                const Vec mid = Mix(Mix(p[0], p[1], a), Mix(p[1], p[2], a), b);  // blossom (a, b)
                out[k].p = {pa, mid, pb, {}};
            } else {
                const Vec da = Derivative(a), db = Derivative(b);
                out[k].p = {pa, pa + (h / 3) * da, pb - (h / 3) * db, pb};
            }
        }
        return out;
    }
    Vec Derivative(double t) const {
        const Vec a = Mix(p[1] - p[0], p[2] - p[1], t), b = Mix(p[2] - p[1], p[3] - p[2], t);
        return 3 * Mix(a, b, t);
    }

    EdgeDistance Distance(Vec q) const;
    // The distance to the line that continues the edge past the end the point lies beyond, when that
    // is nearer than the edge itself (which keeps corners sharp).
    double PseudoDistance(Vec q, const EdgeDistance& d) const {
        if (d.t < 0) {
            const Vec dir = Normalise(Direction(0)), aq = q - p[0];
            if (Dot(aq, dir) < 0) {
                const double ps = Cross(dir, aq);
                if (std::fabs(ps) <= std::fabs(d.distance)) return ps;
            }
        } else if (d.t > 1) {
            const Vec dir = Normalise(Direction(1)), bq = q - End();
            if (Dot(bq, dir) > 0) {
                const double ps = Cross(dir, bq);
                if (std::fabs(ps) <= std::fabs(d.distance)) return ps;
            }
        }
        return d.distance;
    }
    // Where the edge crosses the horizontal line at y (parameters in [0, 1)), with the crossing's
    // direction (+1 upwards, -1 downwards).
    void Crossings(double y, std::vector<std::pair<double, int>>* out) const;
};

// Real roots of a t^3 + b t^2 + c t + d, at most three.
int SolveCubic(double a, double b, double c, double d, double roots[3]) {
    if (std::fabs(a) < 1e-12 * (std::fabs(b) + std::fabs(c) + std::fabs(d)) || a == 0) {
        if (std::fabs(b) < 1e-14) {
            if (c == 0) return 0;
            roots[0] = -d / c;
            return 1;
        }
        const double disc = c * c - 4 * b * d;
        if (disc < 0) return 0;
        const double s = std::sqrt(disc);
        roots[0] = (-c + s) / (2 * b);
        roots[1] = (-c - s) / (2 * b);
        return 2;
    }
    b /= a;
    c /= a;
    d /= a;
    const double q = (b * b - 3 * c) / 9, r = (b * (2 * b * b - 9 * c) + 27 * d) / 54;
    const double r2 = r * r, q3 = q * q * q;
    if (r2 < q3) {
        double t = r / std::sqrt(q3);
        t = std::clamp(t, -1.0, 1.0);
        const double theta = std::acos(t), m = -2 * std::sqrt(q);
        roots[0] = m * std::cos(theta / 3) - b / 3;
        roots[1] = m * std::cos((theta + 2 * M_PI) / 3) - b / 3;
        roots[2] = m * std::cos((theta - 2 * M_PI) / 3) - b / 3;
        return 3;
    }
    double A = -std::cbrt(std::fabs(r) + std::sqrt(r2 - q3));
    if (r < 0) A = -A;
    const double B = A == 0 ? 0 : q / A;
    roots[0] = (A + B) - b / 3;
    return 1;
}

// The signed distance from a point on the edge at parameter t, the sign telling the side (positive
// left of the edge's direction).
EdgeDistance AtParameter(const Edge& e, Vec q, double t) {
    const double tc = std::clamp(t, 0.0, 1.0);
    const Vec on = e.Point(tc), dir = e.Direction(tc), to = q - on;
    EdgeDistance d;
    const double len = Length(to);
    d.distance = Cross(dir, to) >= 0 ? len : -len;
    d.dot = len > 0 ? std::fabs(Dot(Normalise(dir), Normalise(to))) : 0;
    d.t = t;
    return d;
}

EdgeDistance Edge::Distance(Vec q) const {
    EdgeDistance best;
    const auto consider = [&](double t) {
        EdgeDistance d = AtParameter(*this, q, std::clamp(t, 0.0, 1.0));
        // An end is nearest: say on which side of it the point lies, for the pseudo-distance.
        if (t <= 0 || t >= 1) {
            const double at = t <= 0 ? 0.0 : 1.0;
            const Vec dir = Direction(at), to = q - Point(at);
            d.t = Dot(to, dir) < 0 && at == 0 ? -1 : (Dot(to, dir) > 0 && at == 1 ? 2 : at);
        }
        if (d.Closer(best) || std::isinf(best.distance)) best = d;
    };
    if (order == 1) {
        const Vec ab = p[1] - p[0];
        const double l2 = Dot(ab, ab);
        consider(l2 > 0 ? Dot(q - p[0], ab) / l2 : 0);
        consider(0);
        consider(1);
        return best;
    }
    consider(0);
    consider(1);
    if (order == 2) {
        const Vec qa = p[0] - q, ab = p[1] - p[0], br = p[2] - p[1] - ab;
        double roots[3];
        const int n =
            SolveCubic(Dot(br, br), 3 * Dot(ab, br), 2 * Dot(ab, ab) + Dot(qa, br), Dot(qa, ab), roots);
        for (int i = 0; i < n; ++i)
            if (roots[i] > 0 && roots[i] < 1) consider(roots[i]);
        return best;
    }
    // Cubic: Newton's method on (B(t) - q) . B'(t) from evenly spread starts.
    constexpr int kStarts = 8;
    for (int s = 0; s <= kStarts; ++s) {
        double t = static_cast<double>(s) / kStarts;
        for (int it = 0; it < 6; ++it) {
            const Vec b = Point(t) - q, d1 = Derivative(t);
            const Vec d2 = 6 * Mix(p[2] - 2 * p[1] + p[0], p[3] - 2 * p[2] + p[1], t);
            const double f = Dot(b, d1), df = Dot(d1, d1) + Dot(b, d2);
            if (df == 0) break;
            t -= f / df;
            if (t <= 0 || t >= 1) break;
        }
        if (t > 0 && t < 1) consider(t);
    }
    return best;
}

void Edge::Crossings(double y, std::vector<std::pair<double, int>>* out) const {
    const auto add = [&](double t) {
        if (t < 0 || t >= 1) return;
        const double dy = Direction(t).y;
        if (dy != 0) out->push_back({Point(t).x, dy > 0 ? 1 : -1});
    };
    if (order == 1) {
        const double y0 = p[0].y, y1 = p[1].y;
        if ((y0 <= y && y < y1) || (y1 <= y && y < y0)) add((y - y0) / (y1 - y0));
        return;
    }
    double roots[3];
    int n;
    if (order == 2) {
        n = SolveCubic(0, p[0].y - 2 * p[1].y + p[2].y, 2 * (p[1].y - p[0].y), p[0].y - y, roots);
    } else {
        const double a = -p[0].y + 3 * p[1].y - 3 * p[2].y + p[3].y;
        const double b = 3 * p[0].y - 6 * p[1].y + 3 * p[2].y;
        const double c = -3 * p[0].y + 3 * p[1].y;
        n = SolveCubic(a, b, c, p[0].y - y, roots);
    }
    for (int i = 0; i < n; ++i) add(roots[i]);
}

using Contour = std::vector<Edge>;

// ---- outlines ---------------------------------------------------------------------------------------

struct OutlineReader {
    std::vector<Contour> contours;
    Vec at;
    double scale = 1;
    Vec Point(const FT_Vector* v) const { return {v->x * scale, v->y * scale}; }
    void Add(int order, std::array<Vec, 4> p) {
        Edge e;
        e.order = order;
        e.p = p;
        // Degenerate edges (a point) carry no direction.
        if (Length(e.End() - e.p[0]) == 0 && (order == 1 || Length(e.p[1] - e.p[0]) == 0)) return;
        contours.back().push_back(e);
    }
};

int MoveTo(const FT_Vector* to, void* user) {
    auto* r = static_cast<OutlineReader*>(user);
    r->contours.emplace_back();
    r->at = r->Point(to);
    return 0;
}
int LineTo(const FT_Vector* to, void* user) {
    auto* r = static_cast<OutlineReader*>(user);
    const Vec p = r->Point(to);
    r->Add(1, {r->at, p, {}, {}});
    r->at = p;
    return 0;
}
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* r = static_cast<OutlineReader*>(user);
    const Vec p = r->Point(to);
    r->Add(2, {r->at, r->Point(control), p, {}});
    r->at = p;
    return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* r = static_cast<OutlineReader*>(user);
    const Vec p = r->Point(to);
    r->Add(3, {r->at, r->Point(c1), r->Point(c2), p});
    r->at = p;
    return 0;
}

// ---- colouring --------------------------------------------------------------------------------------

bool IsCorner(Vec a, Vec b) {
    constexpr double kSinThreshold = 0.1411;  // sin(3 rad): turns sharper than about 8 degrees
    a = Normalise(a);
    b = Normalise(b);
    return Dot(a, b) <= 0 || std::fabs(Cross(a, b)) > kSinThreshold;
}

uint8_t NextColour(uint8_t colour, uint8_t banned) {
    static const uint8_t kCycle[] = {kCyan, kMagenta, kYellow};
    int at = 0;
    while (kCycle[at] != colour && at < 2) ++at;
    for (int k = 1; k <= 3; ++k) {
        const uint8_t c = kCycle[(at + k) % 3];
        if (c != colour && c != banned) return c;
    }
    return kCycle[(at + 1) % 3];
}

void ColourEdges(Contour* contour) {
    Contour& edges = *contour;
    std::vector<size_t> corners;
    for (size_t i = 0; i < edges.size(); ++i) {
        const Edge& prev = edges[(i + edges.size() - 1) % edges.size()];
        if (IsCorner(prev.Direction(1), edges[i].Direction(0))) corners.push_back(i);
    }
    if (corners.empty()) {
        for (Edge& e : edges) e.colour = kWhite;
        return;
    }
    if (corners.size() == 1) {
        // A teardrop: thirds of the contour from its corner, the outer two of different colours.
        if (edges.size() < 3) {
            Contour split;
            for (size_t i = 0; i < edges.size(); ++i) {
                const std::array<Edge, 3> t = edges[(corners[0] + i) % edges.size()].Thirds();
                split.insert(split.end(), t.begin(), t.end());
            }
            edges = split;
            corners[0] = 0;
        }
        static const uint8_t kParts[] = {kMagenta, kWhite, kYellow};
        const size_t m = edges.size();
        for (size_t k = 0; k < m; ++k)
            edges[(corners[0] + k) % m].colour = kParts[std::min<size_t>(2, 3 * k / m)];
        return;
    }
    const size_t m = edges.size(), start = corners[0];
    size_t spline = 0;
    uint8_t colour = kCyan;
    const uint8_t initial = colour;
    for (size_t k = 0; k < m; ++k) {
        const size_t i = (start + k) % m;
        if (spline + 1 < corners.size() && corners[spline + 1] == i) {
            ++spline;
            colour = NextColour(colour, spline + 1 == corners.size() ? initial : 0);
        }
        edges[i].colour = colour;
    }
}

// ---- fields -----------------------------------------------------------------------------------------

uint8_t Encode(double distance, double range) {
    const double v = std::clamp(distance / range + 0.5, 0.0, 1.0);
    return static_cast<uint8_t>(std::lround(v * 255));
}

double Median(double a, double b, double c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// Writes the field of the contours (pixel units, y up, positive inside where `inside` is the sign
// the fill puts on the left of an edge) into a w x h box of the image whose bottom-left corner lies at
// (left, bottom) in the contours' units.
void FillField(const std::vector<Contour>& contours, double inside, double left, double bottom, int32_t w,
               int32_t h, double range, uint8_t* image, int32_t stride) {
    std::vector<const Edge*> edges;
    for (const Contour& c : contours)
        for (const Edge& e : c) edges.push_back(&e);
    // Each edge lies in the box of its points: the distance to the box bounds the distance to the
    // edge from below, so edges that cannot beat what a texel has found are passed over.
    struct Box {
        double x0, y0, x1, y1;
    };
    std::vector<Box> boxes;
    for (const Edge* e : edges) {
        Box b{e->p[0].x, e->p[0].y, e->p[0].x, e->p[0].y};
        for (int k = 1; k <= e->order; ++k) {
            b.x0 = std::min(b.x0, e->p[k].x);
            b.y0 = std::min(b.y0, e->p[k].y);
            b.x1 = std::max(b.x1, e->p[k].x);
            b.y1 = std::max(b.y1, e->p[k].y);
        }
        boxes.push_back(b);
    }
    std::vector<std::pair<double, int>> crossings;
    for (int32_t row = 0; row < h; ++row) {
        const double y = bottom + (h - row) - 0.5;
        crossings.clear();
        // Just off the texel row, so that no vertex lies on the scan line (half-pixel vertices are
        // common in fonts).
        for (const Edge* e : edges) e->Crossings(y + 1.0 / 65536 / 3, &crossings);
        for (int32_t col = 0; col < w; ++col) {
            const Vec q{left + col + 0.5, y};
            // Non-zero winding to the right of the point decides inside, whatever the edges' sides say.
            int winding = 0;
            for (const auto& [x, dir] : crossings)
                if (x > q.x) winding += dir;
            const double sign = winding != 0 ? 1.0 : -1.0;
            std::array<EdgeDistance, 3> channel;
            std::array<const Edge*, 3> channelEdge{nullptr, nullptr, nullptr};
            EdgeDistance nearest;
            for (size_t k = 0; k < edges.size(); ++k) {
                const Box& b = boxes[k];
                const double bx = std::max({b.x0 - q.x, 0.0, q.x - b.x1}),
                             by = std::max({b.y0 - q.y, 0.0, q.y - b.y1});
                const double bound = std::sqrt(bx * bx + by * by);
                bool useful = std::isinf(nearest.distance) || bound <= std::fabs(nearest.distance);
                for (int c = 0; c < 3 && !useful; ++c)
                    useful = (edges[k]->colour & (1 << c)) &&
                             (!channelEdge[c] || bound <= std::fabs(channel[c].distance));
                if (!useful) continue;
                const EdgeDistance d = edges[k]->Distance(q);
                if (std::isinf(nearest.distance) || d.Closer(nearest)) nearest = d;
                for (int c = 0; c < 3; ++c)
                    if ((edges[k]->colour & (1 << c)) && (!channelEdge[c] || d.Closer(channel[c]))) {
                        channel[c] = d;
                        channelEdge[c] = edges[k];
                    }
            }
            const double truth = edges.empty() ? -range : sign * std::fabs(nearest.distance);
            std::array<double, 3> v{};
            for (int c = 0; c < 3; ++c)
                v[c] = channelEdge[c] ? inside * channelEdge[c]->PseudoDistance(q, channel[c]) : truth;
            const double median = Median(v[0], v[1], v[2]);
            if ((median > 0) != (truth > 0) && truth != 0) v = {truth, truth, truth};
            uint8_t* px = image + (static_cast<size_t>(row) * stride + col) * 4;
            for (int c = 0; c < 3; ++c) px[c] = Encode(v[c], range);
            px[3] = 255;
        }
    }
}

struct FaceHandle {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string bytes;  // the font file's, for as long as the face lives
    std::string why;
    ~FaceHandle() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

bool MakeAtlas(const FontFaceRef& faceRef, const std::vector<uint32_t>& chars, double emPixels, double range,
               MsdfAtlas* out, std::string* error) {
    if (!(emPixels >= 1 && emPixels <= 1024 && range > 0 && range <= 64)) {
        *error = "MSDF size or range out of bounds";
        return false;
    }
    FaceHandle h;
    if (FT_Init_FreeType(&h.library) != 0 ||
        Zvpack_OpenFace(h.library, faceRef, &h.face, &h.bytes, &h.why) != 0 ||
        FT_Select_Charmap(h.face, FT_ENCODING_UNICODE) != 0 || !FT_IS_SCALABLE(h.face) ||
        h.face->units_per_EM == 0) {
        *error = Zvpack_FaceFault(faceRef, h.why, "not a scalable font FreeType can read");
        return false;
    }
    FT_Face face = h.face;
    const double upem = face->units_per_EM;
    *out = MsdfAtlas{};
    out->size = emPixels;
    out->range = range;
    out->lineHeight = face->height / upem;
    out->ascender = face->ascender / upem;
    out->descender = face->descender / upem;
    out->underlineY = face->underline_position / upem;
    out->underlineThickness = face->underline_thickness / upem;

    std::vector<uint32_t> wanted = chars;
    wanted.push_back(32);
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());

    struct Shape {
        std::vector<Contour> contours;
        double inside = 1;
        int32_t left = 0, bottom = 0;
    };
    std::vector<Shape> shapes;
    const double pad = range / 2 + 1;
    for (uint32_t c : wanted) {
        const FT_UInt gi = FT_Get_Char_Index(face, c);
        if (gi == 0 && c != 32) continue;
        if (FT_Load_Glyph(face, gi, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
        MsdfGlyph g;
        g.unicode = c;
        g.advance = face->glyph->advance.x / upem;
        Shape shape;
        FT_Outline& outline = face->glyph->outline;
        if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && outline.n_contours > 0) {
            OutlineReader reader;
            reader.scale = emPixels / upem;
            FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
            FT_Outline_Decompose(&outline, &funcs, &reader);
            // A contour closes back to its start when the outline leaves that implicit.
            for (Contour& contour : reader.contours)
                if (!contour.empty() && Length(contour.back().End() - contour.front().p[0]) > 1e-9) {
                    Edge e;
                    e.p = {contour.back().End(), contour.front().p[0], {}, {}};
                    contour.push_back(e);
                }
            reader.contours.erase(std::remove_if(reader.contours.begin(), reader.contours.end(),
                                                 [](const Contour& k) { return k.empty(); }),
                                  reader.contours.end());
            FT_BBox box;
            FT_Outline_Get_CBox(&outline, &box);
            const double s = emPixels / upem;
            if (!reader.contours.empty() && box.xMax > box.xMin && box.yMax > box.yMin) {
                for (Contour& contour : reader.contours) ColourEdges(&contour);
                // TrueType fills right of its contours' direction, PostScript left of it.
                shape.inside = FT_Outline_Get_Orientation(&outline) == FT_ORIENTATION_TRUETYPE ? -1 : 1;
                shape.contours = std::move(reader.contours);
                shape.left = static_cast<int32_t>(std::floor(box.xMin * s - pad));
                shape.bottom = static_cast<int32_t>(std::floor(box.yMin * s - pad));
                const auto right = static_cast<int32_t>(std::ceil(box.xMax * s + pad));
                const auto top = static_cast<int32_t>(std::ceil(box.yMax * s + pad));
                g.hasBounds = true;
                g.atlasWidth = right - shape.left;
                g.atlasHeight = top - shape.bottom;
                g.planeLeft = shape.left / emPixels;
                g.planeBottom = shape.bottom / emPixels;
                g.planeRight = right / emPixels;
                g.planeTop = top / emPixels;
            }
        }
        out->glyphs.push_back(g);
        shapes.push_back(std::move(shape));
    }

    // Shelves in a power-of-two wide atlas, a clear texel between rectangles.
    constexpr int32_t kGap = 1;
    double area = 0;
    for (const MsdfGlyph& g : out->glyphs) area += double(g.atlasWidth + kGap) * (g.atlasHeight + kGap);
    int32_t width = 64;
    while (width < 4096 && double(width) * width < area * 1.2) width *= 2;
    int32_t x = kGap, y = kGap, shelf = 0;
    for (MsdfGlyph& g : out->glyphs) {
        if (!g.hasBounds) continue;
        if (g.atlasWidth + 2 * kGap > width) {
            *error = faceRef.file + ": a glyph is wider than the atlas";
            return false;
        }
        if (x + g.atlasWidth + kGap > width) {
            x = kGap;
            y += shelf + kGap;
            shelf = 0;
        }
        g.atlasX = x;
        g.atlasY = y;
        x += g.atlasWidth + kGap;
        shelf = std::max(shelf, g.atlasHeight);
    }
    out->width = width;
    out->height = std::max(1, y + shelf + kGap);
    if (out->height > 4096) {
        *error = faceRef.file + ": the glyphs do not fit a 4096-texel atlas";
        return false;
    }
    out->rgba.assign(static_cast<size_t>(out->width) * out->height * 4, 0);
    for (size_t p = 3; p < out->rgba.size(); p += 4) out->rgba[p] = 255;
    for (size_t i = 0; i < out->glyphs.size(); ++i) {
        const MsdfGlyph& g = out->glyphs[i];
        if (!g.hasBounds) continue;
        FillField(shapes[i].contours, shapes[i].inside, shapes[i].left, shapes[i].bottom, g.atlasWidth,
                  g.atlasHeight, range,
                  &out->rgba[(static_cast<size_t>(g.atlasY) * out->width + g.atlasX) * 4], out->width);
    }

    if (FT_HAS_KERNING(face)) {
        for (const MsdfGlyph& a : out->glyphs)
            for (const MsdfGlyph& b : out->glyphs) {
                FT_Vector k;
                if (FT_Get_Kerning(face, FT_Get_Char_Index(face, a.unicode),
                                   FT_Get_Char_Index(face, b.unicode), FT_KERNING_UNSCALED, &k) == 0 &&
                    k.x != 0)
                    out->kerning.push_back({a.unicode, b.unicode, k.x / upem});
            }
    }
    return true;
}

}  // namespace

void Zvpack_MsdfField(const std::vector<std::vector<MsdfSegment>>& contours, bool fillLeft, double left,
                      double bottom, int32_t w, int32_t h, double range, uint8_t* rgba, int32_t stride) {
    std::vector<Contour> shape;
    for (const std::vector<MsdfSegment>& segments : contours) {
        Contour contour;
        for (const MsdfSegment& s : segments) {
            Edge e;
            e.order = std::clamp(s.order, 1, 3);
            for (int k = 0; k <= e.order; ++k) e.p[k] = {s.x[k], s.y[k]};
            contour.push_back(e);
        }
        if (contour.empty()) continue;
        ColourEdges(&contour);
        shape.push_back(std::move(contour));
    }
    FillField(shape, fillLeft ? 1 : -1, left, bottom, w, h, range, rgba, stride);
}

bool Zvpack_MakeMsdfAtlas(const FontFaceRef& faceRef, const std::vector<uint32_t>& chars, double emPixels,
                          double range, MsdfAtlas* out, std::string* error, bool reuse) {
    if (!reuse) return MakeAtlas(faceRef, chars, emPixels, range, out, error);
    const std::string key = faceRef.file + "#" + std::to_string(faceRef.index) + "@" +
                            std::to_string(emPixels) + "/" + std::to_string(range) + ":" +
                            Zvpack_MemoChars(chars);
    return Zvpack_Memo(key, out, error, [&](MsdfAtlas* made, std::string* why) {
        return MakeAtlas(faceRef, chars, emPixels, range, made, why);
    });
}

namespace {

json_object* Number(double v) {
    return json_object_new_double(v);
}

// An object of number members, in order.
json_object* Numbers(std::initializer_list<std::pair<const char*, double>> members) {
    json_object* o = json_object_new_object();
    for (const auto& [key, value] : members) json_object_object_add(o, key, Number(value));
    return o;
}

json_object* Bounds(double left, double bottom, double right, double top) {
    return Numbers({{"left", left}, {"bottom", bottom}, {"right", right}, {"top", top}});
}

}  // namespace

std::string Zvpack_MsdfDescription(const MsdfAtlas& a) {
    json_object* root = json_object_new_object();
    json_object* atlas = json_object_new_object();
    json_object_object_add(atlas, "type", json_object_new_string("msdf"));
    json_object_object_add(atlas, "distanceRange", Number(a.range));
    json_object_object_add(atlas, "size", Number(a.size));
    json_object_object_add(atlas, "width", json_object_new_int(a.width));
    json_object_object_add(atlas, "height", json_object_new_int(a.height));
    json_object_object_add(atlas, "yOrigin", json_object_new_string("bottom"));
    json_object_object_add(root, "atlas", atlas);
    json_object_object_add(root, "metrics",
                           Numbers({{"emSize", 1},
                                    {"lineHeight", a.lineHeight},
                                    {"ascender", a.ascender},
                                    {"descender", a.descender},
                                    {"underlineY", a.underlineY},
                                    {"underlineThickness", a.underlineThickness}}));
    json_object* glyphs = json_object_new_array();
    for (const MsdfGlyph& g : a.glyphs) {
        json_object* o = json_object_new_object();
        json_object_object_add(o, "unicode", json_object_new_int64(g.unicode));
        json_object_object_add(o, "advance", Number(g.advance));
        if (g.hasBounds) {
            json_object_object_add(o, "planeBounds",
                                   Bounds(g.planeLeft, g.planeBottom, g.planeRight, g.planeTop));
            // Up from the bottom edge: the image's rows count down from the top.
            json_object_object_add(o, "atlasBounds",
                                   Bounds(g.atlasX, a.height - (g.atlasY + g.atlasHeight),
                                          g.atlasX + g.atlasWidth, a.height - g.atlasY));
        }
        json_object_array_add(glyphs, o);
    }
    json_object_object_add(root, "glyphs", glyphs);
    json_object* kerning = json_object_new_array();
    for (const MsdfKerning& k : a.kerning) {
        json_object_array_add(
            kerning, Numbers({{"unicode1", k.first}, {"unicode2", k.second}, {"advance", k.advance}}));
    }
    json_object_object_add(root, "kerning", kerning);
    std::string text = json_object_to_json_string_ext(root, JSON_C_TO_STRING_PLAIN);
    json_object_put(root);
    return text;
}
