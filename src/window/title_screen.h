// The title screen shown at the start of every evaluation: title and subtitle in large bold type,
// the version, and the body of the title text file word-wrapped to the window width.
#pragma once

#include <string>
#include <vector>

constexpr std::size_t kMaxTitleWords = 1000;

// The body's words: every line split at each blank, its last piece always a word (also when
// empty). An empty word marks a paragraph break. At most kMaxTitleWords words.
std::vector<std::string> TitleWordList(const std::vector<std::string>& bodyLines);

// One wrapped body line and how many line heights the next line starts below it.
struct WrappedLine {
  std::string text;
  int advance;
};

// Joins words into lines of fewer than charactersPerLine characters; a paragraph break ends a line
// and adds an empty line.
std::vector<WrappedLine> WrapTitleWords(const std::vector<std::string>& words, int charactersPerLine);

void ShowTitleScreen(const std::string& fileName, const std::string& fontName,
                     const std::string& versionText, int colour);
