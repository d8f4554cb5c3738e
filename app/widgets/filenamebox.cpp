/*
 * Keeps the history in the combo box's own items, which both the pop-up completer and the inline
 * proposal read. A key press passes eventFilter() first, which notes whether it deletes; then the
 * line edit changes its text and textEdited calls appendCompletion(), which proposes the rest of a
 * match as a selection.
 */
#include "filenamebox.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

FileNameBox::FileNameBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);  // entries come only from started runs
    setMaxVisibleItems(5);
    setDuplicatesEnabled(false);

    auto* completer = new QCompleter(model(), this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setMaxVisibleItems(5);
    setCompleter(completer);

    lineEdit()->setAcceptDrops(false);  // a dropped file is hashed by the window
    lineEdit()->installEventFilter(this);
    // textEdited comes from the user's edits, not from setText(), so the text that
    // appendCompletion() sets does not call it again.
    connect(lineEdit(), &QLineEdit::textEdited, this, &FileNameBox::appendCompletion);
}

void FileNameBox::addToHistory(const QString& text) {
    const QLocale locale;
    const QString folded = locale.toLower(text);
    for (int row = 0; row < count(); ++row) {
        if (locale.toLower(itemText(row)) == folded) {
            return;
        }
    }
    // The first item added to an empty combo box becomes current and replaces the text in the
    // field, so the text is saved and put back.
    const QString current = currentText();
    addItem(text);
    setEditText(current);
}

QStringList FileNameBox::history() const {
    QStringList entries;
    for (int row = 0; row < count(); ++row) {
        entries << itemText(row);
    }
    return entries;
}

void FileNameBox::appendCompletion(const QString& typed) {
    // After Backspace or Delete the user is taking text away; proposing it again would
    // make deleting impossible.
    if (typed.isEmpty() || lastKeyDeleted_ || lineEdit()->cursorPosition() != typed.size()) {
        return;
    }
    for (int row = 0; row < count(); ++row) {
        const QString entry = itemText(row);
        if (entry.size() > typed.size() && entry.startsWith(typed, Qt::CaseInsensitive)) {
            // The typed letters keep their case: REP against report.txt gives REPort.txt, with the
            // last 10 - 3 = 7 characters selected, so the next character typed replaces them.
            lineEdit()->setText(typed + entry.mid(typed.size()));
            lineEdit()->setSelection(typed.size(), entry.size() - typed.size());
            return;
        }
    }
}

bool FileNameBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        lastKeyDeleted_ = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete;
        // Tab takes an inline proposal: the appended rest stays and the cursor goes to the end.
        if (key->key() == Qt::Key_Tab && lineEdit()->hasSelectedText() &&
            lineEdit()->selectionStart() + lineEdit()->selectedText().size() ==
                lineEdit()->text().size()) {
            lineEdit()->deselect();
            lineEdit()->end(false);
            if (completer() && completer()->popup()) {
                completer()->popup()->hide();
            }
            // Consumes the Tab, which would otherwise move the focus away.
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}
