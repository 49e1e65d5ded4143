#include "runner/shell/support/csv.h"

#include <algorithm>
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
    for (size_t i = 0; i < size && text[i] != 0; ++i) {
        const char c = text[i];
        if (c == '\n') ++line;
        if (inQuotes) {
            if (c == '"') {
                if (i + 1 < size && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    inQuotes = false;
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
    if (inQuotes) table.openQuoteLine = quoteLine;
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
    // What the table lost is said: the rest of a file after a zero byte, or after a quote never closed.
    const size_t zero = text.find('\0');
    if (zero != std::string::npos && MainConsole)
        MainConsole->Output("load_csv: %s holds a zero byte on line %ld; the table ends there\n", name,
                            1 + static_cast<long>(std::count(text.begin(), text.begin() + zero, '\n')));
    if (table.openQuoteLine != 0 && MainConsole)
        MainConsole->Output(
            "load_csv: %s: the quote opened on line %d is never closed; the rest of the file is "
            "its cell\n",
            name, table.openQuoteLine);
    const int32_t grid = g_hooks.createGrid(table.columns, static_cast<int32_t>(table.rows.size()));
    if (grid < 0) return -1;
    for (size_t r = 0; r < table.rows.size(); ++r)
        for (size_t c = 0; c < table.rows[r].size(); ++c)
            g_hooks.setCell(grid, static_cast<int32_t>(c), static_cast<int32_t>(r), table.rows[r][c]);
    return grid;
}
