// SPDX-License-Identifier: GPL-3.0-or-later
// Tables as LaTeX for a paper: a `tabular` whose figures, value(error) or plain, line up on the point.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "store.h"
#include "text_table.h"

namespace inspect {

// Text with LaTeX's special characters escaped (\ { } $ & # ^ _ % ~), a Unicode minus as $-$.
std::string latex_escape(std::string_view text);

// A figure cell split at its decimal point, in math mode, or nothing when `cell` is no figure. A figure
// is a decimal with an optional sign (- or the Unicode minus), an optional error in parentheses and an
// optional exponent: "-6.6029(32)E-03" gives "$-6$" and "$.6029(32)\times10^{-3}$".
struct SplitFigure {
    std::string whole, fraction;
};
bool split_figure(std::string_view cell, SplitFigure& out);

// The table as a LaTeX tabular: a column whose cells are figures (empty cells aside) takes two columns
// r@{}l joined at the point, any other column l. Cells of a figure column that are no figure span both
// halves. The header row is set off by rules (\hline).
std::string latex_tabular(const TextTable& table);

// The parameters as a paper prints them: the label and value(error) as the listing writes them; a
// fixed parameter (error 0) without its "(0)"; a row the listing gave no numbers for as its text.
TextTable parameter_table(std::span<const FitParam> params);

} // namespace inspect
