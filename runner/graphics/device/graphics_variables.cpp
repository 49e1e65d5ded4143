#include "runner/graphics/device/graphics_variables.h"

#include <cstdint>

#include "runner/core/value/value.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/graphics/d3d/display.h"
#include "runner/graphics/draw/room_draw.h"
#include "runner/graphics/surface/surface.h"

namespace {

bool GetApplicationSurface(CInstance*, int32_t, RValue* result) {
    // A script holding the id may read the surface: the room is drawn into it from now on.
    ApplicationSurface.named = true;
    BuiltinVar_ResultRef(result, REFTYPE_SURFACE, ApplicationSurface.id);
    return true;
}

// The multisample counts the device supports, each adding its own value (2, 4, 8, 16).
bool GetDisplayAA(CInstance*, int32_t, RValue* result) {
    BuiltinVar_ResultReal(result, DisplayDevice.multisampleSupport & (2u | 4u | 8u | 16u));
    return true;
}

bool GetViewCurrent(CInstance*, int32_t, RValue* result) {
    BuiltinVar_ResultReal(result, Room_ViewCurrent());
    return true;
}

bool GetCursorSprite(CInstance*, int32_t, RValue* result) {
    BuiltinVar_ResultReal(result, g_GRCursorSprite);
    return true;
}
bool SetCursorSprite(CInstance*, int32_t, RValue* value) {
    const double v = BuiltinVar_ValueRint(value);
    g_GRCursorSprite = v >= INT32_MIN && v <= INT32_MAX ? static_cast<int32_t>(v) : -1;
    return true;
}

const BuiltinCatalogueProvision kProvisions[] = {
    {"application_surface", GetApplicationSurface, nullptr},
    {"display_aa", GetDisplayAA, nullptr},
    {"view_current", GetViewCurrent, nullptr},
    {"cursor_sprite", GetCursorSprite, SetCursorSprite},
};

}  // namespace

void GR_ProvideBuiltinVariables() {
    BuiltinCatalogue_ProvideAll(kProvisions);
}
