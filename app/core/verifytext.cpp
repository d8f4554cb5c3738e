/*
 * Turns the states, failures and counts of a list run into the Japanese texts the user reads. The
 * two summary methods start with a fixed phrase, append each further count that is above 0 with
 * its label, and wrap the result in a progress phrase while the run goes. Their labels come mostly
 * from state(), so a count in the summary line and the row it stands for use the same word.
 * Nothing is stored: each call builds its text from its arguments.
 */
#include "verifytext.h"

#include <cerrno>
#include <cstring>

// The text comes from a table at run time, so tr() can translate it only if the same literal is in
// the catalogue under this class's context. A state with an empty text gives a null QString
// without a lookup.
QString VerifyText::state(ListRun::State state) {
    const char* text = EntryStates::of(state).text;
    return *text == '\0' ? QString() : tr(text);
}

QString VerifyText::unreadable(ReadFailure failure) {
    switch (failure) {
        case ReadFailure::ChangedWhileRead:
            return tr("読み込み中に変更されました");
        case ReadFailure::RemovedWhileRead:
            return tr("読み込み中に削除されました");
        default:
            return state(ListRun::State::Unreadable);
    }
}

QString VerifyText::summary(const ListRun::Summary& summary, bool running, bool missingHidden) {
    QString text = tr("%1 件中 OK %2").arg(summary.total).arg(summary.ok);
    const auto add = [&text](int count, const QString& label) {
        if (count > 0) {
            text += tr("、%1 %2").arg(label).arg(count);
        }
    };
    add(summary.mismatch, state(ListRun::State::Mismatch));
    add(summary.missing, state(ListRun::State::Missing));
    // The mark must follow the missing count directly. With no missing files add() has written
    // nothing, and the mark would attach to the count before it.
    if (summary.missing > 0 && missingHidden) {
        text += tr("（非表示）");
    }
    add(summary.unreadable, state(ListRun::State::Unreadable));
    add(summary.cancelled, state(ListRun::State::Cancelled));
    if (running) {
        text = tr("検証中... %1").arg(text);
    }
    return text;
}

QString VerifyText::skipped(ListRun::Skip skip) {
    switch (skip) {
        case ListRun::Skip::Link:
            return tr("対象外（シンボリックリンク）");
        case ListRun::Skip::Fifo:
            return tr("対象外（名前付きパイプ）");
        case ListRun::Skip::Socket:
            return tr("対象外（ソケット）");
        case ListRun::Skip::CharacterDevice:
            return tr("対象外（キャラクターデバイス）");
        case ListRun::Skip::BlockDevice:
            return tr("対象外（ブロックデバイス）");
        case ListRun::Skip::Loop:
            return tr("対象外（フォルダーの循環）");
        // Named instead of left to a default, so that a compiler warning on switches can point out
        // a new Skip value without a text.
        case ListRun::Skip::Unreadable:
        case ListRun::Skip::None:
            break;
    }
    return tr("対象外");
}

// The leading count is of files hashed; the list's total appears only while running. With 120 of
// 500 hashed and bytes "1.20 GiB" the text is "計算中... ファイル 120 件（1.20 GiB） / 500 件".
QString VerifyText::hashSummary(const ListRun::Summary& summary, bool running, const QString& bytes,
                                const QString& speed) {
    QString text = tr("ファイル %1 件（%2）").arg(summary.hashed).arg(bytes);
    const auto add = [&text](int count, const QString& label) {
        if (count > 0) {
            text += tr("、%1 %2").arg(label).arg(count);
        }
    };
    add(summary.skipped, tr("対象外"));
    add(summary.unreadable, state(ListRun::State::Unreadable));
    add(summary.missing, state(ListRun::State::Missing));
    add(summary.cancelled, state(ListRun::State::Cancelled));
    if (running) {
        text = tr("計算中... %1 / %2 件").arg(text).arg(summary.total);
    }
    // Added after the running phrase has wrapped the text, so the speed stays at the very end.
    if (!speed.isEmpty()) {
        text += tr(" — %1").arg(speed);
    }
    return text;
}

// Empty when both counts are 0, so the result can be appended without a check.
QString VerifyText::leftOut(int notHashed, int unwritable) {
    QString text;
    if (notHashed > 0) {
        text += tr("（計算していない %1 件は書いていません）").arg(notHashed);
    }
    if (unwritable > 0) {
        text += tr("（この形式で書けない名前 %1 件は書いていません）").arg(unwritable);
    }
    return text;
}

// `error` is an errno value.
QString VerifyText::saveFailure(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return tr("このフォルダーには書き込めません");
        case EROFS:
            return tr("読み取り専用のファイルシステムです");
        case ENOSPC:
        case EDQUOT:
            return tr("ディスクの空き容量が足りません");
        case ENOENT:
            return tr("フォルダーがありません");
        case EISDIR:
            return tr("同じ名前のフォルダーがあります");
        case EIO:
            return tr("入出力エラーが発生しました");
        default:
            // strerror() answers in the locale's encoding, and its buffer may be reused by a later
            // call; the conversion copies it at once.
            return QString::fromLocal8Bit(std::strerror(error));
    }
}
