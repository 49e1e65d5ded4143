// The text element's model lookup.
#include "textlib/element/element.h"

ZV_ELEMENT_PENDING(Element_GetModel)
