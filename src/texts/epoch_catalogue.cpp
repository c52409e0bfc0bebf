// The texts of an epoch series in German: the options, the per-epoch lines, the refitted
// ephemeris, the O-C figure. Same form as the other catalogues: one whole sentence per id.
#include "message_catalogue.h"

namespace {

const std::vector<CatalogueEntry> kEntries = {
    {"usage.ephemeris", "--ephemeris T0,P"},
    {"help.ephemeris",
     "jede Epoche T0 + E·P für sich auswerten (T0 im Zeitsystem der Datei, P in\nihrer Zeiteinheit, Tage bei "
     "Tageszählungen), Startwerte aus ihren Messdaten;\nim Namen von --picture, --figure und --corner steht "
     "{epoch} für die Epoche"},
    {"usage.epoch_window", "--epoch-window N"},
    {"help.epoch_window", "Fenster jeder Epoche: N Ereignisdauern vor und nach ihrer Mitte (Vorgabe 1.5)"},
    {"usage.secondary", "--secondary"},
    {"help.secondary", "auch die Nebenminima bei Phase 0.5 auswerten"},
    {"usage.secondary_phase", "--secondary-phase PHASE"},
    {"help.secondary_phase", "Phase der Nebenminima (zwischen 0 und 1, Vorgabe 0.5; wie --secondary)"},
    {"usage.shared_shape", "--shared-shape"},
    {"help.shared_shape",
     "Form (v, p, Rp und die Optionen des Modells) einmal an allen Epochen\nzusammen anpassen, dann für jede "
     "Epoche halten"},
    {"usage.timings", "--timings DATEI.csv"},
    {"help.timings", "Tabelle der Mittenzeiten aller Epochen mit O-C; die Ephemeride neu angepasst"},
    {"usage.oc_figure", "--oc-figure DATEI"},
    {"help.oc_figure", "O-C-Diagramm der Epochen (.png, .svg oder .pdf)"},
    {"cli.ephemeris_form", "{value} hat nicht die Form T0,P (zwei Zahlen mit Dezimalpunkt)"},
    {"cli.ephemeris_period", "Periode {value} ist nicht größer als 0"},
    {"cli.epoch_window_range", "{value} liegt nicht über 0 und bis 1000"},
    {"cli.secondary_phase_range", "{value} liegt nicht zwischen 0 und 1"},
    {"cli.only_with_ephemeris", "wirkt nur zusammen mit --ephemeris"},
    {"cli.t0_with_ephemeris", "nicht zusammen mit --ephemeris: die Mitte jeder Epoche folgt aus der Ephemeride"},
    {"cli.builtin_with_ephemeris",
     "builtin nicht zusammen mit --ephemeris: die Startwerte jeder Epoche kommen aus ihren Messdaten"},
    {"cli.epoch_placeholder", "{value}: mit --ephemeris gibt es ein Bild je Epoche, der Name braucht {epoch}"},
    {"cli.epoch_samples_placeholder",
     "{value}: mit --ephemeris gibt es eine Stichprobendatei je Epoche, der Name braucht {epoch}"},
    {"epoch.kind_primary", "primär"},
    {"epoch.kind_secondary", "sekundär"},
    {"epoch.heading", "Epoche {epoch} ({kind}): erwartet bei {mid} {system}, Fenster {from} bis {to}"},
    {"epoch.too_few",
     "Datei {file}: Epoche {epoch} ({kind}, erwartet bei {mid} {system}) hat nur {points} Punkte im Fenster "
     "(mindestens {least}): ausgelassen"},
    {"epoch.at_edge",
     "Datei {file}: Epoche {epoch} ({kind}, erwartet bei {mid} {system}): das Ereignis liegt am Rand der "
     "Messreihe oder in einer Lücke: ausgelassen"},
    {"epoch.no_event",
     "Die auf die Ephemeride T0 = {t0}, P = {period} gefalteten Messdaten zeigen kein Ereignis: keine Dauer "
     "für die Fenster der Epochen"},
    {"epoch.none", "Keine Epoche der Ephemeride T0 = {t0}, P = {period} ließ sich auswerten"},
    {"epoch.refit",
     "Ephemeride aus {count} Mittenzeiten: T0 = {t0} ± {t0_error} {system}, P = {period} ± {period_error} {unit}, "
     "Kovarianz {covariance} {unit}², chi²(reduziert) der O-C {chi2nu}"},
    {"epoch.refit_undetermined", "Ephemeride aus {count} Mittenzeiten nicht bestimmbar: mindestens zwei Epochen nötig"},
    {"epoch.shared_heading",
     "Gemeinsame Form der {epochs} Epochen ({kind}), ihre Messpunkte auf Epoche 0 gefaltet: v, p und Rp für "
     "jede Epoche gehalten"},
    {"epoch.shared_incomplete", "ihre Auswertung wurde nicht vollständig"},
    {"epoch.shared_failed", "Die gemeinsame Form aller Epochen ließ sich nicht anpassen: {problem}"},
    {"epoch.shared_file_exists", "{file} gibt es schon (die Punkte aller Epochen für die gemeinsame Form kommen dorthin, solange sie angepasst wird; bleibt die Datei von einem abgebrochenen Lauf übrig, kann sie gelöscht werden)"},
    {"epoch.points_refused", "die Punkte des Fensters lassen sich nicht auswerten"},
    {"oc.title", "O-C der Mittenzeiten"},
    {"oc.x_axis", "Epoche"},
    {"oc.y_axis", "O-C (s)"},
    {"oc.legend", "gefüllt: primär, offen: sekundär; Nulllinie: neu angepasste Ephemeride"},
};

}  // namespace

// Hands out the table itself by const reference, so a call copies no text and a caller cannot
// change an entry. The other catalogue files also name their table kEntries; the unnamed namespace
// keeps each name inside its own file, and this function is the way to the German epoch texts from
// outside. The table is filled during start-up, before main, in an order not fixed between source
// files, so an initialiser of a global object elsewhere must not call this.
const std::vector<CatalogueEntry>& EpochEntries() { return kEntries; }
