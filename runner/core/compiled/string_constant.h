// String literals of compiled code as constant script values: "pause"_k is one string value per
// distinct literal, made once before the first script runs and shared by every use. Its record
// points at the literal's own bytes (the length word's constant bit set), so the text is never
// copied or freed; a use copies the value and adds one reference, as any string copy does.
#pragma once

#include <algorithm>
#include <cstddef>
#include <new>

#include "runner/core/compiled/script_value.h"

namespace zv {

// One constant: its literal, its value once made, and its place in the list of all constants. It is
// constant-initialised, so a use from another static object's initialisation (whose order against
// this one's is not defined) finds the literal set and nothing undone later; it joins the list on
// first use or during static initialisation, whichever comes first.
struct StringConstant {
    constexpr explicit StringConstant(const char* literal) : text(literal) {}
    StringConstant(const StringConstant&) = delete;
    StringConstant& operator=(const StringConstant&) = delete;

    const char* text;
    StringConstant* next = nullptr;        // registration order
    StringConstant* madeBefore = nullptr;  // the constant made just before this one
    bool registered = false;
    bool made = false;
    alignas(Value) unsigned char storage[sizeof(Value)] = {};

    const Value& Get() {
        if (!made) Make();
        return *std::launder(reinterpret_cast<const Value*>(storage));
    }
    void Register();
    void Make();
};

// Makes every registered constant (start-up calls this once the memory manager is ready); a
// constant first used before that is made on that use. Release at process exit runs in the reverse
// order of making.
void StringConstants_MakeAll();
int32_t StringConstants_Count();

template <size_t N>
struct LiteralText {
    char text[N];
    consteval LiteralText(const char (&s)[N]) { std::copy_n(s, N, text); }
};

template <LiteralText L>
inline constinit StringConstant g_StringConstant{L.text};

// Lists the constant during static initialisation, so that StringConstants_MakeAll makes it too.
template <LiteralText L>
inline const bool g_StringConstantListed = (g_StringConstant<L>.Register(), true);

// A constant string held in a table at namespace scope ("tr_cherry"_kt): the table keeps the
// constant's address, so it stays constant-initialised, and every use reads the one value made
// before the first script runs, as "..."_k does in a handler.
class ConstantText {
  public:
    constexpr ConstantText() = default;  // none: a table's empty cell
    constexpr explicit ConstantText(StringConstant* constant) : constant_(constant) {}
    constexpr explicit operator bool() const { return constant_ != nullptr; }
    operator const Value&() const { return constant_->Get(); }
    const Value& value() const { return constant_->Get(); }
    // The literal's own bytes, for the C++ side (names compared, files opened).
    constexpr const char* c_str() const { return constant_->text; }

  private:
    StringConstant* constant_ = nullptr;
};

}  // namespace zv

template <zv::LiteralText L>
const zv::Value& operator""_k() {
    (void)zv::g_StringConstantListed<L>;
    return zv::g_StringConstant<L>.Get();
}

template <zv::LiteralText L>
constexpr zv::ConstantText operator""_kt() {
    (void)zv::g_StringConstantListed<L>;
    return zv::ConstantText(&zv::g_StringConstant<L>);
}
