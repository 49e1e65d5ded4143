// The path built-ins: queries, point edits, transforms, whole-path operations and draw_path.
#pragma once

void Path_RegisterBuiltins();
