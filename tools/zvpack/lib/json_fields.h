// Strict reading of one JSON object of the content: every key a reader takes is marked known, and
// Finish() names the first key nobody took, so a misspelt key is an error rather than silently
// ignored. Failures throw JsonFieldError whose message starts with the place
// ("shapes[2].radius: ..."); entry points catch it and answer false with the message.
#pragma once

#include <json-c/json.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct JsonFieldError {
    std::string message;
};

[[noreturn]] void JsonFields_Fail(const std::string& where, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// "place.key", or "key" at the top.
std::string JsonFields_Join(const std::string& where, const std::string& key);
// "place[i]".
std::string JsonFields_Index(const std::string& where, size_t index);

class JsonFields {
  public:
    // where names the object itself; an empty where means the top of what the caller handed over.
    JsonFields(json_object* object, std::string where);

    const std::string& Where() const { return m_where; }
    std::string At(const char* key) const { return JsonFields_Join(m_where, key); }

    // The raw member (marked known), or null when absent.
    json_object* Take(const char* key);
    // Marks keys another reader deals with.
    void Allow(const std::vector<std::string>& keys);

    double Number(const char* key, double fallback, double low, double high);
    double RequiredNumber(const char* key, double low, double high);
    int32_t Int(const char* key, int32_t fallback, int32_t low, int32_t high);
    bool Bool(const char* key, bool fallback);
    std::optional<std::string> OptionalText(const char* key);
    // One of choices, or fallback when absent.
    std::string Choice(const char* key, const char* fallback, const std::vector<const char*>& choices);
    // A list of exactly count numbers (count 0: any length of at least minCount).
    std::vector<double> Numbers(const char* key, size_t count, double low, double high);
    json_object* List(const char* key, bool required);
    json_object* Object(const char* key);

    // Fails on the first key that no reader took.
    void Finish() const;

  private:
    json_object* m_object;
    std::string m_where;
    std::set<std::string> m_known;
};

// A number value found at where (a list element, say).
double JsonFields_NumberValue(json_object* value, const std::string& where, double low, double high);
