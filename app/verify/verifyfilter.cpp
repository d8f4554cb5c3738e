/*
 * Decides which rows of a VerifyModel are shown and how they sort, reading values from the model's
 * run and not from displayed text. The setters change a flag and have the rows filtered again, and
 * filterAcceptsRow() then reads both flags. Both it and lessThan() compare row numbers with the
 * run's count before asking for values, because run and model can differ in length for a while.
 */
#include "verifyfilter.h"

#include <QByteArrayView>

#include "verifymodel.h"

VerifyFilter::VerifyFilter(VerifyModel* model, QObject* parent)
    : QSortFilterProxyModel(parent), model_(model) {
    setSourceModel(model);
}

void VerifyFilter::setHideMissing(bool hide) {
    if (hide != hideMissing_) {
        hideMissing_ = hide;
        invalidateRowsFilter();
    }
}

void VerifyFilter::setProblemsOnly(bool only) {
    if (only != problemsOnly_) {
        problemsOnly_ = only;
        invalidateRowsFilter();
    }
}

int VerifyFilter::severity(ListRun::State state) {
    return EntryStates::of(state).severity;
}

bool VerifyFilter::isProblem(ListRun::State state) {
    return EntryStates::of(state).problem;
}

bool VerifyFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (!hideMissing_ && !problemsOnly_) {
        return true;
    }
    const ListRun* run = model_->run();
    // The run may hold another list already while this one is still shown.
    if (sourceRow >= run->count()) {
        return true;
    }
    const ListRun::State state = run->state(sourceRow);
    // This test comes first, so with both flags set a missing file stays hidden even when it
    // counts as a problem.
    if (hideMissing_ && state == ListRun::State::Missing) {
        return false;
    }
    return !problemsOnly_ || isProblem(state);
}

bool VerifyFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const int a = left.row();
    const int b = right.row();
    const ListRun* run = model_->run();
    if (a >= run->count() || b >= run->count()) {
        // The run has no value for at least one of these rows, so list order decides.
        return a < b;
    }
    // Equal keys keep the list's order, so that rows do not swap places as results arrive.
    const auto byKey = [a, b](auto keyA, auto keyB) { return keyA != keyB ? keyA < keyB : a < b; };
    switch (left.column()) {
        case VerifyModel::NameColumn: {
            const int order = model_->nameBytes(a).compare(model_->nameBytes(b));
            return order != 0 ? order < 0 : a < b;
        }
        case VerifyModel::MethodColumn:
            return byKey(run->entry(a).method, run->entry(b).method);
        case VerifyModel::SizeColumn:
            return byKey(run->size(a), run->size(b));
        case VerifyModel::ProgressColumn:
            // In ascending order, rows 3 and 7 both at 40 percent give 3 before 7.
            return byKey(model_->percentOf(a), model_->percentOf(b));
        case VerifyModel::ResultColumn:
            return byKey(severity(run->state(a)), severity(run->state(b)));
        default:
            return a < b;
    }
}
