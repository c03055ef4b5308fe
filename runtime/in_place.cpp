// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing an existing file in place: the room is checked first and the old bytes are kept to be put
// back, so that a failed write never leaves the file cut short.
#include "in_place.h"

#include "seam.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

// The disk the tests make up (seam::simulateDisk); negative: the real one.
long long simulatedFree = -1, simulatedWritable = -1;

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString megabytes(unsigned long long bytes) {
    return QString::number(static_cast<double>(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
}

// Free bytes on the disk of `fd` for this user, or -1 with errno.
long long freeBytes(int fd) {
    if (simulatedFree >= 0) return simulatedFree;
    struct statvfs vfs {};
    if (::fstatvfs(fd, &vfs) != 0) return -1;
    return static_cast<long long>(vfs.f_bavail) * static_cast<long long>(vfs.f_frsize);
}

// All of `data` at `offset`; false with errno on failure. `oldSize`: what the file held, which a
// simulated disk has room for already.
bool writeAt(int fd, const char* data, std::size_t size, off_t offset, off_t oldSize) {
    for (std::size_t done = 0; done < size;) {
        std::size_t n = size - done;
        const off_t at = offset + static_cast<off_t>(done);
        if (simulatedWritable >= 0) {
            const off_t end = oldSize + static_cast<off_t>(simulatedWritable);
            if (at >= end) {
                errno = ENOSPC;
                return false;
            }
            n = std::min(n, static_cast<std::size_t>(end - at));
        }
        const ssize_t w = ::pwrite(fd, data + done, n, at);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return false;
        if (w == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    return true;
}

bool readAll(int fd, QByteArray& into) {
    for (qsizetype done = 0; done < into.size();) {
        const ssize_t r = ::pread(fd, into.data() + done, static_cast<std::size_t>(into.size() - done), done);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) {
            into.truncate(done); // shorter than it was a moment ago: keep what is there
            return true;
        }
        done += r;
    }
    return true;
}

} // namespace

namespace seam {

void simulateDisk(long long freeBytes, long long writableBytes) {
    simulatedFree = freeBytes;
    simulatedWritable = writableBytes;
}

} // namespace seam

namespace rt {

QString replaceInPlace(const QString& path, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return systemReason(errno);
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return systemReason(errno);
    if (!S_ISREG(st.st_mode)) return QStringLiteral("it is not a regular file");

    QByteArray old;
    try {
        old.resize(static_cast<qsizetype>(st.st_size));
    } catch (const std::bad_alloc&) {
        return QStringLiteral("its folder allows no new file, and its old content could not be kept to "
                              "put back on a failure; the old file is as it was");
    }
    if (!readAll(fd, old))
        return QStringLiteral("its folder allows no new file, and its old content could not be read to "
                              "put back on a failure (%1); the old file is as it was")
            .arg(systemReason(errno));

    // Checked before the first byte is written: a disk that fills up half-way would cut the file short.
    const long long room = freeBytes(fd);
    const unsigned long long needed = static_cast<unsigned long long>(bytes.size());
    if (room < 0) return systemReason(errno);
    if (static_cast<unsigned long long>(room) < needed)
        return QStringLiteral("its folder allows no new file, and replacing it in place needs %1 free on its "
                              "disk, which has %2; the old file is as it was")
            .arg(megabytes(needed), megabytes(static_cast<unsigned long long>(room)));

    const off_t oldSize = static_cast<off_t>(old.size());
    int failure = 0;
    if (!writeAt(fd, bytes.constData(), needed, 0, oldSize))
        failure = errno;
    else if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd) != 0)
        failure = errno;
    if (failure == 0) return {};

    // The old bytes go back over the space they held, which needs no more room.
    const bool restored = writeAt(fd, old.constData(), static_cast<std::size_t>(old.size()), 0, oldSize) &&
                          ::ftruncate(fd, oldSize) == 0 && ::fsync(fd) == 0;
    return systemReason(failure) +
           (restored ? QStringLiteral("; the old file is as it was")
                     : QStringLiteral("; the old file could not be put back: ") + systemReason(errno));
}

} // namespace rt
