// Qt's own texts in the program's language.
#include "qt_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "language.h"

namespace {

// Made at the first call, once the application exists; lives as long as the application uses it.
QTranslator& German() {
  static QTranslator german;
  return german;
}
bool installed = false;

}  // namespace

bool InstallQtTexts() {
  QTranslator& german = German();
  // English is Qt's own: a German translation installed before (a language chosen anew) goes.
  if (CurrentLanguage() != Language::kGerman) {
    if (installed) QCoreApplication::removeTranslator(&german);
    installed = false;
    return true;
  }
  if (installed) return true;
  if (german.isEmpty() &&
      !german.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  installed = QCoreApplication::installTranslator(&german);
  return installed;
}
