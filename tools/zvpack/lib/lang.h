// The LANG chunk writer: entry names and, per language, two identifying texts and one text per
// entry (an empty optional writes no text).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/zvpack/lib/writer.h"

struct LanguageInfo {
    std::string firstText;
    std::string secondText;
    std::vector<std::optional<std::string>> entries;  // one per entry name
};
void Zvpack_WriteLANG(DataFileWriter& writer, const std::vector<std::string>& entryNames,
                      const std::vector<LanguageInfo>& languages);
