#include "runner/library/resource/language.h"

#include <utility>

#include "runner/core/containers/byte_view.h"
#include "runner/shell/datafile/game_data.h"

namespace {

LanguageTable g_table;

}  // namespace

const LanguageTable& Language_Table() {
    return g_table;
}

void Language_Clear() {
    g_table = LanguageTable{};
}

bool Language_LoadChunk(const ByteView& file, size_t bodyOffset, size_t bodyLength) {
    Language_Clear();
    int32_t languages = 0, entries = 0;
    if (bodyLength < 12 || !file.Has(bodyOffset, bodyLength) || !file.Read(bodyOffset + 4, &languages) ||
        !file.Read(bodyOffset + 8, &entries))
        return false;
    if (languages <= 0 || entries <= 0) return true;
    // The counts come from the file: every offset they promise must lie inside the chunk.
    const uint64_t words = uint64_t(entries) + uint64_t(languages) * (uint64_t(entries) + 2);
    if (words > (bodyLength - 12) / 4) return false;
    auto textAt = [&](size_t word) {
        uint32_t offset = 0;
        file.Read(bodyOffset + 12 + 4 * word, &offset);
        return file.Text(offset);
    };
    LanguageTable table;
    table.languageCount = languages;
    table.entryCount = entries;
    size_t word = 0;
    for (int32_t e = 0; e < entries; ++e) table.entryNames.push_back(textAt(word++));
    table.languages.resize(static_cast<size_t>(languages));
    for (LanguageRecord& language : table.languages) {
        language.firstText = textAt(word++);
        language.secondText = textAt(word++);
        for (int32_t e = 0; e < entries; ++e) language.entries.push_back(textAt(word++));
    }
    table.current = 0;
    g_table = std::move(table);
    return true;
}

bool Language_ReadChunk(const GameDataChunk& chunk) {
    if (Language_LoadChunk(ByteView{chunk.file.Image(), chunk.file.Size()}, chunk.payloadOffset,
                           chunk.length))
        return true;
    return GameData_Fail("LANG chunk is damaged: its counts need more bytes than it holds");
}
