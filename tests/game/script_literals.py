#!/usr/bin/env python3
"""The game's handlers take every text literal as a constant string value ("text"_k), made once
before the first script runs, never a new string at each call; a table at namespace scope holds its
texts (description keys, save keys, layer names) as constants too ("text"_kt). This check reads the
game's sources and lists every plain literal, in a function body or at namespace scope (macro bodies
included, a stringified parameter joining the literals beside it), that is not an argument of a
C++-level call (file names, environment variables, diagnostics: CXX_CALLS below).
A text only the C++ side reads takes the s or sv suffix; such a text, or a std::string made of a
literal, handed straight to a script call (SCRIPT_CALLS) is a script's text all the same.

usage: script_literals.py GAME_SOURCE_FOLDER [--fix]
Exits 1 and prints file:line for each literal that slipped back; --fix appends _k to each one in a
function body instead (a table's texts are changed by hand: the table's field becomes a ConstantText)."""
import os
import re
import sys

# Calls whose text arguments are C++ strings, never script values.
CXX_CALLS = {
    'static_assert', 'strcmp', 'strncmp', 'strstr', 'getenv', 'fopen', 'printf', 'snprintf',
    'Script', 'ScriptFrame', 'BuiltinVariable', 'SaveFile_SlotName', 'SlotRunFile',
    'RunOutline', 'RunOutlineThenRestorePose', 'SavePose', 'CallOutline', 'Arenas_RunOutline',
    'Arenas_BindOutlineGlobal', 'Game_AssetIndex', 'CountFromEnvironment', 'append', 'compare',
    'find', 'rfind', 'string', 'PlatformCall', 'BuiltinVarName', 'BindGlobals', 'GameData_ChunkId',
}

# Calls whose arguments become script values.
SCRIPT_CALLS = {'Call', 'Invoke'}

TOKEN = re.compile(r'''
    (?P<ws>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)")
  | (?P<str>(?:u8|u|U|L)?"(?:[^"\\\n]|\\.)*")(?P<suffix>[A-Za-z_]\w*)?
  | (?P<chr>(?:u8|u|U|L)?'(?:[^'\\\n]|\\.)*')
  | (?P<num>\.?[0-9](?:[0-9A-Za-z_.']|[eEpP][+-])*)
  | (?P<id>[A-Za-z_]\w*)
  | (?P<op>->|::|.)
''', re.S | re.X)

BODY_TAIL = {'const', 'noexcept', 'override', 'final', 'mutable', 'constexpr'}


DEFINE_HEAD = re.compile(r'\s*#\s*define\s+\w+(?:\([^)]*\))?')
# A macro whose body is only text (literals and stringified parameters) makes a name its users pass
# on: its users' calls are judged, not the macro.
TEXT_BODY = re.compile(r'(?:\s|\\|"(?:[^"\\\n]|\\.)*"|#\s*\w+)*')


def strip_preprocessor(src):
    # Blanks directive lines (continuations included), keeping every offset; a macro's body stays,
    # so that a literal a macro hands to a script is seen like any other.
    out = []
    lines = src.split('\n')
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.lstrip().startswith('#'):
            block = [line]
            while block[-1].endswith('\\') and i + 1 < len(lines):
                i += 1
                block.append(lines[i])
            head = DEFINE_HEAD.match(block[0])
            body = '\n'.join(block)[head.end():] if head else ''
            if head and not TEXT_BODY.fullmatch(body):
                block[0] = ' ' * head.end() + block[0][head.end():]
                out.extend(b[:-1] + ' ' if b.endswith('\\') else b for b in block)
            else:
                out.extend(' ' * len(b) for b in block)
        else:
            out.append(line)
        i += 1
    return '\n'.join(out)


def literals(src):
    """Yields (offset_after_literal_run, line, in_function) for each run of adjacent text literals
    that reaches a script as a new string; the offset is None where appending _k would not mend it
    (a run a stringified macro parameter ends, a suffixed literal, a literal made a std::string)."""
    src = strip_preprocessor(src)
    toks = []
    for m in TOKEN.finditer(src):
        kind = m.lastgroup if m.lastgroup not in ('delim', 'suffix') else None
        for k in ('ws', 'comment', 'raw', 'str', 'chr', 'num', 'id', 'op'):
            if m.group(k) is not None:
                kind = k
                break
        if kind in ('ws', 'comment'):
            continue
        toks.append((kind, m.group(0), m.start(), m.end(), m.group('suffix')))

    braces = []  # True: inside a function body
    groups = []  # for each open parenthesis or brace, the names before it: callee, or type and name

    def names(at):
        # A bare group (a nested brace list, a parenthesised expression) belongs to the call around it.
        found = set()
        j = at - 1
        while j >= 0 and toks[j][0] == 'id' and len(found) < 2:
            found.add(toks[j][1])
            j -= 1
        return found
    i = 0
    while i < len(toks):
        kind, text, start, end, suffix = toks[i]
        if kind == 'op' and text == '{':
            inside = bool(braces) and braces[-1]
            if not inside:
                j = i - 1
                while j >= 0 and toks[j][1] in BODY_TAIL:
                    j -= 1
                if j >= 0 and toks[j][1] == ')':
                    inside = True
                elif j >= 0 and toks[j][0] == 'id':
                    # a trailing return type: "-> Type {"
                    k = j
                    while k >= 0 and (toks[k][0] == 'id' or toks[k][1] in ('::', '<', '>', '&', '*', ',')):
                        k -= 1
                    inside = k >= 0 and toks[k][1] == '->'
            braces.append(inside)
            groups.append(names(i) or (groups[-1] if groups else set()))
        elif kind == 'op' and text == '}':
            if braces:
                braces.pop()
            if groups:
                groups.pop()
        elif kind == 'op' and text == '(':
            groups.append(names(i) or (groups[-1] if groups else set()))
        elif kind == 'op' and text == ')':
            if groups:
                groups.pop()
        elif kind == 'str':
            j = i
            while not toks[j][4]:
                if j + 1 < len(toks) and toks[j + 1][0] == 'str':
                    j += 1
                elif j + 2 < len(toks) and toks[j + 1][1] == '#' and toks[j + 2][0] == 'id':
                    j += 2  # a stringified macro parameter joins the run
                else:
                    break
            last = toks[j]
            if not text.startswith(('u', 'U', 'L')):
                callee = groups[-1] if groups else set()
                outer = groups[-2] if len(groups) > 1 else set()
                line = src.count('\n', 0, start) + 1
                inside = bool(braces) and braces[-1]
                if not last[4]:
                    # A plain literal: judged by the call it is an argument of, and one made a
                    # std::string right inside a script call is the script's all the same.
                    if not callee & CXX_CALLS or ('string' in callee and outer & SCRIPT_CALLS):
                        yield last[3] if last[0] == 'str' and not callee & CXX_CALLS else None, line, inside
                elif last[4] in ('s', 'sv') and callee & SCRIPT_CALLS:
                    # A C++ string handed straight to a script call becomes a new script string.
                    yield None, line, inside
            i = j
        i += 1


def main():
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    fix = '--fix' in sys.argv
    root = args[0]
    slipped = []
    fixed = 0
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            if not name.endswith(('.cpp', '.h')):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding='utf-8') as f:
                src = f.read()
            found = list(literals(src))
            if fix and any(inside and at for at, _, inside in found):
                for at, _, inside in reversed(found):
                    if inside and at:
                        src = src[:at] + '_k' + src[at:]
                        fixed += 1
                with open(path, 'w', encoding='utf-8') as f:
                    f.write(src)
            slipped += [(os.path.relpath(path, os.path.dirname(root)), line, inside) for at, line, inside in found
                        if not (fix and inside and at)]
    if slipped:
        for path, line, inside in slipped:
            if inside:
                print(f'{path}:{line}: a text literal in a handler builds a new string at each call: write it "..."_k')
            else:
                print(f'{path}:{line}: a text literal in a table builds a new string at each use: write it "..."_kt'
                      ' (or "..."sv when only the C++ side reads it)')
        print(f'{len(slipped)} literal(s) outside the constant strings ({sys.argv[0]} {root} --fix appends _k to each in a handler;'
              ' a C++-only string takes the s or sv suffix)')
        return 1
    print('every handler and table literal is a constant string' if not fix else f'{fixed} literal(s) made constants')
    return 0


if __name__ == '__main__':
    sys.exit(main())
