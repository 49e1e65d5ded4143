#include "runner/objects/event/handler_names.h"

#include <cstdlib>
#include <cstring>

#include "runner/objects/object/object.h"

namespace {

const char kPrefix[] = "zvl_Object_";
constexpr size_t kPrefixLength = sizeof kPrefix - 1;

struct Word {
    const char* text;
    int32_t type;
};
const Word kWords[] = {
    {"Create", EVENT_CREATE},       {"Destroy", EVENT_DESTROY},       {"Alarm", EVENT_ALARM},
    {"Step", EVENT_STEP},           {"Collision", EVENT_COLLISION},   {"Keyboard", EVENT_KEYBOARD},
    {"Mouse", EVENT_MOUSE},         {"Other", EVENT_OTHER},           {"Draw", EVENT_DRAW},
    {"KeyPress", EVENT_KEYPRESS},   {"KeyRelease", EVENT_KEYRELEASE}, {"CleanUp", EVENT_CLEANUP},
    {"PreCreate", EVENT_PRECREATE},
};

bool ParseNumber(const std::string& text, int32_t* out) {
    if (text.empty()) return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return false;
    if (text.size() > 11) return false;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

}  // namespace

const char* Event_HandlerWord(int32_t type) {
    for (const Word& w : kWords)
        if (w.type == type) return w.text;
    return nullptr;
}

std::string Event_MakeHandlerName(const char* object, int32_t type, int32_t subtype, const char* otherName) {
    const char* word = Event_HandlerWord(type);
    if (!word || !object) return {};
    std::string name = std::string(kPrefix) + object + "_" + word + "_";
    if (type == EVENT_COLLISION) return otherName ? name + otherName : std::string{};
    return name + std::to_string(subtype);
}

bool Event_ParseHandlerName(const char* name, HandlerName* out, HandlerObjectLookup lookup) {
    if (!name || std::strncmp(name, kPrefix, kPrefixLength) != 0) return false;
    const std::string rest(name + kPrefixLength);

    // Ordinary events: the last two parts are the event word and the number.
    const size_t last = rest.rfind('_');
    if (last != std::string::npos && last > 0) {
        int32_t number = 0;
        const size_t before = rest.rfind('_', last - 1);
        if (before != std::string::npos && before > 0 && ParseNumber(rest.substr(last + 1), &number)) {
            const std::string word = rest.substr(before + 1, last - before - 1);
            for (const Word& w : kWords) {
                if (w.type == EVENT_COLLISION || word != w.text) continue;
                out->object = rest.substr(0, before);
                out->type = w.type;
                out->subtype = number;
                out->other.clear();
                return true;
            }
        }
    }

    // Collisions: "<object>_Collision_<other>"; try every split, preferring one where both exist.
    static const char kCollision[] = "_Collision_";
    const size_t n = sizeof kCollision - 1;
    bool found = false;
    for (size_t at = rest.find(kCollision, 1); at != std::string::npos; at = rest.find(kCollision, at + 1)) {
        const std::string object = rest.substr(0, at);
        const std::string other = rest.substr(at + n);
        if (other.empty()) continue;
        const int32_t otherIndex = lookup ? lookup(other.c_str()) : -1;
        if (otherIndex < 0) continue;
        const bool objectKnown = lookup && lookup(object.c_str()) >= 0;
        if (found && !objectKnown) continue;
        out->object = object;
        out->type = EVENT_COLLISION;
        out->subtype = otherIndex;
        out->other = other;
        found = true;
        if (objectKnown) return true;
    }
    return found;
}
