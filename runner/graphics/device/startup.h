// What start-up asks of the renderer: the readers of the graphics chunks of the data file, the
// hooks the shell and the texture table call, the GPU textures of the loaded pages, and a
// screenshot of the window contents.
#pragma once

#include <cstdint>

struct DecodedPage;
struct FrameDriverHooks;
struct GPUTexture;

// Installs the graphics chunk readers (TXTR page creation, TPAG, SHDR, EMBI), the texture table's
// hooks, the copy of the screen into the back buffer and the device-object hooks of shaders and
// vertex buffers. Call before the data file's processing pass. GR_D3D_Init empties the texture
// table, so the processing pass must come after it.
void GR_InstallStartupHooks();
// Drops the data file's page entries; called before every walk of a data file.
void GR_ForgetFileEntries();

// Fills the graphics members of the frame driver's table (start of frame, present, display change,
// window resize) and leaves the others as they are; start-up merges the table and installs it.
void GR_FillFrameDriverHooks(FrameDriverHooks* hooks);

// Asked before a page's image is decoded for its device objects: the pixels of a decode of it already
// under way on a worker (four bytes a pixel, or with whiteAlpha one), with the texture made of them
// when the device made one away from the drawing thread, into *page; or false to decode it here.
bool GR_TakePendingPixels(GPUTexture* texture, DecodedPage* page);

// Makes the GPU textures of the texture pages the data file holds and finds the fallback image
// (after the display exists and the data file was processed). False, with a console line, when a
// page's image could not be made into a texture.
bool Graphics_InitTextures();

// Reads the screen the last frame drew and writes it as a PNG file at pngPath (a plain path, not
// under the save area). False when there is no device, nothing could be read or the file could not
// be written.
bool GR_SaveScreenshot(const char* pngPath);
