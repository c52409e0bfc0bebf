// The system's reason for a failed file operation, in German: the program's messages are German
// throughout, while the C library's own texts follow a locale that may not be installed.
// Standard library only.
#pragma once

#include <string>

// German text of an errno value, for example "Keine Berechtigung" for EACCES; a value without a
// text of its own gives "Systemfehler" and its number, 0 gives "Grund unbekannt".
std::string SystemErrorText(int error);
