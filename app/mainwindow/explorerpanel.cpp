#include "explorerpanel.h"

#include <QAbstractFileIconProvider>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMimeDatabase>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

#include "progresstext.h"
#include "uifont.h"
#include "uitext.h"

namespace {

// Icons and type names from the file's kind and name only. The model asks for them on the GUI
// thread, and the stock provider reads the start of each file to guess its type: a file in
// /proc or on a stalled network share would hold the window.
class NameOnlyIconProvider : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QAbstractFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override { return icon(info.isDir() ? Folder : File); }
    QString type(const QFileInfo& info) const override {
        if (info.isDir()) {
            return QAbstractFileIconProvider::type(info);
        }
        // Matching by extension needs nothing but the name: "notes.txt" is described by its
        // ".txt", whatever the file holds.
        return QMimeDatabase()
            .mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension)
            .comment();
    }
};

// The file list's column titles in the program's language.
class FileListModel : public QFileSystemModel {
public:
    using QFileSystemModel::QFileSystemModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // Built once, on the first call, in the model's column order 0 to 3. Other sections, roles
        // and the vertical header fall through to the base class.
        static const QStringList titles = {UiText::nameColumn(), UiText::sizeColumn(),
                                           UiText::typeColumn(), UiText::modifiedColumn()};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < titles.size()) {
            return titles.at(section);
        }
        return QFileSystemModel::headerData(section, orientation, role);
    }

    // Sizes and dates in the Japanese form, whatever the desktop's language.
    QVariant data(const QModelIndex& index, int role) const override {
        // Only the displayed text is replaced. Sorting still uses the model's own sizes and times,
        // so "512 バイト" is not ordered as text against "1.21 MiB".
        if (role == Qt::DisplayRole && index.column() == kSizeColumn) {
            return ExplorerPanel::sizeText(size(index));
        }
        if (role == Qt::DisplayRole && index.column() == kModifiedColumn) {
            return ExplorerPanel::dateText(lastModified(index));
        }
        return QFileSystemModel::data(index, role);
    }

private:
    // Positions fixed by QFileSystemModel: name 0, size 1, type 2, modified 3. The titles in
    // headerData() follow the same order.
    static constexpr int kSizeColumn = 1;
    static constexpr int kModifiedColumn = 3;
};

// White views with black text; the selection keeps its colour when the list loses focus.
void styleView(QAbstractItemView* view) {
    view->setFont(UiFont::make(12));
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xF4, 0xF4, 0xF6));
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Button, QColor(0xEC, 0xEC, 0xEE));
    palette.setColor(QPalette::ButtonText, Qt::black);
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    }
    view->setPalette(palette);
    // The style draws no focus on these views: a blue frame shows which one Tab has reached.
    // Only the views themselves: their headers are item views too.
    view->setStyleSheet(
        QStringLiteral("QTreeView, QTableView { border: 2px solid #C8C8CC; }"
                       "QTreeView:focus, QTableView:focus { border: 2px solid #1E6FD0; }"));
    view->setDragEnabled(false);
    view->setAcceptDrops(false);
    view->setDragDropMode(QAbstractItemView::NoDragDrop);
}

}  // namespace

ExplorerPanel::ExplorerPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("PL_Shell"));
    setAutoFillBackground(true);

    // Stateless, shared by the models of every panel; they do not own it.
    static NameOnlyIconProvider iconProvider;
    folders_ = new QFileSystemModel(this);
    folders_->setIconProvider(&iconProvider);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders_->setRootPath(QDir::rootPath());

    files_ = new FileListModel(this);
    files_->setIconProvider(&iconProvider);
    files_->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    // Names can be edited in place to rename a file, as in a file manager.
    files_->setReadOnly(false);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("Splitter1"));
    splitter_->setHandleWidth(4);
    splitter_->setChildrenCollapsible(false);

    tree_ = new QTreeView(splitter_);
    tree_->setObjectName(QStringLiteral("ShellTreeView1"));
    tree_->setModel(folders_);
    for (int column = 1; column < folders_->columnCount(); ++column) {
        tree_->hideColumn(column);
    }
    tree_->setHeaderHidden(true);
    tree_->setIndentation(19);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    styleView(tree_);
    // A right click selects the folder under the pointer and offers no menu.
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree_, &QTreeView::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = tree_->indexAt(pos);
        if (index.isValid()) {
            tree_->setCurrentIndex(index);
        }
    });
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current != followedFolder_) {
                    followedFolder_ = QPersistentModelIndex();
                }
                folderChosen(current);
            });
    connect(folders_, &QFileSystemModel::directoryLoaded, this, &ExplorerPanel::keepFolderInSight,
            Qt::QueuedConnection);
    connect(folders_, &QAbstractItemModel::layoutChanged, this, &ExplorerPanel::keepFolderInSight,
            Qt::QueuedConnection);
    connect(tree_->verticalScrollBar(), &QAbstractSlider::rangeChanged, this,
            &ExplorerPanel::keepFolderInSight, Qt::QueuedConnection);
    connect(tree_->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this] { followedFolder_ = QPersistentModelIndex(); });

    list_ = new QTableView(splitter_);
    list_->setObjectName(QStringLiteral("ShellListView1"));
    list_->setModel(files_);
    list_->setShowGrid(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the list rather than going through every cell of every file; arrows move in it.
    list_->setTabKeyNavigation(false);
    list_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    list_->setSortingEnabled(true);
    list_->sortByColumn(0, Qt::AscendingOrder);
    list_->setWordWrap(false);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(18);
    list_->horizontalHeader()->setHighlightSections(false);
    list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list_->setColumnWidth(0, 220);
    list_->setColumnWidth(1, 80);
    list_->setColumnWidth(2, 90);
    list_->horizontalHeader()->setStretchLastSection(true);
    styleView(list_);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(files_, &QFileSystemModel::directoryLoaded, this, &ExplorerPanel::selectPendingFile);
    // A scroll asked for before the view has laid out new rows ends at the old range's end. The
    // scroll waits for the view's own handling of a new range or order to end: its header may
    // not place the new rows until then.
    connect(files_, &QAbstractItemModel::layoutChanged, this, &ExplorerPanel::keepFollowedInSight,
            Qt::QueuedConnection);
    connect(list_->verticalScrollBar(), &QAbstractSlider::rangeChanged, this,
            &ExplorerPanel::keepFollowedInSight, Qt::QueuedConnection);
    connect(list_->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this] { followed_ = QPersistentModelIndex(); });
    // A file clicked while the folder is still read in stays in sight as the rows are sorted.
    connect(list_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        followed_ = index;
        emit fileClicked();
    });
    // A double click names the file like a click does. It never opens the file: files are
    // checked here because they are not trusted yet.
    connect(list_, &QTableView::doubleClicked, this, &ExplorerPanel::fileDoubleClicked);
    connect(list_, &QTableView::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = list_->indexAt(pos);
        if (index.isValid()) {
            list_->selectRow(index.row());
        }
        emit fileMenuRequested(list_->viewport()->mapToGlobal(pos));
    });

    splitter_->addWidget(tree_);
    splitter_->addWidget(list_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({201, 509});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);

    showFolder(QDir::homePath());
}

QString ExplorerPanel::sizeText(qint64 bytes) {
    return ProgressText::sizeText(bytes);
}

QString ExplorerPanel::dateText(const QDateTime& time) {
    // "MM" and "dd" are padded but "H" is not, so five past nine on 3 January 2026 reads
    // "2026/01/03 9:05".
    return QLocale(QLocale::Japanese, QLocale::Japan)
        .toString(time, QStringLiteral("yyyy/MM/dd H:mm"));
}

void ExplorerPanel::showFolder(const QString& folder) {
    const QModelIndex index = folders_->index(folder);
    if (!index.isValid()) {
        return;
    }
    followedFolder_ = index;
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    tree_->expand(index);
    folderChosen(index);
}

void ExplorerPanel::keepFolderInSight() {
    if (!followedFolder_.isValid()) {
        return;
    }
    if (tree_->currentIndex() != followedFolder_) {
        followedFolder_ = QPersistentModelIndex();
        return;
    }
    tree_->scrollTo(followedFolder_, QAbstractItemView::PositionAtCenter);
}

void ExplorerPanel::showFile(const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile()) {
        return;
    }
    // Set before showFolder(), since folderChosen() keeps a pending file only if it lies in the
    // folder being chosen.
    pendingFile_ = file.absoluteFilePath();
    const QString folder = file.absolutePath();
    if (files_->rootPath() != folder) {
        showFolder(folder);
    }
    // Tried at once for a folder already listed, which may send no further load notice. If the row
    // is not there yet, the name stays pending.
    selectPendingFile();
}

void ExplorerPanel::selectPendingFile() {
    if (pendingFile_.isEmpty()) {
        return;
    }
    const QModelIndex index = files_->index(pendingFile_);
    // The model lists a folder's files a while after it was asked to.
    if (!index.isValid() || index.parent() != list_->rootIndex()) {
        return;
    }
    pendingFile_.clear();
    list_->selectRow(index.row());
    list_->scrollTo(index);
    followed_ = index;
}

void ExplorerPanel::keepFollowedInSight() {
    if (!followed_.isValid()) {
        return;
    }
    if (!list_->selectionModel()->isRowSelected(followed_.row(), followed_.parent())) {
        followed_ = QPersistentModelIndex();
        return;
    }
    list_->scrollTo(followed_);
}

void ExplorerPanel::folderChosen(const QModelIndex& index) {
    if (!index.isValid()) {
        return;
    }
    const QString folder = folders_->filePath(index);
    if (folder != QFileInfo(pendingFile_).absolutePath()) {
        pendingFile_.clear();
    }
    followed_ = QPersistentModelIndex();
    list_->clearSelection();
    list_->setRootIndex(files_->setRootPath(folder));
}

QString ExplorerPanel::selectedFilePath() const {
    // The list selects whole rows, one at a time, so there is at most one entry here.
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return {};
    }
    const QString path = files_->filePath(rows.first());
    return QFileInfo(path).absoluteFilePath();
}
