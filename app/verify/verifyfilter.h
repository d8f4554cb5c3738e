// The rows of a VerifyModel that the verify window shows, in the order it asks for: all of them,
// all but the missing files, or only the problems (mismatches, missing and unreadable files).
// Rows are sorted by the run's own values, not by their texts: names by their bytes, methods by
// their number, sizes by bytes, progress by percent and results by severity (mismatches first,
// OK last). Rows that change while filtered or sorted move as the model reports its changes.
#pragma once

#include <QSortFilterProxyModel>

#include "listrun.h"

class VerifyModel;

class VerifyFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    // `model` is the source and outlives the filter.
    explicit VerifyFilter(VerifyModel* model, QObject* parent = nullptr);

    void setHideMissing(bool hide);
    void setProblemsOnly(bool only);
    bool showsProblemsOnly() const { return problemsOnly_; }

    // Where a result sorts, lowest first: mismatches, missing, unreadable, cancelled, running,
    // waiting, OK.
    static int severity(ListRun::State state);
    static bool isProblem(ListRun::State state);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    const VerifyModel* model_;
    bool hideMissing_ = false;
    bool problemsOnly_ = false;
};
