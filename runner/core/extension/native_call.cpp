#include "runner/core/extension/native_call.h"

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace {

using Thunk = void (*)(void* entry, const double* numbers, const char* const* texts, NativeCallResult* out);

template <bool IsText>
using ArgType = std::conditional_t<IsText, const char*, double>;

template <bool IsText>
ArgType<IsText> Pick(const double* numbers, const char* const* texts, size_t i) {
    if constexpr (IsText)
        return texts[i];
    else
        return numbers[i];
}

inline void Store(NativeCallResult* out, double d) {
    out->number = d;
}
inline void Store(NativeCallResult* out, const char* text) {
    out->text = text;
}

template <typename R, uint32_t Mask, size_t... I>
R CallForm(void* entry, [[maybe_unused]] const double* numbers, [[maybe_unused]] const char* const* texts,
           std::index_sequence<I...>) {
    using Function = R (*)(ArgType<((Mask >> I) & 1u) != 0>...);
    return reinterpret_cast<Function>(entry)(Pick<((Mask >> I) & 1u) != 0>(numbers, texts, I)...);
}

template <typename R, size_t N, uint32_t Mask>
void FormThunk(void* entry, const double* numbers, const char* const* texts, NativeCallResult* out) {
    Store(out, CallForm<R, Mask>(entry, numbers, texts, std::make_index_sequence<N>{}));
}

// Forms with up to four arguments: one per text mask, at row offset 2^n - 1.
template <typename R, size_t N, size_t... Masks>
constexpr std::array<Thunk, sizeof...(Masks)> MixedRow(std::index_sequence<Masks...>) {
    return {&FormThunk<R, N, static_cast<uint32_t>(Masks)>...};
}

template <typename R>
constexpr std::array<Thunk, 31> MixedForms() {
    std::array<Thunk, 31> all{};
    size_t at = 0;
    auto put = [&](const auto& row) {
        for (Thunk t : row) all[at++] = t;
    };
    put(MixedRow<R, 0>(std::make_index_sequence<1>{}));
    put(MixedRow<R, 1>(std::make_index_sequence<2>{}));
    put(MixedRow<R, 2>(std::make_index_sequence<4>{}));
    put(MixedRow<R, 3>(std::make_index_sequence<8>{}));
    put(MixedRow<R, 4>(std::make_index_sequence<16>{}));
    return all;
}

// Forms with five to sixteen numbers.
template <typename R, size_t... K>
constexpr std::array<Thunk, sizeof...(K)> NumberForms(std::index_sequence<K...>) {
    return {&FormThunk<R, K + 5, 0>...};
}

constexpr auto kMixedNumber = MixedForms<double>();
constexpr auto kMixedText = MixedForms<const char*>();
constexpr auto kManyNumber = NumberForms<double>(std::make_index_sequence<12>{});
constexpr auto kManyText = NumberForms<const char*>(std::make_index_sequence<12>{});

Thunk FindForm(int32_t n, uint32_t textMask, bool returnsText) {
    if (n < 0 || n > kNativeMaxArgs) return nullptr;
    if (n <= kNativeMaxMixedArgs) {
        if (textMask >> n) return nullptr;
        const size_t at = (size_t{1} << n) - 1 + textMask;
        return returnsText ? kMixedText[at] : kMixedNumber[at];
    }
    if (textMask) return nullptr;
    return returnsText ? kManyText[static_cast<size_t>(n - 5)] : kManyNumber[static_cast<size_t>(n - 5)];
}

}  // namespace

bool NativeCall_HasForm(int32_t n, uint32_t textMask) {
    return FindForm(n, textMask, false) != nullptr;
}

bool NativeCall_Invoke(void* entry, int32_t n, uint32_t textMask, bool returnsText, const double* numbers,
                       const char* const* texts, NativeCallResult* out) {
    const Thunk thunk = FindForm(n, textMask, returnsText);
    if (!thunk || !entry) return false;
    *out = NativeCallResult{};
    thunk(entry, numbers, texts, out);
    return true;
}
