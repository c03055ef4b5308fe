// SPDX-License-Identifier: GPL-3.0-or-later
// The units a line's figures are in: the fitting program reads a negative uncertainty as an infrared
// line, whose frequency, residual, uncertainty and errors are in cm-1; every other line's are in MHz.
#pragma once

#include <string>

#include "store.h"

namespace inspect {

namespace units {

// UTF-8 names of the two units.
inline constexpr const char* mhz = "MHz";
inline constexpr const char* wavenumber = "cm\u207B\u00B9";

// Which kinds of line a table holds.
struct Kinds {
    int microwave = 0, infrared = 0;
    bool both() const { return microwave > 0 && infrared > 0; }
};

// Row i is an infrared line (its uncertainty is negative).
bool infrared(const FitTable& t, int i);

// "MHz" or "cm⁻¹" for row i.
const char* of_row(const FitTable& t, int i);

// Counts the lines of each kind; a null table holds none. O(rows).
Kinds count(const FitTable* t);

// The one unit a header names for a table with these kinds: cm⁻¹ for infrared lines alone, else MHz.
const char* of_header(Kinds k);

// The unit of the figures of a table with these kinds: "MHz", "cm⁻¹" for infrared lines alone, and
// "MHz; infrared lines in cm⁻¹" for both.
std::string of_table(Kinds k);

} // namespace units

} // namespace inspect
