// Every text the main window and the about box show the user, in one place (what a signature
// was found to be, from SignatureText, which the verify window shares). The Japanese texts are
// the source texts of tr(), so a translation can be added without touching the code that shows
// them.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include "readfailure.h"
#include "signaturetext.h"

class UiText : public SignatureText {
    Q_DECLARE_TR_FUNCTIONS(UiText)
public:
    static QString programName() { return QStringLiteral("Sumwise"); }
    // Line break of the texts the program composes (balloon, hints, wrapped results).
    static QString lineBreak() { return QStringLiteral("\n"); }
    // `text` cut into lines of `width` characters.
    static QString wrapString(const QString& text, int width);

    // Menus and the actions' hints.
    static QString fileMenu() { return tr("ファイル(&F)"); }
    static QString openMenuEntry() { return tr("開く(&O)..."); }
    static QString openHint() { return tr("開く"); }
    static QString openLongHint() { return tr("既存のファイルを開く"); }
    static QString exitMenuEntry() { return tr("終了(&X)"); }
    static QString exitHint() { return tr("終了"); }
    static QString exitLongHint() { return tr("アプリケーションを終了する"); }
    static QString configMenu() { return tr("コンフィグ(&C)"); }
    static QString helpMenu() { return tr("ヘルプ(&H)"); }
    static QString versionMenu() { return tr("バージョン情報(&A)"); }
    // The pop-up menu's entry that runs as the big button does.
    static QString runMenuEntry() { return tr("実行(&R)"); }

    // Fields and their hints.
    static QString fileNameLabel() { return tr("ファイル名"); }
    static QString fileNameHint() { return tr("ハッシュを計算したいファイル名を指定します。"); }
    static QString resultLabel() { return tr("ハッシュ"); }
    static QString resultHint() { return tr("計算されたハッシュが表示されます。"); }
    static QString compareLabel() { return tr("ハッシュ（比較用）"); }
    static QString compareHint() { return tr("ハッシュの比較用です。"); }
    static QString methodListHint() { return tr("ハッシュの計算方法を指定します。"); }
    static QString copyToCompareHint() { return tr("ハッシュを比較用にコピーします"); }
    static QString toClipboardHint() { return tr("クリップボードにハッシュをコピーします"); }
    static QString fromClipboardHint() { return tr("クリップボードからハッシュを貼り付けます"); }
    // The result field's menu: the result as a checksum file's line.
    static QString copyGnuLine() { return tr("チェックサム行としてコピー（GNU 形式）(&G)"); }
    static QString copyBsdLine() { return tr("チェックサム行としてコピー（BSD 形式）(&B)"); }
    static QString explorerToggleHint() { return tr("エクスプローラーの表示・非表示"); }

    // The big buttons.
    static QString runTitle() { return tr("実行"); }
    static QString stopTitle() { return tr("中断"); }
    static QString runHint() { return tr("ハッシュを計算します"); }
    static QString stopHint() { return tr("ハッシュ計算を中断します"); }
    static QString openTitle() { return tr("開く"); }
    static QString openButtonHint() { return tr("ファイルを開きます"); }
    static QString compareTitle() { return tr("比較"); }
    static QString compareButtonHint() { return tr("ハッシュを比較します"); }
    static QString configTitle() { return tr("コンフィグ"); }
    static QString configButtonHint() { return tr("設定を変更します"); }

    // A run.
    static QString calculating() { return tr("ハッシュ計算中..."); }
    static QString typeLabel() { return tr("タイプ："); }
    static QString fileLabel() { return tr("ファイル："); }
    static QString done() { return tr("ハッシュ計算完了"); }
    static QString cancelled() { return tr("中断しました"); }
    static QString noFileName() { return tr("ファイル名が指定されていません"); }
    static QString noCompareValue() { return tr("比較用のハッシュが入力されていません"); }
    static QString noMethod() { return tr("ハッシュの計算方法が選択されていません"); }
    // "ファイルの読み込みに失敗しました", followed by the reason in parentheses.
    static QString readFailed(ReadFailure reason);
    // The reason alone, as the verify window also gives it.
    static QString readFailureReason(ReadFailure reason);

    // Progress: "ハッシュ計算中... 546.60MB / 1.50GB (35%) " and, after the first second,
    // "312MB/s 残り3秒".
    static QString progress(const QString& done, const QString& total, int percent) {
        return tr("ハッシュ計算中... %1 / %2 (%3%) ").arg(done, total).arg(percent);
    }
    static QString speed(const QString& size) { return tr("%1/s").arg(size); }
    static QString secondsLeft(qint64 seconds) { return tr("残り%1秒").arg(seconds); }
    static QString minutesLeft(qint64 minutes, qint64 seconds) {
        return tr("残り%1分%2秒").arg(minutes).arg(seconds);
    }
    static QString hoursLeft(qint64 hours, qint64 minutes) {
        return tr("残り%1時間%2分").arg(hours).arg(minutes);
    }

    // Compare.
    static QString match() { return tr("一致しました"); }
    static QString mismatch() { return tr("一致しませんでした"); }
    // Title of the desktop notice that carries a verdict where there is no tray.
    static QString verdictTitle() { return tr("比較結果"); }
    // What a verdict was reached on, when it is not the file and method now chosen.
    static QString comparedPasted() { return tr("貼り付けた値"); }
    static QString comparedFile(const QString& fileName, const QString& method) {
        return tr("%1 の %2").arg(fileName, method);
    }
    // A value as long as the results of several methods, matched as none of them.
    static QString comparedMethods(const QStringList& methods) {
        return tr("%1 のいずれでも").arg(methods.join(QStringLiteral("・")));
    }
    static QString verdictOn(const QString& verdict, const QString& what) {
        return tr("%1（%2）").arg(verdict, what);
    }
    // The value in the comparison field, when a checksum file's value is compared with it.
    static QString comparedTyped() { return tr("入力した値"); }
    static QString sourcesBoth(const QString& first, const QString& second) {
        return tr("%1・%2").arg(first, second);
    }
    // Two verdicts of one run that differ: the mismatch first.
    static QString verdictPair(const QString& first, const QString& second) {
        return tr("%1、%2").arg(first, second);
    }
    // `verdict` followed by what qualifies it.
    static QString verdictWith(const QString& verdict, const QString& note) {
        return tr("%1 — %2").arg(verdict, note);
    }
    // A pasted checksum line names another file than the one named.
    static QString otherLineName(const QString& name) {
        return tr("貼り付けた行のファイル名は %1 です").arg(name);
    }
    // Comparison texts that are no value to compare.
    static QString notAHashValue() {
        return tr(
            "比較用の値がハッシュではありません（16進数の値かチェックサムファイルの行を"
            "入力してください）");
    }
    // Names the lengths the methods of the method list give, so that the list never goes stale.
    static QString noMethodOfLength(int digits);
    // The hint of the comparison field's label while it holds a checksum file's value.
    static QString listedValueHint(const QString& checksumFile) {
        return tr("%1 に記載された値です。").arg(checksumFile);
    }

    // Checksum files beside the named file that give no value to compare with.
    // The status after a run of a file that no checksum file beside it lists.
    static QString doneWithoutList() {
        return tr("ハッシュ計算完了（チェックサムファイルが見つかりません）");
    }
    static QString noListHint() {
        return tr(
            "ハッシュの比較用です。SHA256SUMS などのチェックサムファイルをファイルと同じ"
            "フォルダーに置くか、公開されている値を貼り付けてください。");
    }
    static QString listsDisagree(const QStringList& checksumFiles) {
        return tr("チェックサムファイルの値が食い違っています（%1）")
            .arg(checksumFiles.join(QStringLiteral("・")));
    }

    // The explorer's file list.
    static QString nameColumn() { return tr("名前"); }
    static QString sizeColumn() { return tr("サイズ"); }
    static QString typeColumn() { return tr("種類"); }
    static QString modifiedColumn() { return tr("更新日時"); }

    // The about box.
    static QString aboutTitle() { return tr("バージョン情報"); }
    static QString version(const QString& number) { return tr("Ver.%1").arg(number); }
    static QString ok() { return tr("OK"); }
};
