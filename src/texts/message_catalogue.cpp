// The message catalogue: the German sentences of the core's message ids, and the lookup in the
// program's language (the English table is message_catalogue_en.cpp).
#include "message_catalogue.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <set>
#include <stdexcept>

#include "number_text.h"
#include "text_file.h"

namespace {

// One whole sentence per id; {name} stands for an argument, {items} for the message's items.
const std::vector<CatalogueEntry> kEntries = {
    // The request's checks (Evaluate refuses a request that fails them).
    {"check.no_points", "Die Auswertung hat keine Messpunkte."},
    {"check.unequal_lengths", "Zeiten, Flüsse und Flussfehler der Messpunkte sind nicht gleich viele."},
    {"check.count_out_of_range", "Die Anzahl der Variationen {count} liegt nicht zwischen 1 und 1000."},
    {"check.exposure_not_positive", "Die Belichtungszeit ist nicht größer als 0 oder nicht endlich."},
    {"check.supersample_even", "Die Anzahl der Zeitpunkte je Belichtung {count} ist gerade."},
    {"check.supersample_below_one", "Die Anzahl der Zeitpunkte je Belichtung {count} ist kleiner als 1."},
    {"check.supersample_too_large", "Die Anzahl der Zeitpunkte je Belichtung {count} ist größer als {most}."},
    {"check.limb_darkening_not_finite", "Die Randverdunkelung ist nicht endlich."},
    {"check.limb_darkening_negative",
     "Die Randverdunkelung ergibt auf einem Teil der Scheibe eine negative Helligkeit."},
    // The same checks of a command-line option's value, after the option's name.
    {"option.exposure_not_positive", "{value} ist nicht größer als 0 oder nicht endlich"},
    {"option.duration_invalid", "{problem}"},
    {"option.supersample_even", "{value} ist gerade"},
    {"option.supersample_too_large", "{value} ist größer als {most}"},
    {"option.limb_darkening_not_finite", "{value} ist nicht endlich"},
    {"option.limb_darkening_negative", "{value} ergibt auf einem Teil der Scheibe eine negative Helligkeit"},
    // Start values no fit could move.
    {"start.nothing_free", "Datei \"{file}\": kein Parameter ist frei, es gibt nichts zu fitten"},
    {"start.without_influence.one",
     "Datei \"{file}\": ohne Einfluss auf das Modell beim Startwert: {items}. Kein Fit könnte ihn bewegen: "
     "einen anderen Startwert wählen oder festhalten (--fix {names}, im Fenster ein \"!\" hinter dem "
     "Startwert)."},
    {"start.without_influence.many",
     "Datei \"{file}\": ohne Einfluss auf das Modell beim Startwert: {items}. Kein Fit könnte sie bewegen: "
     "einen anderen Startwert wählen oder festhalten (--fix {names}, im Fenster ein \"!\" hinter dem "
     "Startwert)."},
    {"start.reason.squared", "{name} = 0 (das Modell hängt nur von {name}² ab und ändert sich dort nicht)"},
    {"start.reason.no_point", "{name} = {value} (das Modell ändert sich damit an keinem Messpunkt)"},
    // The report's lines around its parameter block (the block's labels are the renderers' tables).
    {"report.heading", "Ergebnisse für {file}:"},
    {"report.file_heading", "Fit-Ergebnisse:"},
    {"report.count", "Anzahl der Zufallsvariationen = {count}"},
    {"report.used", "davon abgeschlossen und ausgewertet = {count}"},
    {"report.factor", "Vergrößerung der Fehler um den Faktor {factor}"},
    {"report.exposure", "Belichtungszeit = {value} {unit}"},
    {"report.supersample", "Modell gemittelt über {count} Zeitpunkte"},
    {"report.supersample_from_ingress", "(aus der Eintrittsdauer {hours} h)"},
    {"report.supersample_no_ingress", "(Eintrittsdauer nicht bestimmbar)"},
    {"report.limb_darkening", "Randverdunkelung (bedeckter Körper):"},
    {"report.limb_darkening_values", "u1 = {u1}, u2 = {u2}"},
    {"report.scatter", "Flussfehler aus der Streuung (rms der Residuen des direkten Fits): sigma = {sigma}"},
    {"report.method_ar", "Fehlerverfahren ar: Monte-Carlo mit AR({order})-Rauschen nach den Residuen"},
    {"report.method_permutation", "Fehlerverfahren permutation: {shifts} zyklische Verschiebungen der Residuen"},
    {"report.scaled", "Fehler skaliert um den Faktor {factor} (chi²(reduziert) und beta der Residuen)"},
    {"report.no_results", "Kein Fit wurde abgeschlossen, es gibt keine Ergebnisse."},
    {"report.parameters", "Modellparameter:"},
    {"report.chi2", "chi²(reduziert) ={value}"},
    {"report.chi2_undefined", "chi²(reduziert) = nicht definiert"},
    {"report.hint_beta",
     "Hinweis: beta ={beta} > 1.2: die Residuen sind zeitlich korreliert; unabhängige Variationen unterschätzen "
     "dann die Fehler."},
    {"report.hint_chi2",
     "Hinweis: chi²(reduziert) des Fits der Messwerte ={value} > 1.2: die Messwerte streuen stärker, als ihre "
     "Fehler angeben."},
    // The report's hint that the campaign's spreads understate the uncertainty.
    {"report.weak.one.errors",
     "Hinweis: die Streuung von {names} unterschätzt die Unsicherheit (Fehler des direkten Fits über 3 × "
     "Streuung)."},
    {"report.weak.many.errors",
     "Hinweis: die Streuungen von {names} unterschätzen die Unsicherheit (Fehler des direkten Fits über 3 × "
     "Streuung)."},
    // The direct fit's reduced chi² shows that a file's error column holds no errors of its fluxes.
    {"report.error_column_too_large",
     "Hinweis: chi²(reduziert) des direkten Fits = {chi2}: Spalte {column} ist viel größer als die Streuung und "
     "kann nicht der Fehler der Flüsse sein; ohne Fehlerspalte (--columns ZEIT,FLUSS) kommen die Fehler aus der "
     "Streuung, oder die Spalte berichtigen."},
    {"report.error_column_too_small",
     "Hinweis: chi²(reduziert) des direkten Fits = {chi2}: Spalte {column} ist viel kleiner als die Streuung und "
     "kann nicht der Fehler der Flüsse sein; ohne Fehlerspalte (--columns ZEIT,FLUSS) kommen die Fehler aus der "
     "Streuung, oder die Spalte berichtigen."},
    {"report.weak.many.correlation",
     "Hinweis: die Streuungen von {names} unterschätzen die Unsicherheit; {first} und {second} korrelieren "
     "zu {correlation}: {hold} festhalten."},
    // The campaign's messages: a failed fit's reason, then campaign.failed. The fitter's own
    // diagnostics (src/fit, below the core) pass through as fit.line.
    {"campaign.failed", "fehlgeschlagen!"},
    {"campaign.fit_not_finite", "Fit {fit}: chi² ist keine endliche Zahl"},
    {"campaign.fit_no_convergence", "Fit {fit}: keine Konvergenz nach {steps} Schritten"},
    {"campaign.fit_never_moved", "Fit {fit}: kein Schritt senkte chi², die Parameter blieben auf ihren Startwerten"},
    {"fit.line", "{text}"},
    // Error methods that run no fit.
    {"method.no_direct_fit", "Der Fit der Messwerte ist fehlgeschlagen: ohne seine Residuen kein Fehlerverfahren {method}"},
    {"method.no_noise_model", "Die Residuen ergeben kein Rauschmodell: kein Fehlerverfahren {method}"},
    {"method.too_few_points", "Zu wenige Messpunkte für das Fehlerverfahren {method}"},
    {"method.unconverged_direct_fit",
     "Der Fit der Messwerte konvergierte nicht: die Kopien des Fehlerverfahrens {method} gehen von seinem "
     "letzten Stand aus, jede wird bis zu ihrem eigenen Minimum gefittet"},
    // Copies of ar and permutation whose fit failed: left out, the campaign fails beyond a tenth.
    {"campaign.too_many_failed_copies",
     "Die Fits von {failed} der {copies} Kopien sind fehlgeschlagen, mehr als die zulässigen {most} "
     "(ein Zehntel)"},
    {"report.failed_copies.one", "{failed} von {copies} Kopien ließ sich nicht fitten und fehlt in der Statistik"},
    {"report.failed_copies.many",
     "{failed} von {copies} Kopien ließen sich nicht fitten und fehlen in der Statistik"},
    // The campaign's progress.
    {"progress.fits", "Fit {done} von {count}"},
    // Why the direct fit gives no errors (the JSON's reason).
    {"direct_fit.singular", "singuläre Matrix"},
    {"direct_fit.not_finite", "chi² ist keine endliche Zahl"},
    {"direct_fit.no_convergence", "keine Konvergenz nach {steps} Schritten"},
    {"direct_fit.no_step", "kein Schritt senkte chi², die Parameter blieben auf ihren Startwerten"},
    {"direct_fit.singular_at_minimum", "singuläre Matrix am Minimum"},
    {"direct_fit.no_covariance", "keine gültige Kovarianzmatrix"},
    // A measurement file that cannot be used: the file, the line when the problem is about one.
    {"file.problem", "Datei \"{file}\": {items}"},
    {"file.line_problem", "Datei \"{file}\", Zeile {line}: {items}"},
    {"file.no_points", "enthält keine Messpunkte"},
    {"file.output_problem", "Datei \"{file}\": {problem}"},
    {"file.is_chi2_log", "ist zugleich das chi²-Protokoll, das jede Auswertung neu anlegt"},
    {"file.is_result_file", "ist zugleich die Ergebnisdatei"},
    {"file.points_not_more_than_free", "{points} Punkte sind nicht mehr als die {free} freien Parameter"},
    {"scatter.too_few_points",
     "keine Fehlerspalte, und die Fehler aus der Streuung: {points} Punkte sind nicht mehr als die {free} freien "
     "Parameter"},
    {"scatter.no_direct_fit", "keine Fehlerspalte, und die Fehler aus der Streuung: der direkte Fit der Messpunkte gelingt nicht"},
    {"scatter.zero_or_not_finite", "keine Fehlerspalte, und die Fehler aus der Streuung: die Streuung ist null oder nicht endlich"},
    // The readers' problems with a line or the file.
    {"reader.too_many_points", "mehr als {most} Messpunkte"},
    {"reader.flux_starts_with_blank", "Fluss beginnt mit einem Leerzeichen"},
    {"reader.line_starts_with_blank", "Zeile ohne \";\" beginnt mit einem Leerzeichen"},
    {"reader.time_not_a_number", "Zeit ist keine Zahl: {text}"},
    {"reader.flux_not_a_number", "Fluss ist keine Zahl: {text}"},
    {"reader.error_not_a_number", "Flussfehler ist keine Zahl: {text}"},
    {"reader.error_not_finite", "Flussfehler ist nach der Vergrößerung nicht endlich"},
    {"reader.error_zero", "Flussfehler ist nach der Vergrößerung null"},
    {"reader.columns_for_semicolon_file",
     "die Wahl der Spalten gilt nur für Dateien, deren Spalten durch Komma, Tabulator oder Leerzeichen getrennt "
     "sind, nicht durch \";\""},
    {"reader.time_not_finite_in_hours", "Zeit des {point}. Punktes ist in Stunden nicht endlich"},
    {"column.only_one", "nur eine Spalte; gebraucht werden Zeit und Fluss"},
    {"column.second_header", "{items}; nur eine Kopfzeile vor dem ersten Punkt wird übersprungen (Zeile {header})"},
    {"column.name_ambiguous", "die Kopfzeile nennt die Spalte {name} mehrmals; ihre Namen: {names}"},
    {"column.name_missing", "die Kopfzeile nennt keine Spalte {name}; ihre Namen: {names}"},
    {"column.no_header", "keine Kopfzeile nennt die Spalte {name}: die Datei hat keine Zeile aus Namen vor ihren Punkten"},
    {"column.names_same_column", "die Namen von --columns treffen dieselbe Spalte; die Namen der Kopfzeile: {names}"},
    {"column.time_not_a_stamp", "Spalte {column} (Zeit) ist kein UT-Zeitstempel wie die des ersten Punktes: {problem}"},
    {"column.stamp_backwards",
     "Spalte {column} (Zeit) {text} liegt vor dem Zeitstempel {before} der Zeile {line}; Uhrzeiten ohne Datum "
     "werden in ihrer Folge über Mitternacht gezählt und müssen der Zeit nach folgen (ein Sprung zurück ist ein "
     "Fehler der Zeitstempel)"},
    {"column.stamp_without_date",
     "Spalte {column} (Zeit) ist ein Zeitstempel ohne Datum: {text}; der des ersten Punktes (Zeile {first}) hat eines"},
    {"column.stamp_with_date",
     "Spalte {column} (Zeit) ist ein Zeitstempel mit Datum: {text}; der des ersten Punktes (Zeile {first}) hat keines"},
    {"column.stamps_in_other_system",
     "Spalte {column} (Zeit) hält UT-Zeitstempel ({text}), --time sagt aber {system}; UT-Zeitstempel werden in "
     "Sekunden gezählt (--time ut oder ohne --time)"},
    {"column.time_missing", "Spalte {column} (Zeit) fehlt: die Zeile hat nur {count} Spalten"},
    {"column.flux_missing", "Spalte {column} (Fluss) fehlt: die Zeile hat nur {count} Spalten"},
    {"column.error_missing", "Spalte {column} (Flussfehler) fehlt: die Zeile hat nur {count} Spalten"},
    {"column.time_empty", "Spalte {column} (Zeit) ist leer"},
    {"column.flux_empty", "Spalte {column} (Fluss) ist leer"},
    {"column.error_empty", "Spalte {column} (Flussfehler) ist leer"},
    {"column.time_decimal_comma", "Spalte {column} (Zeit) hat ein Dezimalkomma: {text}; nur der Dezimalpunkt ist erlaubt"},
    {"column.flux_decimal_comma", "Spalte {column} (Fluss) hat ein Dezimalkomma: {text}; nur der Dezimalpunkt ist erlaubt"},
    {"column.error_decimal_comma",
     "Spalte {column} (Flussfehler) hat ein Dezimalkomma: {text}; nur der Dezimalpunkt ist erlaubt"},
    {"column.time_not_a_number", "Spalte {column} (Zeit) ist keine Zahl: {text}"},
    {"column.flux_not_a_number", "Spalte {column} (Fluss) ist keine Zahl: {text}"},
    {"column.error_not_a_number", "Spalte {column} (Flussfehler) ist keine Zahl: {text}"},
    {"fits.row_problem", "LIGHTCURVE, Zeile {row}: {items}"},
    {"fits.row_error", "LIGHTCURVE, Zeile {row}: Flussfehler ist nach der Vergrößerung null oder nicht endlich"},
    {"fits.too_large_expanded", "ist zu groß: entpackt sind es mehr als {most}"},
    {"fits.not_readable", "ist keine lesbare FITS-Datei ({items})"},
    {"fits.not_readable_detail", "ist keine lesbare FITS-Datei ({detail})"},
    {"fits.no_lightcurve", "hat keine Tabelle LIGHTCURVE ({detail})"},
    {"fits.table_detail", "LIGHTCURVE: {detail}"},
    {"fits.rows_without_room",
     "LIGHTCURVE: {rows} Zeilen (NAXIS2) zu je {width} Bytes (NAXIS1) haben in der Datei keinen Platz, nach dem "
     "Kopf der Tabelle folgen nur {room} Bytes"},
    {"fits.ztable_no_size", "LIGHTCURVE: gepackte Tabelle (ZTABLE) ohne lesbare Größe ({detail})"},
    {"fits.ztable_negative_size",
     "LIGHTCURVE: gepackte Tabelle (ZTABLE) ohne lesbare Größe: {rows} Zeilen (ZNAXIS2) zu je {width} Bytes "
     "(ZNAXIS1)"},
    {"fits.ztable_too_large",
     "LIGHTCURVE: gepackte Tabelle (ZTABLE) ist zu groß: entpackt wären es {rows} Zeilen zu je {width} Bytes, "
     "mehr als {most}"},
    {"fits.ztable_cannot_expand", "LIGHTCURVE: gepackte Tabelle (ZTABLE) kann nicht entpackt werden ({detail})"},
    {"fits.ztable_key_missing", "LIGHTCURVE: gepackte Tabelle (ZTABLE) kann nicht entpackt werden (Schlüssel {key} fehlt)"},
    {"fits.key_missing", "LIGHTCURVE: Schlüssel {key} fehlt"},
    {"fits.key_unreadable", "LIGHTCURVE: Schlüssel {key} kann nicht gelesen werden ({detail})"},
    {"fits.key_not_a_number", "LIGHTCURVE: Schlüssel {key} kann nicht gelesen werden: {text} ist keine Zahl"},
    {"fits.key_out_of_range",
     "LIGHTCURVE: Schlüssel {key} kann nicht gelesen werden: {text} liegt nicht zwischen -2147483647 und "
     "2147483647"},
    {"fits.time_unit", "LIGHTCURVE: Zeiteinheit (TIMEUNIT) {text}, erwartet wird \"d\""},
    {"fits.reference",
     "LIGHTCURVE: Zeitbezug BJDREFI + BJDREFF = {whole} + {fraction} ist weder der von TESS (2457000) noch der "
     "von Kepler (2454833)"},
    {"fits.reference_below",
     "LIGHTCURVE: Zeitbezug BJDREFI + BJDREFF = {whole} + {fraction} ist weder der von TESS (2457000) noch der "
     "von Kepler (2454833): die Summe liegt um {distance} unter {reference}"},
    {"fits.reference_above",
     "LIGHTCURVE: Zeitbezug BJDREFI + BJDREFF = {whole} + {fraction} ist weder der von TESS (2457000) noch der "
     "von Kepler (2454833): die Summe liegt um {distance} über {reference}"},
    {"fits.column_missing", "LIGHTCURVE: Spalte {name} fehlt"},
    {"fits.column_repeated", "LIGHTCURVE: Spalte {name} kommt mehrfach vor (Spalten {list})"},
    {"fits.column_repeated_more", "LIGHTCURVE: Spalte {name} kommt mehrfach vor (Spalten {commas} und weitere)"},
    {"fits.column_unreadable", "LIGHTCURVE: Spalte {name} kann nicht gelesen werden ({detail})"},
    {"fits.column_complex", "LIGHTCURVE: Spalte {name} hat komplexe Werte ({key} = {form}), erwartet werden reelle"},
    {"fits.column_not_numbers",
     "LIGHTCURVE: Spalte {name} hat keine Zahlen ({key} = {form}), erwartet wird eine je Zeile"},
    {"fits.column_values_per_row",
     "LIGHTCURVE: Spalte {name} hat {count} Werte je Zeile ({key} = {form}), erwartet wird einer"},
    {"gzip.no_zlib", "zlib startet nicht"},
    {"gzip.read_error", "Lesefehler"},
    {"gzip.truncated", "gzip-Daten brechen ab"},
    {"gzip.cannot_continue", "zlib kann nicht weiterlesen"},
    {"gzip.no_memory", "kein Speicher zum Entpacken"},
    {"gzip.damaged", "gzip-Daten sind beschädigt"},
    {"gzip.damaged_detail", "gzip-Daten sind beschädigt: {detail}"},
    {"term.number", "{value}"},
    // What a reader left out or skipped.
    {"note.header_skipped", "Kopfzeile (Zeile {line}) übersprungen: {text}"},
    {"note.outside_window", "{count} Punkte außerhalb des Zeitfensters weggelassen"},
    {"note.fits_table", "FITS-Lichtkurve, Tabelle LIGHTCURVE, Spalten TIME, {flux}, {flux}_ERR: {rows} Zeilen"},
    {"note.fits_quality_dropped", "{count} Zeilen mit QUALITY ungleich 0 weggelassen"},
    {"note.fits_sap_quality_dropped", "{count} Zeilen mit SAP_QUALITY ungleich 0 weggelassen"},
    {"note.columns", "Spalten: Zeit {time}, Fluss {flux}, keine Fehlerspalte"},
    {"note.columns_with_error", "Spalten: Zeit {time}, Fluss {flux}, Fehler {error}"},
    {"note.preamble_line_skipped", "Zeile {from} vor der Kopfzeile übersprungen"},
    {"note.preamble_skipped", "Zeilen {from} bis {to} vor der Kopfzeile übersprungen"},
    {"note.magnitudes", "Flüsse aus Magnituden: F = 10^(-0.4 m)"},
    {"note.magnitudes_with_errors", "Flüsse aus Magnituden: F = 10^(-0.4 m), Fehler 0.4 ln10 F sigma(m)"},
    {"note.fits_undefined_dropped", "{count} Zeilen mit NaN (oder Fehler nicht positiv) weggelassen"},
    {"note.fits_no_quality", "keine Spalte QUALITY: keine Zeile nach Qualität weggelassen"},
    // The result file's echo of the inputs, as the window's prompts ask for them.
    {"echo.file", "Datei mit den csv-Daten: {file}"},
    {"echo.count", "Anzahl der zufälligen Variationen: {count}"},
    {"echo.inputs", "Eingabedaten:"},
    {"echo.start_value", "{name}{gap}= {value}"},
    {"echo.slope", "lineare Änderung außerhalb der Ekliptik = {value}"},
    {"echo.vary_slope", "Soll auch diese Steigung  variiert werden (j/n)? {answer}"},
    {"echo.quadratic", "zusätzliche quadratische Änderung  = {value}"},
    {"echo.vary_quadratic", "Soll  auch diese variiert werden (j/n)? {answer}"},
    {"echo.quadratic_too", "Soll zusätzlich eine quadr. Änderung berücksichtigt werden (j/n)? {answer}"},
    {"echo.exposure", "Belichtungszeit = {value}"},
    {"echo.supersample", "Zeitpunkte je Belichtung = {count}"},
    {"echo.supersample_default", "Zeitpunkte je Belichtung = {count} (Vorgabe)"},
    {"echo.limb_darkening", "Randverdunkelung u1,u2 = {value}"},
    {"echo.scatter_sigma",
     "Flussfehler aus der Streuung: sigma = {sigma} (rms der Residuen des direkten Fits, chi²(reduziert) = 1)"},
    {"echo.scatter", "Flussfehler aus der Streuung (rms der Residuen des direkten Fits)"},
    // The time axis and the report's line on the file's time system.
    {"axis.time_hours", "UT in h"},
    {"axis.time_since", "h seit {day}"},
    {"report.time_system", "Zeiten der Messdatei in {system}, gerechnet in h"},
    {"report.time_system_since", "Zeiten der Messdatei in {system}, gerechnet in h seit {day}"},
    {"report.time_system_ut", "Zeiten der Messdatei in UT, s seit 0 h UT des ersten Punktes, gerechnet in h"},
    {"report.time_system_ut_date", "Zeiten der Messdatei in UT, s seit 0 h UT am {date}, gerechnet in h"},
    // Lists: "a und b", "a, b und c".
    {"list.comma", "{rest}, {next}"},
    {"list.and", "{rest} und {last}"},
    // The event kinds' options, after the option's name.
    {"option.kind_unknown", "{value} ist keines von eclipse, transit, occultation, mutual"},
    {"option.starts_unknown", "{value} ist weder auto noch builtin"},
    {"option.not_a_number", "{value} ist keine Zahl"},
    {"option.not_positive", "{value} ist nicht größer als 0 oder zu groß"},
    {"option.only_with_kind", "wirkt nur mit --kind {kind}"},
    {"option.fs_with_transit", "gilt nicht mit --kind transit: der Planet vor dem Stern ist dunkel, Fs = 0"},
    // Batch mode's start values found from the data and what refuses them.
    {"start.found", "Startwerte aus den Messdaten bestimmt: {names}"},
    {"start.t0_outside",
     "Datei \"{file}\": der Startwert t0 = {t0} liegt außerhalb der Messzeiten {from} bis {to} ({system})"},
    {"start.no_event",
     "Datei \"{file}\": in den Messdaten ist kein Ereignis zu finden; die Startwerte angeben (--t0, --v, "
     "--p, --rp, --fs, --fp) oder --starts builtin"},
    {"start.ingress_short",
     "Datei \"{file}\": der Eintritt des Startmodells dauert {ingress} {unit}, kürzer als der Abstand der "
     "Messpunkte ({spacing} {unit}): kaum ein Punkt liegt im Eintritt oder Austritt, so kann kein Fit die "
     "Kontakte bewegen. Die Belichtungszeit jedes Punkts angeben (--exposure, bei Videoaufnahmen die "
     "Bildzeit), dann mittelt das Modell über sie."},
    {"start.event_elsewhere",
     "Hinweis: die Messdaten zeigen ein Ereignis um {t0} (Breite {width} {unit}), nicht beim Startwert "
     "t0 = {given}; ohne --t0 wird es gefunden"},
    // The event kinds' report lines, figure titles and names.
    {"kind.heading.transit", "Transit (Stern hinter dem Planeten, Fs = 0):"},
    {"kind.heading.occultation", "Sternbedeckung:"},
    {"kind.heading.mutual", "Gegenseitiges Ereignis:"},
    {"kind.no_fits", "keine Werte: kein Fit ist gelungen"},
    {"kind.line.number", "  {name} = {value} ± {spread}"},
    {"kind.line.degrees", "  {name} = {value} ± {spread}°"},
    {"kind.line.km", "  {name} = {value} ± {spread} km"},
    {"kind.line.duration", "  {name} = {value} ± {spread} {unit}"},
    {"kind.line.time", "  {name} = {value} ± {spread} {system} (16 %: {p16}, 84 %: {p84}), {clock}"},
    {"kind.name.depth", "Tiefe"},
    {"kind.name.k", "Radienverhältnis k = R_Planet/R_Stern"},
    {"kind.name.b", "Stoßparameter b (in Sternradien)"},
    {"kind.name.t14", "T14 (1. bis 4. Kontakt)"},
    {"kind.name.t23", "T23 (2. bis 3. Kontakt)"},
    {"kind.name.a_over_r", "a/R* (Kreisbahn)"},
    {"kind.name.inclination", "Inklination i"},
    {"kind.name.disappearance", "Verschwinden D"},
    {"kind.name.reappearance", "Wiedererscheinen R"},
    {"kind.name.chord_duration", "Dauer der Sehne R - D"},
    {"kind.name.chord_length", "Länge der Sehne"},
    {"kind.figure_title.transit", "Transit in {file}"},
    {"kind.figure_title.occultation", "Sternbedeckung in {file}"},
    {"kind.figure_title.mutual", "Gegenseitiges Ereignis in {file}"},
    {"kind.figure.part", "{name} = {value} {unit}"},
    {"kind.figure.number", "{name} = {value}"},
    {"kind.axis.days", "d seit {day}"},
    {"kind.axis.seconds", "UT in s"},
    {"kind.axis.minutes", "UT in min"},
    // The error method posterior and the coverage audit.
    {"method.posterior_failed", "Der Sampler des Fehlerverfahrens posterior lieferte keine Kette ({reason})"},
    {"report.method_posterior.white",
     "Fehlerverfahren posterior: Ensemble-Sampler in {sampled}, weißes Rauschen mit freier Fehlerskala; {walkers} Walker, "
     "{steps} Schritte = {length} tau; tau (Schritte): {taus}; effektive Stichprobe mindestens {ess}; Annahmequote "
     "{acceptance}; {draws} Ziehungen nach Einschwingen und Ausdünnen, {used} davon in der Statistik"},
    {"report.method_posterior.ou",
     "Fehlerverfahren posterior: Ensemble-Sampler in {sampled}, weißes Rauschen plus Ornstein-Uhlenbeck-Rauschen; "
     "{walkers} Walker, {steps} Schritte = {length} tau; tau (Schritte): {taus}; effektive Stichprobe mindestens {ess}; "
     "Annahmequote {acceptance}; {draws} Ziehungen nach Einschwingen und Ausdünnen, {used} davon in der Statistik"},
    {"report.posterior_value", "{median} (16-84 %: {low} bis {high})"},
    {"report.posterior_noise.white", "Rauschen: Fehlerskala s = {s}"},
    {"report.posterior_noise.ou", "Rauschen: Fehlerskala s = {s}, OU-Amplitude A = {a}, OU-Zeitskala = {tau} h"},
    {"report.posterior_priors", "A-priori-Verteilungen: {priors}"},
    {"report.hint_posterior_cap",
     "Hinweis: Die Kette erreichte in {steps} Schritten nur {length} statt 60 Autokorrelationszeiten: die Bereiche "
     "sind unsicher."},
    {"report.audit",
     "Abdeckungsprüfung mit {copies} Kopien ({evaluated} ausgewertet): Anteil der 16-84-%-Bereiche, die den besten Fit "
     "enthalten: {shares}"},
};

// The entries of a language by id, built once.
const std::map<std::string, const char*>& TableOf(Language language) {
  // build takes pointers because an initializer_list cannot hold references. The maps copy the ids
  // but keep just the pointer to each text, so the texts have to live as long as the maps, that
  // is, until the program ends.
  static const auto build = [](std::initializer_list<const std::vector<CatalogueEntry>*> parts) {
    std::map<std::string, const char*> table;
    // emplace leaves an id that is already in the table untouched, so with a repeated id the text
    // of the earlier part wins: for German, kEntries comes before FrontEndEntries, and that before
    // EpochEntries.
    for (const std::vector<CatalogueEntry>* part : parts)
      for (const CatalogueEntry& entry : *part) table.emplace(entry.id, entry.text);
    return table;
  };
  // Both tables are built on the first call, whichever language it asks for, and C++ guards this
  // initialisation when several threads arrive together. kEntries is itself a namespace-scope
  // object filled at run time, so the first call has to come after static initialisation, or the
  // German table could be built from an unfilled list and stay that way.
  static const std::map<std::string, const char*> german = build({&kEntries, &FrontEndEntries(), &EpochEntries()});
  // English comes as one list, while the German texts are gathered from three. An id added to one
  // of the three needs its English text in this single list, or EntryOf throws for it once English
  // is current.
  static const std::map<std::string, const char*> english = build({&EnglishCatalogueEntries()});
  // The choice is made per call, so a changed language takes effect with the next text, without
  // rebuilding a table. A value other than kEnglish gets the German one.
  return language == Language::kEnglish ? english : german;
}

// Fetches the raw text of an id, placeholders still in it, for Text to check and fill. The other
// language is no fallback: an id found only in the German list throws as soon as English is
// current, a difference that CatalogueProblems reports as "no English text".
std::string EntryOf(const std::string& id) {
  const std::map<std::string, const char*>& table = TableOf(CurrentLanguage());
  const auto found = table.find(id);
  // A wrong id is an error of the program, not of its input, so it raises logic_error with the id
  // in the message instead of showing an empty line.
  if (found == table.end()) throw std::logic_error("no catalogue entry for the message " + id);
  return found->second;
}

// The placeholder names of a text, without {items}, {list} and {commas} (the message's items).
std::set<std::string> ArgumentNames(const std::string& text) {
  // A set, because the order and number of uses do not matter: note.fits_table writes {flux} twice
  // and needs the argument once.
  std::set<std::string> names;
  // Each search resumes one character after the opening brace rather than after the closing one;
  // in texts without nested braces both find the same placeholders. "Fit {done} von {count}" gives
  // done and count.
  for (std::size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
    const std::size_t close = text.find('}', open);
    // A brace without a partner ends the scan, since no later opening brace could have a closing
    // one either.
    if (close == std::string::npos) break;
    const std::string name = text.substr(open + 1, close - open - 1);
    // These three are filled from message.items, so comparing them with the arguments would make
    // Text refuse valid messages. file.line_problem, for instance, holds {file}, {line} and
    // {items} and yields file and line.
    if (name != "items" && name != "list" && name != "commas") names.insert(name);
  }
  return names;
}

// The entry with each {name} replaced by its value in one pass from left to right, so that a value
// (a file name "{line}.csv", say) is written as it is, never read for placeholders itself.
std::string Filled(const std::string& entry, const std::map<std::string, std::string>& values) {
  std::string text;
  // from is the start of the part of entry not yet copied. With "{rest}, {next}", rest = "a" and
  // next = "b", the first placeholder spans 0 to 5 and sets from to 6; the second spans 8 to 13,
  // so characters 6 and 7 are copied before "b" and from ends at 14. The result is "a, b".
  std::size_t from = 0;
  for (std::size_t open = entry.find('{'); open != std::string::npos; open = entry.find('{', from)) {
    const std::size_t close = entry.find('}', open);
    // The loop stops before anything after from is copied, so an unclosed brace and what follows
    // it reach the result unchanged through the return below.
    if (close == std::string::npos) break;
    const auto value = values.find(entry.substr(open + 1, close - open - 1));
    text.append(entry, from, open - from);
    if (value != values.end()) {
      text += value->second;
    } else {
      // A name without a value stays readable with both braces, hence close + 1 - open characters.
      // Text has compared the argument names before it calls Filled, so there this can concern
      // {items}, {list} or {commas} when an entry holds more than one of them.
      text.append(entry, open, close + 1 - open);
    }
    from = close + 1;
  }
  // from is at most the entry's length, and substr accepts that position with an empty result, so
  // an entry ending in a placeholder needs no special case.
  return text + entry.substr(from);
}

}  // namespace

// The German list as one vector, in the order in which TableOf merges its parts. Unlike the map
// there, it keeps an id that occurs twice as two entries. It is joined once, on the first call,
// and the reference stays valid until the program ends.
const std::vector<CatalogueEntry>& CatalogueEntries() {
  static const std::vector<CatalogueEntry> all = [] {
    std::vector<CatalogueEntry> entries = kEntries;
    // begin and end come from separate calls, so FrontEndEntries, like EpochEntries below, has to
    // return the same vector each time; a range made from two different vectors would be undefined
    // behaviour.
    entries.insert(entries.end(), FrontEndEntries().begin(), FrontEndEntries().end());
    entries.insert(entries.end(), EpochEntries().begin(), EpochEntries().end());
    return entries;
  }();
  return all;
}

// The scan of ArgumentNames without its exception: {items}, {list} and {commas} count too.
// CatalogueProblems needs them, because a translation with {list} in place of {items} would join
// the same items differently. column.second_header gives header and items.
std::set<std::string> Placeholders(const std::string& text) {
  std::set<std::string> names;
  for (std::size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
    const std::size_t close = text.find('}', open);
    // An unclosed brace yields no name, so "{a} {b" gives a alone.
    if (close == std::string::npos) break;
    names.insert(text.substr(open + 1, close - open - 1));
  }
  return names;
}

// Compares two lists by id and returns one line per difference; an empty result means that each id
// stands in both lists with the same placeholder names and that no English id is repeated. The
// lines come in three groups: repeated English ids, then the German entries in their order, then
// English ids unknown to the German list. Differences are gathered rather than thrown, so one call
// shows them together.
std::vector<std::string> CatalogueProblems(const std::vector<CatalogueEntry>& german,
                                           const std::vector<CatalogueEntry>& english) {
  std::vector<std::string> problems;
  std::map<std::string, std::string> translated;
  // emplace reports false for an id already present and keeps the first text, which is the one
  // compared below.
  for (const CatalogueEntry& entry : english)
    if (!translated.emplace(entry.id, entry.text).second) problems.push_back(std::string(entry.id) + ": twice in English");
  // Filled while the German entries are walked, and complete before the last loop asks it which
  // English ids have a partner.
  std::set<std::string> known;
  for (const CatalogueEntry& entry : german) {
    known.insert(entry.id);
    const auto found = translated.find(entry.id);
    // This test has to come first: without an English entry, found is end() and must not be
    // dereferenced. A missing text is thus reported once, with no second line on its placeholders.
    if (found == translated.end()) {
      problems.push_back(std::string(entry.id) + ": no English text");
    } else if (Placeholders(entry.text) != Placeholders(found->second)) {
      // Sets are compared, so a translation may reorder its placeholders or repeat one. "{failed}
      // of {copies}" matches "{copies}: {failed}", while leaving out {copies} is reported.
      problems.push_back(std::string(entry.id) + ": other placeholders in English");
    }
  }
  // An id given twice in English and missing in German appears three times: once from the first
  // loop and twice from this one, which walks the list and not the map.
  for (const CatalogueEntry& entry : english)
    if (known.count(entry.id) == 0) problems.push_back(std::string(entry.id) + ": no German text");
  return problems;
}

// Renders a message in the current language: it fetches the entry, checks that message and entry
// fit, renders the items as messages of their own, joins them and fills the placeholders. The
// check comes before the rendering, so a mismatch throws std::logic_error instead of giving a
// half-filled sentence. ListText calls back into this method with list.comma and list.and, whose
// messages carry no items, so that recursion ends there.
std::string Text(const CoreMessage& message) {
  const std::string entry = EntryOf(message.id);
  std::set<std::string> given;
  for (const auto& [name, value] : message.arguments) given.insert(name);
  // The entry, not the caller, decides how items are joined: {list} gives "a, b und c" in German,
  // {commas} "a, b, c" and {items} "a; b; c". If an entry held several of them, {list} would go
  // before {commas} and {commas} before {items}, and the others would stay in the text as
  // placeholders.
  const bool asList = entry.find("{list}") != std::string::npos;
  const bool withCommas = entry.find("{commas}") != std::string::npos;
  const bool listsItems = asList || withCommas || entry.find("{items}") != std::string::npos;
  // Both directions count: progress.fits without count throws, and so does progress.fits with a
  // name its text lacks. The second half demands items exactly when the entry has a place for
  // them, so a file.problem message with no item throws, as does an item handed to list.and.
  if (given != ArgumentNames(entry) || listsItems != !message.items.empty())
    throw std::logic_error("the message " + message.id + " has other arguments than its catalogue entry");
  // A copy, because the joined items are added under their placeholder's name while message stays
  // const.
  std::map<std::string, std::string> values(message.arguments.begin(), message.arguments.end());
  if (listsItems) {
    std::vector<std::string> items;
    // An item goes through the same checks and may hold items itself. For file.problem with the
    // item fits.not_readable, the innermost items are joined first, then put in the brackets, and
    // that sentence goes behind the file name.
    for (const CoreMessage& item : message.items) items.push_back(Text(item));
    if (asList) {
      // ListText takes its joining words from the catalogue, so the list follows the language; the
      // separators below are the same in both.
      values["list"] = ListText(items);
    } else {
      // fits.column_repeated_more needs the plain commas because its German sentence goes on with
      // "und weitere"; with ListText two names would read "a und b und weitere".
      const char* separator = withCommas ? ", " : "; ";
      std::string joined;
      // The separator goes before each item but the first, so a single item stands alone. The
      // check above has ruled out an empty list.
      for (std::size_t i = 0; i < items.size(); ++i) joined += (i > 0 ? separator : "") + items[i];
      // The key has to be the name used in the entry, or Filled would leave the placeholder
      // standing.
      values[withCommas ? "commas" : "items"] = joined;
    }
  }
  return Filled(entry, values);
}

// Gives the problem without the file name and line that ErrorText adds. An empty message id marks
// an error whose words are in Problem(); it has to be tested first, because Text would look the id
// up in the catalogue.
std::string ProblemText(const MeasurementFileError& error) {
  return error.Message().id.empty() ? error.Problem() : Text(error.Message());
}

std::string ErrorText(const MeasurementFileError& error) {
  if (error.Message().id.empty()) return error.what();  // the text file layer's words, whole
  // A line number of 0 or below means that the problem is tied to no particular line; file.problem
  // then has to be used, since its entry has no {line} and the argument names must match exactly.
  CoreMessage message = error.Line() > 0 ? Say("file.line_problem", {{"file", ShownName(error.FileName())},
                                                                   {"line", IntegerText(error.Line())}})
                                         : Say("file.problem", {{"file", ShownName(error.FileName())}});
  // Set before Text is called: both file entries contain {items}, and a message without items
  // would throw there. With one item no separator appears.
  message.items = {error.Message()};
  return Text(message);
}

// The counts are turned into text first, as the catalogue's arguments are strings. They are not
// compared with each other: 3 and 20 give "Fit 3 von 20" in German, and a first count above the
// second would be written just the same.
std::string ProgressLine(std::int32_t fitsDone, std::int32_t fitCount) {
  return Text(Say("progress.fits", {{"done", IntegerText(fitsDone)}, {"count", IntegerText(fitCount)}}));
}

// Builds the list from the left, with the last item joined by list.and. For a, b, c: rest starts
// as a, the loop runs for i = 1 and makes "a, b", and list.and gives "a, b und c" in German. Two
// items skip the loop and give "a und b".
std::string ListText(const std::vector<std::string>& items) {
  // front() and back() need at least one item, so the empty list leaves here with an empty text.
  if (items.empty()) return "";
  std::string rest = items.front();
  // Written as i + 1 < size so that the last item is left over for list.and. The text so far goes
  // in as the value of {rest}, and Filled does not read values for placeholders, so an item with
  // braces survives the repeated wrapping.
  for (std::size_t i = 1; i + 1 < items.size(); ++i) rest = Text(Say("list.comma", {{"rest", rest}, {"next", items[i]}}));
  // With one item front and back are the same, and going on would write it twice: "a und a".
  if (items.size() == 1) return rest;
  return Text(Say("list.and", {{"rest", rest}, {"last", items.back()}}));
}
