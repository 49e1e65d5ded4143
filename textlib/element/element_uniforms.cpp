// The text element's shader uniforms.
#include "textlib/element/element.h"

ZV_ELEMENT_PENDING(Element_SetStandardUniforms)
ZV_ELEMENT_PENDING(Element_SetMsdfUniforms)
