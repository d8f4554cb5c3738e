#include "verifyfilter.h"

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

bool VerifyFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    return !hideMissing_ || !model_->isMissing(sourceRow);
}
