// SPDX-License-Identifier: GPL-3.0-or-later
// Which unit a line's figures are in.
#include "units.h"

namespace inspect {

namespace units {

// The cast turns a negative i into a huge index, so a row outside unc on either side counts as not
// infrared.
bool infrared(const FitTable& t, int i) {
    return static_cast<std::size_t>(i) < t.unc.size() && t.unc[static_cast<std::size_t>(i)] < 0;
}

const char* of_row(const FitTable& t, int i) {
    return infrared(t, i) ? wavenumber : mhz;
}

Kinds count(const FitTable* t) {
    Kinds k;
    if (!t) return k;
    for (int i = 0; i < t->rows; ++i) ++(infrared(*t, i) ? k.infrared : k.microwave);
    return k;
}

// Kinds {0, 0} of an empty table and {5, 2} of a mixed one both give MHz; {0, 2} gives cm⁻¹.
const char* of_header(Kinds k) {
    return k.microwave == 0 && k.infrared > 0 ? wavenumber : mhz;
}

std::string of_table(Kinds k) {
    if (k.both()) return std::string(mhz) + "; infrared lines in " + wavenumber;
    return k.infrared > 0 ? wavenumber : mhz;
}

} // namespace units

} // namespace inspect
