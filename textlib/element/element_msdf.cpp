// The text element's MSDF effect settings.
#include "textlib/element/element.h"

ZV_ELEMENT_PENDING(Element_MsdfShadow)
ZV_ELEMENT_PENDING(Element_MsdfBorder)
ZV_ELEMENT_PENDING(Element_MsdfFeather)
