#include "runner/graphics/window/window_hooks.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "runner/graphics/image/image.h"
#include "runner/graphics/window/game_window.h"

bool GR_LoadWindowIcon(const std::string& path, std::vector<uint8_t>* rgba, int* width, int* height) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.empty()) return false;
    int32_t w = -1, h = -1;
    void* pixels = Image_DecodePNG(bytes.data(), bytes.size(), &w, &h, false);
    if (pixels == nullptr || w <= 0 || h <= 0) {
        if (pixels) ReadPNG_FreeImage(pixels);
        return false;
    }
    const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    rgba->resize(size);
    std::memcpy(rgba->data(), pixels, size);
    ReadPNG_FreeImage(pixels);
    *width = w;
    *height = h;
    return true;
}

void GR_FillMainWindowHooks(MainWindowHooks* hooks) {
    if (hooks == nullptr) return;
    hooks->setFullscreen = GR_Window_SetFullscreen;
    hooks->loadImage = GR_LoadWindowIcon;
}
