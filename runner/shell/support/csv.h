// The CSV reader behind load_csv: rows end at CR, LF or CR LF outside quotes, empty lines are
// skipped, fields are cut at commas outside quotes, and inside quotes two double quotes stand for one.
// A damaged row (a zero byte in it, a quote that is never closed where its field ends) is left out
// alone: the reading goes on at the line after the damage, and the row is named by its line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CsvTable {
    int32_t columns = 0;                         // 1 + the commas outside quotes in the first row
    std::vector<std::vector<std::string>> rows;  // each row holds at most `columns` fields
    // Per row: the line it starts on (from 1) and its fields before the cut to `columns`, so that a
    // checker can say where a row is short or long.
    std::vector<int32_t> rowLines, rowWidths;
    // The rows left out, in file order: the line of the damage (the zero byte's, the quote's that
    // opened) and what it was.
    struct Damage {
        int32_t line;
        const char* what;  // "holds a zero byte", "opens a quote that is never closed"
    };
    std::vector<Damage> damaged;
};

// Parses the whole of text.
CsvTable Csv_Parse(const char* text, size_t size);

// What loading into a grid needs of the file and data-structure services; their owners install them
// at start-up. Until then the file is read from the path as given and no grid can be made.
struct CsvHooks {
    // A new ds_grid of columns x rows; its handle, or -1.
    int32_t (*createGrid)(int32_t columns, int32_t rows) = nullptr;
    // Stores the text as a string value in cell (column, row).
    void (*setCell)(int32_t grid, int32_t column, int32_t row, const std::string& text) = nullptr;
};
void Csv_SetHooks(const CsvHooks& hooks);
const CsvHooks& Csv_Hooks();

// The largest file load_csv reads.
constexpr size_t kCsvFileMaxBytes = size_t{16} << 20;
// Reads a CSV file into a new ds_grid; its handle, or -1 when the file cannot be read (a file that is
// there but no regular file or larger than the bound is named in a line). Each row left out for a
// damage is named in a line too.
int32_t Csv_LoadToGrid(const char* name);
