// The extension_* built-ins (packages and their options) and the external_* built-ins (native
// library functions defined and called by scripts).
#pragma once

// Registers the extension_* built-ins, and the external_* ones when withExternal is set (the game
// file and the command line may withhold them).
void Extension_RegisterBuiltins(bool withExternal);
