// The skeleton block of a skeleton sprite's SPRT record (data version 3): the texts scrambled as the
// runner expects them, then the pages' sizes.
#include <cstring>

#include "platform/skeleton/skeleton.h"
#include "tools/zvpack/lib/chunks.h"

namespace {

void Word(std::vector<uint8_t>* out, int32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    out->insert(out->end(), b, b + 4);
}

}  // namespace

std::vector<uint8_t> Zvpack_SkeletonBlock(const std::string& json, const std::string& atlas,
                                          const std::vector<SkeletonPageSize>& pages) {
    std::vector<uint8_t> out;
    for (int32_t v : {3, 0, static_cast<int32_t>(json.size()), static_cast<int32_t>(atlas.size()),
                      static_cast<int32_t>(pages.size())})
        Word(&out, v);
    for (const std::string* text : {&json, &atlas}) {
        std::string copy = *text;
        skl::Scramble(copy.data(), copy.size());
        out.insert(out.end(), copy.begin(), copy.end());
    }
    for (const SkeletonPageSize& p : pages)
        for (int32_t v : {p.width, p.height, 0}) Word(&out, v);
    return out;
}
