// The text element's drawing.
#include "textlib/element/element.h"

ZV_ELEMENT_PENDING(Element_Draw)
ZV_ELEMENT_PENDING(Element_UpdateScaleToBoxScale)
ZV_ELEMENT_PENDING(Element_UpdateMatrix)
