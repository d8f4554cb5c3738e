// The explorer panel: a folder tree and, beside it, the files of the chosen folder in a
// details list. Choosing a file here only names it; nothing here opens or runs a file.
#pragma once

#include <QFrame>
#include <QPersistentModelIndex>

class QDateTime;
class QFileSystemModel;
class QModelIndex;
class QSplitter;
class QTableView;
class QTreeView;

class ExplorerPanel : public QFrame {
    Q_OBJECT
public:
    explicit ExplorerPanel(QWidget* parent = nullptr);

    // The file list's size and date columns: "512 バイト", "1.21 MiB", "2026/12/16 9:05".
    static QString sizeText(qint64 bytes);
    static QString dateText(const QDateTime& time);

    // Selects `folder` in the tree and lists its files.
    void showFolder(const QString& folder);
    // Shows the folder of the file `path` (relative to the current folder) with the file
    // selected, once the list has it; nothing happens when it is not an existing file.
    void showFile(const QString& path);
    // The absolute path of the selected file, or empty when no file is selected.
    QString selectedFilePath() const;
    // The two views, for callers that drive them directly.
    QTableView* fileList() const { return list_; }
    QTreeView* folderTree() const { return tree_; }

signals:
    void fileClicked();
    void fileDoubleClicked();
    // The user asked for the list's context menu at `globalPos`; the row under it is selected.
    void fileMenuRequested(const QPoint& globalPos);

private:
    void folderChosen(const QModelIndex& index);
    void selectPendingFile();
    // Scrolls the list back to the file selected for the caller, which the model's sorting of
    // the rows it reads in moves out of sight; stops once the user scrolls or selects another.
    void keepFollowedInSight();
    // The same for the tree and the folder shown: the tree reads and sorts the folders above it
    // and beside it after it was scrolled, which moves the folder out of sight.
    void keepFolderInSight();

    QFileSystemModel* folders_;
    QFileSystemModel* files_;
    QTreeView* tree_;
    QSplitter* splitter_;
    QTableView* list_;
    // The file to select once its folder has been read.
    QString pendingFile_;
    // The file selected for the caller or clicked, while the list keeps it in sight.
    QPersistentModelIndex followed_;
    // The folder shown for the caller, while the tree keeps it in sight.
    QPersistentModelIndex followedFolder_;
};
