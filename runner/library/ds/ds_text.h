// The hexadecimal text form of every data structure: written by the ds_*_write built-ins and
// loaded back by ds_*_read. Readers check every count against the bytes left and build the new
// contents aside, so a damaged text changes nothing.
#pragma once

#include <string>

#include "runner/library/ds/ds_grid.h"
#include "runner/library/ds/ds_list.h"
#include "runner/library/ds/ds_map.h"
#include "runner/library/ds/ds_sequences.h"

class CStream;

// Appends one value record (the low 24 bits of the kind, then its payload).
void DsText_WriteValue(CStream& stream, const RValue* value);

std::string DsText_Write(const CDS_List& list);
std::string DsText_Write(CDS_Map& map);
std::string DsText_Write(const CDS_Grid& grid);
std::string DsText_Write(const CDS_Stack& stack);
std::string DsText_Write(const CDS_Queue& queue);
std::string DsText_Write(const CDS_Priority& priority);

enum class DsReadResult {
    Read,     // the structure holds the text's contents
    Refused,  // a version of another type or revision: nothing changed
    Damaged,  // counts, sizes or values beyond the text: nothing changed
};

DsReadResult DsText_Read(CDS_List& list, const char* text, bool legacy);
// The map is emptied for a refused version, as for a read one; a damaged text leaves it alone.
DsReadResult DsText_Read(CDS_Map& map, const char* text);
DsReadResult DsText_Read(CDS_Grid& grid, const char* text, bool legacy);
DsReadResult DsText_Read(CDS_Stack& stack, const char* text, bool legacy);
DsReadResult DsText_Read(CDS_Queue& queue, const char* text, bool legacy);
DsReadResult DsText_Read(CDS_Priority& priority, const char* text, bool legacy);
void DsText_RegisterBuiltins();
