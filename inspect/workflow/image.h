// SPDX-License-Identifier: GPL-3.0-or-later
// The graph as PNG, SVG or PDF: the writer, and the "Save image as…" command around it.
#pragma once

#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

class QWidget;

namespace inspect {

enum class ImageFormat { Png, Svg, Pdf };

// The format a file name asks for by its extension (case ignored); nullopt for any other name.
std::optional<ImageFormat> image_format_of(const QString& path);

// The page the "Save image as…" dialog offers first, and the PNG's resolution on it.
constexpr double offeredPageWidthMm = 160;
constexpr double offeredPageHeightMm = 100;
constexpr int offeredDpi = 300;
// The size its "Pixels" choice starts at.
constexpr int offered_image_width = 1900;
constexpr int offered_image_height = 1200;

// The size of an image: a page in millimetres, on which the graph's text has its size in points (a PNG
// has `dpi` pixels per inch of it, an SVG and a PDF are that page), or, without a page, `pixels` (points
// for PDF) with the text in pixels at 96 per inch, as on screen.
struct ImageSize {
    QSizeF page_mm;
    int dpi = offeredDpi;
    QSize pixels;
};
// A PNG's pixels: the page at its resolution (160 mm at 300 dpi: 1890), or the pixels asked for.
QSize image_pixels(const ImageSize& size);
// The size the graph is laid out at, in pixels of 96 per inch: the page's, or the pixels asked for.
QSize layout_size(const ImageSize& size);

// Writes graph control (panel, control) to `path` in the format its extension names, at `size`,
// without the graph's label and in the graph's fonts, as the BMP export renders it. SVG and PDF are
// vector drawings whose grid and markers are drawn with the pens of the screen. An existing file is
// replaced only once the new one is complete. Returns an empty string on success, else the reason in
// plain words (naming the path).
QString write_graph_image(int panel, int control, const QString& path, const ImageSize& size);
// `size` pixels (points for PDF).
QString write_graph_image(int panel, int control, const QString& path, QSize size);
// The same, with a reason that does not name the path (the failure text of a save names it).
QString graph_image_failure(int panel, int control, const QString& path, const ImageSize& size);

// The command: asks for a file through the save path (PNG, SVG or PDF by its extension), proposing
// NAME-it3-map.png in the listing's folder, and a size (a page in mm or inches with a resolution, pixels,
// or the graph's size on screen), writes the image and says in the one failure text why it could not.
// A cancelled dialog writes nothing.
void save_image_command(int panel, QWidget* parent);

} // namespace inspect
