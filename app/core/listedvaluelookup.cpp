#include "listedvaluelookup.h"

#include <QtConcurrent/QtConcurrentRun>
#include <utility>

ListedValueLookUp::ListedValueLookUp(QObject* parent) : QObject(parent) {}

void ListedValueLookUp::start(const QString& path) {
    if (current_ != nullptr && currentPath_ == path) {
        return;
    }
    drop();
    // Up to 64 files are read, maybe over a slow network: never on the caller's thread.
    currentPath_ = path;
    current_ = new Watcher(this);
    connect(current_, &Watcher::finished, this, [this, read = current_] { take(read); });
    current_->setFuture(QtConcurrent::run(&ListedValue::find, path, options_));
}

void ListedValueLookUp::drop() {
    dropFileCheck();
    if (current_ == nullptr) {
        return;
    }
    // The pool thread finishes its reading (and gpg its check) all the same, without holding
    // the caller; its answer is never reported.
    if (!held_ || held_->read != current_) {
        current_->disconnect(this);
        current_->deleteLater();
    }
    current_ = nullptr;
    currentPath_.clear();
}

bool ListedValueLookUp::holdStart(const QString& startPath) {
    if (current_ == nullptr) {
        return false;
    }
    held_ = HeldStart{startPath, current_};
    return true;
}

void ListedValueLookUp::take(Watcher* read) {
    read->deleteLater();
    if (read == current_) {
        const ListedValue value = read->result();
        const QString path = std::exchange(currentPath_, QString());
        current_ = nullptr;
        if (value.filePath == path) {
            if (value.fileSignaturePending) {
                // gpg reads the whole file: the run goes on meanwhile, and dropping the check
                // leaves it to end on its pool thread.
                fileCheck_ = new FileCheck(this);
                connect(fileCheck_, &FileCheck::finished, this, [this, check = fileCheck_, path] {
                    check->deleteLater();
                    fileCheck_ = nullptr;
                    emit fileSignatureChecked(path, check->result());
                });
                fileCheck_->setFuture(
                    QtConcurrent::run(&ListedValue::checkFileSignature, path, options_));
            }
            emit found(value);
        }
    }
    if (held_ && held_->read == read) {
        emit readEnded(std::exchange(held_, std::nullopt)->path);
    }
}

void ListedValueLookUp::dropFileCheck() {
    if (fileCheck_ != nullptr) {
        fileCheck_->disconnect(this);
        fileCheck_->deleteLater();
        fileCheck_ = nullptr;
    }
}
