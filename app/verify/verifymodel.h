// The rows of the verify window: one per entry of a ListRun's list, read from the run as they
// are asked for, so that a list of hundreds of thousands of entries costs a few bytes a row here
// and nothing is built for rows never shown. Changes are gathered and told to the views a few
// times a second, not once per notice; a view's work for a change grows with the rows it spans,
// so a batch of many rows goes out at once rather than growing into a long pause.
#pragma once

#include <QAbstractTableModel>
#include <QByteArrayView>
#include <QColor>
#include <QList>
#include <utility>
#include <vector>

#include "listrun.h"

class QTimer;

class VerifyModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, MethodColumn, SizeColumn, ProgressColumn, ResultColumn, ColumnCount };

    // How often the views hear of changes at most, unless this many rows changed.
    static constexpr int kRefreshMs = 200;
    static constexpr int kRefreshRows = 4096;

    // `run` outlives the model.
    explicit VerifyModel(const ListRun* run, QObject* parent = nullptr);

    // Shows the run's current list; `nameStarts` has, for each entry, where the name as the
    // checksum file writes it begins in the entry's path.
    void setList(QList<int> nameStarts);
    void clear();
    // Adds rows for entries the run took in after the others (a list that grows while it goes).
    void appendList(const QList<int>& nameStarts);
    const QList<int>& nameStarts() const { return nameStarts_; }
    // Rows `first` to `last` changed; the views hear of it within kRefreshMs.
    void touch(int first, int last);
    void touch(int row) { touch(row, row); }
    // Tells the views of every change now.
    void flush();

    const ListRun* run() const { return run_; }
    // The name of `row` as the checksum file writes it, in its own bytes.
    QByteArrayView nameBytes(int row) const;
    // The name as text: invalid UTF-8 bytes are written as \xNN.
    QString name(int row) const;
    // The name as the list shows it: name(), a line feed or carriage return in it written as \n
    // or \r, so that it stays on one row.
    QString shownName(int row) const;
    // How much of `row` is hashed as the progress column shows it; -1 before its run began.
    int percentOf(int row) const;

    // The colour of a result: the main window's status colours for verdicts.
    static QColor colourOf(ListRun::State state);
    // Entries not checked, and other things of no weight.
    static QColor quietColour() { return {0xB0, 0xB0, 0xB0}; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    // Sorts and joins the changed ranges, and keeps a few of them.
    void mergeChanges();

    const ListRun* run_;
    QList<int> nameStarts_;
    // Ranges of rows changed since the views last heard (first, last), and how many rows they
    // hold at most: runs change rows far from where the look at the files decides them.
    std::vector<std::pair<int, int>> changes_;
    int changedRows_ = 0;
    QTimer* refresh_ = nullptr;
};
