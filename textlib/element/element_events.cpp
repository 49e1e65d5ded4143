// The text element's events and debug drawing.
#include "textlib/element/element.h"

ZV_ELEMENT_PENDING(Element_GetEvents)
ZV_ELEMENT_PENDING(Element_DebugDrawBbox)
