// Qt's own texts in the program's language.
#include "qt_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "language.h"

bool InstallQtTexts() {
  if (CurrentLanguage() != Language::kGerman) return true;
  static QTranslator german;  // lives as long as the application uses it
  if (!german.isEmpty()) return true;
  if (!german.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  return QCoreApplication::installTranslator(&german);
}
