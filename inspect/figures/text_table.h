// SPDX-License-Identifier: GPL-3.0-or-later
// A table as plain text cells, the one shape the LaTeX and HTML writers take whatever view made it.
#pragma once

#include <string>
#include <vector>

namespace inspect {

// A header row and rows of cells (UTF-8), each row as long as the header or shorter.
struct TextTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

// A table with the heading it goes under in a report.
struct TitledTable {
    std::string title;
    TextTable table;
};

} // namespace inspect
