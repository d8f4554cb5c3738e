/*
 * Words a read failure for the user by choosing a phrase for its reason and setting it into one
 * common sentence.
 */
#include "uitext.h"

#include "readfailure.h"

QString UiText::readFailed(ReadFailure reason) {
    QString why;
    // No default case, so that compilers can warn when a new reason has no phrase; its brackets
    // would stay empty.
    switch (reason) {
        case ReadFailure::NotFound:
            why = tr("ファイルが見つかりません");
            break;
        case ReadFailure::Folder:
            why = tr("フォルダーです。ファイルを指定してください");
            break;
        case ReadFailure::NoPermission:
            why = tr("読み取る権限がありません");
            break;
        case ReadFailure::NotAFile:
            why = tr("通常のファイルではありません");
            break;
        case ReadFailure::ReadError:
            why = tr("読み取り中にエラーが発生しました");
            break;
    }
    // NotFound gives "ファイルの読み込みに失敗しました（ファイルが見つかりません）"; a translation must keep %1, or the reason
    // is lost.
    return tr("ファイルの読み込みに失敗しました（%1）").arg(why);
}
