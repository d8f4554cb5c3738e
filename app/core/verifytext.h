// Every text of the verify window and of the menu entry that opens it. The Japanese texts are
// the source texts of tr(), like the main window's.
#pragma once

#include <QCoreApplication>
#include <QString>

#include "listrun.h"

class VerifyText {
    Q_DECLARE_TR_FUNCTIONS(VerifyText)
public:
    static QString menuEntry() { return tr("チェックサムファイルを検証(&V)..."); }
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
    static QString state(ListRun::State state);
    // An Unreadable entry's result: what happened when the file changed under the run, else
    // the state's own text (the reason goes in the tooltip).
    static QString unreadable(ReadFailure failure);
    static QString running() { return tr("計算中"); }
    static QString noSize() { return tr("—"); }

    // "20 件中 OK 17、不一致 1、見つかりません 1、読めません 1"; counts of 0 other than OK are
    // left out, and hidden missing files are marked "（非表示）".
    static QString summary(const ListRun::Summary& summary, bool running, bool missingHidden);
    static QString noEntries() { return tr("チェックサムの行がありません"); }
    static QString refused(const QString& why) {
        return tr("チェックサムファイルを読み込めません（%1）").arg(why);
    }
    static QString tooLarge(int mebibytes) { return tr("%1 MiB を超えています").arg(mebibytes); }
    static QString binary() { return tr("テキストファイルではありません"); }
    static QString notUtf8() { return tr("UTF-8 のテキストではありません"); }
    static QString noFileName() { return tr("ファイル名が指定されていません"); }

    // Improper lines: the button and the list it shows.
    static QString improperButton(int count) { return tr("不正な行 %1").arg(count); }
    static QString improperLine(qulonglong number, const QString& text) {
        return tr("%1 行目: %2").arg(number).arg(text);
    }

    static QString hideMissing() { return tr("見つからないファイルを隠す"); }
    static QString problemsOnly() { return tr("問題のみ表示"); }
    static QString problemsOnlyHint() {
        return tr("不一致、見つからないファイル、読めないファイルだけをこの順に表示します");
    }

    // Copying rows and saving the report.
    static QString copyRows() { return tr("選択した行をコピー(&C)"); }
    static QString saveButton() { return tr("保存..."); }
    static QString saveReportTitle() { return tr("検証結果の保存"); }
    static QString saveFilter() { return tr("テキストファイル (*.txt);;すべてのファイル (*)"); }
    static QString saveFailed(const QString& file, const QString& why) {
        return tr("%1 に保存できません（%2）").arg(file, why);
    }

    // The notice when a long check ends.
    static QString checkEndedTitle(const QString& fileName) {
        return tr("%1 の検証が終わりました").arg(fileName);
    }

    static QString cancelButton() { return tr("中止"); }
    static QString closeButton() { return tr("閉じる"); }

    // The window that hashes files and folders and saves their checksum file.
    static QString createMenuEntry() { return tr("チェックサムファイルを作成(&C)..."); }
    static QString createMenuHint() {
        return tr("ファイルやフォルダーのハッシュを計算し、チェックサムファイルに保存します");
    }
    static QString createTitle() { return tr("チェックサムファイルの作成"); }
    static QString createQuestion() { return tr("何のチェックサムファイルを作成しますか？"); }
    static QString chooseFilesButton() { return tr("ファイルを選ぶ..."); }
    static QString chooseFolderButton() { return tr("フォルダーを選ぶ..."); }
    static QString chooseFilesTitle() { return tr("ハッシュを計算するファイル"); }
    static QString chooseFolderTitle() { return tr("ハッシュを計算するフォルダー"); }
    static QString hashWindowTitle(const QString& folder) {
        return tr("%1 のチェックサム").arg(folder);
    }
    static QString methodLabel() { return tr("方式:"); }
    static QString walking() { return tr("フォルダーを調べています..."); }
    // Why an entry is listed without being hashed.
    static QString skipped(ListRun::Skip skip);
    // "ファイル 120 件（1.20 GiB）、対象外 2、読めません 1 — 85.0 MiB/s"
    static QString hashSummary(const ListRun::Summary& summary, bool running, const QString& bytes,
                               const QString& speed);
    static QString copyButton() { return tr("コピー"); }
    static QString saveListTitle() { return tr("チェックサムファイルの保存"); }
    static QString saveFolder(const QString& folder) { return tr("保存先: %1").arg(folder); }
    static QString saveName() { return tr("ファイル名:"); }
    static QString bsdForm() { return tr("BSD 形式（方式名付き）の行で書く"); }
    static QString overwriteQuestion(const QString& name) {
        return tr("%1 はすでにあります。置き換えますか？").arg(name);
    }
    static QString saved(const QString& path, int count) {
        return tr("%1 に %2 件を保存しました").arg(path).arg(count);
    }
    static QString copied(int count) { return tr("%1 件の行をコピーしました").arg(count); }
    // Entries left out of a saved or copied list, said after saved() or copied().
    static QString leftOut(int notHashed, int unwritable);
    static QString saveFailed(const QString& why) {
        return tr("保存できませんでした（%1）。結果はこのウィンドウに残っています").arg(why);
    }
    static QString saveFailure(int error);
    static QString nothingToSave() { return tr("保存できる結果がありません"); }
};
