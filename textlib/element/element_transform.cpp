// The text element's transform setters.
#include "textlib/element/element.h"

ZV_ELEMENT_PENDING(Element_Origin)
ZV_ELEMENT_PENDING(Element_Transform)
ZV_ELEMENT_PENDING(Element_Scale)
ZV_ELEMENT_PENDING(Element_Skew)
