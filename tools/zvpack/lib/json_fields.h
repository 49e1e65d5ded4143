// Strict reading of the JSON descriptions zvpack packs: typed fields with their ranges, and refusals
// that start with the place they name ("game.json: rooms[3].layers[2]: ...", "shapes[2].radius: ...").
// A misspelt key is an error rather than silently ignored. Failures throw FieldError; entry points catch
// it and answer false with the message.
//
// Two ways to check keys: Keys() against a list up front (the content description), or Fields, which
// marks each key a reader takes and names the first one nobody took at Finish() (the drawing and sound
// descriptions, whose readers take keys in many places).
#pragma once

#include <json-c/json.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zvpack_json {

struct FieldError {
    std::string message;
};

[[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The message "<place>: <what>", or "<what>" alone when place is empty.
[[noreturn]] void FailAt(const std::string& place, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Places: an empty place is the top of what was handed over, and a file's root is "<file>:". At adds
// a key ("key", "game.json: rooms", "rooms[3].layers") or an index ("rooms[3]").
std::string At(const std::string& where, const char* key);
std::string At(const std::string& where, size_t index);

// The one JSON value text holds, whole: null, with why saying what is wrong ("is not JSON: ... (near
// byte 12)", "holds text after its JSON value (at byte 40)"), when it is no JSON or has anything but
// blanks after its value. The caller owns the value.
json_object* ParseWhole(const std::string& text, std::string* why);

// "a number", "a list", ...: what a value is, for a refusal.
const char* TypeName(json_object* v);

// How a refusal words a value of the wrong kind or choice. The content description's name what they
// found ("must be a number, not a text", "is not one of: a, b"); the drawing and sound descriptions'
// stop at what was wanted ("must be a number", "is not one of a, b").
enum class Wording { Found, Wanted };

// Fails at place unless v is of type; wanted names it ("a number").
void Expect(json_object* v, json_type type, const std::string& place, const char* wanted, Wording wording);
// "<where>.<key>: unknown key (known here: a, b)".
[[noreturn]] void FailUnknownKey(const std::string& where, const char* key,
                                 const std::vector<std::string>& known);
// value unless it is not among choices.
const std::string& OneOf(const std::string& value, const std::string& place,
                         const std::vector<const char*>& choices, Wording wording);

// Refuses o unless it is an object whose keys are all among known.
void Keys(json_object* o, const std::string& where, const std::vector<const char*>& known);
json_object* Member(json_object* o, const char* key);
json_object* ArrayMember(json_object* o, const char* key, const std::string& where,
                         Wording wording = Wording::Found);
json_object* ObjectMember(json_object* o, const char* key, const std::string& where,
                          Wording wording = Wording::Found);
int32_t Int(json_object* o, const char* key, int32_t fallback, int32_t low, int32_t high,
            const std::string& where, Wording wording = Wording::Found);
int32_t RequiredInt(json_object* o, const char* key, int32_t low, int32_t high, const std::string& where);
bool Bool(json_object* o, const char* key, bool fallback, const std::string& where,
          Wording wording = Wording::Found);
std::optional<std::string> OptionalText(json_object* o, const char* key, const std::string& where,
                                        Wording wording = Wording::Found);
std::string Text(json_object* o, const char* key, const std::string& where);
// One of choices; the first when the key is absent.
std::string Choice(json_object* o, const char* key, std::initializer_list<const char*> choices,
                   const std::string& where);
// A number value found at place (a list element, say).
double NumberValue(json_object* v, const std::string& place, double low, double high,
                   Wording wording = Wording::Found);
double Number(json_object* o, const char* key, double fallback, double low, double high,
              const std::string& where, Wording wording = Wording::Found);
// A list of numbers (count of them unless count is 0); empty when the key is absent.
std::vector<double> Numbers(json_object* o, const char* key, size_t count, const std::string& where);
std::vector<std::string> Texts(json_object* o, const char* key, const std::string& where);

// One object read key by key, each key a reader takes marked known.
class Fields {
  public:
    // where names the object itself; an empty where means the top of what the caller handed over.
    Fields(json_object* object, std::string where);

    const std::string& Where() const { return m_where; }
    std::string At(const char* key) const { return zvpack_json::At(m_where, key); }

    // The raw member (marked known), or null when absent.
    json_object* Take(const char* key);
    // Marks keys another reader deals with.
    void Allow(const std::vector<std::string>& keys);

    double Number(const char* key, double fallback, double low, double high);
    double RequiredNumber(const char* key, double low, double high);
    int32_t Int(const char* key, int32_t fallback, int32_t low, int32_t high);
    bool Bool(const char* key, bool fallback);
    std::optional<std::string> OptionalText(const char* key);
    // One of choices, or fallback when absent (a null fallback: the key is required).
    std::string Choice(const char* key, const char* fallback, const std::vector<const char*>& choices);
    // A list of exactly count numbers.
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

}  // namespace zvpack_json
