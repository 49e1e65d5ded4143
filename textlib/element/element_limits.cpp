// The text element's layout limits.
#include "textlib/element/element.h"

ZV_ELEMENT_PENDING(Element_ScaleToBox)
ZV_ELEMENT_PENDING(Element_Wrap)
ZV_ELEMENT_PENDING(Element_FitToBox)
ZV_ELEMENT_PENDING(Element_PinGuideWidth)
ZV_ELEMENT_PENDING(Element_LineHeight)
ZV_ELEMENT_PENDING(Element_LineSpacing)
ZV_ELEMENT_PENDING(Element_Padding)
ZV_ELEMENT_PENDING(Element_Bezier)
ZV_ELEMENT_PENDING(Element_RightToLeft)
