// The markdown style sets: the library's default set, and the user's set resolved over it.
#pragma once

#include "runner/core/compiled/script_value.h"

namespace zv::textlib {

// A new default style set, made on every conversion so that no caller can change it.
Value Markdown_DefaultStyles();

// The style of that name: the user set's member when present and not undefined, else the default
// set's. A user style replaces the default one whole.
Value Markdown_ResolveStyle(const Value& user, const Value& defaults, const Value& name);

}  // namespace zv::textlib
