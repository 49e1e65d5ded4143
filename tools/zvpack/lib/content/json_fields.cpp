// The typed reading of a description's fields; every refusal names the file, the place in it and
// what is wrong.
#include <cstdarg>
#include <cstdio>
#include <filesystem>

#include "tools/zvpack/lib/content/content_internal.h"

#include "runner/shell/files/save_area.h"

namespace zvpack_content {

namespace {

std::string Format(const char* format, va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

const char* TypeName(json_object* v) {
    switch (json_object_get_type(v)) {
        case json_type_null:
            return "null";
        case json_type_boolean:
            return "true or false";
        case json_type_double:
        case json_type_int:
            return "a number";
        case json_type_object:
            return "an object";
        case json_type_array:
            return "a list";
        case json_type_string:
            return "a text";
    }
    return "something else";
}

}  // namespace

void Fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    throw ContentError{std::move(text)};
}

void FailAt(const std::string& place, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    throw ContentError{place + ": " + text};
}

std::string At(const std::string& where, const char* key) {
    return where + (!where.empty() && where.back() == ':' ? " " : ".") + key;
}

std::string At(const std::string& where, size_t index) {
    return where + "[" + std::to_string(index) + "]";
}

void Keys(json_object* o, const std::string& where, const std::vector<const char*>& known) {
    if (!o || !json_object_is_type(o, json_type_object))
        FailAt(where, "must be an object, not %s", o ? TypeName(o) : "null");
    json_object_object_foreach(o, key, value) {
        (void)value;
        bool found = false;
        for (const char* k : known) found = found || std::strcmp(k, key) == 0;
        if (found) continue;
        std::string list;
        for (const char* k : known) list += std::string(list.empty() ? "" : ", ") + k;
        FailAt(At(where, key), "unknown key (known here: %s)", list.c_str());
    }
}

json_object* Member(json_object* o, const char* key) {
    json_object* v = nullptr;
    return o && json_object_object_get_ex(o, key, &v) ? v : nullptr;
}

json_object* ArrayMember(json_object* o, const char* key, const std::string& where) {
    json_object* v = Member(o, key);
    if (!v) return nullptr;
    if (!json_object_is_type(v, json_type_array))
        FailAt(At(where, key), "must be a list, not %s", TypeName(v));
    return v;
}

json_object* ObjectMember(json_object* o, const char* key, const std::string& where) {
    json_object* v = Member(o, key);
    if (!v) return nullptr;
    if (!json_object_is_type(v, json_type_object))
        FailAt(At(where, key), "must be an object, not %s", TypeName(v));
    return v;
}

int32_t Int(json_object* o, const char* key, int32_t fallback, int32_t low, int32_t high,
            const std::string& where) {
    json_object* v = Member(o, key);
    if (!v) return fallback;
    if (!json_object_is_type(v, json_type_int))
        FailAt(At(where, key), "must be a whole number, not %s", TypeName(v));
    const int64_t n = json_object_get_int64(v);
    if (n < low || n > high)
        FailAt(At(where, key), "is %lld, outside %d to %d", static_cast<long long>(n), low, high);
    return static_cast<int32_t>(n);
}

int32_t RequiredInt(json_object* o, const char* key, int32_t low, int32_t high, const std::string& where) {
    if (!Member(o, key)) FailAt(At(where, key), "is missing");
    return Int(o, key, low, low, high, where);
}

bool Bool(json_object* o, const char* key, bool fallback, const std::string& where) {
    json_object* v = Member(o, key);
    if (!v) return fallback;
    if (!json_object_is_type(v, json_type_boolean))
        FailAt(At(where, key), "must be true or false, not %s", TypeName(v));
    return json_object_get_boolean(v) != 0;
}

std::optional<std::string> OptionalText(json_object* o, const char* key, const std::string& where) {
    json_object* v = Member(o, key);
    if (!v) return std::nullopt;
    if (!json_object_is_type(v, json_type_string))
        FailAt(At(where, key), "must be a text, not %s", TypeName(v));
    return std::string(json_object_get_string(v));
}

std::string Text(json_object* o, const char* key, const std::string& where) {
    std::optional<std::string> t = OptionalText(o, key, where);
    if (!t || t->empty()) FailAt(At(where, key), "is missing");
    return *t;
}

std::string Choice(json_object* o, const char* key, std::initializer_list<const char*> choices,
                   const std::string& where) {
    std::optional<std::string> t = OptionalText(o, key, where);
    const std::string value = t ? *t : *choices.begin();
    std::string list;
    for (const char* c : choices) {
        if (value == c) return value;
        list += std::string(list.empty() ? "" : ", ") + c;
    }
    FailAt(At(where, key), "\"%s\" is not one of: %s", value.c_str(), list.c_str());
}

// "#RRGGBB" as a colour 0xBBGGRR.
uint32_t ParseColour(const std::string& text, const std::string& where) {
    if (text.size() != 7 || text[0] != '#') FailAt(where, "colour \"%s\" is not #RRGGBB", text.c_str());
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
            FailAt(where, "colour \"%s\" is not #RRGGBB", text.c_str());
        rgb = rgb << 4 | d;
    }
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16);
}

uint32_t Colour(json_object* o, const char* key, uint32_t fallback, const std::string& where) {
    std::optional<std::string> t = OptionalText(o, key, where);
    return t ? ParseColour(*t, At(where, key)) : fallback;
}

double Number(json_object* o, const char* key, double fallback, double low, double high,
              const std::string& where) {
    json_object* v = Member(o, key);
    if (!v) return fallback;
    if (!json_object_is_type(v, json_type_double) && !json_object_is_type(v, json_type_int))
        FailAt(At(where, key), "must be a number, not %s", TypeName(v));
    const double d = json_object_get_double(v);
    if (!(d >= low && d <= high)) FailAt(At(where, key), "is %g, outside %g to %g", d, low, high);
    return d;
}

std::vector<double> Numbers(json_object* o, const char* key, size_t count, const std::string& where) {
    std::vector<double> out;
    json_object* list = ArrayMember(o, key, where);
    if (!list) return out;
    if (count && json_object_array_length(list) != count)
        FailAt(At(where, key), "must hold %zu numbers", count);
    ForEach(list, [&](json_object* v, size_t i) {
        if (!json_object_is_type(v, json_type_double) && !json_object_is_type(v, json_type_int))
            FailAt(At(At(where, key), i), "must be a number, not %s", TypeName(v));
        out.push_back(json_object_get_double(v));
    });
    return out;
}

std::string InFolder(const Game& game, const std::string& file) {
    return file.empty() || file[0] == '/' || game.folder.empty() ? file : game.folder + "/" + file;
}

bool ReadWholeFile(const std::string& path, std::string* text, std::string* why) {
    bool notRegular = false;
    FILE* f = File_FOpenRegularUtf8(path.c_str(), &notRegular);
    if (!f) {
        std::error_code ignored;
        *why = !notRegular                                    ? "cannot be read"
               : std::filesystem::is_directory(path, ignored) ? "is a folder, not a file"
                                                              : "is not a regular file";
        return false;
    }
    text->clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text->append(buffer, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) *why = "cannot be read";
    return !failed;
}

std::string ReadFault(const std::string& what, const std::string& why) {
    return why == "cannot be read" ? "cannot read " + what : what + " " + why;
}

std::vector<std::string> Texts(json_object* o, const char* key, const std::string& where) {
    std::vector<std::string> out;
    ForEach(ArrayMember(o, key, where), [&](json_object* t, size_t i) {
        if (!json_object_is_type(t, json_type_string))
            FailAt(At(At(where, key), i), "must be a text, not %s", TypeName(t));
        out.emplace_back(json_object_get_string(t));
    });
    return out;
}

// The code points of UTF-8 text; false at the first malformed sequence.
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
