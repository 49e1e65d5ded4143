#include "tools/zvpack/lib/lang.h"

void Zvpack_WriteLANG(DataFileWriter& writer, const std::vector<std::string>& entryNames,
                      const std::vector<LanguageInfo>& languages) {
    ChunkBuilder& c = writer.Chunk("LANG");
    c.U32(1);
    c.U32(static_cast<uint32_t>(languages.size()));
    c.U32(static_cast<uint32_t>(entryNames.size()));
    for (const std::string& name : entryNames) c.Text(name);
    for (const LanguageInfo& language : languages) {
        c.Text(language.firstText);
        c.Text(language.secondText);
        for (size_t e = 0; e < entryNames.size(); ++e) {
            const bool has = e < language.entries.size() && language.entries[e];
            c.Text(has ? language.entries[e]->c_str() : nullptr);
        }
    }
}
