// The game's general settings and its options.
#include <algorithm>
#include <cctype>

#include "tools/zvpack/lib/content/content_internal.h"

#include "runner/shell/support/csv.h"

namespace zvpack_content {

namespace {

// The option switches a game sets by name, and their bits in the options chunk.
struct OptionBit {
    const char* key;
    int bit;
};
constexpr OptionBit kOptionBits[] = {
    {"full_screen", 0},           {"show_cursor", 4},
    {"alt_enter_full_screen", 9}, {"skip_frames_in_background", 15},
    {"errors_are_fatal", 21},     {"collision_setting", 27},
    {"no_file_sandbox", 28},      {"array_owner_checks", 29},
};

// The translation table the game reads is some hundreds of kilobytes, its longest text some hundreds
// of bytes; the runner reads no larger table, and draws no longer text.
constexpr size_t kTableMaxBytes = size_t{16} << 20;
constexpr size_t kTableCellMaxBytes = 4096;
// The game has some hundreds of texts; a table of many thousands of rows is no table of its.
constexpr size_t kTableRowsMax = 20000;

bool IsTable(const std::string& file) {
    if (file.size() < 4) return false;
    std::string extension = file.substr(file.size() - 4);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".csv";
}

// A table the game reads with load_csv: UTF-8 text whose every row holds the fields its first row
// names. Anything else would load as a grid of made-up cells, and the fonts that take their
// characters from it would miss the real ones.
void CheckTable(const std::string& path, const std::string& text, std::vector<std::string>* notes) {
    if (text.size() > kTableMaxBytes)
        Fail("%s: holds %zu bytes, more than the %zu a translation table may hold", path.c_str(), text.size(),
             kTableMaxBytes);
    size_t line = 1;
    for (size_t start = 0; start <= text.size(); ++line) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string row = text.substr(start, end - start);
        std::vector<uint32_t> ignored;
        if (!DecodeUtf8(row, &ignored)) Fail("%s: line %zu: is not UTF-8 text", path.c_str(), line);
        for (unsigned char c : row)
            if (c < 0x20 && c != '\t' && c != '\r')
                Fail("%s: line %zu: is not text (it holds the byte 0x%02x)", path.c_str(), line, c);
        start = end + 1;
    }
    // A byte-order mark is no content: a line of one alone is an empty line.
    std::string fields = text;
    for (size_t at; (at = fields.find("\xEF\xBB\xBF")) != std::string::npos;) fields.erase(at, 3);
    const CsvTable table = Csv_Parse(fields.data(), fields.size());
    for (const CsvTable::Damage& d : table.damaged)
        if (std::string(d.what) != "holds a zero byte")  // zero bytes were refused above, by line
            Fail("%s: line %d: a quoted field is never closed", path.c_str(), d.line);
    if (table.rows.empty()) Fail("%s: holds no row", path.c_str());
    // Its first row only names the columns: a table of nothing but that is as good as none.
    if (table.rows.size() < 2) Fail("%s: holds no row under its first (the columns' names)", path.c_str());
    if (table.rows.size() - 1 > kTableRowsMax)
        Fail("%s: holds %zu rows of texts, more than the %zu a translation table may hold", path.c_str(),
             table.rows.size() - 1, kTableRowsMax);
    size_t blank = 0;
    std::string firstBlank;
    size_t empty = 0;
    std::string first;
    for (size_t r = 1; r < table.rows.size(); ++r) {
        if (table.rowWidths[r] != table.columns)
            Fail("%s: line %d: %d fields, the first row has %d", path.c_str(), table.rowLines[r],
                 table.rowWidths[r], table.columns);
        const std::vector<std::string>& row = table.rows[r];
        // A row whose texts are all empty is a label that shows nothing when its key is no text's
        // ("?", the close button's); a text's key ("tr_...") shows itself, and is named.
        if (std::all_of(row.begin() + 1, row.end(), [](const std::string& t) { return t.empty(); })) {
            if (row[0].compare(0, 3, "tr_") == 0 && blank++ == 0)
                firstBlank = "line " + std::to_string(table.rowLines[r]) + ", \"" + row[0] + "\"";
            continue;
        }
        for (size_t c = 1; c < row.size(); ++c) {
            if (row[c].size() > kTableCellMaxBytes)
                Fail("%s: line %d: the %s text of \"%s\" holds %zu bytes, more than the %zu a text may hold",
                     path.c_str(), table.rowLines[r], table.rows[0][c].c_str(), row[0].c_str(), row[c].size(),
                     kTableCellMaxBytes);
            if (row[c].empty() && empty++ == 0)
                first = "line " + std::to_string(table.rowLines[r]) + ", the " + table.rows[0][c] +
                        " text of \"" + row[0] + "\"";
        }
    }
    // An empty text is a translation not made yet: the game shows the first language's text (or the
    // key) in its place, and says so; the build goes on, and says so too.
    if (empty > 0)
        notes->push_back(path + ": " + std::to_string(empty) + (empty == 1 ? " text is" : " texts are") +
                         " empty (the first: " + first + "); the game shows the first language's text in " +
                         (empty == 1 ? "its place" : "their places") + ", or the key");
    if (blank > 0)
        notes->push_back(path + ": " + std::to_string(blank) + (blank == 1 ? " row has" : " rows have") +
                         " no text in any language (the first: " + firstBlank + "); the game shows " +
                         (blank == 1 ? "its key" : "their keys"));
}

}  // namespace

// "files": files of the folder that the game reads at run time (a translation table, say), written
// beside the data file as they stand.
void ReadFiles(Game* game) {
    const Source& root = game->sources[0];
    const std::vector<std::string> files = Texts(root.root, "files", root.file + ":");
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        const std::string where = At(At(root.file + ":", "files"), i);
        if (file.empty() || file.find('/') != std::string::npos || file == "." || file == "..")
            FailAt(where, "\"%s\" is not a file name of the folder", file.c_str());
        std::string text, why;
        if (!Zvpack_ReadContentFile(InFolder(*game, file, where), &text, &why))
            FailAt(where, "%s", Zvpack_ReadFault("\"" + file + "\"", why).c_str());
        if (IsTable(file)) CheckTable(InFolder(*game, file, where), text, &game->notes);
        if (game->sideFiles.count(file))
            FailAt(where, "\"%s\" is written beside the data file already", file.c_str());
        game->sideFiles[file] = std::move(text);
    }
}

void ReadGeneral(Game* game) {
    const Source& root = game->sources[0];
    const std::string where = At(root.file + ":", "general");
    json_object* g = ObjectMember(root.root, "general", root.file + ":");
    if (g)
        Keys(g, where,
             {"name", "caption", "width", "height", "speed", "debugger", "object_order", "texture_page_size",
              "keep_aspect"});
    GeneralInfo& info = game->general;
    if (std::optional<std::string> name = OptionalText(g, "name", where)) info.projectName = *name;
    info.displayName = OptionalText(g, "caption", where);
    if (!info.displayName) info.displayName = info.projectName;
    info.windowWidth = Int(g, "width", info.windowWidth, 1, 16384, where);
    info.windowHeight = Int(g, "height", info.windowHeight, 1, 16384, where);
    info.gameSpeed = static_cast<float>(Int(g, "speed", 60, 1, 1000, where));
    // The debugger-off byte: the profiler and the lines for the IDE run only when it is clear.
    info.releaseFlag = Bool(g, "debugger", false, where) ? 0 : 1;
    // The window shows the game at its own shape, with bars where the window's differs.
    constexpr uint32_t kKeepAspect = 0x10;
    if (Bool(g, "keep_aspect", false, where)) info.windowFlags |= kKeepAspect;
    game->texturePageSize = Int(g, "texture_page_size", game->texturePageSize, 256, 4096, where);

    const std::string at = At(root.file + ":", "options");
    json_object* o = ObjectMember(root.root, "options", root.file + ":");
    if (!o) return;
    std::vector<const char*> keys = {"window_colour", "constants"};
    for (const OptionBit& b : kOptionBits) keys.push_back(b.key);
    Keys(o, at, keys);
    OptionsInfo& options = game->options;
    for (const OptionBit& b : kOptionBits) {
        const bool on = Bool(o, b.key, ((options.flags >> b.bit) & 1u) != 0, at);
        options.flags = (options.flags & ~(1u << b.bit)) | (on ? 1u << b.bit : 0u);
    }
    options.windowColour = Colour(o, "window_colour", options.windowColour, at);
    if (json_object* constants = ObjectMember(o, "constants", at)) {
        json_object_object_foreach(constants, name, value) {
            if (!json_object_is_type(value, json_type_string))
                FailAt(At(At(at, "constants"), name), "must be a text");
            options.constants.emplace_back(name, json_object_get_string(value));
        }
    }
}

}  // namespace zvpack_content
