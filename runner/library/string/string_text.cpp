#include "runner/library/string/string_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwctype>

#include "runner/library/string/utf8.h"

namespace {

// The code point at byte i of a text that need not end with a NUL.
uint32_t PeekAt(std::string_view t, size_t i) {
    char bytes[5] = {};
    const size_t n = std::min<size_t>(UTF8_LeadLength(static_cast<uint8_t>(t[i])), t.size() - i);
    std::memcpy(bytes, t.data() + i, n);
    return UTF8_PeekChar(bytes);
}

// Start of the character before byte p, stepping over continuation bytes.
size_t PrevChar(std::string_view t, size_t p) {
    --p;
    while (p > 0 && (static_cast<uint8_t>(t[p]) & 0xC0) == 0x80) --p;
    return p;
}

bool MatchAt(std::string_view t, size_t p, std::string_view sub) {
    return p + sub.size() <= t.size() && t.compare(p, sub.size(), sub) == 0;
}

// Backward search from the character at p (1-based position k) towards the start.
int64_t SearchBackward(std::string_view sub, std::string_view t, size_t p, int64_t k) {
    for (;;) {
        if (MatchAt(t, p, sub)) return k;
        if (p == 0) return 0;
        p = PrevChar(t, p);
        --k;
    }
}

// Forward search from the character at p (1-based position k).
int64_t SearchForward(std::string_view sub, std::string_view t, size_t p, int64_t k) {
    for (; p + sub.size() <= t.size(); p = String_NextChar(t, p), ++k)
        if (MatchAt(t, p, sub)) return k;
    return 0;
}

}  // namespace

size_t String_NextChar(std::string_view t, size_t i) {
    if (i >= t.size()) return t.size();
    return std::min(t.size(), i + UTF8_LeadLength(static_cast<uint8_t>(t[i])));
}

size_t String_SkipChars(std::string_view t, int64_t n, bool* reachedEnd) {
    size_t p = 0;
    for (int64_t i = 0; i < n; ++i) {
        if (p >= t.size()) {
            if (reachedEnd) *reachedEnd = true;
            return p;
        }
        p = String_NextChar(t, p);
    }
    if (reachedEnd) *reachedEnd = false;
    return p;
}

int32_t String_CharCount(std::string_view t) {
    int32_t n = 0;
    for (char c : t)
        if ((static_cast<uint8_t>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string String_CharAt(std::string_view t, int64_t n) {
    bool end = false;
    const size_t p = String_SkipChars(t, std::max<int64_t>(n - 1, 0), &end);
    if (end) return {};
    return std::string(t.substr(p, String_NextChar(t, p) - p));
}

int64_t String_OrdAt(std::string_view t, int64_t n) {
    bool end = false;
    const size_t p = String_SkipChars(t, std::max<int64_t>(n - 1, 0), &end);
    if (end) return -1;
    return p < t.size() ? PeekAt(t, p) : 0;
}

std::string String_Copy(std::string_view t, int64_t index, int64_t count) {
    bool end = false;
    const size_t from = String_SkipChars(t, std::max<int64_t>(index - 1, 0), &end);
    if (end) return {};
    size_t to = from;
    for (int64_t i = 0; i < count && to < t.size(); ++i) to = String_NextChar(t, to);
    return std::string(t.substr(from, to - from));
}

std::string String_Insert(std::string_view sub, std::string_view t, int64_t index) {
    const size_t at = String_SkipChars(t, std::max<int64_t>(index - 1, 0));
    std::string out;
    out.reserve(sub.size() + t.size());
    out.append(t.substr(0, at)).append(sub).append(t.substr(at));
    return out;
}

std::string String_Delete(std::string_view t, int64_t index, int64_t count) {
    const int64_t c = String_CharCount(t);
    if (index > 0) --index;
    const int64_t start = index >= 0 ? std::min(index, c) : std::max(index + c, int64_t{0});
    int64_t first = start, size = 0;
    if (count >= 0) {
        size = std::min(count, c - start);
    } else {
        size = std::min(-count, start + 1);
        first = start - size + 1;
    }
    if (size <= 0) return std::string(t);
    const size_t from = String_SkipChars(t, first);
    size_t to = from;
    for (int64_t i = 0; i < size && to < t.size(); ++i) to = String_NextChar(t, to);
    std::string out(t.substr(0, from));
    out.append(t.substr(to));
    return out;
}

int64_t String_Pos(std::string_view sub, std::string_view t) {
    if (t.size() < sub.size()) return 0;
    return SearchForward(sub, t, 0, 1);
}

int64_t String_PosExt(std::string_view sub, std::string_view t, int64_t start) {
    if (start < 0 || t.size() < sub.size()) return 0;
    const int64_t s = std::min<int64_t>(std::max<int64_t>(start, 1), String_CharCount(t) + 1);
    return SearchForward(sub, t, String_SkipChars(t, s - 1), s);
}

int64_t String_LastPos(std::string_view sub, std::string_view t) {
    if (t.empty() || t.size() < sub.size()) return 0;
    return SearchBackward(sub, t, PrevChar(t, t.size()), String_CharCount(t));
}

int64_t String_LastPosExt(std::string_view sub, std::string_view t, int64_t start) {
    if (start <= 0 || t.size() < sub.size()) return 0;
    const int64_t s = std::min<int64_t>(start, String_CharCount(t) + 1);
    return SearchBackward(sub, t, String_SkipChars(t, s - 1), s);
}

int64_t String_Count(std::string_view sub, std::string_view t) {
    int64_t n = 0;
    for (size_t p = 0; p < t.size() && p + sub.size() <= t.size(); p = String_NextChar(t, p))
        if (MatchAt(t, p, sub)) ++n;
    return n;
}

bool String_StartsWith(std::string_view t, std::string_view prefix) {
    return t.size() >= prefix.size() && t.compare(0, prefix.size(), prefix) == 0;
}

bool String_EndsWith(std::string_view t, std::string_view suffix) {
    return t.size() >= suffix.size() && t.compare(t.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string String_Replace(std::string_view t, std::string_view old, std::string_view with, bool all) {
    if (old.empty()) return std::string(t);
    std::string out;
    out.reserve(256);
    size_t p = 0, copied = 0;
    while (p + old.size() <= t.size()) {
        if (MatchAt(t, p, old)) {
            out.append(t.substr(copied, p - copied)).append(with);
            p += old.size();
            copied = p;
            if (!all) break;
            continue;
        }
        p = String_NextChar(t, p);
        while (p < t.size() && t[p] != old[0]) p = String_NextChar(t, p);
    }
    out.append(t.substr(copied));
    return out;
}

std::string String_FormatPlaceholders(std::string_view format, const std::vector<std::string>& texts) {
    if (texts.empty()) return std::string(format);
    // Kept for the process: the same placeholders serve every call.
    static std::vector<std::string> placeholders;
    while (placeholders.size() < texts.size())
        placeholders.push_back("{" + std::to_string(placeholders.size()) + "}");
    std::string out;
    out.reserve(128);
    size_t p = 0, copied = 0;
    while (p < format.size()) {
        bool matched = false;
        for (size_t j = 0; j < texts.size(); ++j) {
            if (!MatchAt(format, p, placeholders[j])) continue;
            out.append(format.substr(copied, p - copied)).append(texts[j]);
            p += placeholders[j].size();
            copied = p;
            matched = true;
            break;
        }
        if (matched) continue;
        p = String_NextChar(format, p);
        while (p < format.size() && format[p] != '{') ++p;
    }
    out.append(format.substr(copied));
    return out;
}

std::string String_Filter(std::string_view t, CharFilter keep) {
    std::string out;
    out.reserve(t.size());
    for (size_t p = 0; p < t.size(); p = String_NextChar(t, p)) {
        const auto b = static_cast<uint8_t>(t[p]);
        const bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        const bool digit = b >= '0' && b <= '9';
        if ((keep != CharFilter::Digits && letter) || (keep != CharFilter::Letters && digit))
            out.push_back(static_cast<char>(b));
    }
    return out;
}

std::string String_MapCase(std::string_view t, bool toUpper) {
    std::string out;
    out.reserve(t.size());
    for (size_t p = 0; p < t.size();) {
        const size_t next = String_NextChar(t, p);
        const uint32_t cp = PeekAt(t, p);
        uint32_t mapped = cp;
        if (cp <= 0xFFFF) {
            const auto w = static_cast<wint_t>(cp);
            if (toUpper && std::iswlower(w)) mapped = static_cast<uint32_t>(std::towupper(w));
            if (!toUpper && std::iswupper(w)) mapped = static_cast<uint32_t>(std::towlower(w));
        }
        if (mapped == cp) {
            // Unchanged characters keep their bytes, so invalid sequences survive as they were.
            out.append(t.substr(p, next - p));
        } else {
            char bytes[4];
            char* w = bytes;
            UTF8_PutChar(&w, mapped);
            out.append(bytes, static_cast<size_t>(w - bytes));
        }
        p = next;
    }
    return out;
}

std::string String_HashToNewline(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    bool afterBackslash = false;
    for (size_t p = 0; p < t.size();) {
        const size_t next = String_NextChar(t, p);
        if (t[p] == '#') {
            if (afterBackslash)
                out.back() = '#';
            else
                out.append("\r\n");
            afterBackslash = false;
        } else {
            out.append(t.substr(p, next - p));
            afterBackslash = t[p] == '\\';
        }
        p = next;
    }
    return out;
}

bool String_FormatNumber(double value, int64_t total, int64_t decimals, std::string* out) {
    total = std::max<int64_t>(total, 0);
    decimals = std::max<int64_t>(decimals, 0);
    if (total > kStringMaxBuiltBytes || decimals > kStringMaxBuiltBytes) return false;
    const int64_t width = total + decimals + (decimals > 0 ? 1 : 0);
    if (width > kStringMaxBuiltBytes) return false;
    const int w = static_cast<int>(width), d = static_cast<int>(decimals);
    const int needed = std::snprintf(nullptr, 0, "%*.*f", w, d, value);
    if (needed < 0 || needed > kStringMaxBuiltBytes) return false;
    out->assign(static_cast<size_t>(needed) + 1, '\0');
    std::snprintf(out->data(), out->size(), "%*.*f", w, d, value);
    out->resize(static_cast<size_t>(needed));
    return true;
}

size_t String_TrimStartWhitespace(std::string_view t) {
    size_t p = 0;
    while (p < t.size() && UTF8_IsWhitespaceCode(PeekAt(t, p))) p = String_NextChar(t, p);
    return p;
}

size_t String_TrimEndWhitespace(std::string_view t) {
    size_t keep = 0;
    for (size_t p = 0; p < t.size();) {
        const size_t next = String_NextChar(t, p);
        if (!UTF8_IsWhitespaceCode(PeekAt(t, p))) keep = next;
        p = next;
    }
    return keep;
}

size_t String_TrimStartPieces(std::string_view t, const std::vector<std::string>& pieces) {
    size_t start = 0;
    for (bool matched = true; matched;) {
        matched = false;
        for (const std::string& piece : pieces) {
            if (piece.empty() || !String_StartsWith(t.substr(start), piece)) continue;
            start += piece.size();
            matched = true;
            break;
        }
    }
    return start;
}

size_t String_TrimEndPieces(std::string_view t, const std::vector<std::string>& pieces) {
    size_t end = t.size();
    for (bool matched = true; matched;) {
        matched = false;
        for (const std::string& piece : pieces) {
            if (piece.empty() || !String_EndsWith(t.substr(0, end), piece)) continue;
            end -= piece.size();
            matched = true;
            break;
        }
    }
    return end;
}

std::vector<std::string> String_Split(std::string_view t, const std::vector<std::string>& delimiters,
                                      bool removeEmpty, int64_t maxSplits) {
    std::vector<std::string> pieces;
    const auto add = [&](size_t from, size_t to) {
        if (to > from || !removeEmpty) pieces.emplace_back(t.substr(from, to - from));
    };
    size_t start = 0, p = 0;
    int64_t splits = 0;
    while (p < t.size() && (maxSplits < 0 || splits < maxSplits)) {
        const std::string* hit = nullptr;
        bool fits = false;
        for (const std::string& d : delimiters) {
            if (d.empty() || d.size() > t.size() - p) continue;
            fits = true;
            if (t.compare(p, d.size(), d) == 0) {
                hit = &d;
                break;
            }
        }
        if (!fits) break;
        if (hit) {
            add(start, p);
            p += hit->size();
            start = p;
            ++splits;
        } else {
            p = String_NextChar(t, p);
        }
    }
    add(start, t.size());
    return pieces;
}
