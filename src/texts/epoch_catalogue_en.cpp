// The texts of an epoch series in English, with the ids and placeholders of epoch_catalogue.cpp.
#include "message_catalogue.h"

namespace {

// Ids and placeholders match the German epoch table one for one; an entry added, removed or
// renamed there needs the same step here. Adjacent string pieces join with nothing between them,
// so a piece that ends between two words carries the blank itself, and a comma lost between id and
// text would fuse the two. The epoch window reaches N durations to each side: with N = 1.5, a
// duration of 2 h and a middle at 10 h it runs from 7 h to 13 h. In epoch.refit {unit} occurs
// twice, the second time squared, because a covariance of T0 and P has the unit of time squared:
// with d it reads d².
const std::vector<CatalogueEntry> kEntries = {
    {"usage.ephemeris", "--ephemeris T0,P"},
    {"help.ephemeris",
     "evaluate every epoch T0 + E·P on its own (T0 in the file's time system, P in\nits unit, days for day "
     "counts), start values from its points;\nin names of --picture, --figure and --corner {epoch} stands "
     "for the epoch"},
    {"usage.epoch_window", "--epoch-window N"},
    {"help.epoch_window", "window of each epoch: N event durations before and after its middle (default 1.5)"},
    {"usage.secondary", "--secondary"},
    {"help.secondary", "evaluate the secondary minima at phase 0.5 too"},
    {"usage.secondary_phase", "--secondary-phase PHASE"},
    {"help.secondary_phase", "phase of the secondary minima (between 0 and 1, default 0.5; as --secondary)"},
    {"usage.shared_shape", "--shared-shape"},
    {"help.shared_shape",
     "fit the shape (v, p, Rp and the model's options) once on all epochs\ntogether, then hold it for each epoch"},
    {"usage.timings", "--timings FILE.csv"},
    {"help.timings", "table of the mid-times of every epoch with O-C; the ephemeris fitted anew"},
    {"usage.oc_figure", "--oc-figure FILE"},
    {"help.oc_figure", "O-C diagram of the epochs (.png, .svg or .pdf)"},
    {"cli.ephemeris_form", "{value} does not have the form T0,P (two numbers with a decimal point)"},
    {"cli.ephemeris_period", "period {value} is not greater than 0"},
    {"cli.epoch_window_range", "{value} is not above 0 and at most 1000"},
    {"cli.secondary_phase_range", "{value} does not lie between 0 and 1"},
    {"cli.only_with_ephemeris", "works only together with --ephemeris"},
    {"cli.t0_with_ephemeris", "not together with --ephemeris: the middle of each epoch follows from the ephemeris"},
    {"cli.builtin_with_ephemeris",
     "builtin not together with --ephemeris: the start values of each epoch come from its points"},
    {"cli.epoch_placeholder", "{value}: with --ephemeris there is one picture per epoch, the name needs {epoch}"},
    {"cli.epoch_samples_placeholder",
     "{value}: with --ephemeris there is one samples file per epoch, the name needs {epoch}"},
    {"epoch.kind_primary", "primary"},
    {"epoch.kind_secondary", "secondary"},
    {"epoch.heading", "Epoch {epoch} ({kind}): expected at {mid} {system}, window {from} to {to}"},
    {"epoch.too_few",
     "File {file}: epoch {epoch} ({kind}, expected at {mid} {system}) has only {points} points in its window "
     "(at least {least}): left out"},
    {"epoch.at_edge",
     "File {file}: epoch {epoch} ({kind}, expected at {mid} {system}): the event lies at the edge of the "
     "series or in a gap: left out"},
    {"epoch.no_event",
     "The measurements folded on the ephemeris T0 = {t0}, P = {period} show no event: no duration for the "
     "epochs' windows"},
    {"epoch.none", "No epoch of the ephemeris T0 = {t0}, P = {period} could be evaluated"},
    {"epoch.refit",
     "Ephemeris from {count} mid-times: T0 = {t0} ± {t0_error} {system}, P = {period} ± {period_error} {unit}, "
     "covariance {covariance} {unit}², reduced chi² of the O-C {chi2nu}"},
    {"epoch.refit_undetermined", "Ephemeris from {count} mid-times cannot be determined: at least two epochs needed"},
    {"epoch.shared_heading",
     "Shared shape of the {epochs} epochs ({kind}), their points folded onto epoch 0: v, p and Rp held for "
     "each epoch"},
    {"epoch.shared_incomplete", "its evaluation did not complete"},
    {"epoch.shared_failed", "The shared shape of all epochs could not be fitted: {problem}"},
    {"epoch.shared_file_exists", "{file} exists already (the points of all epochs go there while the shared shape is fitted; a file left over from a run that was stopped can be deleted)"},
    {"epoch.points_refused", "the window's points cannot be evaluated"},
    {"oc.title", "O-C of the mid-times"},
    {"oc.x_axis", "Epoch"},
    {"oc.y_axis", "O-C (s)"},
    {"oc.legend", "filled: primary, open: secondary; zero line: refitted ephemeris"},
};

}  // namespace

// Returns the same object on each call, so pointers and references to its entries stay valid until
// the program's static objects are destroyed at exit. The function needs a name of its own, unlike
// the table behind it, because it is visible outside this file and would otherwise collide with
// EpochEntries when the program is linked.
const std::vector<CatalogueEntry>& EnglishEpochEntries() { return kEntries; }
