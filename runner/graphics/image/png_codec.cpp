// PNG reading and writing over libpng. Every decode turns the image into 8-bit RGBA rows of exactly
// width x 4 bytes, whatever its colour type and depth, so callers can always read width x height
// pixels from the block they get.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "runner/core/error/console.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/image/decode_job.h"
#include "runner/graphics/image/image.h"
#include "runner/graphics/image/png_quick.h"
#include "runner/shell/files/save_area.h"

std::atomic<int32_t> g_ImageTextureGlobalScale{1};

namespace {

struct BlobReader {
    const uint8_t* data;
    size_t size;
    size_t position;
};

void ReadFromBlob(png_structp png, png_bytep out, png_size_t count) {
    auto* r = static_cast<BlobReader*>(png_get_io_ptr(png));
    if (count > r->size - r->position) png_error(png, "read past the end of the image");
    std::memcpy(out, r->data + r->position, count);
    r->position += count;
}

// One read: the libpng structures and what has been allocated, so the failure exit can free it all.
struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    BlobReader reader{nullptr, 0, 0};
    uint32_t width = 0, height = 0;
    uint8_t* pixels = nullptr;
    png_bytep* rows = nullptr;
};

// Header, transformations and, unless headerOnly, the rows. No object with a destructor lives here:
// libpng leaves by longjmp on any error.
bool PngRun(PngRead* s, bool headerOnly) {
    if (setjmp(png_jmpbuf(s->png))) return false;
    png_set_read_fn(s->png, &s->reader, ReadFromBlob);
    png_set_sig_bytes(s->png, 8);
    png_read_info(s->png, s->info);
    int colourType = png_get_color_type(s->png, s->info);
    int depth = png_get_bit_depth(s->png, s->info);
    bool hasTrns = png_get_valid(s->png, s->info, PNG_INFO_tRNS) != 0;
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(s->png);
    if (colourType == PNG_COLOR_TYPE_PALETTE || hasTrns || depth < 8) png_set_expand(s->png);
    if (!hasTrns && (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_RGB ||
                     colourType == PNG_COLOR_TYPE_PALETTE))
        png_set_filler(s->png, 0xFF, PNG_FILLER_AFTER);
    if (depth == 16) png_set_strip_16(s->png);
    png_read_update_info(s->png, s->info);
    s->width = png_get_image_width(s->png, s->info);
    s->height = png_get_image_height(s->png, s->info);
    uint64_t pixelCount = uint64_t{s->width} * s->height;
    if (pixelCount == 0 || pixelCount > kImageMaxPixels) png_error(s->png, "image size refused");
    if (png_get_rowbytes(s->png, s->info) != size_t{s->width} * 4) png_error(s->png, "not 8-bit RGBA rows");
    if (headerOnly) return true;
    s->pixels = static_cast<uint8_t*>(MemoryManager_Alloc(pixelCount * 4, __FILE__, __LINE__, false));
    s->rows = static_cast<png_bytep*>(
        MemoryManager_Alloc(uint64_t{s->height} * sizeof(png_bytep), __FILE__, __LINE__, false));
    for (uint32_t y = 0; y < s->height; ++y) s->rows[y] = s->pixels + size_t{y} * s->width * 4;
    png_read_image(s->png, s->rows);
    return true;
}

// The whole road of one read; with pixels null only the header is read.
bool PngDecode(const void* blob, size_t size, int32_t* width, int32_t* height, uint8_t** pixels) {
    *width = *height = -1;
    bool headerOnly = pixels == nullptr;
    PngRead s;
    bool ok = false;
    if (!blob || size < 8 || png_sig_cmp(static_cast<png_const_bytep>(blob), 0, 8) != 0) {
        MainConsole->Output("Not a PNG\n");
    } else {
        s.reader = {static_cast<const uint8_t*>(blob), size, 8};
        s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (s.png) s.info = png_create_info_struct(s.png);
        if (s.info) s.endInfo = png_create_info_struct(s.png);
        if (s.endInfo) ok = PngRun(&s, headerOnly);
    }
    if (s.png) png_destroy_read_struct(&s.png, s.info ? &s.info : nullptr, s.endInfo ? &s.endInfo : nullptr);
    if (s.rows) MemoryManager_FreeDefault(s.rows);
    if (!ok) {
        if (s.pixels) MemoryManager_FreeDefault(s.pixels);
        MainConsole->Output("ReadPNG :: a PNG error occured\n");
        return false;
    }
    *width = static_cast<int32_t>(s.width);
    *height = static_cast<int32_t>(s.height);
    if (pixels) *pixels = s.pixels;
    return true;
}

void* DecodeAndScale(const void* blob, size_t size, int32_t* width, int32_t* height, bool allowScale) {
    uint8_t* pixels = nullptr;
    if (!PngDecode(blob, size, width, height, &pixels) || !allowScale) return pixels;
    for (int32_t s = g_ImageTextureGlobalScale.load(); s >= 2 && *width >= 2 && *height >= 2; s /= 2)
        Image_HalveInPlace(pixels, width, height);
    return pixels;
}

void RunPngJob(void* data) {
    auto* job = static_cast<ImageDecodeJob*>(data);
    int32_t w = -1, h = -1;
    void* pixels = DecodeAndScale(job->blob, job->size, &w, &h, job->allowScale);
    job->callback(pixels, w, h, job->user);
    delete job;
}

}  // namespace

void* Image_DecodePNG(const void* blob, size_t size, int32_t* width, int32_t* height, bool allowScale) {
    return DecodeAndScale(blob, size, width, height, allowScale);
}

void ReadPNG_Free() {}

bool ReadPNG_Header(const void* blob, size_t size, int32_t* width, int32_t* height) {
    return PngDecode(blob, size, width, height, nullptr);
}

bool ReadPNG_SubmitJob(const void* blob, size_t size, ImageDecodeCallback callback, void* user,
                       int32_t taskToken, bool allowScale) {
    if (!callback) return false;
    return Image_SubmitDecodeJob(RunPngJob, {blob, size, allowScale, callback, nullptr, user}, taskToken);
}

void ReadPNG_FreeImage(void* pixels) {
    if (pixels) MemoryManager_FreeDefault(pixels);
}

void Image_HalveInPlace(uint8_t* pixels, int32_t* width, int32_t* height) {
    int32_t w = *width, h = *height;
    int32_t nw = w / 2, nh = h / 2;
    if (nw < 1 || nh < 1) return;
    // Source positions step in 16.16 fixed point, so odd sizes drop their last row or column.
    uint32_t stepX = (static_cast<uint32_t>(w) << 16) / static_cast<uint32_t>(nw);
    uint32_t stepY = (static_cast<uint32_t>(h) << 16) / static_cast<uint32_t>(nh);
    for (int32_t j = 0; j < nh; ++j) {
        size_t sy = (uint64_t{static_cast<uint32_t>(j)} * stepY) >> 16;
        for (int32_t i = 0; i < nw; ++i) {
            size_t sx = (uint64_t{static_cast<uint32_t>(i)} * stepX) >> 16;
            const uint8_t* a = pixels + (sy * w + sx) * 4;
            const uint8_t* b = a + size_t{static_cast<uint32_t>(w)} * 4;
            uint8_t* out = pixels + (size_t{static_cast<uint32_t>(j)} * nw + i) * 4;
            for (int c = 0; c < 4; ++c)
                out[c] = static_cast<uint8_t>((a[c] + a[4 + c] + b[c] + b[4 + c]) / 4);
        }
    }
    *width = nw;
    *height = nh;
}

// ---- writing ----------------------------------------------------------------------------------

namespace {

void WriteToFile(png_structp png, png_bytep data, png_size_t count) {
    auto* f = static_cast<FILE*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, count, f) != count) png_error(png, "write failed");
}

void FlushNothing(png_structp) {}

void WriteToMemory(png_structp png, png_bytep data, png_size_t count) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

struct PngWrite {
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE* file = nullptr;
    std::vector<uint8_t>* memory = nullptr;  // written here in place of the file when set
    png_bytep* rows = nullptr;
    const uint8_t* pixels = nullptr;
    uint32_t width = 0, height = 0;
    int stage = 0;  // which message a failure reports
    bool quick = false;
};

bool PngWriteRun(PngWrite* w) {
    if (setjmp(png_jmpbuf(w->png))) return false;
    w->stage = 1;
    if (w->memory)
        png_set_write_fn(w->png, w->memory, WriteToMemory, FlushNothing);
    else
        png_set_write_fn(w->png, w->file, WriteToFile, FlushNothing);
    w->stage = 2;
    png_set_IHDR(w->png, w->info, w->width, w->height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (w->quick) {
        png_set_compression_level(w->png, 1);
        png_set_filter(w->png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    }
    png_write_info(w->png, w->info);
    w->stage = 3;
    w->rows = static_cast<png_bytep*>(
        MemoryManager_Alloc(uint64_t{w->height} * sizeof(png_bytep), __FILE__, __LINE__, false));
    for (uint32_t y = 0; y < w->height; ++y)
        w->rows[y] = const_cast<png_bytep>(w->pixels + size_t{y} * w->width * 4);
    png_write_image(w->png, w->rows);
    w->stage = 4;
    png_write_end(w->png, nullptr);
    return true;
}

}  // namespace

bool write_png_file(const char* fileName, const void* pixels, int32_t width, int32_t height) {
    if (!pixels || width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > kImageMaxPixels)
        return false;
    char path[2048];
    if (LoadSave_ResolveSavePath(path, sizeof path, fileName) != 0 || path[0] == 0) return false;
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    return Image_WritePNGFile(path, pixels, width, height);
}

namespace {
bool WritePng(const char* path, const void* pixels, int32_t width, int32_t height, bool quick) {
    if (!path || !pixels || width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > kImageMaxPixels)
        return false;
    PngWrite w;
    w.file = File_FOpenUtf8(path, "wb");
    if (!w.file) return false;
    w.pixels = static_cast<const uint8_t*>(pixels);
    w.width = static_cast<uint32_t>(width);
    w.height = static_cast<uint32_t>(height);
    w.quick = quick;
    bool ok = false;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!w.png) {
        MainConsole->Output("[write_png_file] png_create_write_struct failed\n");
    } else {
        w.info = png_create_info_struct(w.png);
        if (!w.info) {
            MainConsole->Output("[write_png_file] png_create_info_struct failed\n");
        } else {
            ok = PngWriteRun(&w);
            static const char* const kFailures[] = {"", "[write_png_file] Error during init_io\n",
                                                    "[write_png_file] Error during writing header\n",
                                                    "[write_png_file] Error during writing bytes",
                                                    "[write_png_file] Error during end of write"};
            if (!ok) MainConsole->Output("%s", kFailures[w.stage]);
        }
    }
    if (w.rows) MemoryManager_FreeDefault(w.rows);
    if (w.png) png_destroy_write_struct(&w.png, w.info ? &w.info : nullptr);
    if (std::fclose(w.file) != 0) ok = false;
    return ok;
}
}  // namespace

bool Image_WritePNGFile(const char* path, const void* pixels, int32_t width, int32_t height) {
    return WritePng(path, pixels, width, height, false);
}

bool Image_EncodePNG(const void* pixels, int32_t width, int32_t height, std::vector<uint8_t>* out) {
    out->clear();
    if (!pixels || width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > kImageMaxPixels)
        return false;
    PngWrite w;
    w.memory = out;
    w.pixels = static_cast<const uint8_t*>(pixels);
    w.width = static_cast<uint32_t>(width);
    w.height = static_cast<uint32_t>(height);
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (w.png) w.info = png_create_info_struct(w.png);
    const bool ok = w.png && w.info && PngWriteRun(&w);
    if (w.rows) MemoryManager_FreeDefault(w.rows);
    if (w.png) png_destroy_write_struct(&w.png, w.info ? &w.info : nullptr);
    if (!ok) out->clear();
    return ok;
}

bool Image_WritePNGFileQuick(const char* path, const void* pixels, int32_t width, int32_t height) {
    return WritePng(path, pixels, width, height, true);
}
