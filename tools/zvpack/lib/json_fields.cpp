#include "tools/zvpack/lib/json_fields.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

void JsonFields_Fail(const std::string& where, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    throw JsonFieldError{where.empty() ? std::string(text) : where + ": " + text};
}

std::string JsonFields_Join(const std::string& where, const std::string& key) {
    return where.empty() ? key : where + "." + key;
}

std::string JsonFields_Index(const std::string& where, size_t index) {
    return where + "[" + std::to_string(index) + "]";
}

double JsonFields_NumberValue(json_object* v, const std::string& where, double low, double high) {
    if (!json_object_is_type(v, json_type_double) && !json_object_is_type(v, json_type_int))
        JsonFields_Fail(where, "must be a number");
    const double d = json_object_get_double(v);
    if (!std::isfinite(d) || d < low || d > high)
        JsonFields_Fail(where, "is %g, outside %g to %g", d, low, high);
    return d;
}

JsonFields::JsonFields(json_object* object, std::string where) : m_object(object), m_where(std::move(where)) {
    if (!json_object_is_type(object, json_type_object)) JsonFields_Fail(m_where, "must be an object");
}

json_object* JsonFields::Take(const char* key) {
    m_known.insert(key);
    json_object* v = nullptr;
    return json_object_object_get_ex(m_object, key, &v) ? v : nullptr;
}

void JsonFields::Allow(const std::vector<std::string>& keys) {
    m_known.insert(keys.begin(), keys.end());
}

double JsonFields::Number(const char* key, double fallback, double low, double high) {
    json_object* v = Take(key);
    return v ? JsonFields_NumberValue(v, At(key), low, high) : fallback;
}

double JsonFields::RequiredNumber(const char* key, double low, double high) {
    json_object* v = Take(key);
    if (!v) JsonFields_Fail(At(key), "is missing");
    return JsonFields_NumberValue(v, At(key), low, high);
}

int32_t JsonFields::Int(const char* key, int32_t fallback, int32_t low, int32_t high) {
    json_object* v = Take(key);
    if (!v) return fallback;
    if (!json_object_is_type(v, json_type_int)) JsonFields_Fail(At(key), "must be a whole number");
    const int64_t n = json_object_get_int64(v);
    if (n < low || n > high)
        JsonFields_Fail(At(key), "is %lld, outside %d to %d", static_cast<long long>(n), low, high);
    return static_cast<int32_t>(n);
}

bool JsonFields::Bool(const char* key, bool fallback) {
    json_object* v = Take(key);
    if (!v) return fallback;
    if (!json_object_is_type(v, json_type_boolean)) JsonFields_Fail(At(key), "must be true or false");
    return json_object_get_boolean(v) != 0;
}

std::optional<std::string> JsonFields::OptionalText(const char* key) {
    json_object* v = Take(key);
    if (!v) return std::nullopt;
    if (!json_object_is_type(v, json_type_string)) JsonFields_Fail(At(key), "must be a text");
    return std::string(json_object_get_string(v));
}

std::string JsonFields::Choice(const char* key, const char* fallback,
                               const std::vector<const char*>& choices) {
    std::optional<std::string> t = OptionalText(key);
    if (!t) {
        if (!fallback) JsonFields_Fail(At(key), "is missing");
        return fallback;
    }
    std::string known;
    for (const char* c : choices) {
        if (*t == c) return *t;
        known += known.empty() ? c : std::string(", ") + c;
    }
    JsonFields_Fail(At(key), "\"%s\" is not one of %s", t->c_str(), known.c_str());
}

std::vector<double> JsonFields::Numbers(const char* key, size_t count, double low, double high) {
    json_object* v = Take(key);
    if (!v) return {};
    const size_t n = json_object_is_type(v, json_type_array) ? json_object_array_length(v) : 0;
    if (!json_object_is_type(v, json_type_array) || n != count)
        JsonFields_Fail(At(key), "must be a list of %zu numbers", count);
    std::vector<double> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(
            JsonFields_NumberValue(json_object_array_get_idx(v, i), JsonFields_Index(At(key), i), low, high));
    return out;
}

json_object* JsonFields::List(const char* key, bool required) {
    json_object* v = Take(key);
    if (!v) {
        if (required) JsonFields_Fail(At(key), "is missing");
        return nullptr;
    }
    if (!json_object_is_type(v, json_type_array)) JsonFields_Fail(At(key), "must be a list");
    return v;
}

json_object* JsonFields::Object(const char* key) {
    json_object* v = Take(key);
    if (v && !json_object_is_type(v, json_type_object)) JsonFields_Fail(At(key), "must be an object");
    return v;
}

void JsonFields::Finish() const {
    json_object_object_foreach(m_object, key, value) {
        (void)value;
        if (m_known.count(key)) continue;
        std::string known;
        for (const std::string& k : m_known) known += known.empty() ? k : ", " + k;
        JsonFields_Fail(JsonFields_Join(m_where, key), "unknown key (known here: %s)", known.c_str());
    }
}
