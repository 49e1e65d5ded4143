// The path built-ins: queries, point edits, transforms, whole-path operations and draw_path.
#pragma once

// Every path built-in but draw_path (the resource group's).
void Path_RegisterBuiltins();
// draw_path, which the graphic group registers.
void Path_RegisterDrawBuiltin();
