#include "runner/shell/support/support.h"

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/window/window.h"

static_assert(sizeof(wchar_t) == 4, "wide texts are 4-byte characters here");

std::string String_DirectoryPart(const char* path, bool keepSeparator) {
    if (!path) return std::string();
    const char* cut = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') cut = p;
    if (!cut) return std::string();
    return std::string(path, static_cast<size_t>(cut - path) + (keepSeparator ? 1 : 0));
}

std::optional<std::string> Env_GetUtf8(const char* name) {
    // The environment is UTF-8 already on this platform.
    const char* v = name ? std::getenv(name) : nullptr;
    if (!v) return std::nullopt;
    return std::string(v);
}

size_t WideStr_Length(const wchar_t* text) {
    return text ? std::wcslen(text) : 0;
}

bool Platform_IsBigEndian() {
    return std::endian::native == std::endian::big;
}

void Console_Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

void Console_WPrintf(const wchar_t* format, ...) {
    // Standard output is byte-oriented here; the wide text is formatted, then written as UTF-8.
    std::wstring buffer(256, L'\0');
    for (;;) {
        va_list args;
        va_start(args, format);
        const int n = std::vswprintf(buffer.data(), buffer.size(), format, args);
        va_end(args);
        if (n >= 0) {
            buffer.resize(static_cast<size_t>(n));
            break;
        }
        if (buffer.size() >= (1u << 20)) return;  // a format that never fits
        buffer.resize(buffer.size() * 2);
    }
    std::string out;
    for (wchar_t wc : buffer) {
        const uint32_t c = static_cast<uint32_t>(wc);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c <= 0x10FFFF) {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

int Platform_ShowMessage(const char* utf8) {
    return OsWindow_MessageBox(OsWindow_GetCaption(OsWindow_Main()), utf8 ? utf8 : "");
}
