// Every text of the verify window and of the menu entry that opens it. The Japanese texts are
// the source texts of tr(), like the main window's.
#pragma once

#include <QCoreApplication>
#include <QString>

#include "verifyrun.h"

class VerifyText {
    Q_DECLARE_TR_FUNCTIONS(VerifyText)
public:
    static QString menuEntry() { return tr("チェックサムファイルを検証..."); }
    static QString menuHint() {
        return tr("チェックサムファイルに載っているファイルをすべて検証します");
    }
    static QString dialogTitle() { return tr("検証するチェックサムファイル"); }
    static QString windowTitle(const QString& fileName) { return tr("%1 の検証").arg(fileName); }

    // Columns of the list.
    static QString nameColumn() { return tr("ファイル名"); }
    static QString methodColumn() { return tr("方式"); }
    static QString sizeColumn() { return tr("サイズ"); }
    static QString progressColumn() { return tr("進行"); }
    static QString resultColumn() { return tr("結果"); }

    // An entry's result; empty while it waits.
    static QString state(VerifyRun::State state);
    static QString running() { return tr("計算中"); }
    static QString noSize() { return tr("—"); }

    // "20 件中 OK 17、不一致 1、見つかりません 1、読めません 1"; counts of 0 other than OK are
    // left out, and hidden missing files are marked "（非表示）".
    static QString summary(const VerifyRun::Summary& summary, bool running, bool missingHidden);
    static QString noEntries() { return tr("チェックサムの行がありません"); }
    static QString refused(const QString& why) {
        return tr("チェックサムファイルを読み込めません（%1）").arg(why);
    }
    static QString tooLarge(int mebibytes) { return tr("%1 MiB を超えています").arg(mebibytes); }
    static QString binary() { return tr("テキストファイルではありません"); }
    static QString notUtf8() { return tr("UTF-8 のテキストではありません"); }
    static QString noFileName() { return tr("ファイル名が指定されていません"); }
    static QString signatureNotVerified() {
        return tr("署名付きのファイルですが、署名は検証していません");
    }

    // Improper lines: the button and the list it shows.
    static QString improperButton(int count) { return tr("不正な行 %1").arg(count); }
    static QString improperLine(qulonglong number, const QString& text) {
        return tr("%1 行目: %2").arg(number).arg(text);
    }

    static QString hideMissing() { return tr("見つからないファイルを隠す"); }
    static QString cancelButton() { return tr("中止"); }
    static QString closeButton() { return tr("閉じる"); }
};
