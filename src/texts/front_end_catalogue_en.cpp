// The front ends' texts in English (the German ones are front_end_catalogue.cpp).
#include "message_catalogue.h"

namespace {

// The table holds the command line's ids, those beginning with cli., usage. and help., with the
// same placeholders as in German. The answer letters differ by language: y|n here, j|n there, in
// the usage lines, the defaults and cli.not_answer alike, so these must agree with what the option
// accepts. Time offsets are subtracted from the full day count: JD 2457926.5 is 57926 in mjd and
// 57926.5 in rjd. The seed's limit is 2^64 - 1; with --seed 40 the file numbered 2 gets 42. In
// help.text the seven leading blanks equal the width of "Usage: " and keep the calls aligned.
const std::vector<CatalogueEntry> kEntries = {
    {"cli.not_integer", "{value} is not a whole number"},
    {"cli.below_one", "{value} is less than 1"},
    {"cli.too_large", "{value} is larger in magnitude than {largest}, the largest number the outputs can write"},
    {"cli.too_small",
     "{value} is smaller in magnitude than {smallest}, but not 0; the outputs cannot write numbers that small"},
    {"cli.not_number", "{value} is not a number"},
    {"cli.not_answer", "{value} is neither y nor n"},
    {"cli.not_seed", "{value} is not a whole number from 0 to 18446744073709551615"},
    {"cli.size_form", "{value} does not have the form WIDTHxHEIGHT (for example 1280x1024)"},
    {"cli.size_range", "{value} is not between {least} and {most}"},
    {"cli.columns_form", "{value} does not have the form TIME,FLUX or TIME,FLUX,ERROR (column numbers from 1, for example 1,2,3)"},
    {"cli.columns_from_one", "{value}: columns are counted from 1"},
    {"cli.columns_twice", "{value} names a column twice"},
    {"cli.window_form", "{value} does not have the form T1,T2 (two times with a decimal point)"},
    {"cli.window_order", "{value}: T1 must be less than T2"},
    {"cli.only_with_exposure", "works only together with --exposure"},
    {"cli.ld_form", "{value} does not have the form u1,u2 (for example 0.4,0.25)"},
    {"cli.not_parameter", "{value} is not a parameter (allowed: t0, v, p, rp, fs, fp, m, a, separated by commas)"},
    {"cli.figure_ending", "{value} ends neither in .png nor in .svg or .pdf"},
    {"cli.picture_ending", "{value} ends neither in .gif nor in .png"},
    {"cli.factor_zero", "{value} is 0 or not finite"},
    {"cli.time_unknown", "{value} is none of h, min, s, d, jd, mjd, rjd, btjd, bkjd"},
    {"cli.flux_unknown", "{value} is neither pdcsap nor sap"},
    {"cli.method_unknown", "{value} is none of the methods mc, ar, permutation"},
    {"cli.language_unknown", "{value} is none of the languages {known}"},
    {"cli.empty_name", "empty file name"},
    {"cli.only_with_figure", "works only with --figure"},
    {"cli.unknown_option",
     "unknown option {option}; if it is the name of a measurement file, put \"--\" before it: after \"--\" every "
     "argument is a file (eclipsefit --batch -- {name})"},
    {"cli.flag_with_value", "option {option} takes no value: {value}"},
    {"cli.value_missing", "option {option} needs a value"},
    {"cli.batch_missing", "--batch is missing (without arguments the program starts with its window)"},
    {"cli.no_file", "no measurement file given"},
    {"cli.environment_language_unknown", "ECLIPSEFIT_LANG={value} is none of the languages {known}"},
    {"cli.see_help", "(eclipsefit --help shows all options)"},
    {"cli.graphics_cannot_start", "{error}: the graphics cannot start"},
    {"cli.graphics_cannot_start_limit",
     "{error}: the graphics cannot start, at most {limit} files may be open at once (ulimit -n)"},
    {"cli.no_memory_to_write", "File {file}: not enough memory to write it"},
    {"cli.no_memory_to_read", "File {file}: not enough memory to read it"},
    {"cli.no_memory_to_evaluate", "File {file}: not enough memory for the evaluation"},
    {"cli.no_memory_to_begin", "not enough memory to begin the evaluation (is the address space limited, ulimit -v?)"},
    {"cli.no_thread", "File {file}: no thread can be started for the evaluation ({error})"},
    {"cli.file_note", "File {file}: {note}"},
    {"cli.stdout_closed", "standard output is closed"},
    {"cli.working_directory_removed", "the working directory no longer exists: it was deleted"},
    {"cli.working_directory_unreachable", "the working directory cannot be reached ({error})"},
    {"cli.chi2_log_problem", "chi² log {file} in the working directory: {problem}"},
    {"cli.output_is_input", "{file} is a measurement file"},
    {"cli.output_is_chi2_log", "{file} is the chi² log"},
    {"cli.output_taken", "{file} is already the output of {other}"},
    {"cli.output_shared", "several measurement files would write to {file}; {name} or {i} in the name tells them apart"},
    {"cli.picture_not_written", "File {file}: picture cannot be written"},
    {"cli.figure_not_drawn", "File {file}: figure cannot be drawn"},
    {"usage.result", "--result FILE"},
    {"help.result", "result file (appended to); without: the proposed name in the folder\nof the measurement file"},
    {"usage.count", "--count N"},
    {"help.count", "number of random variations (default 100, at most 1000 fits)"},
    {"usage.factor", "--factor F"},
    {"help.factor", "magnification of the errors by the factor F (default 1)"},
    {"usage.t0", "--t0 --v --p --rp --fs --fp --m --a VALUE"},
    {"help.t0", "start values (defaults 2.75 11.24 0.72 0.0707 0.0 0.3926 0.025 0)"},
    {"usage.columns", "--columns T,F[,E]"},
    {"help.columns",
     "columns of time, flux and error (from 1) of a file with comma,\ntab or blank; "
     "without: 3 columns time, flux, error;\n2 columns time, flux, errors from the scatter"},
    {"usage.time", "--time UNIT"},
    {"help.time",
     "time system of the measurement file: h (default), min, s, d, jd,\nmjd (JD-2400000.5), rjd (JD-2400000), "
     "btjd (BJD-2457000),\nbkjd (BJD-2454833); --t0 and --window in the same system"},
    {"usage.window", "--window T1,T2"},
    {"help.window", "only the points with T1 <= time <= T2 (in the file's time system)"},
    {"usage.flux", "--flux pdcsap|sap"},
    {"help.flux", "flux column of a FITS light curve: PDCSAP_FLUX (default) or SAP_FLUX"},
    {"usage.vary_slope", "--vary-slope y|n"},
    {"help.vary_slope", "vary the linear change (default y)"},
    {"usage.vary_quadratic", "--vary-quadratic y|n"},
    {"help.vary_quadratic", "vary the quadratic change (default y)"},
    {"usage.exposure", "--exposure E"},
    {"help.exposure", "exposure time of each measurement point (in h, like the times): the model is\naveraged over the exposure"},
    {"usage.supersample", "--supersample K"},
    {"help.supersample",
     "number of time points per exposure (odd, at most 1001;\ndefault: from the exposure time and the ingress duration of "
     "the\nstart values)"},
    {"usage.ld", "--ld u1,u2"},
    {"help.ld", "quadratic limb darkening of the eclipsed body,\nI(mu) = 1 - u1 (1 - mu) - u2 (1 - mu)^2"},
    {"usage.fix", "--fix NAMES"},
    {"help.fix", "hold these parameters at their start values, separated by commas:\nt0, v, p, rp, fs, fp, m, a (for example --fix v,rp)"},
    {"usage.seed", "--seed S"},
    {"help.seed",
     "seed of the random numbers (0 to 18446744073709551615); file i\n(counted from 0) gets S+i. Without: from the clock."},
    {"usage.threads", "--threads N"},
    {"help.threads", "number of threads of the fits"},
    {"usage.picture", "--picture FILE"},
    {"help.picture", "picture of the screen (report and graphics), .gif or .png"},
    {"usage.figure", "--figure FILE"},
    {"help.figure", "figure of the light curve with model, contacts and residuals,\n.png, .svg or .pdf"},
    {"usage.figure_start", "--figure-start"},
    {"help.figure_start", "the start model in the figure of the light curve"},
    {"usage.corner", "--corner FILE"},
    {"help.corner",
     "distributions of the fits: histograms of t0, the durations and each free\nparameter, scatter plots of the free "
     "geometric parameters;\n.png, .svg or .pdf"},
    {"usage.size", "--size WxH"},
    {"help.size", "size of the picture (default 1280x1024)"},
    {"usage.fits", "--fits FILE"},
    {"help.fits", "the results of each fit as CSV"},
    {"usage.method", "--method mc|ar|permutation"},
    {"help.method",
     "error method (default mc): mc random variations of the measurements;\nar Monte Carlo with correlated noise "
     "(AR model of the residuals);\npermutation cyclic shifts of the residuals"},
    {"usage.scale_errors", "--scale-errors"},
    {"help.scale_errors", "multiply the errors before the fits by max(1, sqrt chi²(reduced)) times max(1, beta)"},
    {"usage.json", "--json"},
    {"help.json", "results as JSON (one line per measurement file) instead of the report lines"},
    {"usage.lang", "--lang de|en"},
    {"help.lang", "language of the texts and outputs: de (default) or en; without: ECLIPSEFIT_LANG"},
    {"help.text",
     "Usage: eclipsefit                                  evaluation in the window\n"
     "       eclipsefit --batch FILE.csv [FILE.csv ...] [options]\n"
     "       eclipsefit --summarize OUTPUTFOLDER                summary of a cluster run\n"
     "       eclipsefit --help | --version\n"
     "\n"
     "Evaluates each measurement file in turn without a window: the same evaluation as in the window.\n"
     "The report's screen lines go to standard output, messages to standard error.\n"
     "\n"
     "Options:\n"
     "{options}\n"
     "In the file name of --result, --fits, --picture, --figure and --corner (not in folders)\n"
     "{name} stands for the measurement file's name without folder and .csv, {i} for its number (from 0).\n"
     "\n"
     "Exit status: 0 all evaluations complete, 1 a fit failed, 2 wrong options,\n"
     "a refused measurement file or an output that cannot be written.\n"},
};

}  // namespace

// Gives read-only access to the English command-line texts without copying them. The strings still
// contain their placeholders, {options} in help.text among them, so a caller has to fill a copy
// and not the entry; the entry then serves the next message unchanged. As the table is never
// altered after start-up, several threads may read it at once without a lock.
const std::vector<CatalogueEntry>& EnglishFrontEndEntries() { return kEntries; }
