#!/usr/bin/env python3
"""The layering of src/, read from the #include lines of its files.

Checks, and names every offence it finds:
- every quoted include names one file of src/ (names are unique across its folders, since the
  libraries put their folders on one include path);
- no cycle between files, and none between modules (a module is a folder's .h and .cpp of one
  name: a .cpp that includes another module's header while that module's .cpp includes the
  first one's header is a cycle, though no file includes itself);
- each folder includes only folders below it (ALLOWED): the evaluation core neither front end,
  the window front end not the command line and the other way round;
- fit, gif and core include no Qt header; core includes no header of the screen (graphics,
  console) either, so that the evaluation core builds and runs without a window library;
- no file is longer than MAX_LINES.

Usage: check_includes.py SRC_DIR
       check_includes.py --self-test   (small trees with each fault: each must be reported)
"""

import re
import sys
import tempfile
from pathlib import Path

# Folder -> the folders its files may include besides their own.
ALLOWED = {
    "fit": set(),
    "gif": {"fit"},
    "core": {"fit", "gif"},
    "texts": {"fit", "gif", "core"},
    "graphics": {"fit", "gif"},
    "console": {"fit", "gif", "graphics"},
    "present": {"fit", "gif", "core", "texts", "graphics", "console"},
    "window": {"fit", "gif", "core", "texts", "graphics", "console", "present"},
    "cli": {"fit", "gif", "core", "texts", "graphics", "console", "present"},
    "app": {"fit", "gif", "core", "texts", "graphics", "console", "present", "window", "cli"},
}
# Folders whose files include no Qt header; the core's also no header of the screen's folders,
# which the folder rule above already refuses (named here once more, with the reason).
STANDARD_ONLY = {"fit", "gif", "core", "texts"}
SCREEN_FOLDERS = {"graphics", "console", "present"}
# The core says everything as message ids; the words are the catalogue's, above it.
WORD_FOLDERS = {"texts"}
MAX_LINES = 600

QUOTED = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
ANGLED = re.compile(r'^\s*#\s*include\s+<([^>]+)>', re.MULTILINE)


def find_cycle(graph):
    """One cycle of the directed graph {node: set(nodes)} as a list of nodes, or None."""
    white, grey, black = 0, 1, 2
    colour = {node: white for node in graph}
    stack = []

    def visit(node):
        colour[node] = grey
        stack.append(node)
        for successor in sorted(graph.get(node, ())):
            if colour.get(successor, white) == grey:
                return stack[stack.index(successor):] + [successor]
            if colour.get(successor, white) == white:
                found = visit(successor)
                if found:
                    return found
        stack.pop()
        colour[node] = black
        return None

    for node in sorted(graph):
        if colour[node] == white:
            found = visit(node)
            if found:
                return found
    return None


def check(src):
    """The problems of the tree at src (empty when there are none) and a summary line."""
    files = sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp"))
    problems = []

    by_name = {}
    for path in files:
        by_name.setdefault(path.name, []).append(path)
    for name, paths in sorted(by_name.items()):
        if len(paths) > 1:
            problems.append(f"{name} exists more than once: " + ", ".join(str(p.relative_to(src)) for p in paths))

    def folder(path):
        return path.relative_to(src).parts[0]

    def module(path):
        return f"{folder(path)}/{path.stem}"

    file_graph = {}
    module_graph = {}
    folder_edges = set()
    for path in files:
        rel = str(path.relative_to(src))
        text = path.read_text(encoding="utf-8", errors="replace")
        lines = text.count("\n")
        if lines > MAX_LINES:
            problems.append(f"{rel}: {lines} lines, more than {MAX_LINES}")
        if folder(path) not in ALLOWED:
            problems.append(f"{rel}: folder {folder(path)} has no place in the layering of check_includes.py")
            continue
        if folder(path) in STANDARD_ONLY:
            for header in ANGLED.findall(text):
                if header.startswith("Q") or header.startswith("qt"):
                    problems.append(f"{rel}: includes <{header}>, but {folder(path)} uses the standard library only")
        file_graph.setdefault(rel, set())
        module_graph.setdefault(module(path), set())
        for name in QUOTED.findall(text):
            targets = by_name.get(Path(name).name)
            if not targets:
                problems.append(f"{rel}: includes \"{name}\", which is no file of src/")
                continue
            target = targets[0]
            file_graph[rel].add(str(target.relative_to(src)))
            if module(target) != module(path):
                module_graph[module(path)].add(module(target))
            if folder(target) != folder(path):
                folder_edges.add((folder(path), folder(target)))
                if folder(path) == "core" and folder(target) in WORD_FOLDERS:
                    problems.append(f"{rel}: includes {target.relative_to(src)}, but the core gives message ids; "
                                    f"the catalogue above it gives the words")
                elif folder(path) == "core" and folder(target) in SCREEN_FOLDERS:
                    problems.append(f"{rel}: includes {target.relative_to(src)}, a header of the screen, but "
                                    f"the core draws nothing (the presentation above it does)")
                elif folder(target) not in ALLOWED.get(folder(path), set()):
                    problems.append(f"{rel}: includes {target.relative_to(src)}, but {folder(path)}/ may not "
                                    f"include {folder(target)}/")

    cycle = find_cycle(file_graph)
    if cycle:
        problems.append("include cycle between files: " + " -> ".join(cycle))
    cycle = find_cycle(module_graph)
    if cycle:
        problems.append("include cycle between modules: " + " -> ".join(cycle))

    if problems or not files:
        return problems or ["no source files"], ""
    longest = max(files, key=lambda p: p.read_text(encoding="utf-8", errors="replace").count("\n"))
    return [], (f"{len(files)} files in {len(module_graph)} modules, no include cycle; folders include "
                f"only folders below them ({', '.join(sorted(f'{a}->{b}' for a, b in folder_edges))}); "
                f"longest file {longest.relative_to(src)}")


# Trees with one fault each, and a word of the problem that must name it.
SELF_TEST_CASES = {
    "module cycle": ({"window/a.h": "", "window/a.cpp": '#include "a.h"\n#include "b.h"\n',
                      "window/b.h": "", "window/b.cpp": '#include "b.h"\n#include "a.h"\n'},
                     "cycle between modules"),
    "file cycle": ({"core/a.h": '#include "b.h"\n', "core/b.h": '#include "a.h"\n'},
                   "cycle between files"),
    "core includes a front end": ({"core/a.cpp": '#include "b.h"\n', "cli/b.h": ""}, "may not include"),
    "front ends include each other": ({"window/a.cpp": '#include "b.h"\n', "cli/b.h": ""},
                                      "may not include"),
    "Qt in fit": ({"fit/a.cpp": "#include <QString>\n"}, "standard library only"),
    "Qt in core": ({"core/a.cpp": "#include <QImage>\n"}, "standard library only"),
    "Qt module header in core": ({"core/a.h": "#include <QtGui/QImage>\n"}, "standard library only"),
    "kernel header in core": ({"core/a.cpp": '#include "kern_graf.h"\n', "graphics/kern_graf.h": ""},
                              "a header of the screen"),
    "console header in core": ({"core/a.h": '#include "fenster_graf.h"\n', "console/fenster_graf.h": ""},
                               "a header of the screen"),
    "presentation header in core": ({"core/a.cpp": '#include "result_plot.h"\n',
                                     "present/result_plot.h": ""}, "a header of the screen"),
    "catalogue in core": ({"core/a.cpp": '#include "message_catalogue.h"\n',
                           "texts/message_catalogue.h": ""}, "the catalogue above it"),
    "Qt in texts": ({"texts/a.cpp": "#include <QString>\n"}, "standard library only"),
    "core includes the presentation's folder": ({"core/a.cpp": '#include "b.h"\n', "window/b.h": ""},
                                                "may not include"),
    "unknown folder": ({"extra/a.cpp": ""}, "no place in the layering"),
    "name twice": ({"core/a.h": "", "cli/a.h": ""}, "more than once"),
    "long file": ({"fit/a.cpp": "x\n" * (MAX_LINES + 1)}, "more than"),
}


def self_test():
    failures = 0
    for name, (tree, expected) in SELF_TEST_CASES.items():
        with tempfile.TemporaryDirectory() as directory:
            root = Path(directory)
            for rel, text in tree.items():
                (root / rel).parent.mkdir(parents=True, exist_ok=True)
                (root / rel).write_text(text)
            problems, _ = check(root)
        if not any(expected in problem for problem in problems):
            print(f"{name}: not reported ({problems})", file=sys.stderr)
            failures += 1
    with tempfile.TemporaryDirectory() as directory:
        root = Path(directory)
        sound = {"fit/a.h": "", "core/b.h": '#include "a.h"\n', "app/c.cpp": '#include "b.h"\n'}
        for rel, text in sound.items():
            (root / rel).parent.mkdir(parents=True, exist_ok=True)
            (root / rel).write_text(text)
        problems, _ = check(root)
        if problems:
            print(f"a sound tree: reported {problems}", file=sys.stderr)
            failures += 1
    print(f"{len(SELF_TEST_CASES) + 1 - failures} of {len(SELF_TEST_CASES) + 1} cases as expected")
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    problems, summary = check(Path(sys.argv[1]).resolve())
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        return 1
    print(summary)
    return 0


if __name__ == "__main__":
    sys.exit(main())
