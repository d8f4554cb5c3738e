#include "uitext.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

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
            break;
    }
    return tr("読み取り中にエラーが発生しました");
}

QString UiText::readFailed(ReadFailure reason) {
    return tr("ファイルの読み込みに失敗しました（%1）").arg(readFailureReason(reason));
}

QString UiText::wrapString(const QString& text, int width) {
    if (width < 1 || text.size() <= width) {
        return text;
    }
    QStringList pieces;
    for (qsizetype start = 0; start < text.size(); start += width) {
        pieces << text.mid(start, width);
    }
    return pieces.join(lineBreak());
}

QString UiText::signatureProblem(const signatures::SignatureReport& report) {
    using signatures::Problem;
    switch (report.problem) {
        case Problem::TooLarge:
            return tr("署名ファイルが大きすぎます");
        case Problem::ReadError:
            return tr("署名ファイルを読めません（%1）")
                .arg(QString::fromLocal8Bit(std::strerror(report.error)));
        case Problem::NoSignature:
            return tr("このファイルに対する署名が見つかりません");
        case Problem::TooManySignatures:
            return tr("署名が多すぎます");
        case Problem::UnsupportedAlgorithm:
            return tr("gpg の知らない公開鍵方式です");
        case Problem::UnusableKey:
            return tr("gpg が鍵 ID %1 を使えません").arg(QString::fromStdString(report.keyId));
        case Problem::Malformed:
            return tr("gpg が署名を受け付けません（%1）")
                .arg(QString::fromStdString(report.detail));
        case Problem::TimedOut:
            return tr("gpg の応答がなく、中止しました");
        case Problem::NotAvailable:
            if (report.scheme != signatures::SignatureScheme::OpenPgp) {
                return tr("署名を確認できません（%1）").arg(QString::fromStdString(report.detail));
            }
            return tr("gpg を実行できません（%1）").arg(QString::fromStdString(report.detail));
        case Problem::BadForm:
            return tr("signify または minisign の署名として読めません（%1）")
                .arg(QString::fromStdString(report.detail));
        case Problem::None:
            break;
    }
    return tr("署名を読めません");
}

QString UiText::keyFileSigner(const signatures::SignatureReport& report) {
    const QString name = QFileInfo(QFile::decodeName(report.source.keyring.c_str())).fileName();
    if (report.scheme == signatures::SignatureScheme::Minisign && !report.keyComment.empty()) {
        return tr("%1（%2）").arg(name, QString::fromStdString(report.keyComment));
    }
    return name;
}

QString UiText::signerKey(const signatures::SignatureReport& report) {
    if (report.source.kind == signatures::KeySource::Kind::KeyFile) {
        QString tip = tr("署名者: %1").arg(keyFileSigner(report)) + lineBreak() +
                      tr("鍵番号: %1").arg(QString::fromStdString(report.keyId)) + lineBreak() +
                      tr("鍵ファイル: %1").arg(QFile::decodeName(report.source.keyring.c_str()));
        if (!report.trustedComment.empty()) {
            tip += lineBreak() +
                   tr("信頼済みコメント: %1").arg(QString::fromStdString(report.trustedComment));
        }
        return tip;
    }
    QString tip = tr("署名者: %1").arg(QString::fromStdString(report.userId)) + lineBreak() +
                  tr("鍵の指紋: %1").arg(QString::fromStdString(report.fingerprint));
    const QString keyring = QString::fromStdString(report.source.keyring);
    const QString package = QString::fromStdString(report.source.package);
    switch (report.source.kind) {
        case signatures::KeySource::Kind::KeyringFile:
            tip += lineBreak() + (package.isEmpty() ? tr("鍵束: %1").arg(keyring)
                                                    : tr("鍵束: %1（%2）").arg(keyring, package));
            break;
        case signatures::KeySource::Kind::UserKeyring:
            tip += lineBreak() + tr("鍵束: GnuPG の鍵束 %1").arg(keyring);
            break;
        case signatures::KeySource::Kind::KeyFile:
        case signatures::KeySource::Kind::None:
            break;
    }
    return tip;
}
