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
  hook table in the code (a struct named *Hooks, or any struct of function pointers only) is on the
  page.
- upward reach only: every entry of those tables filled with a named function, or with a lambda, is
  looked up in an index of the definitions of runner/ and platform/ (by name, a heuristic over
  definitions at a line's start; a function the filling file defines is that file's); an entry whose
  function (for a lambda: every project name it uses, at least one call among them) lies in the
  table's own library or one below it is refused. The page's category of fillers that wait on the
  system is the one exception, each of its rows checked to reach the wait it names.
- single hooks: a function pointer a source keeps at namespace scope is refused unless the page's
  list names it with its file and setter; the setter must assign it there, and what other files hand
  the setter is held to the upward rule.
- no stray hook pointers: a function pointer that a header declares as a global of its own (not a
  field of a table) is refused unless the page's list of such pointers names it, with its header.

- declared reach: a source that declares a function itself (no header) which only a library not
  below it defines is refused.
- the built libraries (when a build folder is given): a symbol a library's archive uses undefined
  that only libraries not below it define is an upward reach, whatever the sources look like.

usage: wiring_rules.py PROJECT_ROOT [BUILD_DIR]
Exits 1 and prints one line per disagreement."""
import os
import re
import subprocess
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
    include = re.compile(r'^\s*#\s*include\s*(?:[<"]([^">]+)[">]|([A-Za-z_]\w*))', re.M)
    texts = {path: read(os.path.join(root, path)) for path in project_sources(root)}
    # A header named through a macro (`#define H "x.h"`, `#include H`) is the header the macro names.
    defines = {}
    for text in texts.values():
        for d in re.finditer(r'^\s*#\s*define\s+(\w+)\s+[<"]([^">]+)[">]', text, re.M):
            defines.setdefault(d.group(1), d.group(2))
    for path, text in sorted(texts.items()):
        mine = owner(path, folders)
        if mine is None:
            continue
        for m in include.finditer(text):
            target = m.group(1)
            if target is None:
                target = defines.get(m.group(2))
                if target is None:
                    continue  # a macro of a system library's headers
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


def pointer_aliases(sources):
    """Names the headers give function-pointer types (`using F = R (*)(...)`, `typedef R (*F)(...)`)
    and std::function types."""
    aliases = set()
    for path, text in sources.items():
        if path.endswith(('.h', '.hpp')):
            aliases.update(re.findall(r'\busing\s+(\w+)\s*=[^;]*\(\s*\*\s*\)', text))
            aliases.update(re.findall(r'\busing\s+(\w+)\s*=\s*std::function\s*<', text))
            aliases.update(re.findall(r'\btypedef\b[^;]*\(\s*\*\s*(\w+)\s*\)', text))
    return aliases


STRUCT = r'\b(?:struct|class)\s+(\w+)\s*(?:final\s*)?(?::[^;{()]*)?\{'


def code_tables(sources, aliases=frozenset()):
    """Every struct named *Hooks defined (not only declared) in a header of the project, and every
    other struct or class of a header whose members are all function pointers (plain, std::function
    or of a function-pointer alias): a hook table by its shape."""
    found = {}
    for path, text in sources.items():
        if path.endswith(('.h', '.hpp')):
            for m in re.finditer(STRUCT, text):
                if m.group(1).endswith('Hooks') or only_function_pointers(text, m.end() - 1, aliases):
                    found.setdefault(m.group(1), []).append(path)
    return found


def members_of(text, brace, aliases=frozenset()):
    """(declaration, name of the function pointer or None) of each data member of the body opening
    at brace; member functions, nested bodies, access labels and aliases are left out."""
    body = re.sub(r'\b(?:public|private|protected)\s*:', '', text[brace + 1:closing(text, brace)])
    while True:
        stripped = re.sub(r'\{[^{}]*\}', ';', body)
        if stripped == body:
            break
        body = stripped
    found = []
    for d in body.split(';'):
        d = d.split('=')[0].strip()
        if not d or re.match(r'(using|typedef|static|friend|enum|struct|class|template)\b', d):
            continue
        pointer = re.search(r'\(\s*\*\s*(\w+)\s*\)\s*\(', d)
        if pointer:
            found.append((d, pointer.group(1)))
        elif '(' in d:
            continue  # a member function
        elif re.match(r'(?:const\s+)?std::function\s*<', d) or d.split()[0] in aliases:
            found.append((d, re.findall(r'(\w+)\s*(?:\[[^\]]*\])?\s*$', d)[0]))
        else:
            found.append((d, None))
    return found


def only_function_pointers(text, brace, aliases=frozenset()):
    """Whether the struct body opening at brace declares members, each of them a function pointer."""
    members = members_of(text, brace, aliases)
    return bool(members) and all(name for _, name in members)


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
    tables = code_tables(sources, pointer_aliases(sources))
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
        for m in re.finditer(r'^\s*extern\s+std::function\s*<[^;]*>\s*(\w+)\s*;', text, re.M):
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


# --- upward reach only --------------------------------------------------------------------------

KEYWORDS = set('''if else for while do switch case return sizeof alignof decltype new delete throw
catch try static_cast const_cast reinterpret_cast dynamic_cast operator this nullptr true false
auto const constexpr static void int bool char float double unsigned signed long short struct
class enum using typename template namespace default break continue goto noexcept'''.split())


def strip_literals(src):
    """Comments, strings and characters blanked, lines kept."""
    src = strip_comments(src)
    src = re.sub(r'R"(\w*)\((.*?)\)\1"', lambda m: '""' + re.sub(r'[^\n]', ' ', m.group(0))[2:], src,
                 flags=re.S)
    return re.sub(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])+\'', lambda m: '""' if m.group(0)[0] == '"' else "' '",
                  src)


def closing(text, start):
    """The index of the bracket that closes the one at start (len(text) when none does)."""
    pairs = {'(': ')', '{': '}', '[': ']'}
    stack = []
    for i in range(start, len(text)):
        c = text[i]
        if c in pairs:
            stack.append(pairs[c])
        elif c in ')}]':
            if not stack or stack.pop() != c:
                return len(text)
            if not stack:
                return i
    return len(text)


DEFINITION = re.compile(r'^(?:template\s*<[^;{}]*>\s*)?([A-Za-z_][\w:<>,\*&\s]*?[\s\*&])?((?:\w+::)*~?\w+)\s*\(', re.M)
AFTER_PARAMETERS = re.compile(r'\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?(?:->[^{;()]*)?\{')


def definitions(text):
    """(name, body start, body end) of each function defined at a line's start (namespace scope)."""
    for name, start, end, _ in definitions_with_parameters(text):
        yield name, start, end


def definitions_with_parameters(text):
    """(name, body start, body end, parameter list) of each function defined at a line's start."""
    for m in DEFINITION.finditer(text):
        name = m.group(2)
        if name.split('::')[-1] in KEYWORDS or (not m.group(1) and '::' not in name):
            continue
        if m.group(1) and re.search(r'\b(return|typedef|using|extern|else)\b|=', m.group(1)):
            continue
        close = closing(text, m.end() - 1)
        after = AFTER_PARAMETERS.match(text, close + 1)
        if close < len(text) and after:
            body = after.end() - 1
            yield name, body, closing(text, body), text[m.end():close]


class Index:
    """Where the project's functions and namespace-scope names are defined, by library: a heuristic
    over the sources of runner/ and platform/, by name (a qualified name also by its last part)."""

    def __init__(self, code, folders):
        self.functions = {}   # name -> set of libraries
        self.names = {}       # functions, globals and types -> set of libraries
        self.bodies = {}      # (path, name) -> body text
        self.parameters = {}  # (path, name) -> parameter list
        for path, text in code.items():
            lib = owner(path, folders)
            if lib is None or not path.startswith(('runner/', 'platform/')):
                continue
            if path.endswith(('.cpp', '.c', '.h', '.hpp')):
                for name, start, end, params in definitions_with_parameters(text):
                    for key in {name, name.split('::')[-1]}:
                        self.functions.setdefault(key, set()).add(lib)
                        self.names.setdefault(key, set()).add(lib)
                    self.bodies.setdefault((path, name.split('::')[-1]), text[start:end + 1])
                    self.parameters.setdefault((path, name.split('::')[-1]), params)
            for m in re.finditer(r'^(?:(?:static|const|constexpr|thread_local|inline)\s+)*[\w:<>,\*&]+'
                                 r'[\s\*&]+(\w+)\s*(?:\[[^\]]*\]\s*)*(?:=|\{|;)', text, re.M):
                if m.group(1) not in KEYWORDS and not re.match(r'(using|typedef|return|extern|namespace)\b',
                                                               m.group(0)):
                    self.names.setdefault(m.group(1), set()).add(lib)
            for m in re.finditer(r'^\}\s*(\w+)\s*(?:\[[^\]]*\]\s*)*;', text, re.M):  # struct {...} g_name;
                self.names.setdefault(m.group(1), set()).add(lib)
            if path.endswith(('.h', '.hpp')):
                for m in re.finditer(r'\b(?:struct|class)\s+(\w+)\s*(?:final\s*)?(?::[^;{]*)?\{', text):
                    self.names.setdefault(m.group(1), set()).add(lib)

    def function(self, name, here=None):
        """The libraries defining the function; one the filling file defines itself is that file's."""
        if here and (here[0], name.split('::')[-1]) in self.bodies:
            return {here[1]}
        return self.functions.get(name) or self.functions.get(name.split('::')[-1], set())

    def libraries(self, name, here=None):
        if here and (here[0], name.split('::')[-1]) in self.bodies:
            return {here[1]}
        return self.names.get(name) or self.names.get(name.split('::')[-1]) or set()

    def reached(self, body, parameters=''):
        """The libraries of the functions a piece of code calls, and of every name it uses."""
        params = set(re.findall(r'\w+', parameters))
        calls, used = set(), set()
        for m in re.finditer(r'(\.|->|\bstd::)?\s*((?:\w+::)*\w+)(\s*\()?', body):
            name = m.group(2)
            if name in KEYWORDS or name in params or name.startswith('std::') or name[0].isdigit():
                continue
            if m.group(1) and m.group(1) != '' and not m.group(3):
                continue  # a field read through an object
            if m.group(1) and m.group(1).strip() == 'std::':
                continue
            if m.group(3) and name in self.functions or name.split('::')[-1] in self.functions and m.group(3):
                calls.add(name)
            libs = self.names.get(name) or self.names.get(name.split('::')[-1])
            if libs:
                used.add(name)
        return calls, used

    def resolved(self, name, here, depth=0):
        """The libraries a name used by a filler lies in; a function the filling file defines is
        looked through: what its body reaches (a wrapper of a lower call is that call)."""
        last = name.split('::')[-1]
        if here and (here[0], last) in self.bodies:
            if depth >= 4:
                return {here[1]}
            calls, used = self.reached(self.bodies[(here[0], last)], self.parameters.get((here[0], last), ''))
            libs = set()
            for n in used:
                if n.split('::')[-1] != last:
                    libs |= self.resolved(n, here, depth + 1)
            return libs or {here[1]}
        return self.libraries(name, here)


def table_fields(text, name, aliases=frozenset()):
    m = re.search(r'\b(?:struct|class)\s+%s\s*(?:final\s*)?(?::[^;{()]*)?\{' % re.escape(name), text)
    if not m:
        return []
    return [field for _, field in members_of(text, m.end() - 1, aliases) if field]


def right_side(text, start, until):
    """The expression from start to the first `until` character outside brackets."""
    i = start
    while i < len(text):
        c = text[i]
        if c in '([{':
            i = closing(text, i) + 1
            continue
        if c in until:
            break
        i += 1
    return text[start:i].strip()


def fill_helpers(text):
    """Functions of a file that assign their first parameter (`Fill(slot, value)`): a call of one
    with a table's field first fills that field."""
    helpers = set()
    for name, start, end in definitions(text):
        head = text[:start]
        params = re.search(r'\(\s*[\w:<>\s]*?[&*]\s*(\w+)\s*,[^()]*\)\s*\{?$', head.rstrip().rstrip('{'))
        if params and re.search(r'\b%s\s*=(?!=)' % params.group(1), text[start:end]):
            helpers.add(name.split('::')[-1])
    return helpers


def fills(text, table, holders, fields):
    """(field, right side, line) of each fill of the table's fields in one file."""
    found = []
    helpers = fill_helpers(text)
    for holder in holders:
        for m in re.finditer(r'\b%s\s*(?:\.|->)\s*(%s)\b\s*(=(?!=)|,)' % (
                re.escape(holder), '|'.join(map(re.escape, fields))), text):
            if m.group(2) == ',':
                call = re.search(r'(\w+)\s*\(\s*&?\s*$', text[:m.start()])
                if not call or call.group(1) not in helpers:
                    continue
                rhs = right_side(text, m.end(), ')')
            else:
                rhs = right_side(text, m.end(), ';')
            found.append((m.group(1), rhs, text.count('\n', 0, m.start()) + 1))
    return found


def braced_items(text, brace):
    """The items of the list whose bracket opens at brace, split at its top-level commas."""
    close = closing(text, brace)
    items, depth, start = [], 0, brace + 1
    for i in range(brace + 1, close):
        c = text[i]
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
        elif c == ',' and depth == 0:
            items.append(text[start:i])
            start = i + 1
    items.append(text[start:close])
    return [item.strip() for item in items if item.strip()]


def brace_fills(text, table, installer, fields):
    """(field, right side, line) of each fill of the table written as a braced list: a variable of
    the table's type initialised by one and handed to its installer, a braced list handed to the
    installer itself, or the global assigned one. Items fill the fields in order, or by name
    (`.field = value`). The file that defines the installer keeps the table's defaults: it is the
    table's home."""
    bare = re.escape(installer.split('::')[-1])
    if re.search(r'^\w[\w:<>*& ]*\b%s\s*\([^;{]*\)\s*\{' % bare, text, re.M):
        return []
    lists = []
    for m in re.finditer(r'\b%s\s+(\w+)\s*=?\s*\{' % re.escape(table), text):
        if re.search(r'\b%s\s*\([^;]*\b%s\b' % (bare, re.escape(m.group(1))), text):
            lists.append(m.end() - 1)
    for m in re.finditer(r'\b%s\s*(\(|=\s*\{)' % bare, text):
        if m.group(1) != '(':
            lists.append(m.end() - 1)
            continue
        # A call: its arguments at the top level, the braced one among them.
        for arg in braced_items(text, m.end() - 1):
            if arg.startswith('{'):
                lists.append(text.index(arg, m.end()))
    found = []
    for brace in lists:
        line = text.count('\n', 0, brace) + 1
        for k, item in enumerate(braced_items(text, brace)):
            named = re.match(r'\.(\w+)\s*=\s*(.*)$', item, re.S)
            if named:
                if named.group(1) in fields:
                    found.append((named.group(1), named.group(2).strip(), line))
            elif k < len(fields):
                found.append((fields[k], item, line))
    return found


def forward_declared(text, name):
    """Whether the file declares the type without defining it (`class X;`)."""
    last = re.escape(name.split('::')[-1])
    return (re.search(r'\b(?:class|struct)\s+%s\s*;' % last, text) is not None and
            re.search(r'\b(?:class|struct)\s+%s\s*(?:final\s*)?(?::[^;{()]*)?\{' % last, text) is None)


def filler_reach(rhs, index, here=None, depth=0):
    """What a fill's right side runs: ('named', name, its libraries), ('lambda', callees, the
    libraries of every name it uses) or None for anything else. A function of the filling file is
    looked through to what it reaches, and a local variable to what it was given."""
    rhs = rhs.lstrip('+&* \n').strip()
    if re.fullmatch(r'(?:\w+::)*\w+', rhs):
        if rhs in ('nullptr', 'NULL'):
            return None
        if here and (here[0], rhs.split('::')[-1]) in index.bodies:
            return ('named', [rhs], index.resolved(rhs, here))
        libs = index.function(rhs, here)
        if not libs and here and len(here) > 2 and depth < 4:
            given = re.search(r'\b(?:auto|const\s+auto|[\w:]+\s*[*&]?)\s*[*&]?\s*%s\s*=\s*([^;]+);' % re.escape(rhs),
                              here[2])
            if given and given.group(1).strip() != rhs:
                return filler_reach(given.group(1), index, here, depth + 1)
        return ('named', [rhs], libs)
    if rhs.startswith('['):
        close = closing(rhs, 0)
        rest = rhs[close + 1:]
        params = ''
        p = re.match(r'\s*\(', rest)
        if p:
            pc = closing(rest, p.end() - 1)
            params, rest = rest[p.end():pc], rest[pc + 1:]
        b = rest.find('{')
        if b < 0:
            return None
        body = rest[b:closing(rest, b) + 1]
        calls, used = index.reached(body, params)
        libs = set()
        for name in used:
            if here and len(here) > 2 and forward_declared(here[2], name):
                continue  # a type the file only declares: a pointer to it reaches nothing of its library
            libs |= index.resolved(name, here)
        return ('lambda', sorted(calls), libs)
    return None


WAITS = '### Hooks that wait on the system'


def waiting_fillers(page, sources, index, problems):
    """The page's category of fillers behind which a wait on the wall clock lies: each is defined in
    the file it names and either reaches the named wait, itself or through functions of its file, or
    (a row whose wait reads "spun by") is the step of a loop of the named function: that function
    calls a hook entry inside a loop of its body."""
    waiting = set()
    if WAITS not in page.split('\n'):
        problems.append('upward reach: the page has no section %r' % WAITS)
        return waiting
    for cells in page_table(page, WAITS):
        names = ticked(cells[0]) if cells else []
        if len(cells) != 3 or len(names) != 1 or len(ticked(cells[1])) != 1 or not ticked(cells[2]):
            problems.append('waiting fillers: a row names one function, its file and its wait: %s' % cells)
            continue
        name, path, wait = names[0], ticked(cells[1])[0], ticked(cells[2])[0]
        waiting.add(name)
        if (path, name) not in index.bodies:
            problems.append('waiting fillers: %s is not defined in %s' % (name, path))
            continue
        if cells[2].startswith('spun by'):
            spinner_file = ticked(cells[2])[1] if len(ticked(cells[2])) > 1 else path
            body = index.bodies.get((spinner_file, wait))
            loop = re.search(r'\b(?:for|while)\s*\((.*?)\)\s*\{(.*?)\}', body or '', re.S)
            if body is None or not loop or not re.search(r'\b\w+\.\w+\s*\(|\b\w+->\w+\s*\(', loop.group(2)):
                problems.append('waiting fillers: %s (%s) is no loop calling a hook entry, which %s is said '
                                'to be the step of' % (wait, spinner_file, name))
            continue
        seen, todo, reaches = set(), [name], False
        while todo and not reaches:
            current = todo.pop()
            if current in seen:
                continue
            seen.add(current)
            body = index.bodies.get((path, current))
            if body is None:
                continue
            reaches = re.search(r'\b%s\s*\(' % re.escape(wait), body) is not None
            todo.extend(re.findall(r'\b(\w+)\b', body))
        if not reaches:
            problems.append('waiting fillers: %s (%s) does not reach %s' % (name, path, wait))
    return waiting


def check_upward_reach(root, page, problems):
    """A hook is for upward reach only: an entry filled with a function (or a lambda whose calls and
    names all lie) in the table's own library or one it depends on is refused."""
    table = layers(page, [])
    folders = {name: folder for name, (folder, _) in table.items()}
    below = closure(table)
    code = {}
    for path in project_sources(root):
        code[path] = strip_literals(read(os.path.join(root, path)))
    index = Index(code, folders)
    waiting = waiting_fillers(page, code, index, problems)
    for name, (header, installer, installer_cell, _) in sorted(hook_rows(page, []).items()):
        lib = owner(header, folders)
        if lib is None or header not in code:
            continue
        fields = table_fields(code[header], name)
        if not fields:
            continue
        reachable = {lib} | below[lib]
        global_install = '(global)' in installer_cell
        for path, text in sorted(code.items()):
            if not path.endswith(('.cpp', '.c')) or name not in text and installer not in text:
                continue
            holders = set(re.findall(r'(?<!const )\b%s\s*[&*]?\s*(\w+)\s*[;,)={]' % re.escape(name), text))
            if global_install:
                holders.add(installer)
            for field, rhs, line in fills(text, name, holders, fields) + brace_fills(text, name, installer, fields):
                refuse_downward('%s:%d: %s.%s' % (path, line, name, field), rhs, lib, reachable,
                                (path, owner(path, folders), text), index, waiting, problems)
    check_mixed_structs(code, set(hook_rows(page, [])), folders, below, index, waiting, problems)
    check_single_hooks(code, page, folders, below, index, waiting, problems)
    check_declared_reach(code, folders, below, index, problems)


def runner_sources(code, folders, suffixes):
    """(path, text, library) of the sources of runner/ and platform/ with one of the suffixes."""
    for path, text in sorted(code.items()):
        lib = owner(path, folders)
        if path.endswith(suffixes) and path.startswith(('runner/', 'platform/')) and lib is not None:
            yield path, text, lib


def check_mixed_structs(code, tables, folders, below, index, waiting, problems):
    """A struct that keeps state beside its function pointers is no table, but when a header makes
    it a global its pointers are hooks all the same: every fill of one through that global is held
    to the upward rule. (A pointer each object holds for its own kind, or a table handed out to
    native code, is no hook: such structs have no global.)"""
    aliases = pointer_aliases(code)
    globals_of = {}
    for path, text in code.items():
        if path.endswith(('.h', '.hpp')):
            for m in re.finditer(r'^\s*extern\s+(\w+)\s+(\w+)\s*;', text, re.M):
                globals_of.setdefault(m.group(1), set()).add(m.group(2))
    for header, text, lib in runner_sources(code, folders, ('.h', '.hpp')):
        for m in re.finditer(STRUCT, text):
            name = m.group(1)
            if name in tables:
                continue
            members = members_of(text, m.end() - 1, aliases)
            fields = [f for _, f in members if f]
            if not fields or all(f for _, f in members):
                continue  # no pointer, or a table by its shape (which the hook map holds)
            reachable = {lib} | below[lib]
            named = globals_of.get(name, set())
            for path, ctext in sorted(code.items()):
                if not path.endswith(('.cpp', '.c')) or not any(g in ctext for g in named):
                    continue
                holders = {g for g in named if g in ctext}
                for field, rhs, line in fills(ctext, name, holders, fields):
                    refuse_downward('%s:%d: %s.%s' % (path, line, name, field), rhs, lib, reachable,
                                    (path, owner(path, folders), ctext), index, waiting, problems)


PROTOTYPE = re.compile(r'^((?:extern\s+)?[A-Za-z_][\w:<>,]*(?:\s+[A-Za-z_][\w:<>,]*)*[\s\*&]+)'
                       r'((?:\w+::)*\w+)\s*\(([^;{}()]*)\)\s*(?:noexcept\s*)?;', re.M)


def check_declared_reach(code, folders, below, index, problems):
    """A source that declares a function itself, without the header of the library defining it, and
    calls it reaches that library all the same: a function only a library not below the source's
    defines is refused."""
    for path, text, lib in runner_sources(code, folders, ('.cpp', '.c')):
        mine = {lib} | below[lib]
        for m in PROTOTYPE.finditer(text):
            if re.search(r'\b(return|else|new|delete|using|typedef|friend|goto|case)\b|=', m.group(1)):
                continue
            name = m.group(2)
            definers = index.functions.get(name, set())
            if definers and not definers & mine:
                line = text.count('\n', 0, m.start()) + 1
                problems.append('%s:%d: %s declares %s, which only %s defines, not below it' % (
                    path, line, lib, name, ', '.join(sorted(definers))))


# --- the built libraries' symbols ---------------------------------------------------------------

def check_symbols(build, page, problems):
    """Over the built libraries: a symbol a library uses that only libraries not below it define is
    an upward reach, whatever its sources look like."""
    table = layers(page, [])
    below = closure(table)
    archives = {}
    for folder, _, files in os.walk(build):
        for f in files:
            m = re.fullmatch(r'lib(\w+)\.a', f)
            if m and m.group(1) in table:
                archives.setdefault(m.group(1), os.path.join(folder, f))
    if not archives:
        problems.append('symbols: no library of the layer table is built under %s' % build)
        return
    defined, undefined = {}, {}
    for name, path in sorted(archives.items()):
        out = subprocess.run(['nm', '-g', '--format=posix', path], capture_output=True, text=True).stdout
        defined[name], undefined[name] = set(), set()
        for line in out.split('\n'):
            parts = line.split()
            if len(parts) < 2 or line.endswith(':'):
                continue
            if parts[1] == 'U':
                undefined[name].add(parts[0])
            elif parts[1] in ('T', 'D', 'B', 'R', 'G', 'S'):
                defined[name].add(parts[0])  # weak definitions (inline functions, templates) are everyone's
    symbol_reach(defined, undefined, below, problems)


def demangle(symbols):
    try:
        out = subprocess.run(['c++filt'], input='\n'.join(symbols), capture_output=True, text=True).stdout
        names = out.split('\n')
        return dict(zip(symbols, names)) if len(names) >= len(symbols) else {s: s for s in symbols}
    except OSError:
        return {s: s for s in symbols}


# The allocation operators a program may replace: the memory manager's stand in for the runtime's
# in every library, so the libraries that call them reach the runtime's.
REPLACEABLE = ('_Znwm', '_Znam', '_ZdlPv', '_ZdaPv')


def symbol_reach(defined, undefined, below, problems):
    """defined, undefined: library -> the symbols it defines (strongly) and uses undefined."""
    definers = {}
    for lib, symbols in defined.items():
        for s in symbols:
            definers.setdefault(s, set()).add(lib)
    found = []
    for lib in sorted(undefined):
        mine = {lib} | below.get(lib, set())
        for s in sorted(undefined[lib] - defined.get(lib, set())):
            if s.startswith(REPLACEABLE):
                continue
            by = definers.get(s)
            if by and not by & mine:
                found.append((lib, s, by))
    names = demangle([s for _, s, _ in found])
    for lib, s, by in found:
        problems.append('symbols: %s uses %s, which only %s defines, not below it' % (
            lib, names.get(s, s), ', '.join(sorted(by))))


def refuse_downward(where, rhs, lib, reachable, here, index, waiting, problems):
    """Refuses a hook filled with a function (or a lambda reaching only names) of its own library or
    of one below it; a filler of the page's waiting category stands."""
    reach = filler_reach(rhs, index, here)
    if not reach:
        return
    kind, called, libs = reach
    if set(called) & waiting or not libs or not libs <= reachable:
        return
    if kind == 'named':
        problems.append('%s is filled with %s of %s, which %s reaches directly: call it, no hook' % (
            where, called[0], ', '.join(sorted(libs)), lib))
    elif called:
        problems.append('%s is filled with a lambda calling %s, all of %s, which %s reaches directly: '
                        'call it, no hook' % (where, ', '.join(called), ', '.join(sorted(libs)), lib))
    else:
        problems.append('%s is filled with a lambda reading only names of %s, which %s reaches directly: '
                        'read them, no hook' % (where, ', '.join(sorted(libs)), lib))


SINGLE = '### Single hooks kept behind a setter'


def static_pointers(code):
    """(file, name) of each function pointer a source file keeps at namespace scope (the line's
    start): `R (*name)(...)`, or a variable of an alias of a function-pointer type."""
    aliases = set()
    for path, text in code.items():
        if path.endswith(('.h', '.hpp')):
            aliases.update(re.findall(r'\busing\s+(\w+)\s*=[^;]*\(\s*\*\s*\)', text))
            aliases.update(re.findall(r'\btypedef\b[^;]*\(\s*\*\s*(\w+)\s*\)', text))
    found = set()
    for path, text in code.items():
        if not path.endswith(('.cpp', '.c')):
            continue
        for m in re.finditer(r'^(?:static\s+)?[^\s#/}][^;{}=]*?\(\s*\*\s*(\w+)\s*\)\s*\([^;{}]*\)\s*(?:=[^;]*)?;',
                             text, re.M):
            found.add((path, m.group(1)))
        for m in re.finditer(r'^(?:static\s+)?(?:const\s+)?(\w+)\s+(\w+)\s*(?:=[^;]*)?;', text, re.M):
            if m.group(1) in aliases:
                found.add((path, m.group(2)))
        for m in re.finditer(r'^(?:static\s+)?std::function\s*<[^;]*?>\s*(\w+)\s*(?:=[^;]*|\{[^;]*\})?;', text, re.M):
            found.add((path, m.group(1)))
    return found


def check_single_hooks(code, page, folders, below, index, waiting, problems):
    """A function pointer a source keeps behind a setter is a hook of one entry: the page lists it
    with its file and setter, the setter is defined there and assigns it, and what other files hand
    the setter reaches upward as a table's entries must."""
    listed = {}
    if SINGLE not in page.split('\n'):
        problems.append('single hooks: the page has no section %r' % SINGLE)
        return
    for cells in page_table(page, SINGLE):
        names = [ticked(c) for c in cells]
        if len(cells) != 3 or any(len(n) != 1 for n in names):
            problems.append('single hooks: a row names one pointer, its file and its setter: %s' % cells)
            continue
        listed[(names[1][0], names[0][0])] = names[2][0]
    found = static_pointers(code)
    for path, name in sorted(found - set(listed)):
        problems.append('single hook: %s (%s) is a function pointer behind a setter that the page does not '
                        'list: a table\'s entry, a direct call, or a row of %r' % (name, path, SINGLE))
    for path, name in sorted(set(listed) - found):
        problems.append('single hook: the page lists %s in %s, which keeps no such pointer' % (name, path))
    seen = set()
    for (path, name), setter in sorted(listed.items()):
        if (path, name) not in found or setter in seen:
            continue
        seen.add(setter)  # a setter of several pointers is checked once, named by its first
        body = index.bodies.get((path, setter))
        if body is None or not re.search(r'\b%s\s*=(?!=)' % re.escape(name), body):
            problems.append('single hook: %s is set through %s, which %s does not define to assign it' % (
                name, setter, path))
            continue
        lib = owner(path, folders)
        reachable = {lib} | below[lib]
        for other, text in sorted(code.items()):
            if other == path or not other.endswith(('.cpp', '.c')) or setter not in text:
                continue
            for m in re.finditer(r'\b%s\s*\(' % re.escape(setter), text):
                line = text.count('\n', 0, m.start()) + 1
                for arg in braced_items(text, m.end() - 1):
                    refuse_downward('%s:%d: %s (through %s)' % (other, line, name, setter), arg, lib,
                                    reachable, (other, owner(other, folders), text), index, waiting, problems)


def check(root, build=None):
    """Every disagreement between the page and the tree at root (and its build, when given)."""
    page = read(os.path.join(root, 'docs', 'architecture.md'))
    problems = []
    check_includes(root, page, problems)
    check_game_includes(root, page, problems)
    check_hooks(root, page, problems)
    check_stray_pointers(root, page, problems)
    check_upward_reach(root, page, problems)
    if build:
        check_symbols(build, page, problems)
    return problems


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__)
        return 2
    problems = check(sys.argv[1], sys.argv[2] if len(sys.argv) == 3 else None)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
