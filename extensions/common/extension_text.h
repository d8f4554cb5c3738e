// The texts the file-manager extensions show: their menu entries and the properties tab. The
// verdicts, progress and failure texts are the program's own (UiText).
#pragma once

#include <QCoreApplication>
#include <QString>

class ExtensionText {
    Q_DECLARE_TR_FUNCTIONS(ExtensionText)
public:
    static QString checkHash() { return tr("ハッシュを確認"); }
    static QString checkHashTip() {
        return tr("Sumwise でファイルのハッシュを計算し、公開された値と比較します");
    }
    static QString verifyList() { return tr("チェックサムファイルを検証"); }
    static QString verifyListTip() {
        return tr("Sumwise でチェックサムファイルに記載されたファイルを検証します");
    }
    static QString makeList() { return tr("チェックサムファイルを作成"); }
    static QString makeListTip() {
        return tr("Sumwise で選んだファイルのハッシュをまとめて計算します");
    }

    // The properties tab.
    static QString pageTitle() { return tr("チェックサム"); }
    static QString methodLabel() { return tr("計算方法"); }
    static QString valueLabel() { return tr("ハッシュ"); }
    static QString publishedLabel() { return tr("公開されている値"); }
    static QString publishedHint() {
        return tr("配布元が公開しているハッシュやチェックサムファイルの行を貼り付けてください");
    }
    static QString openInProgram() { return tr("プログラムで開く"); }
    static QString launchFailed(const QString& reason) {
        return tr("Sumwise を起動できませんでした（%1）").arg(reason);
    }
};
