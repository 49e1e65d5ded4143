// The text element's pages and content queries.
#include "textlib/element/element.h"

ZV_ELEMENT_PENDING(Element_Page)
ZV_ELEMENT_PENDING(Element_GetPage)
ZV_ELEMENT_PENDING(Element_GetPages)
ZV_ELEMENT_PENDING(Element_GetPageCount)
ZV_ELEMENT_PENDING(Element_OnLastPage)
ZV_ELEMENT_PENDING(Element_GetWrapped)
ZV_ELEMENT_PENDING(Element_GetText)
ZV_ELEMENT_PENDING(Element_GetGlyphData)
ZV_ELEMENT_PENDING(Element_GetGlyphCount)
ZV_ELEMENT_PENDING(Element_GetLineCount)
ZV_ELEMENT_PENDING(Element_PreUpdateTypist)
