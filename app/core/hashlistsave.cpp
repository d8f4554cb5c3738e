/*
 * Turns the finished results of a run into the text of a checksum list, and writes such a text to
 * disk so that the target name never shows a half-written file. The text is built in memory first,
 * with counts of what was left out. Saving writes a temporary file in the target's folder, flushes
 * and closes it, and only then gives it the final name, either replacing what is there or refusing
 * to.
 */
#include "hashlistsave.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <cerrno>

#include "methods.h"
#include "verifytext.h"

namespace {

constexpr int kTemporaryNameAttempts = 100;

// Goes on after a short write from where it stopped, and repeats a call interrupted by a signal.
// On false, errno holds the reason; a write of 0 bytes sets none, so ENOSPC is put there.
bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        done += written;
    }
    return true;
}

SaveOutcome failed(QString* reason, int error) {
    *reason = VerifyText::saveFailure(error);
    return SaveOutcome::Failed;
}

}  // namespace

// Takes entries in run order and stops at the shorter of the run and nameStarts, so each name has
// its offset. An entry for the list file itself is passed over without being counted, since saving
// the list would change that file's hash.
HashListText hashListText(const ListRun& run, const QList<int>& nameStarts,
                          checksums::ListForm form, const QByteArray& listPath) {
    HashListText text;
    const checksums::MethodInfo* method = nullptr;
    if (form == checksums::ListForm::Sfv) {
        text.bytes = QByteArray::fromStdString(checksums::SfvHeader()) + '\n';
    }
    const int count = std::min(run.count(), static_cast<int>(nameStarts.size()));
    for (int index = 0; index < count; ++index) {
        const ListRun::Entry& entry = run.entry(index);
        if (entry.path == listPath) {
            continue;
        }
        if (run.state(index) != ListRun::State::Hashed) {
            ++text.notHashed;
            continue;
        }
        const int start = nameStarts.at(index);
        const std::string_view name(entry.path.constData() + start,
                                    static_cast<size_t>(entry.path.size() - start));
        const QByteArray result = run.result(index);
        const std::string_view hash(result.constData(), static_cast<size_t>(result.size()));
        std::string line;
        switch (form) {
            case checksums::ListForm::Gnu:
                line = checksums::GnuLine(hash, name);
                break;
            case checksums::ListForm::Bsd:
                // The method is looked up again only when an entry's number differs from the last
                // one found. An unknown number leaves the line empty.
                if (method == nullptr || method->engineNumber != entry.method) {
                    method = checksums::MethodByEngineNumber(entry.method);
                }
                if (method != nullptr) {
                    line = checksums::BsdLine(*method, hash, name);
                }
                break;
            case checksums::ListForm::Sfv:
                if (std::optional<std::string> sfv = checksums::SfvLine(hash, name)) {
                    line = std::move(*sfv);
                }
                break;
        }
        // An empty line means the chosen form cannot express this entry, such as when SfvLine
        // gives no value; it is counted and the rest of the list goes on.
        if (line.empty()) {
            ++text.unwritable;
            continue;
        }
        text.bytes += QByteArray::fromStdString(line);
        text.bytes += '\n';
        ++text.written;
    }
    return text;
}

// Sets `reason` only when the outcome is Failed; Exists leaves it untouched.
SaveOutcome saveHashList(const QByteArray& path, const QByteArray& bytes, bool replace,
                         QString* reason) {
    // The temporary file must be in the target's own folder, as a rename cannot cross file
    // systems. "a.sfv" gives the folder "." and "/tmp/a.sfv" gives "/tmp"; for "/a.sfv" the slash
    // is at 0, and the minimum of 1 keeps "/".
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder =
        slash < 0 ? QByteArray(".") : path.left(std::max<qsizetype>(slash, 1));
    const QByteArray leaf = slash < 0 ? path : path.mid(slash + 1);
    // Spares the writing when the name is already taken. lstat does not follow links, so a
    // dangling link counts as existing too.
    if (!replace) {
        struct stat existing {};
        if (::lstat(path.constData(), &existing) == 0) {
            return SaveOutcome::Exists;
        }
    }
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && fd < 0; ++attempt) {
        temporary = folder + "/." + leaf + '.' +
                    QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
        // O_EXCL makes the call fail with EEXIST if the name is in use, and only that error leads
        // to another random name.
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0666);
        if (fd < 0 && errno != EEXIST) {
            return failed(reason, errno);
        }
    }
    if (fd < 0) {
        return failed(reason, EEXIST);
    }
    // From here each return removes the temporary file, unless a successful rename has dismissed
    // the guard because the name is gone.
    auto removeTemporary = qScopeGuard([&] { ::unlink(temporary.constData()); });
    {
        // The data is flushed before the rename, so that the final name does not come to stand for
        // contents not yet on disk. errno is copied at once because close() may overwrite it.
        const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
        const int error = errno;
        // Some file systems report a failed write only when the file is closed.
        if (::close(fd) != 0 || !written) {
            return failed(reason, written ? errno : error);
        }
    }
    if (replace) {
        if (::rename(temporary.constData(), path.constData()) != 0) {
            return failed(reason, errno);
        }
        removeTemporary.dismiss();
        return SaveOutcome::Saved;
    }
    // The name is taken only where none exists: a file that appeared meanwhile stays. File
    // systems that cannot rename so are given a second name for the file instead.
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, path.constData(),
                    RENAME_NOREPLACE) == 0) {
        removeTemporary.dismiss();
        return SaveOutcome::Saved;
    }
    if (errno == EINVAL || errno == ENOSYS) {
        if (::link(temporary.constData(), path.constData()) == 0) {
            return SaveOutcome::Saved;  // the temporary name goes with the guard
        }
    }
    // errno comes from link() if that was tried, otherwise from renameat2(); both report a name
    // taken since the first look as EEXIST.
    if (errno == EEXIST) {
        return SaveOutcome::Exists;
    }
    return failed(reason, errno);
}
