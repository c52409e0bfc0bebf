// Qt's own texts (the file dialogs' labels and buttons, the message boxes' buttons) in the
// program's language: Qt's German translations (qtbase_de.qm of Qt's translations folder) for
// German, Qt's own English otherwise.
#pragma once

// Installs the translations of the current language into the running application (removing the
// German ones for English, when a language is chosen anew); false when German is asked for and
// Qt's German translations cannot be loaded (the dialogs then stay in Qt's English).
bool InstallQtTexts();
