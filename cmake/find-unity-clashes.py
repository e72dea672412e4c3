#!/usr/bin/env python3
"""Lists names that two sources of one unity-built target both define at namespace scope.

Usage: cmake/find-unity-clashes.py <build folder>

A unity batch is one translation unit, so two file-local helpers of the same name (anonymous
namespace or static) meet there: the same signature is a redefinition error, different ones are
overloads, and a call may then pick the other file's helper without a word. This reads the
batches CMake wrote (<build>/**/Unity/*.cxx), gathers the names each included source defines
at namespace scope (functions, variables, classes, aliases; not qualified member definitions)
and prints every name found in two sources of one target. It reads text, not the compiler's
view: treat what it prints as a list to check. Exits 1 when it found any.
"""
import collections
import glob
import os
import re
import sys

IDENT = re.compile(r'[A-Za-z_]\w*')


TOKENS = re.compile(r"""
    (?P<raw>R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)")
  | (?P<string>"(?:\\.|[^"\\\n])*")
  | (?P<char>'(?:\\.|[^'\\\n])*')
  | (?P<line>//[^\n]*)
  | (?P<block>/\*.*?\*/)
""", re.S | re.X)


def strip(src):
    """The source without comments, preprocessor lines and the text of literals."""
    def blank(m):
        if m.group('line') or m.group('block'):
            return ' '
        return "''" if m.group('char') else '""'
    src = TOKENS.sub(blank, src)
    return re.sub(r'^\s*#.*$', '', src, flags=re.M)


def name_of(statement):
    statement = re.sub(r'template\s*<[^{;]*?>', '', statement).strip()
    statement = re.sub(r'^(static|inline|constexpr|const|extern)\s+', '', statement)
    m = re.match(r'(?:class|struct|enum(?:\s+class)?|union)\s+(\w+)', statement)
    if m:
        return m.group(1)
    m = re.match(r'using\s+(\w+)\s*=', statement)
    if m:
        return m.group(1)
    if re.match(r'(using|namespace|typedef|extern)\b', statement):
        return None
    words = re.split(r'[(={\[;]', statement, maxsplit=1)[0].split()
    if not words or '::' in words[-1]:
        return None
    ids = IDENT.findall(words[-1])
    if not ids or ids[-1] == 'operator' or re.match(r'(TEST|TYPED_TEST|INSTANTIATE_)', ids[-1]):
        return None
    return ids[-1]


def names_of(path):
    """Names a source defines at namespace scope (any namespace, anonymous or named)."""
    s = strip(open(path, errors='replace').read())
    names = set()
    stack = []  # one of 'namespace', 'other' per open brace
    i = 0
    start = 0

    def at_namespace_scope():
        return not stack or stack[-1] == 'namespace'

    while i < len(s):
        c = s[i]
        if c == '{':
            head = s[start:i].strip()
            if re.fullmatch(r'(inline\s+)?namespace(\s+[\w:]+)?|extern\s+""', head):
                stack.append('namespace')
            else:
                if at_namespace_scope():
                    n = name_of(head)
                    if n:
                        names.add(n)
                stack.append('other')
            start = i + 1
        elif c == '}':
            if stack:
                stack.pop()
            start = i + 1
        elif c == ';':
            if at_namespace_scope() and not s[start:i].strip().startswith('extern'):
                n = name_of(s[start:i])
                if n and '(' not in s[start:i]:  # a declaration of a function defines nothing
                    names.add(n)
            start = i + 1
        elif c == '(':
            depth = 1
            i += 1
            while i < len(s) and depth:
                depth += {'(': 1, ')': -1}.get(s[i], 0)
                i += 1
            continue
        elif c == '=' and at_namespace_scope():
            head = s[start:i]
            depth = 0
            i += 1
            while i < len(s) and not (s[i] == ';' and depth == 0):
                depth += {'(': 1, '{': 1, '[': 1, ')': -1, '}': -1, ']': -1}.get(s[i], 0)
                i += 1
            n = name_of(head + ' =')
            if n:
                names.add(n)
            i += 1
            start = i
            continue
        i += 1
    return names


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    targets = collections.defaultdict(list)
    for unity in glob.glob(os.path.join(sys.argv[1], '**', 'Unity', '*.cxx'), recursive=True):
        targets[os.path.dirname(unity)].append(unity)
    found = 0
    for target, unities in sorted(targets.items()):
        owners = collections.defaultdict(set)
        sources = {s for u in unities for s in re.findall(r'#include "([^"]+)"', open(u).read())}
        for source in sources:
            for name in names_of(source):
                owners[name].add(source)
        for name, sources in sorted(owners.items()):
            if len(sources) > 1:
                found += 1
                print(f'{name}: {" ".join(sorted(sources))}')
    sys.exit(1 if found else 0)


if __name__ == '__main__':
    main()
