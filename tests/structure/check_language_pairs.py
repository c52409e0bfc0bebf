#!/usr/bin/env python3
"""The sentences of the layers below the catalogue: every InLanguage("German", "English"[, {...}])
call in src/ (the text file layer, the system's error texts, the graphics kernel and the window
graphics, which the catalogue's layer cannot serve) names two string literals, with the same
{placeholders} in both, exactly the names of its values, and an English sentence without a German
word (an umlaut, ß, or a word of tests/support/german_words.h). Comments are not read.

Usage: check_language_pairs.py SRC_DIR
       check_language_pairs.py --self-test   (small trees with each fault: each must be reported)
"""

import re
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "support"))
from german_word_list import german_in, german_words  # noqa: E402
from source_text import without_comments  # noqa: E402

STRING = r'"((?:[^"\\]|\\.)*)"'
CALL = re.compile(r"\bInLanguage\(")
PAIR = re.compile(r"\bInLanguage\(\s*" + STRING + r"\s*,\s*" + STRING + r"\s*(\)|,)")
VALUE_NAME = re.compile(r'\{\s*"(\w+)"\s*,')
PLACEHOLDER = re.compile(r"\{(\w+)\}")
DEFINITIONS = {"program_language.h", "program_language.cpp"}


def values_after(text, start):
    """The value names of the {{"name", ...}, ...} list that follows a pair, up to the call's end."""
    depth, i = 1, start
    while i < len(text) and depth > 0:
        if text[i] == '"':
            i += 1
            while i < len(text) and text[i] != '"':
                i += 2 if text[i] == "\\" else 1
        elif text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
        i += 1
    return set(VALUE_NAME.findall(text[start:i]))


def check(src, words):
    problems, count = [], 0
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".cpp", ".h") or path.name in DEFINITIONS:
            continue
        text = without_comments(path.read_text(encoding="utf-8"))
        for call in CALL.finditer(text):
            line = text.count("\n", 0, call.start()) + 1
            where = "%s:%d" % (path.relative_to(src), line)
            pair = PAIR.match(text, call.start())
            if not pair:
                problems.append("%s: InLanguage without two string literals" % where)
                continue
            count += 1
            german, english, end = pair.group(1), pair.group(2), pair.group(3)
            names = values_after(text, pair.end()) if end == "," else set()
            if set(PLACEHOLDER.findall(german)) != set(PLACEHOLDER.findall(english)):
                problems.append("%s: placeholders differ: \"%s\" / \"%s\"" % (where, german, english))
            elif set(PLACEHOLDER.findall(german)) != names:
                problems.append("%s: placeholders %s but values %s" % (
                    where, sorted(PLACEHOLDER.findall(german)), sorted(names)))
            found = german_in(english, words)
            if found:
                problems.append("%s: German in the English sentence \"%s\": %s" % (where, english, ", ".join(found)))
    return problems, count


def self_test():
    words = german_words()
    good = 'void f() { InLanguage("Datei \\"{file}\\": fehlt", "File \\"{file}\\": missing", {{"file", n}}); }\n'
    faults = {
        "placeholders differ": 'x = InLanguage("Zeile {line}", "line {row}", {{"line", a}});\n',
        "but values": 'x = InLanguage("Zeile {line}", "line {line}", {{"row", a}});\n',
        "German in the English": 'x = InLanguage("keine Datei", "keine file");\n',
        "two string literals": 'x = InLanguage(german, "english");\n',
    }
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        root = Path(folder)
        (root / "fit").mkdir()
        (root / "fit" / "a.cpp").write_text(good + "// InLanguage(not read)\n", encoding="utf-8")
        problems, count = check(root, words)
        if problems or count != 1:
            print("self-test: a good tree gave %s (%d pairs)" % (problems, count))
            failures += 1
        for expected, source in faults.items():
            (root / "fit" / "b.cpp").write_text(source, encoding="utf-8")
            problems, _ = check(root, words)
            if not any(expected in p for p in problems):
                print("self-test: not reported: %s (got %s)" % (expected, problems))
                failures += 1
    print("self-test: %d failure(s)" % failures)
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    problems, count = check(Path(sys.argv[1]).resolve(), german_words())
    for p in problems:
        print(p)
    print("%d InLanguage pairs, %d problem(s)" % (count, len(problems)))
    return 1 if problems or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
