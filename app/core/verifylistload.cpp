/*
 * Turns the batches of a checksum file being read into calls on a run and signals for a window. A
 * read begins in start(), which clears what the last one left; from then on each batch arrives in
 * take(), which passes on signature, warnings, improper lines and entries in that order. The
 * counters and flags live across the batches of one read, so stop() must reset them before the
 * next.
 */
#include "verifylistload.h"

#include <QFile>
#include <QFileInfo>

#include "listrun.h"
#include "readfailure.h"
#include "signaturetext.h"
#include "uitext.h"
#include "verifytext.h"

namespace {

// None shares the general text only to complete the switch: take() asks only about a real error.
QString whyRefused(checksums::LoadError error) {
    switch (error) {
        case checksums::LoadError::NotFound:
            return UiText::readFailureReason(ReadFailure::NotFound);
        case checksums::LoadError::NoPermission:
            return UiText::readFailureReason(ReadFailure::NoPermission);
        case checksums::LoadError::NotRegular:
            return UiText::readFailureReason(ReadFailure::NotAFile);
        case checksums::LoadError::TooLarge:
            // Bytes to MiB: 1 << 30 shifted right by 20 gives 1024.
            return VerifyText::tooLarge(
                static_cast<int>(VerifyListFeed::kMaxSignedListBytes >> 20));
        case checksums::LoadError::Binary:
            return VerifyText::binary();
        case checksums::LoadError::NotUtf8:
            return VerifyText::notUtf8();
        case checksums::LoadError::ReadError:
        case checksums::LoadError::None:
            break;
    }
    return UiText::readFailureReason(ReadFailure::ReadError);
}

}  // namespace

VerifyListLoad::VerifyListLoad(ListRun* run, QObject* parent)
    : QObject(parent), run_(run), feed_(new VerifyListFeed(this)) {
    connect(feed_, &VerifyListFeed::batchReady, this, &VerifyListLoad::take);
}

void VerifyListLoad::start(const QString& checksumFile, VerifyListFeed::Options options) {
    stop();
    listName_ = QFileInfo(checksumFile).fileName();
    // Names are the checksum file's own: they are read from its folder, not the current one,
    // which is taken now, not when the pool thread gets to it.
    const QByteArray folder = QFile::encodeName(QFileInfo(checksumFile).absolutePath());
    feed_->start(QFile::encodeName(checksumFile), folder, std::move(options));
}

void VerifyListLoad::stop() {
    // The run is not touched here: entries already handed over stay in it.
    feed_->stop();
    improperCount_ = 0;
    signed_ = false;
    toldUnverified_ = false;
}

void VerifyListLoad::take(const VerifyListFeed::Batch& batch) {
    // A refusal ends here, before the run is opened or appended to.
    if (batch.error != checksums::LoadError::None) {
        emit warned(VerifyText::refused(whyRefused(batch.error)));
        emit nothingToCheck();
        emit batchTaken();
        return;
    }
    if (batch.first) {
        // Kept because a clear signature may turn up in a later batch, which has to know whether
        // one was checked.
        signed_ = batch.signature.has_value();
        emit signatureRead(batch.signature);
    }
    if (batch.clearSigned && !signed_ && !toldUnverified_) {
        toldUnverified_ = true;
        emit warned(SignatureText::unverifiedSignature(listName_));
    }
    if (!batch.improperLines.isEmpty()) {
        improperCount_ += static_cast<int>(batch.improperLines.size());
        emit improperLinesRead(batch.improperLines, improperCount_);
    }
    if (!batch.entries.isEmpty()) {
        if (!run_->isAdding()) {
            run_->startOpen();
        }
        emit rowsComing(batch.nameStarts);
        // Taken before the append, so the range is inclusive: 1024 entries held and 16384 added
        // give 1024 to 17407.
        const int first = run_->count();
        run_->append(batch.entries);
        emit rowsTaken(first, run_->count() - 1);
    }
    if (batch.last) {
        if (batch.readError != 0) {
            // The entries read before the failure are checked all the same.
            emit warned(VerifyText::refused(
                UiText::readFailureReason(ReadFailures::fromErrno(batch.readError))));
        }
        if (run_->count() == 0) {
            // A failed read has had its warning above; only a list read to its end is said to have
            // no entries.
            if (batch.readError == 0) {
                emit warned(VerifyText::noEntries());
            }
            emit nothingToCheck();
        } else {
            run_->finishAdding();
        }
    }
    emit batchTaken();
}
