// Title screen: reads the title text file beside the executable and draws it.
#include "title_screen.h"

#include "fenster_graf.h"
#include "kern_graf.h"
#include "message_catalogue.h"
#include "text_file.h"
#include "windows1252.h"

// Turns a text file into a drawn title page. ShowTitleScreen converts the lines to UTF-8, centres
// the first two and the version, then sends the lines from the fourth on through TitleWordList and
// WrapTitleWords. Empty words carry paragraph breaks between those two, and each wrapped line's
// advance tells the drawing loop how far to move down.
std::vector<std::string> TitleWordList(const std::vector<std::string>& bodyLines) {
  std::vector<std::string> words;
  for (const std::string& line : bodyLines) {
    std::size_t start = 0;
    for (;;) {
      if (words.size() == kMaxTitleWords) return words;
      const std::size_t blank = line.find(' ', start);
      if (blank == std::string::npos) {
        words.push_back(line.substr(start));
        break;
      }
      words.push_back(line.substr(start, blank - start));
      start = blank + 1;
    }
  }
  return words;
}

std::vector<WrappedLine> WrapTitleWords(const std::vector<std::string>& words, int charactersPerLine) {
  std::vector<WrappedLine> lines;
  const std::size_t n = words.size();
  if (n == 0) return lines;
  // Words are numbered from 1 as i runs; word(i) is words[i - 1].
  std::string line = words[0];
  std::size_t i = 1;
  while (i < n) {
    // The break is noticed one step late, when the empty word has already been joined to the line:
    // "a", "", "b" gives "a " with advance 2, then "b" with advance 1.
    if (words[i - 1].empty()) {
      lines.push_back({line, 2});
      ++i;
      line = words[i - 1];
    } else if (static_cast<int>(CharacterCount(line + " " + words[i])) < charactersPerLine) {
      line += " " + words[i];
      ++i;
    } else {
      // A word too long for the width is never split; it gets a line of its own.
      lines.push_back({line, 1});
      line = words[i];
      ++i;
    }
  }
  lines.push_back({line, 1});
  return lines;
}

void ShowTitleScreen(const std::string& fileName, const std::string& fontName,
                     const std::string& versionText, int colour) {
  if (!FileExists(fileName)) return;
  std::vector<std::string> lines;
  try {
    lines = ReadTextFileLines(fileName);
    for (std::string& line : lines) line = Windows1252ToUtf8(line);
  } catch (const TextFileError& error) {
    // Shown in the title's place: the title screen comes before every evaluation, and a box raised
    // from here would come back on every tick.
    lines = {error.what()};
  }
  // Files with fewer than two lines, or the lone error message, yield empty strings here instead
  // of an out-of-range access.
  auto lineAt = [&lines](std::size_t i) { return i < lines.size() ? lines[i] : std::string(); };

  SelectFont(fontName, 16, 1);
  SetTextJustify(1, 0);
  int y = Kern().lineHeight + 10;
  OutTextAt(MaxX() / 2, y, lineAt(0), colour);
  y += Kern().lineHeight;
  OutTextAt(MaxX() / 2, y, lineAt(1), colour);

  SelectFont(fontName, 12, 0);
  // Taken after the smaller font is selected, since the body is drawn in it; the minimum of 1
  // prevents division by zero.
  const int charactersPerLine = MaxX() / std::max(Kern().charWidth, 1);
  y += Kern().lineHeight;
  OutTextAt(MaxX() / 2, y, Text(Say("window.version", {{"version", versionText}})), colour);
  SetTextJustify(0, 0);
  y += 2 * Kern().lineHeight;

  // The third line (index 2) is not drawn; the min keeps the start iterator within shorter files.
  const std::vector<std::string> body(lines.begin() + std::min<std::size_t>(3, lines.size()), lines.end());
  for (const WrappedLine& line : WrapTitleWords(TitleWordList(body), charactersPerLine)) {
    OutTextAt(0, y, line.text, colour);
    y += line.advance * Kern().lineHeight;
  }
}
