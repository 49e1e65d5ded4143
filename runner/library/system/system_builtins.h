// The application and system built-ins that stand apart from the renderer and input: timer, OS
// queries, URL opening, Base64 of texts, analytics and cloud services that do nothing here.
#pragma once

#include <string>

void System_RegisterBuiltins();

// The pause event: the window registers one when the game loses activation to another program;
// once per frame, after the input update, the step turns it into one paused frame.
void Pause_RegisterEvent();
void Pause_Step();
// A random identifier of this installation, made once and kept in the save area.
std::string System_InstallId();
