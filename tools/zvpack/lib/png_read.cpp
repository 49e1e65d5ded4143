// PNG files of the content folder (sprites drawn elsewhere) read into RGBA pixels.
#include <png.h>

#include "tools/zvpack/lib/content_file.h"
#include "tools/zvpack/lib/images.h"

bool Zvpack_ReadPng(const std::string& path, std::vector<uint8_t>* rgba, int32_t* width, int32_t* height,
                    std::string* error) {
    std::string bytes, why;
    if (!Zvpack_ReadContentFile(path, &bytes, &why)) {
        if (error) *error = Zvpack_ReadFault(path, why);
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        if (error) *error = "cannot read " + path + ": " + image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    // Content images stay small; a larger one is refused before its pixels are allocated.
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
        png_image_free(&image);
        if (error) *error = path + ": the image must be 1 to 16384 pixels on each side";
        return false;
    }
    rgba->assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr)) {
        if (error) *error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    *width = static_cast<int32_t>(image.width);
    *height = static_cast<int32_t>(image.height);
    return true;
}
