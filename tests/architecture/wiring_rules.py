#!/usr/bin/env python3
"""Holds docs/architecture.md against the code, so that the page and the code cannot drift apart:

- the include rule: the page's table of libraries ("Layers and the include rule") says which
  libraries each one depends on; a source may include headers of its own library and of those below
  it (directly or through them), never one above. The table's dependencies must also be the ones the
  library's CMakeLists links, so the page, the build and the includes say the same.
- the game's direct calls: the page's table of runner headers the game includes (other than the
  compiled-code toolkit under runner/core/compiled) and the files that include them is the whole
  list.
- the hook map: every table of the page's "Hook tables" is declared in the header it names, is
  installed through the setter or global it names, and is filled by exactly the files it lists; every
  hook table in the code is on the page.
- no stray hook pointers: a function pointer that a header declares as a global of its own (not a
  field of a table) is refused unless the page's list of such pointers names it, with its header.

usage: wiring_rules.py PROJECT_ROOT
Exits 1 and prints one line per disagreement."""
import os
import re
import sys

SOURCE_FOLDERS = ('runner', 'platform', 'textlib', 'game')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.c', '.inc')


def read(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        return f.read()


def page_table(page, heading):
    """The rows of the first table under the heading, each a list of cells."""
    lines = page.split('\n')
    start = lines.index(heading)
    rows = []
    for line in lines[start + 1:]:
        if line.startswith('#'):
            break
        if line.startswith('|'):
            rows.append([c.strip() for c in line.strip().strip('|').split('|')])
        elif rows:
            break
    return rows[2:]  # past the heading row and the rule


def ticked(cell):
    return re.findall(r'`([^`]+)`', cell)


def strip_comments(src):
    return re.sub(r'//[^\n]*|/\*.*?\*/', lambda m: re.sub(r'[^\n]', ' ', m.group(0)), src, flags=re.S)


def project_sources(root):
    for top in SOURCE_FOLDERS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root)


# --- the include rule ---------------------------------------------------------------------------

def layers(page, problems):
    """library -> (its folders, the libraries it depends on), from the page's table. A library's
    folders are the ticked paths of its second cell (a remark in brackets aside); a dependency is
    written as the library's name without `zv_` (`core`) or as its folder (`platform/gpu`)."""
    table = {}
    for cells in page_table(page, '## Layers and the include rule'):
        if len(cells) != 3:
            problems.append('layer table: a row without three cells: %s' % cells)
            continue
        names = ticked(cells[0])
        folders = ticked(re.sub(r'\(.*?\)', '', cells[1]))
        if len(names) != 1 or not folders:
            problems.append('layer table: a row names one library and its folders: %s' % cells)
            continue
        deps = cells[2]
        wanted = [] if deps.startswith('nothing') else [d.strip(' `') for d in deps.split(',')]
        table[names[0]] = (folders, wanted)
    by_short = {}
    for name, (folders, _) in table.items():
        by_short[name[len('zv_'):] if name.startswith('zv_') else name] = name
        for folder in folders:
            by_short[folder] = name
    resolved = {}
    for name, (folders, wanted) in table.items():
        deps = set()
        for d in wanted:
            if d not in by_short:
                problems.append('layer table: %s depends on %r, which is no library of the table'
                                % (name, d))
            else:
                deps.add(by_short[d])
        resolved[name] = (folders, deps)
    return resolved


def closure(table):
    below = {}

    def walk(name, seen):
        for dep in table[name][1]:
            if dep not in seen:
                seen.add(dep)
                walk(dep, seen)
        return seen
    for name in table:
        below[name] = walk(name, set())
    return below


def owner(path, folders):
    """The library whose folder holds the path most closely (a nested library's folder wins)."""
    best, best_length = None, -1
    for name, paths in folders.items():
        for folder in paths:
            if (path == folder or path.startswith(folder + '/')) and len(folder) > best_length:
                best, best_length = name, len(folder)
    return best


def cmake_deps(root, table):
    """Each library's project libraries as its CMakeLists links them (zv_area's DEPS, or
    target_link_libraries of a library made by hand)."""
    linked = {name: set() for name in table}
    for top in SOURCE_FOLDERS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            if 'CMakeLists.txt' not in files:
                continue
            text = re.sub(r'#[^\n]*', '', read(os.path.join(folder, 'CMakeLists.txt')))
            for call in re.finditer(r'\b(zv_area|target_link_libraries)\s*\((.*?)\)', text, re.S):
                words = call.group(2).split()
                if not words or words[0] not in linked:
                    continue
                for w in words[1:]:
                    if w in table and w != words[0]:
                        linked[words[0]].add(w)
    return linked


def check_includes(root, page, problems):
    table = layers(page, problems)
    folders = {name: folder for name, (folder, _) in table.items()}
    for name, (paths, _) in table.items():
        for folder in paths:
            if not os.path.exists(os.path.join(root, folder)):
                problems.append('layer table: %s lives in %s, which does not exist' % (name, folder))
    linked = cmake_deps(root, table)
    for name, (_, deps) in sorted(table.items()):
        if linked[name] != deps:
            problems.append('layer table: %s depends on %s; its CMakeLists links %s' % (
                name, ', '.join(sorted(deps)) or 'nothing', ', '.join(sorted(linked[name])) or 'nothing'))
    below = closure(table)
    include = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)
    for path in project_sources(root):
        mine = owner(path, folders)
        if mine is None:
            continue
        text = read(os.path.join(root, path))
        for m in include.finditer(text):
            target = m.group(1)
            beside = os.path.normpath(os.path.join(os.path.dirname(path), target))
            if os.path.isfile(os.path.join(root, beside)):
                target = beside
            elif not os.path.isfile(os.path.join(root, target)):
                continue  # a system or generated header
            theirs = owner(target, folders)
            if theirs is None or theirs == mine or theirs in below[mine]:
                continue
            line = text.count('\n', 0, m.start()) + 1
            problems.append('%s:%d: %s includes %s of %s, which is not below it' % (
                path, line, mine, target, theirs))


# --- the game's direct calls ---------------------------------------------------------------------

def check_game_includes(root, page, problems):
    listed = set()
    for cells in page_table(page, '## What a game handler may call directly'):
        headers = [h for h in ticked(cells[0]) if h.startswith('runner/')]
        files = [f for f in ticked(cells[1]) if f.startswith('game/')]
        listed.update((h, f) for h in headers for f in files)
    found = set()
    include = re.compile(r'^\s*#\s*include\s*"(runner/[^"]+)"', re.M)
    for path in project_sources(root):
        if path.startswith('game/'):
            for m in include.finditer(read(os.path.join(root, path))):
                if not m.group(1).startswith('runner/core/compiled/'):
                    found.add((m.group(1), path))
    for header, path in sorted(found - listed):
        problems.append('game includes: %s includes %s, which the page does not list' % (path, header))
    for header, path in sorted(listed - found):
        problems.append('game includes: the page lists %s in %s, which does not include it' % (header, path))


# --- the hook map -------------------------------------------------------------------------------

def hook_rows(page, problems):
    rows = {}
    for cells in page_table(page, '## Hook tables'):
        if len(cells) != 4:
            problems.append('hook table: a row without four cells: %s' % cells)
            continue
        table, header, installer, fillers = cells
        name = ticked(table)[0]
        rows[name] = (ticked(header)[0], ticked(installer)[0], installer,
                      sorted('runner/' + f if f.startswith('app/') else f for f in ticked(fillers)))
    return rows


def code_tables(sources):
    """Every struct named *Hooks defined (not only declared) in a header of the project."""
    found = {}
    for path, text in sources.items():
        if path.endswith(('.h', '.hpp')):
            for m in re.finditer(r'\bstruct\s+(\w+Hooks)\s*\{', text):
                found.setdefault(m.group(1), []).append(path)
    return found


def fillers(name, installer, global_install, sources):
    """The files that fill the table: they call its setter, assign its global or a field of it, or
    fill fields of a table of that type they hold or were given (other than a const one). The file
    that defines a setter keeps what it is given (and its defaults): it is the table's home."""
    bare = installer.split('::')[-1]
    setter = re.escape(bare)
    typed = re.escape(name)
    found = set()
    for path, text in sources.items():
        if not path.endswith(('.cpp', '.c')) or (name not in text and bare not in text):
            continue
        if global_install:
            # An assignment to the global or a field of it, other than the global's definition.
            hit = re.search(r'(?<!%s )\b%s\b(\s*(\.|->)\s*\w+)*\s*=[^=]' % (typed, setter), text)
        else:
            if re.search(r'^\w[\w:]*\s+(\w+::)?%s\s*\(' % setter, text, re.M):
                continue  # the setter's definition
            hit = re.search(r'\b%s\s*\(' % setter, text)
        if not hit:
            for m in re.finditer(r'(?<!const )\b%s\s*[&*]?\s*(\w+)\s*[;,)={]' % typed, text):
                if global_install and m.group(1) == installer:
                    continue  # the global's own definition: its assignments are counted above
                holder = re.escape(m.group(1))
                field = r'\b%s\s*(\.|->)\s*\w+' % holder
                if re.search(r'%s\s*=[^=]|[(,]\s*&?%s\s*[,)]' % (field, field), text[m.end():]):
                    hit = True
                    break
        if hit:
            found.add(path)
    return found


def check_hooks(root, page, problems):
    sources = {}
    for path in project_sources(root):
        sources[path] = strip_comments(read(os.path.join(root, path)))
    rows = hook_rows(page, problems)
    tables = code_tables(sources)
    for name in sorted(set(tables) - set(rows)):
        problems.append('hook table: %s (%s) is not on the page' % (name, ', '.join(tables[name])))
    for name, (header, installer, installer_cell, listed) in sorted(rows.items()):
        if name not in tables:
            problems.append('hook table: %s is on the page but defined nowhere' % name)
            continue
        if header not in tables[name]:
            problems.append('hook table: %s is declared in %s, not %s' % (
                name, ', '.join(tables[name]), header))
        global_install = '(global)' in installer_cell
        passed = installer_cell.startswith('passed to')
        head = sources.get(header, '')
        if not passed and not re.search(r'\b%s\b' % re.escape(installer.split('::')[-1]), head):
            problems.append('hook table: %s is installed through %s, which %s does not declare' % (
                name, installer, header))
        if passed:
            global_install = False
        found = fillers(name, installer, global_install, sources)
        if sorted(found) != listed:
            problems.append('hook table: %s is filled by %s; the page lists %s' % (
                name, ', '.join(sorted(found)) or 'nothing', ', '.join(listed) or 'nothing'))


# --- stray hook pointers ------------------------------------------------------------------------

def function_pointer_globals(sources):
    """name -> header of every function pointer a header declares as a global of its own:
    `extern R (*name)(...)`, or `extern Alias name` where Alias names a function-pointer type."""
    aliases = set()
    for path, text in sources.items():
        if path.endswith(('.h', '.hpp')):
            aliases.update(re.findall(r'\busing\s+(\w+)\s*=[^;]*\(\s*\*\s*\)', text))
            aliases.update(re.findall(r'\btypedef\b[^;]*\(\s*\*\s*(\w+)\s*\)', text))
    found = {}
    for path, text in sorted(sources.items()):
        if not path.endswith(('.h', '.hpp')):
            continue
        for m in re.finditer(r'^\s*extern\b[^;{]*?\(\s*\*\s*(\w+)\s*\)\s*\(', text, re.M):
            found.setdefault(m.group(1), path)
        for m in re.finditer(r'^\s*extern\s+(?:const\s+)?(\w+)\s+(\w+)\s*;', text, re.M):
            if m.group(1) in aliases:
                found.setdefault(m.group(2), path)
    return found


def check_stray_pointers(root, page, problems):
    sources = {}
    for path in project_sources(root):
        if path.endswith(('.h', '.hpp')):
            sources[path] = strip_comments(read(os.path.join(root, path)))
    allowed = {}
    for cells in page_table(page, '### Function pointers outside the tables'):
        names, headers = ticked(cells[0]), ticked(cells[1]) if len(cells) > 1 else []
        if len(names) != 1 or len(headers) != 1:
            problems.append('stray hooks: a row names one pointer and its header: %s' % cells)
            continue
        allowed[names[0]] = headers[0]
    found = function_pointer_globals(sources)
    for name in sorted(set(found) - set(allowed)):
        problems.append('stray hook: %s (%s) is a function pointer outside any hook table: a field of its '
                        'area\'s table, or a direct call when it reaches sideways or down' % (name, found[name]))
    for name in sorted(set(allowed) - set(found)):
        problems.append('stray hook: the page lists %s, which no header declares as a global pointer' % name)
    for name in sorted(set(found) & set(allowed)):
        if found[name] != allowed[name]:
            problems.append('stray hook: %s is declared in %s, not %s' % (name, found[name], allowed[name]))


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    root = sys.argv[1]
    page = read(os.path.join(root, 'docs', 'architecture.md'))
    problems = []
    check_includes(root, page, problems)
    check_game_includes(root, page, problems)
    check_hooks(root, page, problems)
    check_stray_pointers(root, page, problems)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
