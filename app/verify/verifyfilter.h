// The rows of a VerifyModel that the verify window shows: all of them, or all but the missing
// files. Rows that become missing while they are hidden go as the model reports its changes.
#pragma once

#include <QSortFilterProxyModel>

class VerifyModel;

class VerifyFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    // `model` is the source and outlives the filter.
    explicit VerifyFilter(VerifyModel* model, QObject* parent = nullptr);

    void setHideMissing(bool hide);
    bool hidesMissing() const { return hideMissing_; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    const VerifyModel* model_;
    bool hideMissing_ = false;
};
