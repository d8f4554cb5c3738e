/*
 * Gives a window its dark palette and a tree view its flat row layout, with functions that keep no
 * state between calls. apply() writes font and palette to the window itself, and child widgets
 * take them over by inheritance. setTextColour() then overrides one role on one widget, while
 * setUpList() and setTabChain() configure the view and the controls handed to them.
 */
#include "listwindowlook.h"

#include <QColor>
#include <QHeaderView>
#include <QPalette>
#include <QTreeView>
#include <QWidget>

#include "statuscolours.h"
#include "uifont.h"
#include "verifymodel.h"

namespace {

const QColor kBackColour(0x35, 0x35, 0x35);
const QColor kFieldColour(0x2C, 0x2C, 0x31);

}  // namespace

namespace ListWindowLook {

void apply(QWidget* window) {
    window->setFont(UiFont::make(12));
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, kBackColour);
    palette.setColor(QPalette::Base, kFieldColour);
    palette.setColor(QPalette::AlternateBase, kFieldColour.lighter(112));
    palette.setColor(QPalette::Button, kBackColour.lighter(115));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(role, StatusColours::normal());
    }
    // This has to follow the loop, which sets ButtonText for all colour groups and would overwrite
    // the disabled colour.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText,
                     VerifyModel::quietColour().darker(140));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

void setUpList(QTreeView* list, int resultWidth) {
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    // Rows of one height let the view place any row without measuring the others.
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    // The header must have its sections by now, so the view needs its model before setUpList() is
    // called.
    header->setSectionResizeMode(VerifyModel::NameColumn, QHeaderView::Stretch);
    header->resizeSection(VerifyModel::MethodColumn, 80);
    header->resizeSection(VerifyModel::SizeColumn, 90);
    header->resizeSection(VerifyModel::ProgressColumn, 60);
    header->resizeSection(VerifyModel::ResultColumn, resultWidth);
}

void setTabChain(const QList<QWidget*>& controls) {
    // For A, B, C this links A to B, then B to C; a list of one or none changes nothing.
    for (qsizetype i = 1; i < controls.size(); ++i) {
        QWidget::setTabOrder(controls.at(i - 1), controls.at(i));
    }
}

}  // namespace ListWindowLook
