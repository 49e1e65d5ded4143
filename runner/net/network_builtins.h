// The script-visible networking operations (network_*).
#pragma once

// Frees every table slot, then registers the seventeen built-ins.
void Network_RegisterBuiltins();
