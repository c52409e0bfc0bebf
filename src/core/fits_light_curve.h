// TESS and Kepler light curves as their pipelines (SPOC) write them: FITS files, also gzipped,
// whose binary table extension LIGHTCURVE holds the columns TIME (days in BTJD or BKJD, from the
// header's BJDREFI + BJDREFF and TIMEUNIT), PDCSAP_FLUX or SAP_FLUX with its _ERR column, and
// the flags, QUALITY (TESS) or SAP_QUALITY (Kepler, K2). Read through cfitsio.
#pragma once

#include <string>

#include "measurement_points.h"

// Whether a file is to be read as FITS: its first bytes are a FITS primary header ("SIMPLE  ="),
// or its name ends in .fits, .fit or .fts, gzipped (.gz) or not. Never blocks, never throws.
bool IsFitsFile(const std::string& fileName);

// The light curve's points: rows with flags (QUALITY, else SAP_QUALITY) other than 0, and rows with a time, flux or error
// that is NaN (or an error that is not positive), are left out and counted in a note. Fluxes stay
// in the file's unit (e-/s). Errors are multiplied by the factor. A gzipped file is expanded into
// memory up to 128 MiB, a tile-compressed table (ZTABLE) through cfitsio up to the same size; the
// rows are read in blocks, so memory follows the points kept. The time reference is the exact
// sum BJDREFI + BJDREFF (BJDREFI may carry a fraction). Throws MeasurementFileError for a file
// that is not FITS, expands beyond the bound, lacks the LIGHTCURVE table, claims more rows than it
// holds, lacks one of its columns or has it twice or with other than one real number per row, has
// a BJDREFI or BJDREFF that is no number, or a time reference that is neither exactly TESS's nor
// Kepler's.
MeasurementPoints ReadFitsLightCurve(const std::string& fileName, long double errorMagnificationFactor,
                                     const MeasurementReadOptions& options);
