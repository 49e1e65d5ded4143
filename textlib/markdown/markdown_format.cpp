// Markdown into the library's markup: one pass over the text, edited in place in scratch buffer A,
// each run of text wrapped in the markup of its named style.
#include "textlib/markdown/markdown_styles.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/support/script_file.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

constexpr int32_t kBufferU8 = 1;
constexpr int32_t kBufferString = 11;
constexpr int32_t kBufferText = 13;

// The one edit the three operations make: text (possibly empty) replaces `count` bytes at position.
// The text's bytes go into buffer B at 0 with the text's tail after them, and the whole comes back
// at position. B is written, not poked, so that it grows to take a text longer than itself.
Value ReplaceBytes(const Value& buffer, const Value& used, const Value& count, const Value& text,
                   const Value& position) {
    Value spare = Statics(zvl_Script_vevizuri_markdown_format)[v__buffer_b];
    Line(1);
    const Value k = Call(f_string_byte_length, text);
    Call(f_buffer_seek, spare, 0, 0);
    if (k > 0) Call(f_buffer_write, spare, kBufferText, text);
    Line(2);
    const Value tail = used - (position + count);
    Call(f_buffer_copy, buffer, position + count, tail, spare, k);
    Line(3);
    Call(f_buffer_copy, spare, 0, k + tail, buffer, position);
    return k - count;
}

// A missing position is the buffer's own.
Value PositionOr(RValue* position, const Value& buffer) {
    const Value given = Value::Copy(position);
    return given.IsUndefined() ? Call(f_buffer_tell, buffer) : given;
}

// The edit operations on buffer A: (buffer, used size, ..., position); each answers the change in
// the used size.
RValue* Markdown_DeleteBuffer(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("vevizuri_markdown_format._func_delete_buffer", s, o);
    ScriptArguments arguments(argc, args, 4);
    const Value buffer = Value::Copy(arguments[0]);
    return Return(result, ReplaceBytes(buffer, Value::Copy(arguments[1]), Value::Copy(arguments[2]), ""_k,
                                       PositionOr(arguments[3], buffer)));
}

RValue* Markdown_InsertBuffer(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("vevizuri_markdown_format._func_insert_buffer", s, o);
    ScriptArguments arguments(argc, args, 4);
    const Value buffer = Value::Copy(arguments[0]);
    if (Call(f_string_byte_length, arguments[2]) == 0) return Return(result, 0);
    return Return(result, ReplaceBytes(buffer, Value::Copy(arguments[1]), 0, Value::Copy(arguments[2]),
                                       PositionOr(arguments[3], buffer)));
}

RValue* Markdown_DeleteAndInsertBuffer(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("vevizuri_markdown_format._func_delete_and_insert_buffer", s, o);
    ScriptArguments arguments(argc, args, 5);
    const Value buffer = Value::Copy(arguments[0]);
    Value text = Value::Copy(arguments[3]);
    if (text.IsUndefined()) text = ""_k;
    return Return(result, ReplaceBytes(buffer, Value::Copy(arguments[1]), Value::Copy(arguments[2]), text,
                                       PositionOr(arguments[4], buffer)));
}

// The scan state of one conversion, and the steps the cases share.
struct MarkdownScan {
    Value statics;
    Value buffer;
    Value user;
    Value defaults;
    int32_t used = 0;  // bytes of text in buffer A, the terminating zero included
    Value oldStyle;    // undefined: none yet
    Value newStyle = "body"_k;
    bool updatePending = true;
    bool atLineStart = true;
    bool indented = false;
    bool inLink = false;
    int32_t previous = 0;

    int32_t Peek(int32_t at) const { return Call(f_buffer_peek, buffer, at, kBufferU8).Int(); }

    // Each edit answers the bytes it added in front of the scan.
    int32_t Insert(const Value& text, int32_t at) {
        const int32_t k = Call(statics[v__func_insert_buffer], buffer, used, text, at).Int();
        used += k;
        return k;
    }
    void Delete(int32_t count, int32_t at) {
        used += Call(statics[v__func_delete_buffer], buffer, used, count, at).Int();
    }
    int32_t Replace(int32_t count, const Value& text, int32_t at) {
        used += Call(statics[v__func_delete_and_insert_buffer], buffer, used, count, text, at).Int();
        return Call(f_string_byte_length, text).Int();
    }

    // A new wanted style makes an update pending when it differs from the one in force.
    void Want(const Value& style) {
        newStyle = style;
        if (oldStyle != newStyle) updatePending = true;
    }
    // Emphasis toggles one bit of the emphasis styles (italic 1, bold 2); a header, quote or link
    // stays as it is.
    void Toggle(int32_t bit) {
        static const Value* const kEmphasisStyles[] = {&"body"_k, &"italic"_k, &"bold"_k, &"bold_italic"_k};
        for (int32_t e = 0; e < 4; ++e) {
            if (newStyle == *kEmphasisStyles[e]) {
                Want(*kEmphasisStyles[e ^ bit]);
                return;
            }
        }
    }
    void MarkerDone() {
        atLineStart = false;
        previous = 32;
    }

    static int32_t Emphasis(const Value& style) {
        return (Call(f_variable_struct_get, style, "italic"_k) ? 1 : 0) +
               (Call(f_variable_struct_get, style, "bold"_k) ? 2 : 0);
    }

    // The markup for the change from the old style to the new, inserted at `at`; answers its length.
    int32_t StyleMarkup(int32_t at) {
        Line(20);
        updatePending = false;
        const Value from = oldStyle.IsUndefined() ? Value(statics[v__empty_struct])
                                                  : Markdown_ResolveStyle(user, defaults, oldStyle);
        const Value to = Markdown_ResolveStyle(user, defaults, newStyle);
        Line(21);
        Value markup = Call(f_variable_struct_get, from, "suffix"_k);
        if (markup.IsUndefined()) markup = ""_k;
        Line(22);
        const Value fontTo = Call(f_variable_struct_get, to, "font"_k);
        if (Call(f_variable_struct_get, from, "font"_k) != fontTo)
            markup += fontTo.IsUndefined() ? "[/font]"_k : "["_k + fontTo + "]"_k;
        Line(23);
        Value scaleFrom = Call(f_variable_struct_get, from, "scale"_k);
        if (scaleFrom.IsUndefined()) scaleFrom = 1;
        Value scaleTo = Call(f_variable_struct_get, to, "scale"_k);
        if (scaleTo.IsUndefined()) scaleTo = 1;
        if (scaleFrom != scaleTo)
            markup += scaleTo == 1 ? "[/scale]"_k : "[scale,"_k + Call(f_string, scaleTo) + "]"_k;
        Line(24);
        const Value colourTo = Call(f_variable_struct_get, to, "color"_k);
        if (Call(f_variable_struct_get, from, "color"_k) != colourTo)
            markup += colourTo.IsUndefined() ? "[/color]"_k : "[d#"_k + Call(f_string, colourTo) + "]"_k;
        Line(25);
        const int32_t emphasisFrom = Emphasis(from), emphasisTo = Emphasis(to);
        if (emphasisFrom != emphasisTo) {
            static const Value* const kClosing[] = {&""_k, &"[/i]"_k, &"[/b]"_k, &"[/bi]"_k};
            static const Value* const kOpening[] = {&""_k, &"[i]"_k, &"[b]"_k, &"[bi]"_k};
            markup += emphasisTo == 0 ? *kClosing[emphasisFrom] : *kOpening[emphasisTo];
        }
        Line(26);
        const Value prefix = Call(f_variable_struct_get, to, "prefix"_k);
        if (!prefix.IsUndefined()) markup += prefix;
        Line(27);
        oldStyle = newStyle;
        return markup == ""_k ? 0 : Insert(markup, at);
    }

    // The text after a link's "(" up to its ")" or the end, with every "]" dropped: the target goes
    // inside the region tag, which a "]" would close early.
    Value LinkTarget(int32_t start, int32_t length) {
        const Value spare = statics[v__buffer_b];
        Call(f_buffer_copy, buffer, start, length, spare, 0);
        Call(f_buffer_seek, spare, 0, length);
        Call(f_buffer_write, spare, kBufferU8, 0);
        Call(f_buffer_seek, spare, 0, 0);
        return Call(f_string_replace_all, Call(f_buffer_read, spare, kBufferString), "]"_k, ""_k);
    }
};

bool IsDigit(int32_t c) {
    return c >= '0' && c <= '9';
}

bool IsContinuation(int32_t c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

RValue* zvl_Script_vevizuri_markdown_format(CInstance* s, CInstance* o, RValue* result, int argc,
                                            RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    Value statics = Statics(zvl_Script_vevizuri_markdown_format);
    Line(1);
    StaticInit(statics, v__once, [&] {
        statics[v__empty_struct] = Value::Struct();
        statics[v__buffer] = Call(zvl_Script___vevizuri_get_buffer_a);
        statics[v__buffer_b] = Call(zvl_Script___vevizuri_get_buffer_b);
        statics[v__func_delete_buffer] = MethodOf(Markdown_DeleteBuffer);
        statics[v__func_insert_buffer] = MethodOf(Markdown_InsertBuffer);
        statics[v__func_delete_and_insert_buffer] = MethodOf(Markdown_DeleteAndInsertBuffer);
    });
    Line(2);
    Call(zvl_Script___vevizuri_initialize);
    MarkdownScan scan;
    scan.statics = statics;
    scan.buffer = statics[v__buffer];
    scan.defaults = Markdown_DefaultStyles();
    Value state = Call(zvl_Script___vevizuri_get_state);
    scan.user = state[v___markdown_styles_struct];
    Line(3);
    Call(f_buffer_seek, scan.buffer, 0, 0);
    Call(f_buffer_write, scan.buffer, kBufferString, arguments[0]);
    scan.used = Call(f_buffer_tell, scan.buffer).Int();
    Call(f_buffer_seek, scan.buffer, 0, 0);

    int32_t at = 0;  // the offset of the current byte
    for (;;) {
        Line(4);
        const int32_t current = scan.Peek(at);
        if (current == 0) break;
        const int32_t next = scan.Peek(at + 1);

        // A. Newline: a quote's or header's style ends with its line; emphasis and links run on.
        if (current == 10 || current == 13) {
            Line(5);
            scan.atLineStart = true;
            scan.previous = 32;
            if (scan.indented) {
                scan.indented = false;
                at += scan.Insert("[/indent]"_k, at);
            }
            if (!scan.updatePending && (scan.oldStyle == "quote"_k || scan.oldStyle == "header1"_k ||
                                        scan.oldStyle == "header2"_k || scan.oldStyle == "header3"_k)) {
                scan.newStyle = "body"_k;
                scan.updatePending = true;
            }
            at += 1;
            continue;
        }

        // B. The first marker of a line.
        if (scan.atLineStart) {
            Line(6);
            if (current == '>' && next == ' ') {
                scan.newStyle = "quote"_k;
                if (scan.oldStyle != scan.newStyle) at += scan.StyleMarkup(at);
                scan.indented = true;
                at += scan.Replace(2, "[indent]"_k, at);
                scan.MarkerDone();
                continue;
            }
            Line(7);
            if (current == '#') {
                int32_t run = 1;
                while (scan.Peek(at + run) == '#') ++run;
                if (scan.Peek(at + run) == ' ') {
                    scan.Want(run == 1 ? "header1"_k : run == 2 ? "header2"_k : "header3"_k);
                    scan.Delete(run + 1, at);
                    scan.MarkerDone();
                    continue;
                }
            }
            Line(8);
            if ((current == '-' || current == '*') && next == ' ') {
                scan.newStyle = "body"_k;
                if (scan.oldStyle != scan.newStyle) at += scan.StyleMarkup(at);
                const Value sprite = Call(f_variable_struct_get, scan.user, "bullet_sprite"_k);
                Value bullet = "- [indent]"_k;
                if (!sprite.IsUndefined())
                    bullet = "["_k + (Call(f_is_string, sprite) ? sprite : Call(f_sprite_get_name, sprite)) +
                             "] [indent]"_k;
                scan.indented = true;
                at += scan.Replace(2, bullet, at);
                scan.MarkerDone();
                continue;
            }
            Line(9);
            if (IsDigit(current)) {
                int32_t digits = 1;
                while (IsDigit(scan.Peek(at + digits))) ++digits;
                const int32_t mark = scan.Peek(at + digits);
                if (mark == '.' || mark == ')') {
                    // A marker that ends the text leaves it unchanged.
                    if (scan.Peek(at + digits + 1) == 0) break;
                    scan.newStyle = "body"_k;
                    if (scan.oldStyle != scan.newStyle) at += scan.StyleMarkup(at);
                    at += digits + 2;
                    at += scan.Insert("[indent]"_k, at);
                    scan.indented = true;
                    scan.MarkerDone();
                    continue;
                }
            }
            Line(10);
            if (current <= 32) {
                at += 1;
                continue;
            }
            scan.atLineStart = false;
        }

        // C. Inline constructs.
        Line(11);
        if (current == '*') {
            if (next == '*') {
                scan.Toggle(2);
                scan.Delete(2, at);
            } else {
                scan.Toggle(1);
                scan.Delete(1, at);
            }
            continue;
        }
        Line(12);
        if (current == '_' && (scan.previous <= 32 || next <= 32)) {
            scan.Toggle(1);
            scan.Delete(1, at);
            continue;
        }
        Line(13);
        if (current == '!' && next == '[') {
            scan.Delete(1, at);
            continue;
        }
        Line(14);
        if (current == '\\') {
            if (next == 0) break;
            scan.Delete(1, at);
            // The escaped character is passed over whole: markup never splits its UTF-8 bytes.
            at += 1;
            while (IsContinuation(scan.Peek(at))) at += 1;
            continue;
        }
        Line(15);
        if (scan.inLink && current == ']' && next == '(') {
            at += scan.Replace(2, "[/region]"_k, at);
            scan.Want("body"_k);
            scan.inLink = false;
            continue;
        }
        Line(16);
        if (!scan.inLink && current == '[') {
            int32_t close = -1;
            for (int32_t j = at + 1; scan.Peek(j) != 0; ++j) {
                if (scan.Peek(j) == ']' && scan.Peek(j + 1) == '(') {
                    close = j;
                    break;
                }
            }
            if (close >= 0) {
                Line(17);
                const int32_t start = close + 2;
                int32_t end = start;
                while (scan.Peek(end) != 0 && scan.Peek(end) != ')') ++end;
                const Value target = scan.LinkTarget(start, end - start);
                scan.Delete(end - start + (scan.Peek(end) == ')' ? 1 : 0), start);
                Line(18);
                at += 1;
                at += scan.Insert("region,"_k + target + "]"_k, at);
                scan.inLink = true;
                scan.Want("link"_k);
                continue;
            }
        }

        // D. An ordinary byte: a printable one takes the pending style markup in front of it.
        Line(19);
        scan.previous = current;
        if (current > 32 && scan.updatePending) at += scan.StyleMarkup(at);
        at += 1;
    }
    Line(30);
    Call(f_buffer_seek, scan.buffer, 0, 0);
    return Return(result, Call(f_buffer_read, scan.buffer, kBufferString));
}

ZV_TEXTLIB_FILE_INITIALISER(vevizuri_markdown_format, ZV_TEXTLIB_BINDING(vevizuri_markdown_format))
