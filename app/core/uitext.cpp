/*
 * Builds the texts that need more than a fixed phrase: the reason a read failed, a long value cut
 * into lines, and the list of result lengths the program's methods give.
 */
#include "uitext.h"

#include <set>

#include "methodnames.h"
#include "methods.h"

QString UiText::readFailureReason(ReadFailure reason) {
    switch (reason) {
        case ReadFailure::NotFound:
            return tr("ファイルが見つかりません");
        case ReadFailure::Folder:
            return tr("フォルダーです。ファイルを指定してください");
        case ReadFailure::NoPermission:
            return tr("読み取る権限がありません");
        case ReadFailure::NotAFile:
            return tr("通常のファイルではありません");
        case ReadFailure::ChangedWhileRead:
            return tr("読み込み中にファイルが変更されました");
        case ReadFailure::RemovedWhileRead:
            return tr("読み込み中にファイルが削除されました");
        case ReadFailure::ReadError:
            // Shares the general text below with any value outside the enum.
            break;
    }
    return tr("読み取り中にエラーが発生しました");
}

QString UiText::readFailed(ReadFailure reason) {
    return tr("ファイルの読み込みに失敗しました（%1）").arg(readFailureReason(reason));
}

QString UiText::wrapString(const QString& text, int width) {
    // A width of 0 would keep the loop below from advancing.
    if (width < 1 || text.size() <= width) {
        return text;
    }
    QStringList pieces;
    for (qsizetype start = 0; start < text.size(); start += width) {
        // The last piece may be shorter: 10 characters at width 4 give 4, 4 and 2.
        pieces << text.mid(start, width);
    }
    return pieces.join(lineBreak());
}

QString UiText::noMethodOfLength(int digits) {
    // A set, so that methods with results of equal length add one number and the numbers come out
    // ascending.
    std::set<int> lengths;
    for (const QString& name : hashMethodNames()) {
        if (const checksums::MethodInfo* method = checksums::MethodByName(name.toStdString())) {
            lengths.insert(static_cast<int>(method->hexLength));
        }
    }
    QStringList known;
    for (const int length : lengths) {
        known.append(QString::number(length));
    }
    return tr("%1 桁のハッシュを出す計算方法はありません（%2 桁）")
        .arg(digits)
        .arg(known.join(QStringLiteral("・")));
}
