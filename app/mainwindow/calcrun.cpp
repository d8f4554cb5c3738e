#include "calcrun.h"

#include <QFile>
#include <cstring>

#include "noticerelay.h"
#include "sumworks.h"

namespace {

// Written by an engine thread while a run goes, read here after the done notice; static, so
// that a run still ending after its CalcRun is gone writes into live memory.
char resultBuffer[CalcRun::kResultSize];

// Serial numbers of runs, never reused within the process, so that a late notice of an
// earlier run is never taken for the current run's.
int32_t lastRunSerial = 0;

}  // namespace

CalcRun::CalcRun(QObject* parent) : QObject(parent) {
    NoticeRelay::attach(this);
}

CalcRun::~CalcRun() {
    NoticeRelay::detach(this);
    if (running_) {
        IO_Cansel(kJobKey, 1);
    }
}

CalcRun::Start CalcRun::start(const QString& path, int method) {
    // The engine takes at most 1,023 bytes of path; a longer one is refused, never cut.
    const QByteArray nativePath = QFile::encodeName(path);
    if (nativePath.size() > kMaxPathBytes) {
        return Start::PathTooLong;
    }
    // The engine refuses a job whose previous run has not ended yet (a cancel that is still
    // winding down).
    if (IO_Initialize(kJobKey) == 0) {
        return Start::EngineBusy;
    }
    if (nativePath.contains('\0') || IO_Input_Set(kJobKey, nativePath.constData(), 1, 0) == 0) {
        openFailure_ = ReadFailures::diagnose(nativePath);
        return Start::OpenFailed;
    }
    resultBuffer[0] = '\0';  // no earlier result can pass for this run's
    const int32_t serial = ++lastRunSerial;
    if (IO_Output_Set(kJobKey, resultBuffer, 0, 0) == 0 ||
        IO_CallBack(kJobKey, &CalcRun::callback, serial, 0) == 0 ||
        HashCalc(kJobKey, method, 1, 0) == 0) {
        return Start::EngineBusy;
    }
    runSerial_ = serial;
    cancelled_ = false;
    running_ = true;
    totalBytes_ = 0;
    clock_.start();
    return Start::Started;
}

void CalcRun::cancel() {
    IO_Cansel(kJobKey, 1);
    cancelled_ = true;
    running_ = false;
}

int32_t CalcRun::callback(int32_t kind, int64_t value, int32_t, int32_t user1, int32_t) {
    NoticeRelay::post(kind, value, user1);
    return 0;
}

void CalcRun::handleNotice(int32_t kind, int64_t value, int32_t runSerial) {
    if (runSerial == 0 || runSerial != runSerial_) {
        return;
    }
    // Progress of a cancelled run that the engine sent before it stopped would overwrite
    // "cancelled"; a late done notice still shows its result, since that run did complete.
    if (cancelled_ && (kind == SW_PROGRESS_START || kind == SW_PROGRESS_UPDATE)) {
        return;
    }
    switch (kind) {
        case SW_PROGRESS_START:
            totalBytes_ = value;
            clock_.start();
            emit begun(value);
            break;
        case SW_PROGRESS_UPDATE:
            emit progressed(value, totalBytes_, clock_.elapsed());
            break;
        case SW_PROGRESS_DONE:
            running_ = false;
            emit finished(QString::fromLatin1(
                resultBuffer, static_cast<qsizetype>(strnlen(resultBuffer, kResultSize))));
            break;
        case SW_PROGRESS_FAILED:
            running_ = false;
            emit failed(ReadFailure::ReadError);
            break;
        default:  // a cancelled run, or a notice this program does not know
            break;
    }
}
