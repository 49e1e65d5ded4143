// What every driver shares: object lifetime, input-layout copies and the format table.
#include "platform/gpu/gpu.h"

void GpuObject::Release() {
    if (--refs_ == 0) delete this;
}

GpuInputLayout::GpuInputLayout(const GpuInputElement* e, uint32_t n) : elements_(e, e + n) {
    // The caller's semantic texts may be temporaries; keep our own.
    semantics_.reserve(n);
    for (uint32_t i = 0; i < n; ++i) semantics_.emplace_back(e[i].semantic ? e[i].semantic : "");
    for (uint32_t i = 0; i < n; ++i) elements_[i].semantic = semantics_[i].c_str();
}

uint32_t GpuFormat_Bytes(GpuFormat f) {
    switch (f) {
        case GpuFormat::R8G8B8A8_UNorm:
        case GpuFormat::B8G8R8A8_UNorm:
        case GpuFormat::R8G8B8A8_UInt:
        case GpuFormat::R32_Float:
        case GpuFormat::R24G8_Typeless:
        case GpuFormat::D24_UNorm_S8_UInt:
        case GpuFormat::R24_UNorm_X8_Typeless:
        case GpuFormat::R32_UInt:
            return 4;
        case GpuFormat::B4G4R4A4_UNorm:
        case GpuFormat::R8G8_UNorm:
        case GpuFormat::R16_Float:
        case GpuFormat::R16_UInt:
            return 2;
        case GpuFormat::R8_UNorm:
        case GpuFormat::A8_White:
            return 1;
        case GpuFormat::R16G16B16A16_Float:
        case GpuFormat::R32G32_Float:
            return 8;
        case GpuFormat::R32G32B32_Float:
            return 12;
        case GpuFormat::R32G32B32A32_Float:
            return 16;
        case GpuFormat::BC1_UNorm:
            return 8;
        case GpuFormat::BC2_UNorm:
        case GpuFormat::BC3_UNorm:
        case GpuFormat::BC7_UNorm:
            return 16;
        default:
            return 0;
    }
}

bool GpuFormat_IsCompressed(GpuFormat f) {
    return f == GpuFormat::BC1_UNorm || f == GpuFormat::BC2_UNorm || f == GpuFormat::BC3_UNorm ||
           f == GpuFormat::BC7_UNorm;
}

uint32_t GpuFormat_RowPitch(GpuFormat f, uint32_t width) {
    if (GpuFormat_IsCompressed(f)) return ((width + 3) / 4) * GpuFormat_Bytes(f);
    return width * GpuFormat_Bytes(f);
}

uint32_t GpuFormat_Rows(GpuFormat f, uint32_t height) {
    return GpuFormat_IsCompressed(f) ? (height + 3) / 4 : height;
}

GpuResult GpuSwapChain::GetBuffer(GpuTexture2D** out) {
    *out = buffer_;
    if (!buffer_) return kGpu_InvalidCall;
    buffer_->AddRef();
    return kGpu_Ok;
}

GpuResult GpuSwapChain::PrepareResize(uint32_t count, uint32_t width, uint32_t height, GpuFormat format,
                                      GpuSwapChainDesc* d, GpuTextureDesc* buffer) const {
    if (buffer_ && buffer_->RefCount() > 1) return kGpu_InvalidCall;
    *d = desc_;
    d->width = width ? width : 1;
    d->height = height ? height : 1;
    if (count) d->bufferCount = count;
    if (format != GpuFormat::Unknown) d->format = format;
    *buffer = GpuTextureDesc();
    buffer->width = d->width;
    buffer->height = d->height;
    buffer->format = d->format;
    buffer->bindFlags = kGpuBindRenderTarget | kGpuBindShaderResource;
    return kGpu_Ok;
}

void GpuSwapChain::SetBuffer(GpuTexture2D* buffer, const GpuSwapChainDesc& d) {
    Gpu_SafeRelease(buffer_);
    buffer_ = buffer;
    desc_ = d;
}
