// The text element's bounding boxes.
#include "textlib/element/element.h"

ZV_ELEMENT_PENDING(Element_UpdateBboxMatrix)
ZV_ELEMENT_PENDING(Element_GetLeft)
ZV_ELEMENT_PENDING(Element_GetTop)
ZV_ELEMENT_PENDING(Element_GetRight)
ZV_ELEMENT_PENDING(Element_GetBottom)
ZV_ELEMENT_PENDING(Element_GetWidth)
ZV_ELEMENT_PENDING(Element_GetHeight)
ZV_ELEMENT_PENDING(Element_GetBbox)
ZV_ELEMENT_PENDING(Element_GetBboxRevealed)
