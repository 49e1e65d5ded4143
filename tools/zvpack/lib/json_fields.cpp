#include "tools/zvpack/lib/json_fields.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace zvpack_json {

namespace {

std::string Format(const char* format, va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

template <typename Names>
std::string Listed(const Names& names) {
    std::string list;
    for (const auto& name : names) list += std::string(list.empty() ? "" : ", ") + name;
    return list;
}

}  // namespace

void Fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    throw FieldError{std::move(text)};
}

void FailAt(const std::string& place, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    throw FieldError{place.empty() ? text : place + ": " + text};
}

std::string At(const std::string& where, const char* key) {
    if (where.empty()) return key;
    return where + (where.back() == ':' ? " " : ".") + key;
}

std::string At(const std::string& where, size_t index) {
    return where + "[" + std::to_string(index) + "]";
}

json_object* ParseWhole(const std::string& text, std::string* why) {
    json_tokener* tokener = json_tokener_new();
    if (!tokener) {
        *why = "cannot be read: out of memory";
        return nullptr;
    }
    json_object* root = json_tokener_parse_ex(tokener, text.c_str(), static_cast<int>(text.size() + 1));
    const json_tokener_error parseError = json_tokener_get_error(tokener);
    size_t at = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);
    if (parseError != json_tokener_success || !root) {
        if (root) json_object_put(root);
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, "is not JSON: %s (near byte %zu)", json_tokener_error_desc(parseError),
                      at);
        *why = buffer;
        return nullptr;
    }
    // The value ends where its parse ended; past it only blanks (and the text's closing zero) may follow.
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
    if (at < text.size()) {
        json_object_put(root);
        *why = "holds text after its JSON value (at byte " + std::to_string(at) + ")";
        return nullptr;
    }
    return root;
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

void Expect(json_object* v, json_type type, const std::string& place, const char* wanted, Wording wording) {
    // A whole number stands for a number too.
    if (json_object_is_type(v, type) || (type == json_type_double && json_object_is_type(v, json_type_int)))
        return;
    if (wording == Wording::Wanted) FailAt(place, "must be %s", wanted);
    FailAt(place, "must be %s, not %s", wanted, v ? TypeName(v) : "null");
}

void FailUnknownKey(const std::string& where, const char* key, const std::vector<std::string>& known) {
    FailAt(At(where, key), "unknown key (known here: %s)", Listed(known).c_str());
}

const std::string& OneOf(const std::string& value, const std::string& place,
                         const std::vector<const char*>& choices, Wording wording) {
    for (const char* c : choices)
        if (value == c) return value;
    FailAt(place, wording == Wording::Found ? "\"%s\" is not one of: %s" : "\"%s\" is not one of %s",
           value.c_str(), Listed(choices).c_str());
}

void Keys(json_object* o, const std::string& where, const std::vector<const char*>& known) {
    Expect(o, json_type_object, where, "an object", Wording::Found);
    json_object_object_foreach(o, key, value) {
        (void)value;
        bool found = false;
        for (const char* k : known) found = found || std::strcmp(k, key) == 0;
        if (!found) FailUnknownKey(where, key, std::vector<std::string>(known.begin(), known.end()));
    }
}

json_object* Member(json_object* o, const char* key) {
    json_object* v = nullptr;
    return o && json_object_object_get_ex(o, key, &v) ? v : nullptr;
}

json_object* ArrayMember(json_object* o, const char* key, const std::string& where, Wording wording) {
    json_object* v = Member(o, key);
    if (v) Expect(v, json_type_array, At(where, key), "a list", wording);
    return v;
}

json_object* ObjectMember(json_object* o, const char* key, const std::string& where, Wording wording) {
    json_object* v = Member(o, key);
    if (v) Expect(v, json_type_object, At(where, key), "an object", wording);
    return v;
}

int32_t Int(json_object* o, const char* key, int32_t fallback, int32_t low, int32_t high,
            const std::string& where, Wording wording) {
    json_object* v = Member(o, key);
    if (!v) return fallback;
    Expect(v, json_type_int, At(where, key), "a whole number", wording);
    const int64_t n = json_object_get_int64(v);
    if (n < low || n > high)
        FailAt(At(where, key), "is %lld, outside %d to %d", static_cast<long long>(n), low, high);
    return static_cast<int32_t>(n);
}

int32_t RequiredInt(json_object* o, const char* key, int32_t low, int32_t high, const std::string& where) {
    if (!Member(o, key)) FailAt(At(where, key), "is missing");
    return Int(o, key, low, low, high, where);
}

bool Bool(json_object* o, const char* key, bool fallback, const std::string& where, Wording wording) {
    json_object* v = Member(o, key);
    if (!v) return fallback;
    Expect(v, json_type_boolean, At(where, key), "true or false", wording);
    return json_object_get_boolean(v) != 0;
}

std::optional<std::string> OptionalText(json_object* o, const char* key, const std::string& where,
                                        Wording wording) {
    json_object* v = Member(o, key);
    if (!v) return std::nullopt;
    Expect(v, json_type_string, At(where, key), "a text", wording);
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
    return OneOf(t ? *t : *choices.begin(), At(where, key), choices, Wording::Found);
}

double NumberValue(json_object* v, const std::string& place, double low, double high, Wording wording) {
    Expect(v, json_type_double, place, "a number", wording);
    const double d = json_object_get_double(v);
    if (!std::isfinite(d) || !(d >= low && d <= high)) FailAt(place, "is %g, outside %g to %g", d, low, high);
    return d;
}

double Number(json_object* o, const char* key, double fallback, double low, double high,
              const std::string& where, Wording wording) {
    json_object* v = Member(o, key);
    return v ? NumberValue(v, At(where, key), low, high, wording) : fallback;
}

std::vector<double> Numbers(json_object* o, const char* key, size_t count, const std::string& where) {
    std::vector<double> out;
    json_object* list = ArrayMember(o, key, where);
    if (!list) return out;
    const size_t n = json_object_array_length(list);
    if (count && n != count) FailAt(At(where, key), "must hold %zu numbers", count);
    for (size_t i = 0; i < n; ++i) {
        json_object* v = json_object_array_get_idx(list, i);
        Expect(v, json_type_double, At(At(where, key), i), "a number", Wording::Found);
        out.push_back(json_object_get_double(v));
    }
    return out;
}

std::vector<std::string> Texts(json_object* o, const char* key, const std::string& where) {
    std::vector<std::string> out;
    json_object* list = ArrayMember(o, key, where);
    const size_t n = list ? json_object_array_length(list) : 0;
    for (size_t i = 0; i < n; ++i) {
        json_object* t = json_object_array_get_idx(list, i);
        Expect(t, json_type_string, At(At(where, key), i), "a text", Wording::Found);
        out.emplace_back(json_object_get_string(t));
    }
    return out;
}

Fields::Fields(json_object* object, std::string where) : m_object(object), m_where(std::move(where)) {
    Expect(object, json_type_object, m_where, "an object", Wording::Wanted);
}

json_object* Fields::Take(const char* key) {
    m_known.insert(key);
    return Member(m_object, key);
}

void Fields::Allow(const std::vector<std::string>& keys) {
    m_known.insert(keys.begin(), keys.end());
}

double Fields::Number(const char* key, double fallback, double low, double high) {
    Take(key);
    return zvpack_json::Number(m_object, key, fallback, low, high, m_where, Wording::Wanted);
}

double Fields::RequiredNumber(const char* key, double low, double high) {
    if (!Take(key)) FailAt(At(key), "is missing");
    return Number(key, 0, low, high);
}

int32_t Fields::Int(const char* key, int32_t fallback, int32_t low, int32_t high) {
    Take(key);
    return zvpack_json::Int(m_object, key, fallback, low, high, m_where, Wording::Wanted);
}

bool Fields::Bool(const char* key, bool fallback) {
    Take(key);
    return zvpack_json::Bool(m_object, key, fallback, m_where, Wording::Wanted);
}

std::optional<std::string> Fields::OptionalText(const char* key) {
    Take(key);
    return zvpack_json::OptionalText(m_object, key, m_where, Wording::Wanted);
}

std::string Fields::Choice(const char* key, const char* fallback, const std::vector<const char*>& choices) {
    std::optional<std::string> t = OptionalText(key);
    if (t) return OneOf(*t, At(key), choices, Wording::Wanted);
    if (!fallback) FailAt(At(key), "is missing");
    return fallback;
}

std::vector<double> Fields::Numbers(const char* key, size_t count, double low, double high) {
    json_object* v = Take(key);
    if (!v) return {};
    const size_t n = json_object_is_type(v, json_type_array) ? json_object_array_length(v) : 0;
    if (!json_object_is_type(v, json_type_array) || n != count)
        FailAt(At(key), "must be a list of %zu numbers", count);
    std::vector<double> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(NumberValue(json_object_array_get_idx(v, i), zvpack_json::At(At(key), i), low, high,
                                  Wording::Wanted));
    return out;
}

json_object* Fields::List(const char* key, bool required) {
    if (!Take(key) && required) FailAt(At(key), "is missing");
    return ArrayMember(m_object, key, m_where, Wording::Wanted);
}

json_object* Fields::Object(const char* key) {
    Take(key);
    return ObjectMember(m_object, key, m_where, Wording::Wanted);
}

void Fields::Finish() const {
    json_object_object_foreach(m_object, key, value) {
        (void)value;
        if (!m_known.count(key)) FailUnknownKey(m_where, key, {m_known.begin(), m_known.end()});
    }
}

}  // namespace zvpack_json
