// The text model's methods, shared by every model through the constructor's static struct.
#pragma once

#include "runner/core/compiled/compiled.h"

namespace zv::textlib {

// Queries (model_queries.cpp).
RValue* Model_GetBbox(CInstance*, CInstance*, RValue*, int, RValue**);
RValue* Model_GetBboxRevealed(CInstance*, CInstance*, RValue*, int, RValue**);
RValue* Model_GetWidth(CInstance*, CInstance*, RValue*, int, RValue**);
RValue* Model_GetHeight(CInstance*, CInstance*, RValue*, int, RValue**);
RValue* Model_GetPageArray(CInstance*, CInstance*, RValue*, int, RValue**);
RValue* Model_GetPageCount(CInstance*, CInstance*, RValue*, int, RValue**);
RValue* Model_GetText(CInstance*, CInstance*, RValue*, int, RValue**);
RValue* Model_GetGlyphData(CInstance*, CInstance*, RValue*, int, RValue**);
RValue* Model_GetWrapped(CInstance*, CInstance*, RValue*, int, RValue**);
RValue* Model_GetLineCount(CInstance*, CInstance*, RValue*, int, RValue**);
RValue* Model_GetGlyphCount(CInstance*, CInstance*, RValue*, int, RValue**);
RValue* Model_GetGlyphDataGrid(CInstance*, CInstance*, RValue*, int, RValue**);

}  // namespace zv::textlib
