// The TAGS chunk writer: the known tag texts and each tagged asset's tags.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zvpack/lib/writer.h"

struct AssetTagsInfo {
    int32_t assetType = 0;
    int32_t index = 0;
    std::vector<std::string> tags;
};
// Every tag an asset names is listed among the known texts too.
void Zvpack_WriteTAGS(DataFileWriter& writer, const std::vector<AssetTagsInfo>& assets, uint32_t version = 1);
