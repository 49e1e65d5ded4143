// What the main window asks of the renderer: switching full screen and decoding its icon.
#pragma once

#include "runner/shell/window/main_window.h"

// Fills the renderer's entries of the main window's hooks; start-up installs the table.
void GR_FillMainWindowHooks(MainWindowHooks* hooks);
// Reads a PNG file into 32-bit RGBA pixels; false when the file is missing or not an image.
bool GR_LoadWindowIcon(const std::string& path, std::vector<uint8_t>* rgba, int* width, int* height);
