// JPEG decoding through libjpeg. A fatal library error leaves the library through our error
// manager's jump back to the decoder, which cleans up and answers null: nothing is raised, so a
// damaged file fails the same way on a job worker as on the main thread. A library that cannot be
// opened fails the decode the same way, with its reason in the log.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include "runner/core/error/console.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/image/decode_job.h"
#include "runner/graphics/image/image.h"
#include "runner/graphics/image/jpeg_library.h"

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf escape;
};

void FatalError(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    info->err->format_message(info, message);
    if (MainConsole) MainConsole->Output("JPEG decode failed: %s\n", message);
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->escape, 1);
}

void Warning(j_common_ptr info, int level) {
    if (level >= 0) return;
    char message[JMSG_LENGTH_MAX];
    info->err->format_message(info, message);
    std::fprintf(stderr, "%s\n", message);
}

// The whole blob is offered at once. A blob that ends early gets an end-of-image marker on refill,
// so the library finishes (with a warning) instead of asking for more bytes for ever.
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
void InitSource(j_decompress_ptr) {}
boolean FillInput(j_decompress_ptr info) {
    info->src->next_input_byte = kEndOfImage;
    info->src->bytes_in_buffer = 2;
    return TRUE;
}
void SkipInput(j_decompress_ptr info, long count) {
    jpeg_source_mgr* src = info->src;
    if (count <= 0) return;
    size_t skip =
        static_cast<size_t>(count) < src->bytes_in_buffer ? static_cast<size_t>(count) : src->bytes_in_buffer;
    src->next_input_byte += skip;
    src->bytes_in_buffer -= skip;
}
void TermSource(j_decompress_ptr) {}

// The library, or null with its reason in the log.
const JpegLibrary* Library() {
    std::string why;
    const JpegLibrary* jpeg = JpegLibrary_Open(&why);
    if (!jpeg && MainConsole) MainConsole->Output("JPEG decode failed: %s\n", why.c_str());
    return jpeg;
}

struct Decoder {
    const JpegLibrary& lib;
    jpeg_decompress_struct info;
    ErrorManager error;
    jpeg_source_mgr source;

    Decoder(const JpegLibrary& library, const void* blob, size_t size) : lib(library) {
        std::memset(&info, 0, sizeof info);
        info.err = lib.jpeg_std_error(&error.base);
        error.base.error_exit = FatalError;
        error.base.emit_message = Warning;
        lib.jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof info);
        source.next_input_byte = static_cast<const JOCTET*>(blob);
        source.bytes_in_buffer = size;
        source.init_source = InitSource;
        source.fill_input_buffer = FillInput;
        source.skip_input_data = SkipInput;
        source.resync_to_restart = lib.jpeg_resync_to_restart;
        source.term_source = TermSource;
        info.src = &source;
    }
    ~Decoder() { lib.jpeg_destroy_decompress(&info); }
};

// Reads the header (past tables-only headers); false when it cannot.
bool ReadHeader(Decoder& d) {
    int r;
    do r = d.lib.jpeg_read_header(&d.info, TRUE);
    while (r == JPEG_HEADER_TABLES_ONLY);
    return r == JPEG_HEADER_OK;
}

void Image_DecodeJPEGJob(void* raw) {
    auto* job = static_cast<ImageDecodeJob*>(raw);
    int32_t w = -1, h = -1;
    void* pixels = Image_DecodeJPEG(job->blob, job->size, &w, &h);
    job->jpegCallback(pixels, w, h, job->user, job->allowScale);
    delete job;
}

}  // namespace

void* Image_DecodeJPEG(const void* blob, size_t size, int32_t* width, int32_t* height) {
    if (blob == nullptr || size == 0) return nullptr;
    const JpegLibrary* lib = Library();
    if (lib == nullptr) return nullptr;
    Decoder d(*lib, blob, size);
    // Whatever was made before a fatal error is released on the way out of here.
    uint8_t* volatile pixels = nullptr;
    uint8_t* volatile row = nullptr;
    if (setjmp(d.error.escape) != 0) {
        if (pixels) MemoryManager_FreeDefault(pixels);
        if (row) MemoryManager_FreeDefault(row);
        return nullptr;
    }
    if (!ReadHeader(d)) return nullptr;
    lib->jpeg_start_decompress(&d.info);
    const uint32_t w = d.info.output_width, h = d.info.output_height;
    const int components = d.info.output_components;
    if (w == 0 || h == 0 || uint64_t{w} * h > kImageMaxPixels) {
        lib->jpeg_abort_decompress(&d.info);
        return nullptr;
    }
    pixels = static_cast<uint8_t*>(MemoryManager_Alloc(uint64_t{w} * h * 4, __FILE__, __LINE__, true));
    row = static_cast<uint8_t*>(
        MemoryManager_Alloc(uint64_t{w} * static_cast<uint32_t>(components), __FILE__, __LINE__, false));
    while (d.info.output_scanline < h) {
        uint8_t* out = pixels + uint64_t{d.info.output_scanline} * w * 4;
        JSAMPROW rows[1] = {row};
        if (lib->jpeg_read_scanlines(&d.info, rows, 1) != 1) break;
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = out + x * 4;
            const uint8_t* s = row + x * static_cast<uint32_t>(components);
            if (components == 1) {
                p[0] = p[1] = p[2] = s[0];
                p[3] = 255;
            } else if (components == 3) {
                p[0] = s[0], p[1] = s[1], p[2] = s[2], p[3] = 255;
            } else if (components == 4) {
                std::memcpy(p, s, 4);
            }
        }
    }
    lib->jpeg_finish_decompress(&d.info);
    MemoryManager_FreeDefault(row);
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    return pixels;
}

bool Image_GetJPEGSize(const void* blob, size_t size, int32_t* width, int32_t* height) {
    if (blob == nullptr || size == 0) return false;
    const JpegLibrary* lib = Library();
    if (lib == nullptr) return false;
    Decoder d(*lib, blob, size);
    if (setjmp(d.error.escape) != 0) return false;
    if (!ReadHeader(d)) return false;
    lib->jpeg_calc_output_dimensions(&d.info);
    *width = static_cast<int32_t>(d.info.output_width);
    *height = static_cast<int32_t>(d.info.output_height);
    return true;
}

bool Image_DecodeJPEGAsync(const void* blob, size_t size, JpegDecodeCallback completion, void* user,
                           int32_t taskToken, bool flag) {
    return Image_SubmitFlaggedDecode(Image_DecodeJPEGJob, blob, size, flag, user, nullptr, completion,
                                     taskToken);
}

void Image_FreeJPEG(void* pixels) {
    if (pixels) MemoryManager_FreeDefault(pixels);
}
