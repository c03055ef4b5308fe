// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the MIME type Qt's database (shared-mime-info's, from XDG_DATA_HOME and XDG_DATA_DIRS) gives
// each file named, one a line, as a file manager built on Qt would see it.
#include <QCoreApplication>
#include <QMimeDatabase>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QMimeDatabase db;
    for (int a = 1; a < argc; ++a)
        std::printf("%s\n", db.mimeTypeForFile(QString::fromLocal8Bit(argv[a])).name().toUtf8().constData());
    return 0;
}
