#include "verifytext.h"

QString VerifyText::state(VerifyRun::State state) {
    switch (state) {
        case VerifyRun::State::Waiting:
            return QString();
        case VerifyRun::State::Running:
            return running();
        case VerifyRun::State::Ok:
            return tr("OK");
        case VerifyRun::State::Mismatch:
            return tr("不一致");
        case VerifyRun::State::Missing:
            return tr("見つかりません");
        case VerifyRun::State::Unreadable:
            return tr("読めません");
        case VerifyRun::State::Cancelled:
            return tr("中止");
    }
    return QString();
}

QString VerifyText::summary(const VerifyRun::Summary& summary, bool running, bool missingHidden) {
    QString text = tr("%1 件中 OK %2").arg(summary.total).arg(summary.ok);
    const auto add = [&text](int count, const QString& label) {
        if (count > 0) {
            text += tr("、%1 %2").arg(label).arg(count);
        }
    };
    add(summary.mismatch, state(VerifyRun::State::Mismatch));
    add(summary.missing, state(VerifyRun::State::Missing));
    if (summary.missing > 0 && missingHidden) {
        text += tr("（非表示）");
    }
    add(summary.unreadable, state(VerifyRun::State::Unreadable));
    add(summary.cancelled, state(VerifyRun::State::Cancelled));
    if (running) {
        text = tr("検証中... %1").arg(text);
    }
    return text;
}
