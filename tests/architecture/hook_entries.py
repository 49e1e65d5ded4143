#!/usr/bin/env python3
"""Writes a C++ source listing every entry of every hook table of docs/architecture.md's "Hook
tables", each with a test of whether it holds a function now, for the start-up test that runs the
real game and refuses an entry the product leaves empty (tests/game/game_hook_entries_test.cpp).

A table is read where it is installed: a global by its name, a table installed through a setter by
the getter its header declares (a function of no arguments answering the table). A table handed to
each call (no copy kept) has nothing to read and is left out, with its reason in the output.

usage: hook_entries.py PROJECT_ROOT OUTPUT"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wiring_rules as w  # noqa: E402


def pointer_aliases(root):
    """Names the project's headers give function pointer types (`using F = void (*)(...)`)."""
    found = set()
    for path in w.project_sources(root):
        if path.endswith(('.h', '.hpp')):
            text = w.read(os.path.join(root, path))
            found.update(re.findall(r'\busing\s+(\w+)\s*=[^;]*\(\s*\*\s*\)\s*\(', text))
            found.update(re.findall(r'\btypedef\b[^;]*\(\s*\*\s*(\w+)\s*\)\s*\(', text))
    return found


def members(text, name, aliases):
    """The entry names of struct name's body: its function pointers (plain, std::function or of a
    pointer type the project names); a setting kept beside them is no entry."""
    m = re.search(r'\bstruct\s+%s\s*\{' % re.escape(name), text)
    if not m:
        return []
    body = text[m.end():w.closing(text, m.end() - 1)]
    found = []
    for decl in re.sub(r'\{[^{}]*\}', '', body).split(';'):
        decl = decl.split('=')[0].strip()
        if not decl or decl.startswith(('using ', 'typedef ', 'static ', 'friend ')):
            continue
        pointer = re.search(r'\(\s*\*\s*(\w+)\s*\)\s*\(', decl)
        if pointer:
            found.append(pointer.group(1))
        elif '(' not in decl and (re.match(r'std::function\s*<', decl) or decl.split()[0] in aliases):
            found.append(re.findall(r'(\w+)\s*$', decl)[0])
    return found


def enclosing(text, opening, at):
    """The names of the blocks opened by the pattern (its group 1 the name) that hold position at."""
    return [m.group(1) for m in re.finditer(opening, text[:at]) if w.closing(text, m.end() - 1) > at]


def getter_of(text, name):
    """The function of the header that answers the table: (its name, whether it answers a pointer,
    whether it takes the kind of the table it answers), or None."""
    m = re.search(r'%s\s*([&*])\s*(\w+)\s*\(\s*(?:void)?\s*\)' % re.escape(name), text)
    if m:
        return m.group(2), m.group(1) == '*', False
    m = re.search(r'%s\s*&\s*(\w+)\s*\(\s*int32_t\s+\w+\s*\)' % re.escape(name), text)
    if m:
        return m.group(1), False, True
    return None


ROOT = None


def ticked_after_from(cell):
    """For a table passed to each call, `made by` names the function that makes it: (that function,
    the header declaring it)."""
    m = re.search(r'made by `(\w+)`', cell)
    if not m:
        return None
    for path in w.project_sources(ROOT):
        if path.endswith(('.h', '.hpp')) and re.search(r'\b%s\s*\(' % m.group(1), w.read(os.path.join(ROOT, path))):
            return m.group(1), path
    return None


def main():
    global ROOT
    root, output = sys.argv[1], sys.argv[2]
    ROOT = root
    page = w.read(os.path.join(root, 'docs', 'architecture.md'))
    headers, entries, skipped = set(), [], []
    aliases = pointer_aliases(root)
    for name, (header, installer, cell, _) in sorted(w.hook_rows(page, []).items()):
        text = w.strip_comments(w.read(os.path.join(root, header)))
        struct = re.search(r'\bstruct\s+%s\s*\{' % re.escape(name), text)
        prefix = ''.join(n + '::' for n in enclosing(text, r'namespace\s+(\w+)\s*\{', struct.start()))
        getters = ticked_after_from(cell)
        if '(global)' in cell:
            read_table = lambda field: '%s%s.%s' % (prefix, installer, field)
        elif getters:
            # A table handed to each call, made by a function of the caller's: read from what it makes.
            maker, maker_header = getters
            headers.add(maker_header)
            read_table = lambda field, maker=maker: '%s().%s' % (maker, field)
        else:
            found = getter_of(text, name)
            if not found:
                skipped.append('%s: %s' % (name, re.sub(r'`', '', cell)))
                continue
            getter, star, indexed = found
            # A static member of a class answers through the class.
            owner = enclosing(text, r'\b(?:class|struct)\s+(\w+)[^;{()]*\{', text.index(getter))
            call = prefix + (owner[-1] + '::' if owner else '') + getter
            if indexed:
                # One table per kind: an entry is filled when some kind's table holds it.
                read_table = lambda field, call=call: (
                    'std::any_of(kKinds, kKinds + 256, [](int32_t k) { return static_cast<bool>(%s(k).%s); })'
                    % (call, field))
            elif star:
                # A pointer to the table, null while none is installed.
                read_table = lambda field, call=call: '%s() && %s()->%s' % (call, call, field)
            else:
                read_table = lambda field, call=call: '%s().%s' % (call, field)
        headers.add(header)
        for field in members(text, name, aliases):
            entries.append('    {"%s", "%s", [] { return static_cast<bool>(%s); }},' % (name, field, read_table(field)))
    lines = ['// Written by tests/architecture/hook_entries.py from docs/architecture.md; do not edit.']
    lines += ['// Tables read from nowhere (no copy kept, or no getter): ' + s for s in skipped]
    lines += ['#include "tests/architecture/hook_entries.h"', '', '#include <algorithm>', '#include <cstdint>', '']
    lines += ['#include "%s"' % h for h in sorted(headers)]
    lines += ['', 'namespace {', '', '// The kinds a table kept per kind is read for.',
              'const int32_t kKinds[256] = {' + ', '.join(str(i) for i in range(256)) + '};', '',
              '}  // namespace']
    lines += ['', 'const std::vector<HookEntry>& HookEntries() {',
              '    static const std::vector<HookEntry> entries = {'] + entries + ['    };', '    return entries;', '}', '']
    text = '\n'.join(lines)
    if not os.path.exists(output) or w.read(output) != text:
        with open(output, 'w', encoding='utf-8') as f:
            f.write(text)


if __name__ == '__main__':
    main()
