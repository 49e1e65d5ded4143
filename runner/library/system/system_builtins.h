// The application and system built-ins that stand apart from the renderer and input: timer, OS
// queries, URL opening, Base64 of texts, analytics and cloud services that do nothing here.
#pragma once

#include <string>

void System_RegisterBuiltins();
// A random identifier of this installation, made once and kept in the save area.
std::string System_InstallId();
