// The text element's regions.
#include "textlib/element/element.h"

ZV_ELEMENT_PENDING(Element_RegionDetect)
ZV_ELEMENT_PENDING(Element_RegionSetActive)
ZV_ELEMENT_PENDING(Element_RegionGetActive)
