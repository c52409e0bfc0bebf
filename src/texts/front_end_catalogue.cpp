// The front ends' texts in German: the command line's help and refusals, the window's prompts
// and questions, the figures' labels. Same form as the core's messages (message_catalogue.cpp):
// one whole sentence per id with named placeholders.
#include "message_catalogue.h"

namespace {

const std::vector<CatalogueEntry> kEntries = {
    {"window.input_title", "Eingabe"},
    {"window.input_cancel", "Abbruch"},
    {"window.input_cancel_tip", "Abbruch des Programmes"},
    // The window's prompts, file dialogs and run status.
    {"prompt.count", "Anzahl der zufälligen Variationen: "},
    {"prompt.factor", "Vergrößerung der Fehler um den Faktor"},
    {"prompt.slope", "lineare Änderung außerhalb der Ecliptik = "},
    {"prompt.vary_slope", "Soll auch diese Steigung  variiert werden (j/n)? "},
    {"prompt.quadratic", "zusätzliche quadratische Änderung  = "},
    {"prompt.vary_quadratic", "Soll  auch diese variiert werden (j/n)? "},
    {"window.title_file_suffix", ".txt"},
    {"window.open_measurements", "Öffne csv-Datei"},
    {"window.filter_measurements", "Messreihen (*.csv *.txt *.dat *.tsv *.fits *.fits.gz *.fit *.fts)"},
    {"window.filter_all", "Alle Dateien (*)"},
    {"window.result_file", "Name der Ergebnisdatei"},
    {"window.pause_begins", "Pausenanfang"},
    {"window.running_keys", " \"p\": Pause, \"Esc\": Abbruch"},
    {"window.aborted", "Abbruch"},
    {"window.version", "(Version: {version})"},
    // The window's line at the bottom of a finished evaluation's screen.
    {"screen.continue",
     " weiter mit Tastendruck: \"s\": Abspeichern des Bildes, \"Esc\": erneute Eingabe, \"Strg-C\": Programmabbruch"},
    // The figures' and the plot's texts.
    {"figure.title", "Lichtkurve {file}"},
    {"figure.no_t0", "t0 nicht bestimmt: kein Fit ist gelungen"},
    {"figure.t0_no_spread", "t0 = {t0} {unit} ({system}), Streuung nicht bestimmt"},
    {"figure.t0", "t0 = {t0} ± {spread} {unit} ({system})"},
    {"figure.date", "   Datum {date}"},
    {"figure.points", "   {count} Messwerte"},
    {"figure.rms", "rms = {rms}"},
    {"figure.rms_undefined", "rms nicht bestimmt"},
    {"figure.legend_no_model_start", "Messwerte   Startmodell   kein Modell: kein Fit ist gelungen"},
    {"figure.legend_no_model", "Messwerte   kein Modell: kein Fit ist gelungen"},
    {"figure.legend_start", "Messwerte   Modell (Mittelwerte)   Startmodell   Kontakte 1-4"},
    {"figure.legend", "Messwerte   Modell (Mittelwerte)   Kontakte 1-4"},
    {"figure.flux", "Fluss"},
    {"figure.residual", "Residuum"},
    {"corner.undefined", "{name} nicht bestimmt"},
    {"corner.caption", "{name} = {median} +{plus} -{minus}"},
    {"corner.title", "Verteilungen aus {count} Fits: {file}   (Median, 16. und 84. Perzentil)"},
    {"corner.title_none", "Verteilungen aus {count} Fits: {file}   (kein Fit ist gelungen: keine Werte)"},
    {"plot.no_range_both", "Keine Grafik: der Bereich der Zeiten und Flüsse ist nicht endlich (Überlauf)."},
    {"plot.no_range_times", "Keine Grafik: der Bereich der Zeiten ist nicht endlich (Überlauf)."},
    {"plot.no_range_fluxes", "Keine Grafik: der Bereich der Flüsse ist nicht endlich (Überlauf)."},
    {"plot.start_model", " Ausgangsmodell"},
    {"plot.fitted_model", " optimiertes Modell"},
    // The report's parameter rows: not defined, held at the start value.
    {"report.row_undefined", "{label} nicht definiert"},
    {"report.row_held", "{label}{value}{unit} (fest)"},
    // The command line's refusals of an option's value, after "--option: ".
    {"cli.not_integer", "{value} ist keine ganze Zahl"},
    {"cli.below_one", "{value} ist kleiner als 1"},
    {"cli.too_large", "{value} ist dem Betrag nach größer als {largest}, die größte Zahl, die die Ausgaben schreiben können"},
    {"cli.too_small",
     "{value} ist dem Betrag nach kleiner als {smallest}, aber nicht 0; so kleine Zahlen können die Ausgaben nicht "
     "schreiben"},
    {"cli.not_number", "{value} ist keine Zahl"},
    {"cli.not_answer", "{value} ist weder j noch n"},
    {"cli.not_seed", "{value} ist keine ganze Zahl von 0 bis 18446744073709551615"},
    {"cli.size_form", "{value} hat nicht die Form BREITExHÖHE (zum Beispiel 1280x1024)"},
    {"cli.size_range", "{value} liegt nicht zwischen {least} und {most}"},
    {"cli.columns_form", "{value} hat nicht die Form ZEIT,FLUSS oder ZEIT,FLUSS,FEHLER (Spaltennummern ab 1, zum Beispiel 1,2,3)"},
    {"cli.columns_from_one", "{value}: Spalten werden ab 1 gezählt"},
    {"cli.columns_twice", "{value} nennt eine Spalte zweimal"},
    {"cli.window_form", "{value} hat nicht die Form T1,T2 (zwei Zeiten mit Dezimalpunkt)"},
    {"cli.window_order", "{value}: T1 muss kleiner als T2 sein"},
    {"cli.only_with_exposure", "wirkt nur zusammen mit --exposure"},
    {"cli.ld_form", "{value} hat nicht die Form u1,u2 (zum Beispiel 0.4,0.25)"},
    {"cli.not_parameter", "{value} ist kein Parameter (erlaubt: t0, v, p, rp, fs, fp, m, a, durch Kommas getrennt)"},
    {"cli.figure_ending", "{value} endet weder auf .png noch auf .svg oder .pdf"},
    {"cli.picture_ending", "{value} endet weder auf .gif noch auf .png"},
    {"cli.factor_zero", "{value} ist 0 oder nicht endlich"},
    {"cli.time_unknown", "{value} ist keines von h, min, s, d, jd, mjd, rjd, btjd, bkjd"},
    {"cli.flux_unknown", "{value} ist weder pdcsap noch sap"},
    {"cli.method_unknown", "{value} ist keines der Verfahren mc, ar, permutation"},
    {"cli.language_unknown", "{value} ist keine der Sprachen {known}"},
    {"cli.empty_name", "leerer Dateiname"},
    {"cli.only_with_figure", "wirkt nur mit --figure"},
    // The command line's refusals as a whole.
    {"cli.unknown_option",
     "unbekannte Option {option}; ist das der Name einer Messdatei, dann \"--\" davor setzen: nach \"--\" ist jedes "
     "Argument eine Datei (eclipsefit --batch -- {name})"},
    {"cli.flag_with_value", "Option {option} nimmt keinen Wert an: {value}"},
    {"cli.value_missing", "Option {option} verlangt einen Wert"},
    {"cli.batch_missing", "--batch fehlt (ohne Argumente startet das Programm mit Fenster)"},
    {"cli.no_file", "keine Messdatei angegeben"},
    {"cli.environment_language_unknown", "ECLIPSEFIT_LANG={value} ist keine der Sprachen {known}"},
    // The command line's messages beside an evaluation.
    {"cli.see_help", "(eclipsefit --help zeigt alle Optionen)"},
    {"cli.graphics_cannot_start", "{error}: die Grafik kann nicht starten"},
    {"cli.graphics_cannot_start_limit",
     "{error}: die Grafik kann nicht starten, höchstens {limit} Dateien dürfen zugleich offen sein (ulimit -n)"},
    {"cli.no_memory_to_write", "Datei {file}: nicht genug Speicher, um sie zu schreiben"},
    {"cli.no_memory_to_read", "Datei {file}: nicht genug Speicher, um sie zu lesen"},
    {"cli.no_memory_to_evaluate", "Datei {file}: nicht genug Speicher für die Auswertung"},
    {"cli.no_memory_to_begin", "nicht genug Speicher, um die Auswertung zu beginnen (ist der Adressraum begrenzt, ulimit -v?)"},
    {"cli.no_thread", "Datei {file}: für die Auswertung kann kein Thread gestartet werden ({error})"},
    {"cli.file_note", "Datei {file}: {note}"},
    {"cli.stdout_closed", "die Standardausgabe ist geschlossen"},
    {"cli.working_directory_removed", "das Arbeitsverzeichnis gibt es nicht mehr: es wurde gelöscht"},
    {"cli.working_directory_unreachable", "das Arbeitsverzeichnis ist nicht erreichbar ({error})"},
    {"cli.chi2_log_problem", "chi²-Protokoll {file} im Arbeitsverzeichnis: {problem}"},
    {"cli.output_is_input", "{file} ist eine Messdatei"},
    {"cli.output_is_chi2_log", "{file} ist das chi²-Protokoll"},
    {"cli.output_taken", "{file} ist schon die Ausgabe von {other}"},
    {"cli.output_shared", "mehrere Messdateien würden in {file} schreiben; {name} oder {i} im Namen unterscheidet sie"},
    {"cli.picture_not_written", "Datei {file}: Bild kann nicht geschrieben werden"},
    {"cli.figure_not_drawn", "Datei {file}: Abbildung kann nicht gezeichnet werden"},
    // The help of --help: the options' lines (usage, text), then the whole.
    {"usage.result", "--result DATEI"},
    {"help.result",
     "Ergebnisdatei (angehängt); ohne: der vorgeschlagene Name im Ordner\nder Messdatei"},
    {"usage.count", "--count N"},
    {"help.count",
     "Anzahl der zufälligen Variationen (Vorgabe 100, höchstens 1000 Fits)"},
    {"usage.factor", "--factor F"},
    {"help.factor",
     "Vergrößerung der Fehler um den Faktor F (Vorgabe 1)"},
    {"usage.t0", "--t0 --v --p --rp --fs --fp --m --a WERT"},
    {"help.t0",
     "Startwerte (Vorgaben 2.75 11.24 0.72 0.0707 0.0 0.3926 0.025 0)"},
    {"usage.columns", "--columns T,F[,E]"},
    {"help.columns",
     "Spalten von Zeit, Fluss und Fehler (ab 1) einer Datei mit Komma,\nTabulator oder Leerzeichen; "
     "ohne: 3 Spalten Zeit, Fluss, Fehler;\n2 Spalten Zeit, Fluss, Fehler aus der Streuung"},
    {"usage.time", "--time EINHEIT"},
    {"help.time",
     "Zeitsystem der Messdatei: h (Vorgabe), min, s, d, jd,\nmjd (JD-2400000.5), rjd (JD-2400000), btjd (BJD-2457000),\n"
     "bkjd (BJD-2454833); --t0 und --window in demselben System"},
    {"usage.window", "--window T1,T2"},
    {"help.window",
     "nur die Punkte mit T1 <= Zeit <= T2 (im Zeitsystem der Datei)"},
    {"usage.flux", "--flux pdcsap|sap"},
    {"help.flux",
     "Flussspalte einer FITS-Lichtkurve: PDCSAP_FLUX (Vorgabe) oder SAP_FLUX"},
    {"usage.vary_slope", "--vary-slope j|n"},
    {"help.vary_slope",
     "lineare Änderung variieren (Vorgabe j)"},
    {"usage.vary_quadratic", "--vary-quadratic j|n"},
    {"help.vary_quadratic",
     "quadratische Änderung variieren (Vorgabe j)"},
    {"usage.exposure", "--exposure E"},
    {"help.exposure",
     "Belichtungszeit jedes Messpunkts (in h, wie die Zeiten): das Modell wird\nüber die Belichtung gemittelt"},
    {"usage.supersample", "--supersample K"},
    {"help.supersample",
     "Anzahl der Zeitpunkte je Belichtung (ungerade, höchstens 1001;\nVorgabe: aus der Belichtungszeit und der Eintrittsdauer der\nStartwerte)"},
    {"usage.ld", "--ld u1,u2"},
    {"help.ld",
     "quadratische Randverdunkelung des bedeckten Körpers,\nI(mu) = 1 - u1 (1 - mu) - u2 (1 - mu)^2"},
    {"usage.fix", "--fix NAMEN"},
    {"help.fix",
     "diese Parameter beim Startwert festhalten, durch Kommas getrennt:\nt0, v, p, rp, fs, fp, m, a "
     "(zum Beispiel --fix v,rp)"},
    {"usage.seed", "--seed S"},
    {"help.seed",
     "Startwert der Zufallszahlen (0 bis 18446744073709551615); Datei i\n(ab 0 gezählt) erhält S+i. "
     "Ohne: aus der Uhr."},
    {"usage.threads", "--threads N"},
    {"help.threads",
     "Anzahl der Threads der Fits"},
    {"usage.picture", "--picture DATEI"},
    {"help.picture",
     "Bild des Bildschirms (Bericht und Grafik), .gif oder .png"},
    {"usage.figure", "--figure DATEI"},
    {"help.figure",
     "Abbildung der Lichtkurve mit Modell, Kontakten und Residuen,\n.png, .svg oder .pdf"},
    {"usage.figure_start", "--figure-start"},
    {"help.figure_start",
     "das Startmodell in der Abbildung der Lichtkurve"},
    {"usage.corner", "--corner DATEI"},
    {"help.corner",
     "Verteilungen der Fits: Histogramme von t0, den Dauern und jedem freien\nParameter, Streudiagramme "
     "der freien geometrischen Parameter;\n.png, .svg oder .pdf"},
    {"usage.size", "--size BxH"},
    {"help.size",
     "Größe des Bildes (Vorgabe 1280x1024)"},
    {"usage.fits", "--fits DATEI"},
    {"help.fits",
     "die Ergebnisse jedes Fits als CSV"},
    {"usage.method", "--method mc|ar|permutation"},
    {"help.method",
     "Fehlerverfahren (Vorgabe mc): mc zufällige Variationen der Messwerte;\nar Monte-Carlo mit "
     "korreliertem Rauschen (AR-Modell der Residuen);\npermutation zyklische Verschiebungen der Residuen"},
    {"usage.scale_errors", "--scale-errors"},
    {"help.scale_errors",
     "Fehler vor den Fits mit max(1, Wurzel chi²(reduziert)) mal max(1, beta)\nmultiplizieren"},
    {"usage.json", "--json"},
    {"help.json",
     "Ergebnisse als JSON (eine Zeile je Messdatei) statt der Berichtszeilen"},
    {"usage.lang", "--lang de|en"},
    {"help.lang", "Sprache der Texte und Ausgaben: de (Vorgabe) oder en; ohne: ECLIPSEFIT_LANG"},
    {"help.text",
     "Aufruf: eclipsefit                                  Auswertung im Fenster\n"
     "       eclipsefit --batch DATEI.csv [DATEI.csv ...] [Optionen]\n"
     "       eclipsefit --summarize AUSGABEORDNER               Zusammenfassung eines Clusterlaufs\n"
     "       eclipsefit --help | --version\n"
     "\n"
     "Wertet jede Messdatei der Reihe nach ohne Fenster aus: dieselbe Auswertung wie im Fenster.\n"
     "Die Bildschirmzeilen des Berichts gehen auf die Standardausgabe, Meldungen auf die\n"
     "Standardfehlerausgabe.\n"
     "\n"
     "Optionen:\n"
     "{options}\n"
     "Im Dateinamen von --result, --fits, --picture, --figure und --corner (nicht in Ordnern)\n"
     "steht {name} für den Namen der Messdatei ohne Ordner und .csv, {i} für ihre Nummer (ab 0).\n"
     "\n"
     "Rückgabewert: 0 alle Auswertungen vollständig, 1 ein Fit fehlgeschlagen, 2 falsche Optionen,\n"
     "eine abgewiesene Messdatei oder eine nicht schreibbare Ausgabe.\n"},
};

}  // namespace

// The table is complete before main begins, so sentences such as cli.no_memory_to_write already
// exist when memory runs short later; filling in their placeholders may still need some. If
// building the table itself fails for want of memory, the exception leaves a global initialiser
// and the program ends through std::terminate, with no chance to catch it in main. Callers get a
// reference to this one table and should keep it as a reference: assigning the result to a plain
// vector would copy every text.
const std::vector<CatalogueEntry>& FrontEndEntries() { return kEntries; }
