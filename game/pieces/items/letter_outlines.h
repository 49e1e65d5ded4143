// The outlines the letter pieces J, L, S, T and Z bind to their bodies in code: convex polygons, each
// listed clockwise on the screen (x to the right, y downwards) around the instance's origin, in
// room pixels.
#pragma once

#include <string_view>
#include <vector>

namespace items {

struct LetterPoint {
    double x, y;
};
using LetterPolygon = std::vector<LetterPoint>;

struct LetterOutline {
    std::string_view object;  // the letter's object name
    double density;      // every polygon's
    std::vector<LetterPolygon> polygons;
};

// J, L, S, T and Z, in that order.
const std::vector<LetterOutline>& Letters_Outlines();

// When self is a letter whose body is bound in code: its polygons bound again at its present image
// scale, in place of those it bound before; false for every other piece.
bool Letters_RebindBody();

}  // namespace items
