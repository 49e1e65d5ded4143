// The typed reading of a description's fields, each refusal naming the entry.
#include "tools/zvpack/lib/content/content_internal.h"

#include <cstdarg>
#include <cstdio>

namespace zvpack_content {

void Fail(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    throw ContentError{text};
}

json_object* Member(json_object* o, const char* key) {
    json_object* v = nullptr;
    return o && json_object_object_get_ex(o, key, &v) ? v : nullptr;
}

json_object* ArrayMember(json_object* o, const char* key, const std::string& where) {
    json_object* v = Member(o, key);
    if (!v) return nullptr;
    if (!json_object_is_type(v, json_type_array)) Fail("%s: \"%s\" must be a list", where.c_str(), key);
    return v;
}

int32_t Int(json_object* o, const char* key, int32_t fallback, int32_t low, int32_t high,
            const std::string& where) {
    json_object* v = Member(o, key);
    if (!v) return fallback;
    if (!json_object_is_type(v, json_type_int)) Fail("%s: \"%s\" must be a whole number", where.c_str(), key);
    const int64_t n = json_object_get_int64(v);
    if (n < low || n > high)
        Fail("%s: \"%s\" is %lld, outside %d to %d", where.c_str(), key, static_cast<long long>(n), low,
             high);
    return static_cast<int32_t>(n);
}

bool Bool(json_object* o, const char* key, bool fallback, const std::string& where) {
    json_object* v = Member(o, key);
    if (!v) return fallback;
    if (!json_object_is_type(v, json_type_boolean))
        Fail("%s: \"%s\" must be true or false", where.c_str(), key);
    return json_object_get_boolean(v) != 0;
}

std::optional<std::string> OptionalText(json_object* o, const char* key, const std::string& where) {
    json_object* v = Member(o, key);
    if (!v) return std::nullopt;
    if (!json_object_is_type(v, json_type_string)) Fail("%s: \"%s\" must be a text", where.c_str(), key);
    return std::string(json_object_get_string(v));
}

std::string Text(json_object* o, const char* key, const std::string& where) {
    std::optional<std::string> t = OptionalText(o, key, where);
    if (!t || t->empty()) Fail("%s: \"%s\" is missing", where.c_str(), key);
    return *t;
}

// "#RRGGBB" as a colour 0xBBGGRR.
uint32_t ParseColour(const std::string& text, const std::string& where) {
    if (text.size() != 7 || text[0] != '#')
        Fail("%s: colour \"%s\" is not #RRGGBB", where.c_str(), text.c_str());
    uint32_t rgb = 0;
    for (size_t i = 1; i < 7; ++i) {
        const char c = text[i];
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<uint32_t>(c - 'A' + 10);
        else
            Fail("%s: colour \"%s\" is not #RRGGBB", where.c_str(), text.c_str());
        rgb = rgb << 4 | d;
    }
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16);
}

uint32_t Colour(json_object* o, const char* key, uint32_t fallback, const std::string& where) {
    std::optional<std::string> t = OptionalText(o, key, where);
    return t ? ParseColour(*t, where) : fallback;
}

double Number(json_object* o, const char* key, double fallback, double low, double high,
              const std::string& where) {
    json_object* v = Member(o, key);
    if (!v) return fallback;
    if (!json_object_is_type(v, json_type_double) && !json_object_is_type(v, json_type_int))
        Fail("%s: \"%s\" must be a number", where.c_str(), key);
    const double d = json_object_get_double(v);
    if (!(d >= low && d <= high))
        Fail("%s: \"%s\" is %g, outside %g to %g", where.c_str(), key, d, low, high);
    return d;
}

std::string Where(const char* list, size_t i, json_object* entry) {
    json_object* name = Member(entry, "name");
    if (name && json_object_is_type(name, json_type_string))
        return std::string(list) + " \"" + json_object_get_string(name) + "\"";
    return std::string(list) + " " + std::to_string(i);
}

std::string InFolder(const Game& game, const std::string& file) {
    return file.empty() || file[0] == '/' || game.folder.empty() ? file : game.folder + "/" + file;
}

std::vector<std::string> Texts(json_object* o, const char* key, const std::string& where) {
    std::vector<std::string> out;
    ForEach(ArrayMember(o, key, where), [&](json_object* t, size_t) {
        if (!json_object_is_type(t, json_type_string)) Fail("%s: \"%s\" must list texts", where.c_str(), key);
        out.emplace_back(json_object_get_string(t));
    });
    return out;
}

bool DecodeUtf8(const std::string& text, std::vector<uint32_t>* out) {
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<uint8_t>(text[i]);
        const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0 || text.size() - i <= static_cast<size_t>(extra)) return false;
        uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto n = static_cast<uint8_t>(text[i + k]);
            if ((n & 0xC0) != 0x80) return false;
            c = c << 6 | (n & 0x3F);
        }
        out->push_back(c);
        i += extra + 1;
    }
    return true;
}

}  // namespace zvpack_content
