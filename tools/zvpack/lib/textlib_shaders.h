// The text library's six shaders, which lead the SHDR chunk of every game that carries the library.
#pragma once

#include <string>
#include <vector>

#include "tools/zvpack/lib/shdr.h"

// Appends the six entries in table order. False with the validator's message when one is refused.
bool Zvpack_TextlibShaders(std::vector<ShaderInfo>* out, std::string* error);
