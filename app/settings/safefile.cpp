#include "safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

constexpr int kMaxBackups = 1000;
constexpr int kTemporaryNameAttempts = 100;
constexpr qsizetype kChunkSize = 1 << 16;
// Old contents kept in memory to put back when an in-place write fails part-way. A larger file
// could not be read as settings, so a backup of it was made before it is written.
constexpr qint64 kMaxRestoreSize = 1 << 24;

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now: some file systems report a failed write only here.
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

QString reasonFor(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return QStringLiteral("アクセスが拒否されました");
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("ディスクの空き容量が足りません");
        case EROFS:
            return QStringLiteral("読み取り専用のファイルシステムです");
        case EFBIG:
            return QStringLiteral("ファイルサイズの上限を超えました");
        case ENOENT:
            return QStringLiteral("ファイルまたはフォルダーがありません");
        case ENOTDIR:
            return QStringLiteral("パスの途中にフォルダーではないものがあります");
        case EISDIR:
            return QStringLiteral("フォルダーです");
        case ELOOP:
            return QStringLiteral("リンクの段数が多すぎます");
        case EIO:
            return QStringLiteral("入出力エラーが発生しました");
        default:
            return QString::fromLocal8Bit(std::strerror(error));
    }
}

bool fail(QString* reason, int error) {
    *reason = reasonFor(error);
    return false;
}

bool fail(QString* reason, QString text) {
    *reason = std::move(text);
    return false;
}

QString notRegularReason(mode_t mode) {
    return S_ISDIR(mode) ? reasonFor(EISDIR) : QStringLiteral("通常のファイルではありません");
}

// Opens a regular file without blocking on a pipe and without taking a terminal. Anything
// else is not even opened, since opening some devices has effects of its own; the check is
// made again on the open file, which may have been swapped in between. On failure the
// descriptor is invalid and `reason` says why.
int openRegular(const QString& path, int flags, struct stat* status, QString* reason) {
    if (::stat(native(path).constData(), status) != 0) {
        fail(reason, errno);
        return -1;
    }
    if (!S_ISREG(status->st_mode)) {
        fail(reason, notRegularReason(status->st_mode));
        return -1;
    }
    const int fd = ::open(native(path).constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        fail(reason, errno);
        return -1;
    }
    if (::fstat(fd, status) != 0) {
        fail(reason, errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(status->st_mode)) {
        fail(reason, notRegularReason(status->st_mode));
        ::close(fd);
        return -1;
    }
    return fd;
}

// Gives a file of ours the group of the file it stands for. A group the user is not in cannot
// be given; the file is the user's either way, so a refusal is no failure.
void keepGroup(int fd, gid_t group) {
    if (::fchown(fd, static_cast<uid_t>(-1), group) != 0) {
        return;
    }
}

bool writeAt(int fd, const QByteArray& bytes, off_t offset) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::pwrite(fd, bytes.constData() + done,
                                         static_cast<size_t>(bytes.size() - done), offset + done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = EIO;
            }
            return false;
        }
        done += written;
    }
    return true;
}

// Up to `limit` bytes from `offset`; fewer only at the end of the file.
std::optional<QByteArray> readAt(int fd, off_t offset, qint64 limit) {
    QByteArray bytes(static_cast<qsizetype>(limit), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + done,
                                    static_cast<size_t>(bytes.size() - done), offset + done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

QString refusedReason() {
    return QStringLiteral("書き込んだ内容を読み戻して確かめられませんでした");
}

// Whether the file now holds what `accept` takes; true without a check.
bool readsBack(int fd, qsizetype size, const ReadBackCheck& accept) {
    if (!accept) {
        return true;
    }
    // One byte more than was written shows a file that is longer than it should be.
    const std::optional<QByteArray> written = readAt(fd, 0, size + 1);
    return written && accept(*written);
}

// Copy `number` of `path`: "<path>.bak" first, then "<path>.bak.1", "<path>.bak.2", ...
QString backupName(const QString& path, int number) {
    return number == 0 ? path + QStringLiteral(".bak")
                       : QStringLiteral("%1.bak.%2").arg(path).arg(number);
}

// Makes `folder` and any missing folder above it, for the user only.
bool makeFolders(const QString& folder, QString* reason) {
    struct stat status {};
    if (::stat(native(folder).constData(), &status) == 0) {
        return true;
    }
    if (errno != ENOENT) {
        return fail(reason, errno);
    }
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent != folder && !makeFolders(parent, reason)) {
        return false;
    }
    if (::mkdir(native(folder).constData(), 0700) != 0 && errno != EEXIST) {
        return fail(reason, errno);
    }
    return true;
}

// Writes a new file beside `path` and renames it over `path`. With `old`, the new file takes
// the old one's permissions and, where it can, its group; without, a new file's usual ones.
bool replaceWhole(const QString& path, const QByteArray& bytes, const struct stat* old,
                  QString* reason, const ReadBackCheck& accept) {
    const QFileInfo info(path);
    QString temporaryName;
    int fd = -1;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && fd < 0; ++attempt) {
        temporaryName = info.absoluteDir().filePath(
            QStringLiteral(".%1.%2.tmp")
                .arg(info.fileName())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        // Private until complete when it replaces a file that may hold more than the default.
        fd = ::open(native(temporaryName).constData(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, old ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) {
            return fail(reason, errno);
        }
    }
    if (fd < 0) {
        return fail(reason, EEXIST);
    }
    Descriptor file(fd);
    auto removeTemporary = qScopeGuard([&] { ::unlink(native(temporaryName).constData()); });
    if (old != nullptr) {
        keepGroup(file.get(), old->st_gid);
        if (::fchmod(file.get(), old->st_mode & 07777) != 0) {
            return fail(reason, errno);
        }
    }
    if (!writeAt(file.get(), bytes, 0) || ::fsync(file.get()) != 0) {
        return fail(reason, errno);
    }
    if (!readsBack(file.get(), bytes.size(), accept)) {
        return fail(reason, refusedReason());
    }
    if (!file.close() ||
        ::rename(native(temporaryName).constData(), native(path).constData()) != 0) {
        return fail(reason, errno);
    }
    removeTemporary.dismiss();
    return true;
}

// Rewrites the regular file that `path` leads to, in place.
bool rewriteInPlace(const QString& path, const QByteArray& bytes, QString* reason,
                    const ReadBackCheck& accept) {
    struct stat status {};
    Descriptor file(openRegular(path, O_RDWR, &status, reason));
    if (!file.valid()) {
        return false;
    }
    std::optional<QByteArray> old;
    if (status.st_size <= kMaxRestoreSize) {
        old = readAt(file.get(), 0, status.st_size);
    }
    const auto restore = [&] {
        if (old && writeAt(file.get(), *old, 0) && ::ftruncate(file.get(), old->size()) == 0) {
            ::fsync(file.get());
        }
    };
    if (!writeAt(file.get(), bytes, 0) || ::ftruncate(file.get(), bytes.size()) != 0 ||
        ::fsync(file.get()) != 0) {
        const int error = errno;
        restore();
        return fail(reason, error);
    }
    if (!readsBack(file.get(), bytes.size(), accept)) {
        restore();
        return fail(reason, refusedReason());
    }
    if (!file.close()) {
        return fail(reason, errno);
    }
    return true;
}

}  // namespace

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxSize) {
    struct stat status {};
    QString reason;
    Descriptor file(openRegular(path, O_RDONLY, &status, &reason));
    if (!file.valid() || status.st_size > maxSize) {
        return std::nullopt;
    }
    std::optional<QByteArray> bytes = readAt(file.get(), 0, maxSize + 1);
    if (!bytes || bytes->size() > maxSize) {
        return std::nullopt;
    }
    return bytes;
}

bool entryExists(const QString& path) {
    struct stat status {};
    return ::lstat(native(path).constData(), &status) == 0;
}

bool replaceFileContents(const QString& path, const QByteArray& bytes, QString* reason,
                         const ReadBackCheck& accept) {
    const QByteArray name = native(path);
    struct stat entry {};
    if (::lstat(name.constData(), &entry) != 0) {
        if (errno != ENOENT) {
            return fail(reason, errno);
        }
        return makeFolders(QFileInfo(path).absolutePath(), reason) &&
               replaceWhole(path, bytes, nullptr, reason, accept);
    }
    if (S_ISLNK(entry.st_mode)) {
        const QString target = QDir::toNativeSeparators(QFileInfo(path).symLinkTarget());
        struct stat status {};
        if (::stat(name.constData(), &status) != 0) {
            return fail(reason, QStringLiteral("リンク先 %1 がありません").arg(target));
        }
        if (!S_ISREG(status.st_mode)) {
            return fail(reason, QStringLiteral("リンク先 %1 は通常のファイルではありません(%2)")
                                    .arg(target, notRegularReason(status.st_mode)));
        }
        return rewriteInPlace(path, bytes, reason, accept);
    }
    if (!S_ISREG(entry.st_mode)) {
        return fail(reason, notRegularReason(entry.st_mode));
    }
    // A file the user made read-only stays as it is, though its folder would let us replace it.
    if (::access(name.constData(), W_OK) != 0) {
        return fail(reason, errno);
    }
    // Renaming a new file over it would drop its other names or hand it to us.
    if (entry.st_uid != ::geteuid() || entry.st_nlink > 1) {
        return rewriteInPlace(path, bytes, reason, accept);
    }
    return replaceWhole(path, bytes, &entry, reason, accept);
}

QString nextBackupPath(const QString& path) {
    int number = 0;
    while (entryExists(backupName(path, number))) {
        ++number;
    }
    return backupName(path, number);
}

std::optional<QString> backUpFile(const QString& path, QString* reason) {
    struct stat status {};
    Descriptor source(openRegular(path, O_RDONLY, &status, reason));
    if (!source.valid()) {
        return std::nullopt;
    }
    for (int number = 0; number < kMaxBackups; ++number) {
        const QString backup = backupName(path, number);
        const QByteArray name = native(backup);
        const int fd =
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd < 0) {
            fail(reason, errno);
            return std::nullopt;
        }
        Descriptor target(fd);
        auto removeBackup = qScopeGuard([&] { ::unlink(name.constData()); });
        for (off_t offset = 0;;) {
            const std::optional<QByteArray> chunk = readAt(source.get(), offset, kChunkSize);
            if (!chunk) {
                fail(reason, errno);
                return std::nullopt;
            }
            if (chunk->isEmpty()) {
                break;
            }
            if (!writeAt(target.get(), *chunk, offset)) {
                fail(reason, errno);
                return std::nullopt;
            }
            offset += chunk->size();
        }
        // Only now may the copy be as open as the original.
        keepGroup(target.get(), status.st_gid);
        if (::fchmod(target.get(), status.st_mode & 07777) != 0 || ::fsync(target.get()) != 0 ||
            !target.close()) {
            fail(reason, errno);
            return std::nullopt;
        }
        removeBackup.dismiss();
        return backup;
    }
    fail(reason, QStringLiteral("退避用の名前 %1.bak.* がすべて使われています").arg(path));
    return std::nullopt;
}
