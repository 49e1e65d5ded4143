#include "runner/graphics/surface/surface_variables.h"

#include "runner/core/value/value.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/graphics/surface/surface.h"

namespace {

bool GetApplicationSurface(CInstance*, int32_t, RValue* result) {
    BuiltinVar_ResultRef(result, REFTYPE_SURFACE, ApplicationSurface.id);
    return true;
}

}  // namespace

void GR_Surface_ProvideBuiltinVariables() {
    BuiltinCatalogue_Provide("application_surface", GetApplicationSurface, nullptr);
}
