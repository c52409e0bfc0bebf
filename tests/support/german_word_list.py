"""The list of German words of german_words.h, for the checks written in Python: the words that
mark a text as German (kWords) without those English uses too (kAlsoEnglish). One list serves the
C++ tests and these."""

import re
from pathlib import Path

WORD_LIST = Path(__file__).resolve().parent / "german_words.h"
UMLAUTS = frozenset("äöüÄÖÜß")


def german_words():
    text = WORD_LIST.read_text(encoding="utf-8")
    words = re.search(r"kWords = \{(.*?)\};", text, re.S).group(1)
    english = re.search(r"kAlsoEnglish = \{(.*?)\};", text, re.S).group(1)
    return set(re.findall(r'"([^"]+)"', words)) - set(re.findall(r'"([^"]+)"', english))


def german_in(text, words, own=frozenset()):
    """The words of text, in order, that mark it as German: an umlaut or ß, or one of words (the
    list above, lower case); those in own (lower case, brought in by the user) do not count."""
    return [w for w in re.findall(r"[^\W\d_]+", text)
            if w.lower() not in own and (w.lower() in words or UMLAUTS & set(w))]
