#include "file_check.h"

#include <atomic>
#include <mutex>
#include <thread>

#include <QString>

#include "enginekeys.h"
#include "hashcompare.h"
#include "listedvalue.h"
#include "sumworks.hpp"
#include "uitext.h"

struct FileCheck::State {
    std::string path;
    Poster post;
    Callbacks callbacks;
    std::atomic<bool> cancelled{false};
    int64_t size = 0;
    int lastPercent = -1;
    std::unique_ptr<sumworks::EngineJob> job;
};

namespace {

FileCheck::Result lookBeside(const std::string& path, const std::string& value) {
    FileCheck::Result result;
    result.value = value;
    const ListedValue listed = ListedValue::find(QString::fromStdString(path), {});
    if (listed.found()) {
        const bool match =
            QString::fromStdString(value).compare(listed.expected, Qt::CaseInsensitive) == 0;
        result.verdict =
            UiText::verdictOn(match ? UiText::match() : UiText::mismatch(), listed.checksumFile)
                .toStdString();
        result.tone = match ? FileCheck::Tone::Match : FileCheck::Tone::Mismatch;
    }
    return result;
}

}  // namespace

FileCheck::FileCheck(const std::string& path, int method, Poster post, Callbacks callbacks)
    : state_(std::make_shared<State>()) {
    state_->path = path;
    state_->post = std::move(post);
    state_->callbacks = std::move(callbacks);
    std::weak_ptr<State> weak = state_;
    auto deliver = [weak](std::function<void(State&)> work) {
        auto state = weak.lock();
        if (!state) {
            return;
        }
        state->post([weak, work = std::move(work)] {
            if (auto alive = weak.lock(); alive && !alive->cancelled) {
                work(*alive);
            }
        });
    };
    state_->job = std::make_unique<sumworks::EngineJob>(
        EngineKeys::take(), [weak, deliver](const sumworks::Notice& notice) {
            auto state = weak.lock();
            if (!state || state->cancelled) {
                return;
            }
            if (notice.kind == sumworks::Notice::Start) {
                state->size = notice.value;
            } else if (notice.kind == sumworks::Notice::Update && state->size > 0) {
                const int percent = int(notice.value * 100 / state->size);
                if (percent != state->lastPercent) {
                    state->lastPercent = percent;
                    deliver([percent](State& s) { s.callbacks.progress(percent / 100.0); });
                }
            } else if (notice.kind == sumworks::Notice::Done) {
                std::thread([weak, deliver, path = state->path, value = notice.result] {
                    Result result = lookBeside(path, value);
                    deliver([result](State& s) { s.callbacks.finished(result); });
                }).detach();
            } else if (notice.kind == sumworks::Notice::Failed) {
                Result result;
                result.failed = true;
                result.failure = "読み込みエラー";
                deliver([result](State& s) { s.callbacks.finished(result); });
            }
        });
    if (state_->job->start(path.c_str(), method).status != sumworks::EngineJob::Status::Started) {
        Result result;
        result.failed = true;
        result.failure = "ファイルを開けません";
        deliver([result](State& s) { s.callbacks.finished(result); });
    }
}

FileCheck::~FileCheck() {
    state_->cancelled = true;
    state_->job.reset();
}
