// The text element's format setters.
#include "textlib/element/element.h"

ZV_ELEMENT_PENDING(Element_StartingFormat)
ZV_ELEMENT_PENDING(Element_Align)
ZV_ELEMENT_PENDING(Element_Blend)
ZV_ELEMENT_PENDING(Element_Gradient)
ZV_ELEMENT_PENDING(Element_Fog)
ZV_ELEMENT_PENDING(Element_Flash)
