"""The list of German words of german_words.h, for the checks written in Python: the words that
mark a text as German (kWords) without those English uses too (kAlsoEnglish). One list serves the
C++ tests and these."""

import re
from pathlib import Path

WORD_LIST = Path(__file__).resolve().parent / "german_words.h"


def german_words():
    text = WORD_LIST.read_text(encoding="utf-8")
    words = re.search(r"kWords = \{(.*?)\};", text, re.S).group(1)
    english = re.search(r"kAlsoEnglish = \{(.*?)\};", text, re.S).group(1)
    return set(re.findall(r'"([^"]+)"', words)) - set(re.findall(r'"([^"]+)"', english))
