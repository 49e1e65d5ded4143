#include "tools/zvpack/lib/chunks.h"

void Zvpack_WriteSTRG(DataFileWriter& writer, const std::vector<std::string>& texts) {
    // The table itself is laid out when the file is built, after every chunk has named its texts.
    writer.Chunk("STRG");
    for (const std::string& text : texts) writer.AddString(text);
}
