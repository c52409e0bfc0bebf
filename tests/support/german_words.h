// German words that English output must not hold: every word with an umlaut or ß, and the
// common words of the German catalogue's sentences (whole words, either case). For the checks
// that a run in English says nothing in German.
#pragma once

#include <cctype>
#include <set>
#include <string>
#include <vector>

inline std::vector<std::string> GermanWordsIn(const std::string& text) {
  static const std::set<std::string> kWords = {
      "und", "ist", "nicht", "der", "die", "das", "den", "dem", "des", "ein", "eine", "einer", "keine", "kein",
      "mit", "von", "für", "auf", "aus", "zu", "bei", "nach", "oder", "weder", "noch", "als", "ohne", "wird",
      "werden", "sind", "nur", "je", "zum", "beispiel", "datei", "zeile", "zeilen", "spalte", "spalten", "fluss",
      "flüsse", "zeit", "zeiten", "fehler", "flussfehler", "messpunkte", "messwerte", "messdatei", "ergebnisse",
      "ergebnisdatei", "hinweis", "anzahl", "streuung", "streuungen", "modell", "startwert", "startwerte",
      "belichtungszeit", "randverdunkelung", "fehlgeschlagen", "aufruf", "optionen", "vorgabe", "gerade",
      "endlich", "zahl", "ganze", "unbekannte", "sprache", "sprachen", "lichtkurve", "residuum", "verteilungen",
      "kontakte", "datum", "bestimmt", "fenster", "punkte", "zeitpunkte", "eingabedaten", "soll", "auch",
      "diese", "variiert", "zufälligen", "zufallsvariationen", "davon", "abgeschlossen", "ausgewertet",
      "faktor", "fest", "reduziert", "modellparameter", "gerechnet", "seit", "gelungen", "startmodell",
      "ausgangsmodell", "optimiertes", "mittelwerte", "perzentil", "fits", "verfahren", "fehlerverfahren",
      "verschiebungen", "zyklische", "rauschen", "hinter", "abbildung", "bild", "option", "verlangt", "wert",
      "werte", "schritten", "schritt", "konvergenz", "matrix", "singuläre", "kovarianzmatrix"};
  // "fits", "option" and "matrix" are English too: they are left to the words around them.
  static const std::set<std::string> kAlsoEnglish = {"fits", "option", "matrix"};
  std::vector<std::string> found;
  std::string word;
  auto finish = [&] {
    std::string lower;
    bool umlaut = false;
    for (std::size_t k = 0; k < word.size(); ++k) {
      const unsigned char c = static_cast<unsigned char>(word[k]);
      if (c == 0xC3 && k + 1 < word.size()) {
        const unsigned char d = static_cast<unsigned char>(word[k + 1]);
        umlaut = umlaut || d == 0xA4 || d == 0xB6 || d == 0xBC || d == 0x84 || d == 0x96 || d == 0x9C || d == 0x9F;
      }
      lower += static_cast<char>(c < 0x80 ? std::tolower(c) : c);
    }
    if (!word.empty() && (umlaut || (kWords.count(lower) != 0 && kAlsoEnglish.count(lower) == 0)))
      found.push_back(word);
    word.clear();
  };
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalpha(u) || u >= 0x80) {
      word += c;
    } else {
      finish();
    }
  }
  finish();
  return found;
}
