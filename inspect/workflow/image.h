// SPDX-License-Identifier: GPL-3.0-or-later
// The graph as PNG, SVG or PDF: the writer, and the "Save image as…" command around it.
#pragma once

#include <QSize>
#include <QString>

#include <optional>

class QWidget;

namespace inspect {

enum class ImageFormat { Png, Svg, Pdf };

// The format a file name asks for by its extension (case ignored); nullopt for any other name.
std::optional<ImageFormat> image_format_of(const QString& path);

// The size the "Save image as…" dialog offers first.
constexpr int offered_image_width = 1900;
constexpr int offered_image_height = 1200;

// Writes graph control (panel, control) to `path` in the format its extension names, `size` pixels
// (points for PDF), without the graph's label and in the graph's fonts, as the BMP export renders it.
// SVG and PDF are vector drawings. An existing file is replaced only once the new one is complete.
// Returns an empty string on success, else the reason in plain words (naming the path).
QString write_graph_image(int panel, int control, const QString& path, QSize size);
// The same, with a reason that does not name the path (the failure text of a save names it).
QString graph_image_failure(int panel, int control, const QString& path, QSize size);

// The command: asks for a file through the save path (PNG, SVG or PDF by its extension) and a size
// (the one offered first, or the graph's size on screen), writes the image and says in the one failure
// text why it could not. A cancelled dialog writes nothing.
void save_image_command(int panel, QWidget* parent);

} // namespace inspect
