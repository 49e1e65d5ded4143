#include "runner/shell/support/csv.h"

#include <cstdio>

#include "runner/shell/builtins/file_builtins.h"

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
    std::string text;
    if (!name || !File_ReadFromAreas(name, &text)) return -1;
    if (!g_hooks.createGrid || !g_hooks.setCell) return -1;
    const CsvTable table = Csv_Parse(text.data(), text.size());
    const int32_t grid = g_hooks.createGrid(table.columns, static_cast<int32_t>(table.rows.size()));
    if (grid < 0) return -1;
    for (size_t r = 0; r < table.rows.size(); ++r)
        for (size_t c = 0; c < table.rows[r].size(); ++c)
            g_hooks.setCell(grid, static_cast<int32_t>(c), static_cast<int32_t>(r), table.rows[r][c]);
    return grid;
}
