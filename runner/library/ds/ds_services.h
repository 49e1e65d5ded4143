// What the data structures lend to the lower areas: the JSON conversion builds and reads maps and
// lists through these.
#pragma once

struct CsvHooks;
struct JsonHooks;

// Fills the data-structure entries of the table (the asset entries are left to their owner).
void Ds_FillJsonHooks(JsonHooks* hooks);
// Fills the grid entries of the CSV reader's table (load_csv makes a ds_grid of strings).
void Ds_FillCsvHooks(CsvHooks* hooks);
