// The texts of the errno values that file operations meet, in German and in English.
#include "system_error_text.h"

#include <cerrno>

#include "program_language.h"

// Turns an error number into a short reason through one switch that pairs a German and an English
// text for each listed code and hands both to InLanguage. It works on the number passed in and
// does not read errno itself, so a caller must save errno before another call can change it.
std::string SystemErrorText(int error) {
  switch (error) {
    // WithReason adds no reason for error 0, so its messages do not reach this text; a direct call
    // with 0 does.
    case 0: return InLanguage("Grund unbekannt", "reason unknown");
    case EACCES: return InLanguage("Keine Berechtigung", "Permission denied");
    case EPERM: return InLanguage("Vorgang nicht erlaubt", "Operation not permitted");
    case ENOENT: return InLanguage("Datei oder Verzeichnis nicht gefunden", "No such file or directory");
    case ENOTDIR: return InLanguage("Ein Teil des Pfades ist kein Verzeichnis", "Not a directory (a part of the path)");
    case EISDIR: return InLanguage("Ist ein Verzeichnis", "Is a directory");
    // WriteAll also returns this code when a write reports 0 bytes without an error.
    case ENOSPC: return InLanguage("Kein Speicherplatz mehr auf dem Gerät", "No space left on device");
    case EDQUOT: return InLanguage("Speicherplatzkontingent überschritten", "Disk quota exceeded");
    case EROFS: return InLanguage("Dateisystem ist nur lesbar", "Read-only file system");
    // Also WriteAll's substitute when a write fails but errno is 0.
    case EIO: return InLanguage("Ein-/Ausgabefehler", "Input/output error");
    case EFBIG: return InLanguage("Datei zu groß", "File too large");
    case ENAMETOOLONG: return InLanguage("Dateiname zu lang", "File name too long");
    case EMFILE: return InLanguage("Zu viele offene Dateien", "Too many open files");
    case ENFILE: return InLanguage("Zu viele offene Dateien im System", "Too many open files in system");
    case ELOOP: return InLanguage("Zu viele Ebenen symbolischer Verknüpfungen", "Too many levels of symbolic links");
    case ETXTBSY: return InLanguage("Datei wird gerade als Programm ausgeführt", "Text file busy (the file runs as a program)");
    case EBUSY: return InLanguage("Gerät oder Ressource belegt", "Device or resource busy");
    // ReplacementFile meets this by trying the next temporary name, and reports it only after 100
    // taken names.
    case EEXIST: return InLanguage("Datei existiert bereits", "File exists");
    case EINVAL: return InLanguage("Ungültiges Argument", "Invalid argument");
    case ENOMEM: return InLanguage("Nicht genügend Speicher", "Cannot allocate memory");
    // On Linux EWOULDBLOCK is the same number, so a separate case for it would not compile.
    case EAGAIN: return InLanguage("Ressource vorübergehend nicht verfügbar", "Resource temporarily unavailable");
    case ENXIO: return InLanguage("Gerät oder Adresse nicht vorhanden", "No such device or address");
    case ENODEV: return InLanguage("Kein passendes Gerät", "No such device");
    case EPIPE: return InLanguage("Verbindung unterbrochen", "Broken pipe");
    case EINTR: return InLanguage("Systemaufruf unterbrochen", "Interrupted system call");
    case EBADF: return InLanguage("Ungültiger Dateideskriptor", "Bad file descriptor");
    case ESTALE: return InLanguage("Veraltete Dateikennung eines Netzlaufwerks", "Stale file handle of a network drive");
    // Keeps an unlisted code traceable by its number: EXDEV, 18 on Linux, gives "Systemfehler 18"
    // in German.
    default: return InLanguage("Systemfehler {number}", "system error {number}", {{"number", std::to_string(error)}});
  }
}
