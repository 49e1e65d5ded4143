// The camera and view built-ins scripts call.
#pragma once

void Camera_RegisterBuiltins();
