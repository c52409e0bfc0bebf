// German texts of the errno values that file operations meet.
#include "system_error_text.h"

#include <cerrno>

// Turns the errno value passed in into a fixed German phrase by a single switch; errno itself is
// not read, so a caller has to save it before close or another call can change it.
std::string SystemErrorText(int error) {
  switch (error) {
    // Reached from WriteStandardOutput, which zeroes errno before writing and may find it still 0
    // after a short write.
    case 0: return "Grund unbekannt";
    case EACCES: return "Keine Berechtigung";
    case EPERM: return "Vorgang nicht erlaubt";
    case ENOENT: return "Datei oder Verzeichnis nicht gefunden";
    case ENOTDIR: return "Ein Teil des Pfades ist kein Verzeichnis";
    case EISDIR: return "Ist ein Verzeichnis";
    // WriteAll also returns this code when a write accepts 0 bytes without reporting an error.
    case ENOSPC: return "Kein Speicherplatz mehr auf dem Gerät";
    case EDQUOT: return "Speicherplatzkontingent überschritten";
    case EROFS: return "Dateisystem ist nur lesbar";
    case EIO: return "Ein-/Ausgabefehler";
    // Arrives as an ordinary write error only while SIGXFSZ is ignored.
    case EFBIG: return "Datei zu groß";
    case ENAMETOOLONG: return "Dateiname zu lang";
    case EMFILE: return "Zu viele offene Dateien";
    case ENFILE: return "Zu viele offene Dateien im System";
    case ELOOP: return "Zu viele Ebenen symbolischer Verknüpfungen";
    case ETXTBSY: return "Datei wird gerade als Programm ausgeführt";
    case EBUSY: return "Gerät oder Ressource belegt";
    case EEXIST: return "Datei existiert bereits";
    case EINVAL: return "Ungültiges Argument";
    case ENOMEM: return "Nicht genügend Speicher";
    case EAGAIN: return "Ressource vorübergehend nicht verfügbar";
    case ENXIO: return "Gerät oder Adresse nicht vorhanden";
    case ENODEV: return "Kein passendes Gerät";
    case EPIPE: return "Verbindung unterbrochen";
    case EINTR: return "Systemaufruf unterbrochen";
    case EBADF: return "Ungültiger Dateideskriptor";
    case ESTALE: return "Veraltete Dateikennung eines Netzlaufwerks";
    // Keeps the number so that an unlisted error can still be identified.
    default: return "Systemfehler " + std::to_string(error);
  }
}
