// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing an existing file in place, for a folder that allows no new file beside it.
#pragma once

#include <QByteArray>
#include <QString>

namespace rt {

// Writes `bytes` over the existing regular file `path`, in place. Done only when its disk has room for
// the whole new content and the old content could be kept; any failure on the way puts the old bytes
// back. Returns an empty string on success, else the reason in plain words (saying whether the old
// file is as it was).
QString replaceInPlace(const QString& path, const QByteArray& bytes);

} // namespace rt
