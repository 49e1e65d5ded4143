#include "runner/shell/support/csv.h"

#include <cstdio>

#include "runner/core/error/console.h"
#include "runner/shell/builtins/file_builtins.h"
#include "runner/shell/files/save_area.h"

namespace {

CsvHooks g_hooks;

}  // namespace

CsvTable Csv_Parse(const char* text, size_t size) {
    CsvTable table;
    std::vector<std::string> row;
    std::string field;
    bool inQuotes = false;
    bool lineHasContent = false;
    int32_t line = 1, rowLine = 1, quoteLine = 0;
    size_t quoteAt = 0;
    auto endLine = [&]() {
        if (lineHasContent) {  // empty lines make no row
            row.push_back(std::move(field));
            field.clear();
            table.rowLines.push_back(rowLine);
            table.rowWidths.push_back(static_cast<int32_t>(row.size()));
            table.rows.push_back(std::move(row));
            row.clear();
            lineHasContent = false;
        }
        rowLine = line;
    };
    // The row being read is left out: the reading goes on after the line break that ends the line
    // `from` lies on, which is line `fromLine`. Answers the index of the last byte skipped.
    auto leaveOut = [&](size_t from, int32_t fromLine, int32_t damageLine, const char* what) {
        table.damaged.push_back({damageLine, what});
        row.clear();
        field.clear();
        inQuotes = false;
        lineHasContent = false;
        size_t j = from;
        while (j < size && text[j] != '\n' && text[j] != '\r') ++j;
        if (j + 1 < size && text[j] == '\r' && text[j + 1] == '\n') ++j;
        line = fromLine + 1;
        rowLine = line;
        return j;
    };
    for (size_t i = 0; i <= size; ++i) {
        if (i == size) {
            // The end inside quotes: the quote never closed loses its row alone.
            if (!inQuotes) break;
            i = leaveOut(quoteAt, quoteLine, quoteLine, "opens a quote that is never closed");
            continue;
        }
        const char c = text[i];
        if (c == 0) {
            i = leaveOut(i, line, line, "holds a zero byte");
            continue;
        }
        if (c == '\n') ++line;
        if (inQuotes) {
            if (c == '"') {
                if (i + 1 < size && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                    continue;
                }
                // A closing quote ends its field: anything but a comma or a line end after it means
                // this quote opens another field, and the one that opened never closed.
                const char next = i + 1 < size ? text[i + 1] : ',';
                if (next == ',' || next == '\r' || next == '\n' || next == 0) {
                    inQuotes = false;
                } else {
                    i = leaveOut(quoteAt, quoteLine, quoteLine, "opens a quote that is never closed");
                }
            } else {
                field += c;
            }
            continue;
        }
        switch (c) {
            case '"':
                inQuotes = true;
                quoteLine = line;
                quoteAt = i;
                lineHasContent = true;
                break;
            case ',':
                row.push_back(std::move(field));
                field.clear();
                lineHasContent = true;
                break;
            case '\r':
                if (i + 1 < size && text[i + 1] == '\n') ++i;
                ++line;
                endLine();
                break;
            case '\n':
                endLine();
                break;
            default:
                field += c;
                lineHasContent = true;
                break;
        }
    }
    endLine();
    if (!table.rows.empty()) {
        table.columns = static_cast<int32_t>(table.rows[0].size());
        for (auto& r : table.rows)
            if (r.size() > static_cast<size_t>(table.columns)) r.resize(static_cast<size_t>(table.columns));
    }
    return table;
}

void Csv_SetHooks(const CsvHooks& hooks) {
    g_hooks = hooks;
}

const CsvHooks& Csv_Hooks() {
    return g_hooks;
}

int32_t Csv_LoadToGrid(const char* name) {
    std::string text, why;
    if (!name) return -1;
    // Read through the bounded readers: no table a game loads comes near the bound, and a larger
    // file would be taken in whole before a cell of it is looked at.
    FileReadStatus status = LoadSave_ReadSaveFileLimited(name, kCsvFileMaxBytes, &text, &why);
    if (status == FileReadStatus::Missing)
        status = LoadSave_ReadBundleFileLimited(name, kCsvFileMaxBytes, &text, &why);
    if (status != FileReadStatus::Read) {
        if (status != FileReadStatus::Missing && MainConsole)
            MainConsole->Output("load_csv: %s is not read: %s\n", name, why.c_str());
        return -1;
    }
    if (!g_hooks.createGrid || !g_hooks.setCell) return -1;
    const CsvTable table = Csv_Parse(text.data(), text.size());
    // Each row left out is named by its line; past a few, how many more.
    constexpr size_t kNamedDamages = 10;
    for (size_t d = 0; d < table.damaged.size() && d < kNamedDamages && MainConsole; ++d)
        MainConsole->Output("load_csv: %s: line %d %s; that row is left out\n", name, table.damaged[d].line,
                            table.damaged[d].what);
    if (table.damaged.size() > kNamedDamages && MainConsole)
        MainConsole->Output("load_csv: %s: %zu more damaged rows are left out\n", name,
                            table.damaged.size() - kNamedDamages);
    const int32_t grid = g_hooks.createGrid(table.columns, static_cast<int32_t>(table.rows.size()));
    if (grid < 0) return -1;
    for (size_t r = 0; r < table.rows.size(); ++r)
        for (size_t c = 0; c < table.rows[r].size(); ++c)
            g_hooks.setCell(grid, static_cast<int32_t>(c), static_cast<int32_t>(r), table.rows[r][c]);
    return grid;
}
