// The summary of many batch evaluations run side by side (eclipsefit-slurm's output folder):
// summary.csv, one line per measurement file in the manifest's order, from each task's JSON,
// exit status and messages. The cluster's summary job and `eclipsefit --summarize` on any machine
// run the same code, so they write the same bytes.
//
// The folder holds manifest.tsv ("#" lines are comments; every other line is
// "task<TAB>seed<TAB>name<TAB>measurement file", the tasks numbered 0, 1, 2, ... in order, each line
// ended by LF: a CR before it belongs to the file name, whose bytes are taken as they are) and, per
// task, name.json (batch mode's --json output), name.exit (its exit status) and name.err (its
// standard error), each of which may be missing.
//
// Every file is read without ever blocking, regular files only, and bounded: a task file that is a
// FIFO, a device or a directory, or is larger than 1 MiB, marks its task failed with a message
// saying so; such a manifest, or a manifest line longer than 8192 bytes, is refused. The manifest
// is read and the summary written line by line, so a manifest of any length needs little memory.
//
// summary.csv is UTF-8 with LF line ends and "," between fields (like the fits files beside it,
// for spreadsheets and scripts; a field holding ",", a quote, CR or LF is quoted; a file name's
// bytes that are not UTF-8 are given as their Windows-1252 characters, as in the JSON): file,
// seed, status, exitStatus, completedFits, reducedChi2, then mean, spread, median, p16 and p84 of
// t0, tE, tD, FWHM, v, p, Rp, Fs, Fp, m and a (named like "t0_mean"), and last the message. status is "ok"
// when the task ended with 0 and its JSON reports no failure, else "failed"; the message then says
// why: the campaign's failure, the task's error messages, or that it never reported.
// A task of an epoch series (--ephemeris: a JSON line per epoch) gives a line per epoch, its file
// field the file's name with "#E" after it ("#Es" for a secondary); an epoch is "ok" when its own
// JSON reports no failure and the task ended with 0 or 1 (another epoch's failed campaign).
// Numbers are the JSON's values in the shortest form that reads back to the same double; a null
// or missing value is an empty field.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

struct ManifestEntry {
  int task = 0;
  std::string seed;  // as written, so that no digit of a 64-bit seed is lost
  std::string name;  // the task's output files are name.json, name.exit, ...
  std::string file;  // the measurement file
};

// Reads a manifest, calling `entry` for each entry in order as it is read. Throws
// std::runtime_error naming the file, the line and the problem (after the entries before it).
void ForEachManifestEntry(const std::string& fileName,
                          const std::function<void(const ManifestEntry& entry)>& entry);
// All entries of a manifest (ForEachManifestEntry).
std::vector<ManifestEntry> ReadManifest(const std::string& fileName);

// The lines of summary.csv (UTF-8, without line ends): the header and one line per entry, from
// the task files in outDir. allCompleted tells whether every line says "ok".
std::vector<std::string> SummaryLines(const std::string& outDir,
                                      const std::vector<ManifestEntry>& entries, bool& allCompleted);

// Writes outDir/summary.csv from outDir/manifest.tsv. Returns 0 when every evaluation completed,
// 1 when one or more failed (the summary is written and says which), 2 when there is no summary
// (no or a bad manifest, summary.csv not writable); messages go to err.
int RunSummarize(const std::string& outDir, std::ostream& err);
