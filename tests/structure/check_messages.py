#!/usr/bin/env python3
"""The message ids of src/ against the catalogue (src/texts/message_catalogue.cpp).

Every call Say("id", {{"name", ...}, ...}) in src/ names an id that has an entry, with exactly the
entry's placeholders ({name}; {items}, {list} and {commas} stand for the message's items and are
not arguments), and
every entry is used by a call. A call may name two ids (a ternary between singular and plural):
each gets the call's arguments. Comments are not read.

Usage: check_messages.py SRC_DIR
       check_messages.py --self-test   (small trees with each fault: each must be reported)
"""

import re
import sys
import tempfile
from pathlib import Path

from source_text import without_comments

ID = re.compile(r"^[a-z][a-z0-9_]*(\.[a-z0-9_]+)+$")
LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')
ENTRY = re.compile(r'\{\s*"([a-z0-9_.]+)",\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\}')
ARGUMENT = re.compile(r'\{\s*"(\w+)"\s*,')
PLACEHOLDER = re.compile(r"\{(\w+)\}")
CATALOGUE = Path("texts/message_catalogue.cpp")
# The German catalogue's other parts, the front ends' texts and the epoch series' (read when present).
FRONT_END_CATALOGUES = (Path("texts/front_end_catalogue.cpp"), Path("texts/epoch_catalogue.cpp"))


def calls(text):
    """(ids, argument names) of each Say(...) call in the text."""
    found = []
    for match in re.finditer(r"\bSay\(", text):
        depth, i = 1, match.end()
        while i < len(text) and depth > 0:
            c = text[i]
            if c == '"':
                i += 1
                while i < len(text) and text[i] != '"':
                    i += 2 if text[i] == "\\" else 1
            elif c == "(":
                depth += 1
            elif c == ")":
                depth -= 1
            i += 1
        call = text[match.end():i - 1]
        ids = [literal for literal in LITERAL.findall(call) if ID.match(literal)]
        found.append((ids, set(ARGUMENT.findall(call))))
    return found


def entries(catalogue_text):
    """{id: text} of the catalogue's entries."""
    result = {}
    for match in ENTRY.finditer(catalogue_text):
        result[match.group(1)] = "".join(LITERAL.findall(match.group(2)))
    return result


def check(src):
    catalogue_path = src / CATALOGUE
    if not catalogue_path.exists():
        return [f"{CATALOGUE} is missing"], ""
    catalogue = entries(without_comments(catalogue_path.read_text(encoding="utf-8")))
    for part in FRONT_END_CATALOGUES:
        if (src / part).exists():
            catalogue.update(entries(without_comments((src / part).read_text(encoding="utf-8"))))
    problems = []
    used = set()
    call_count = 0
    for path in sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp")):
        rel = path.relative_to(src)
        for ids, arguments in calls(without_comments(path.read_text(encoding="utf-8", errors="replace"))):
            call_count += 1
            if not ids:
                continue  # an id made elsewhere (Say's own definition, a message passed on)
            for message_id in ids:
                used.add(message_id)
                if message_id not in catalogue:
                    problems.append(f"{rel}: message {message_id} has no catalogue entry")
                    continue
                placeholders = set(PLACEHOLDER.findall(catalogue[message_id])) - {"items", "list", "commas"}
                if placeholders != arguments:
                    problems.append(f"{rel}: message {message_id} is given {sorted(arguments)}, its entry has "
                                    f"{sorted(placeholders)}")
    for message_id in catalogue:
        if message_id not in used:
            problems.append(f"catalogue entry {message_id} is used by no call")
    if problems:
        return problems, ""
    return [], f"{len(catalogue)} catalogue entries, each used; {call_count} calls, each with its entry's placeholders"


SOUND_CATALOGUE = 'const std::vector<CatalogueEntry> kEntries = {\n  {"a.one", "eins {n}"},\n  {"a.two", "zwei"},\n};\n'
SELF_TEST_CASES = {
    "id without entry": ({"core/x.cpp": 'Say("a.one", {{"n", v}}); Say("a.two"); Say("a.three");'},
                         "has no catalogue entry"),
    "entry unused": ({"core/x.cpp": 'Say("a.one", {{"n", v}});'}, "used by no call"),
    "placeholder missing": ({"core/x.cpp": 'Say("a.one"); Say("a.two");'}, "its entry has"),
    "argument too many": ({"core/x.cpp": 'Say("a.one", {{"n", v}}); Say("a.two", {{"m", w}});'}, "its entry has"),
    "only a comment uses it": ({"core/x.cpp": 'Say("a.one", {{"n", v}}); // Say("a.two")'}, "used by no call"),
}


def self_test():
    failures = 0

    def run(tree):
        with tempfile.TemporaryDirectory() as directory:
            root = Path(directory)
            (root / CATALOGUE).parent.mkdir(parents=True)
            (root / CATALOGUE).write_text(SOUND_CATALOGUE)
            for rel, text in tree.items():
                (root / rel).parent.mkdir(parents=True, exist_ok=True)
                (root / rel).write_text(text)
            return check(root)[0]

    for name, (tree, expected) in SELF_TEST_CASES.items():
        problems = run(tree)
        if not any(expected in problem for problem in problems):
            print(f"{name}: not reported ({problems})", file=sys.stderr)
            failures += 1
    sound = run({"core/x.cpp": 'Say(n > 1 ? "a.one" : "a.one", {{"n", Text(v)}});\nSay("a.two");'})
    if sound:
        print(f"a sound tree: reported {sound}", file=sys.stderr)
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
