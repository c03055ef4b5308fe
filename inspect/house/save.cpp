// SPDX-License-Identifier: GPL-3.0-or-later
// Saving through the run-time's file dialog, whole files and the one failure text.
#include "save.h"

#include <QSaveFile>

#include "userint.h"

namespace inspect {

QString save_failed_text(const QString& what, const QString& path, const QString& reason) {
    const QString why = reason.isEmpty() ? QStringLiteral("the reason is unknown") : reason;
    if (path.isEmpty()) return QStringLiteral("%1 could not be saved: %2").arg(what, why);
    return QStringLiteral("%1 could not be saved to \"%2\": %3").arg(what, path, why);
}

QString ask_save_path(const SaveAs& save) {
    char path[RT_PATH_MAX] = "";
    const int chosen =
        FileSelectPopup("", save.pattern, save.types, save.title, VAL_SAVE_BUTTON, 0, 0, 1, 1, path);
    if (chosen == VAL_NO_FILE_SELECTED) return {};
    if (chosen < 0) {
        const QString reason = QString::fromUtf8(GetRuntimeErrorText());
        report_save(save, QString::fromUtf8(path),
                    reason.isEmpty() ? QStringLiteral("the file dialog failed") : reason);
        return {};
    }
    return QString::fromUtf8(path);
}

bool report_save(const SaveAs& save, const QString& path, const QString& reason) {
    if (reason.isEmpty()) return true;
    MessagePopup(save.title, save_failed_text(save.what, path, reason).toUtf8().constData());
    return false;
}

QString write_whole_file(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
    if (file.write(bytes) != bytes.size()) return file.errorString();
    if (!file.commit()) return file.errorString();
    return {};
}

bool save_text_as(const SaveAs& save, const std::function<QString(QString& reason)>& text) {
    const QString path = ask_save_path(save);
    if (path.isEmpty()) return false;
    QString reason;
    const QString content = text(reason);
    if (reason.isEmpty()) reason = write_whole_file(path, content.toUtf8());
    return report_save(save, path, reason);
}

} // namespace inspect
