// Connects the extension packages to the running runner: the EXTN reader and call gateways, the
// initialise and finalise steps of the run, the built-ins, and the runner interface entries that
// the data structures and buffers serve.
#pragma once

void Startup_WireExtensions();
// The extension_* built-ins, and the external_* ones unless the game file's flags or -steam withhold
// them.
void Extension_RegisterGroup();
