#include "safe_file.h"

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
    bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

QString ReasonFor(int error) {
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

bool Fail(QString* reason, int error) {
    *reason = ReasonFor(error);
    return false;
}

bool Fail(QString* reason, QString text) {
    *reason = std::move(text);
    return false;
}

QString NotRegularReason(mode_t mode) {
    return S_ISDIR(mode) ? ReasonFor(EISDIR) : QStringLiteral("通常のファイルではありません");
}

// Opens a regular file without blocking on a pipe and without taking a terminal. Anything
// else is not even opened, since opening some devices has effects of its own; the check is
// made again on the open file, which may have been swapped in between. On failure the
// descriptor is invalid and `reason` says why.
int OpenRegular(const QString& path, int flags, struct stat* status, QString* reason) {
    if (::stat(Native(path).constData(), status) != 0) {
        Fail(reason, errno);
        return -1;
    }
    if (!S_ISREG(status->st_mode)) {
        Fail(reason, NotRegularReason(status->st_mode));
        return -1;
    }
    const int fd = ::open(Native(path).constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        Fail(reason, errno);
        return -1;
    }
    if (::fstat(fd, status) != 0) {
        Fail(reason, errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(status->st_mode)) {
        Fail(reason, NotRegularReason(status->st_mode));
        ::close(fd);
        return -1;
    }
    return fd;
}

// Gives a file of ours the group of the file it stands for. A group the user is not in cannot
// be given; the file is the user's either way, so a refusal is no failure.
void KeepGroup(int fd, gid_t group) {
    if (::fchown(fd, static_cast<uid_t>(-1), group) != 0) {
        return;
    }
}

bool WriteAt(int fd, const QByteArray& bytes, off_t offset) {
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
std::optional<QByteArray> ReadAt(int fd, off_t offset, qint64 limit) {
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

// Makes `folder` and any missing folder above it, for the user only.
bool MakeFolders(const QString& folder, QString* reason) {
    struct stat status {};
    if (::stat(Native(folder).constData(), &status) == 0) {
        return true;
    }
    if (errno != ENOENT) {
        return Fail(reason, errno);
    }
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent != folder && !MakeFolders(parent, reason)) {
        return false;
    }
    if (::mkdir(Native(folder).constData(), 0700) != 0 && errno != EEXIST) {
        return Fail(reason, errno);
    }
    return true;
}

// Writes a new file beside `path` and renames it over `path`. With `old`, the new file takes
// the old one's permissions and, where it can, its group; without, a new file's usual ones.
bool ReplaceWhole(const QString& path, const QByteArray& bytes, const struct stat* old,
                  QString* reason) {
    const QFileInfo info(path);
    QString temporaryName;
    int fd = -1;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && fd < 0; ++attempt) {
        temporaryName = info.absoluteDir().filePath(
            QStringLiteral(".%1.%2.tmp")
                .arg(info.fileName())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        // Private until complete when it replaces a file that may hold more than the default.
        fd = ::open(Native(temporaryName).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, old ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) {
            return Fail(reason, errno);
        }
    }
    if (fd < 0) {
        return Fail(reason, EEXIST);
    }
    Descriptor file(fd);
    auto removeTemporary = qScopeGuard([&] { ::unlink(Native(temporaryName).constData()); });
    if (old != nullptr) {
        KeepGroup(file.get(), old->st_gid);
        if (::fchmod(file.get(), old->st_mode & 07777) != 0) {
            return Fail(reason, errno);
        }
    }
    if (!WriteAt(file.get(), bytes, 0) || ::fsync(file.get()) != 0 || !file.Close() ||
        ::rename(Native(temporaryName).constData(), Native(path).constData()) != 0) {
        return Fail(reason, errno);
    }
    removeTemporary.dismiss();
    return true;
}

// Rewrites the regular file that `path` leads to, in place.
bool RewriteInPlace(const QString& path, const QByteArray& bytes, QString* reason) {
    struct stat status {};
    Descriptor file(OpenRegular(path, O_RDWR, &status, reason));
    if (!file.valid()) {
        return false;
    }
    std::optional<QByteArray> old;
    if (status.st_size <= kMaxRestoreSize) {
        old = ReadAt(file.get(), 0, status.st_size);
    }
    if (!WriteAt(file.get(), bytes, 0) || ::ftruncate(file.get(), bytes.size()) != 0 ||
        ::fsync(file.get()) != 0) {
        const int error = errno;
        if (old && WriteAt(file.get(), *old, 0) && ::ftruncate(file.get(), old->size()) == 0) {
            ::fsync(file.get());
        }
        return Fail(reason, error);
    }
    if (!file.Close()) {
        return Fail(reason, errno);
    }
    return true;
}

}  // namespace

std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 maxSize) {
    struct stat status {};
    QString reason;
    Descriptor file(OpenRegular(path, O_RDONLY, &status, &reason));
    if (!file.valid() || status.st_size > maxSize) {
        return std::nullopt;
    }
    std::optional<QByteArray> bytes = ReadAt(file.get(), 0, maxSize + 1);
    if (!bytes || bytes->size() > maxSize) {
        return std::nullopt;
    }
    return bytes;
}

bool EntryExists(const QString& path) {
    struct stat status {};
    return ::lstat(Native(path).constData(), &status) == 0;
}

bool ReplaceFileContents(const QString& path, const QByteArray& bytes, QString* reason) {
    const QByteArray name = Native(path);
    struct stat entry {};
    if (::lstat(name.constData(), &entry) != 0) {
        if (errno != ENOENT) {
            return Fail(reason, errno);
        }
        return MakeFolders(QFileInfo(path).absolutePath(), reason) &&
               ReplaceWhole(path, bytes, nullptr, reason);
    }
    if (S_ISLNK(entry.st_mode)) {
        const QString target = QDir::toNativeSeparators(QFileInfo(path).symLinkTarget());
        struct stat status {};
        if (::stat(name.constData(), &status) != 0) {
            return Fail(reason, QStringLiteral("リンク先 %1 がありません").arg(target));
        }
        if (!S_ISREG(status.st_mode)) {
            return Fail(reason, QStringLiteral("リンク先 %1 は通常のファイルではありません(%2)")
                                    .arg(target, NotRegularReason(status.st_mode)));
        }
        return RewriteInPlace(path, bytes, reason);
    }
    if (!S_ISREG(entry.st_mode)) {
        return Fail(reason, NotRegularReason(entry.st_mode));
    }
    // A file the user made read-only stays as it is, though its folder would let us replace it.
    if (::access(name.constData(), W_OK) != 0) {
        return Fail(reason, errno);
    }
    // Renaming a new file over it would drop its other names or hand it to us.
    if (entry.st_uid != ::geteuid() || entry.st_nlink > 1) {
        return RewriteInPlace(path, bytes, reason);
    }
    return ReplaceWhole(path, bytes, &entry, reason);
}

std::optional<QString> BackUpFile(const QString& path, QString* reason) {
    struct stat status {};
    Descriptor source(OpenRegular(path, O_RDONLY, &status, reason));
    if (!source.valid()) {
        return std::nullopt;
    }
    for (int number = 0; number < kMaxBackups; ++number) {
        const QString backup = number == 0 ? path + QStringLiteral(".bak")
                                           : QStringLiteral("%1.bak.%2").arg(path).arg(number);
        const QByteArray name = Native(backup);
        const int fd =
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd < 0) {
            Fail(reason, errno);
            return std::nullopt;
        }
        Descriptor target(fd);
        auto removeBackup = qScopeGuard([&] { ::unlink(name.constData()); });
        for (off_t offset = 0;;) {
            const std::optional<QByteArray> chunk = ReadAt(source.get(), offset, kChunkSize);
            if (!chunk) {
                Fail(reason, errno);
                return std::nullopt;
            }
            if (chunk->isEmpty()) {
                break;
            }
            if (!WriteAt(target.get(), *chunk, offset)) {
                Fail(reason, errno);
                return std::nullopt;
            }
            offset += chunk->size();
        }
        // Only now may the copy be as open as the original.
        KeepGroup(target.get(), status.st_gid);
        if (::fchmod(target.get(), status.st_mode & 07777) != 0 || ::fsync(target.get()) != 0 ||
            !target.Close()) {
            Fail(reason, errno);
            return std::nullopt;
        }
        removeBackup.dismiss();
        return backup;
    }
    Fail(reason, QStringLiteral("退避用の名前 %1.bak.* がすべて使われています").arg(path));
    return std::nullopt;
}
