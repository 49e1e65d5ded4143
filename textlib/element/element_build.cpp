// The text element's build, refresh, flush, overwrite.
#include "textlib/element/element.h"

ZV_ELEMENT_PENDING(Element_Build)
ZV_ELEMENT_PENDING(Element_Refresh)
ZV_ELEMENT_PENDING(Element_Flush)
ZV_ELEMENT_PENDING(Element_Template)
ZV_ELEMENT_PENDING(Element_IgnoreCommandTags)
ZV_ELEMENT_PENDING(Element_Overwrite)
