#!/usr/bin/env python3
"""The wiring check's own test: each fixture of tests/architecture/fixtures breaks one rule of
docs/architecture.md on a copy of the tree (or, for the built libraries' pass, in archives built
from its text), and the check must refuse it with the line the fixture names.

A fixture is a text file: lines starting with `# refused:` give the refusal expected (a part of one
of the check's lines), `# file: PATH` starts the text of a file written into the copy at PATH,
`# append: PATH` text added at the end of a file of the tree (a filler the page already lists), and
`# archive: NAME` starts the source of an object archived as the library NAME. The unchanged copy
must pass, so that every refusal comes from its fixture.

usage: wiring_rules_test.py PROJECT_ROOT
Exits 1 when a fixture is let through or the unchanged tree is refused."""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wiring_rules as w  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fixtures')


def parse(path):
    """(expected refusals, {path: text}, {path: text appended}, {library: source})."""
    refused, files, appended, archives = [], {}, {}, {}
    kinds = {'file': files, 'append': appended, 'archive': archives}
    target = None
    for line in w.read(path).split('\n'):
        m = re.match(r'# (refused|file|append|archive): (.+)$', line)
        if m and m.group(1) == 'refused':
            refused.append(m.group(2).strip())
        elif m:
            target = (kinds[m.group(1)], m.group(2).strip())
            target[0][target[1]] = ''
        elif target:
            target[0][target[1]] += line + '\n'
    return refused, files, appended, archives


def apply(tree, files, appended):
    for rel, text in files.items():
        with open(os.path.join(tree, rel), 'w', encoding='utf-8') as f:
            f.write(text)
    for rel, text in appended.items():
        with open(os.path.join(tree, rel), 'a', encoding='utf-8') as f:
            f.write('\n' + text)


def copy_tree(root, into):
    for top in w.SOURCE_FOLDERS + ('docs',):
        shutil.copytree(os.path.join(root, top), os.path.join(into, top))


def run_fixture(root, path, scratch):
    """The check's lines for the tree with the fixture applied."""
    refused, files, appended, archives = parse(path)
    if archives:
        build = os.path.join(scratch, 'build')
        os.makedirs(build)
        for library, source in archives.items():
            cpp = os.path.join(build, library + '.cpp')
            with open(cpp, 'w', encoding='utf-8') as f:
                f.write(source)
            obj = cpp[:-4] + '.o'
            subprocess.run(['c++', '-c', cpp, '-o', obj], check=True)
            subprocess.run(['ar', 'rcs', os.path.join(build, 'lib%s.a' % library), obj], check=True)
        problems = []
        w.check_symbols(build, w.read(os.path.join(root, 'docs', 'architecture.md')), problems)
        return refused, problems
    tree = os.path.join(scratch, 'tree')
    copy_tree(root, tree)
    apply(tree, files, appended)
    return refused, w.check(tree)


def one(root, path):
    scratch = tempfile.mkdtemp(prefix='wiring_fixture_')
    try:
        if path is None:
            tree = os.path.join(scratch, 'tree')
            copy_tree(root, tree)
            return None, [], w.check(tree)
        refused, problems = run_fixture(root, path, scratch)
        return path, refused, problems
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    root = sys.argv[1]
    fixtures = sorted(os.path.join(FIXTURES, f) for f in os.listdir(FIXTURES) if f.endswith('.fixture'))
    failed = 0
    with concurrent.futures.ProcessPoolExecutor(max_workers=4) as pool:
        for path, refused, problems in pool.map(one, [root] * (len(fixtures) + 1), [None] + fixtures):
            if path is None:
                for p in problems:
                    print('the unchanged tree is refused: %s' % p)
                failed += bool(problems)
                continue
            name = os.path.basename(path)
            if not refused:
                print('%s: names no refusal' % name)
                failed += 1
            for want in refused:
                if any(want in p for p in problems):
                    print('%s: refused' % name)
                else:
                    print('%s: LET THROUGH (wanted "%s"); the check said:%s' % (
                        name, want, ''.join('\n    ' + p for p in problems) or ' nothing'))
                    failed += 1
    print('%d of %d fixtures refused' % (len(fixtures) - failed, len(fixtures)))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
