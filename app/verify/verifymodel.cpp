/*
 * Presents a run's entries as table rows, reading each cell from the run when a view asks for it
 * and storing the offset at which each name starts in its path. Rows arrive through setList() or
 * appendList(). Later changes come in through touch(), which collects row ranges until a row limit
 * or a timer makes flush() report them to the views. Row n here must be entry n of the run, as the
 * same number is used for both.
 */
#include "verifymodel.h"

#include <QFile>
#include <QStringDecoder>
#include <QTimer>
#include <algorithm>
#include <string>
#include <string_view>

#include "methodnames.h"
#include "name_escape.h"
#include "progresstext.h"
#include "statuscolours.h"
#include "uitext.h"
#include "verifytext.h"

namespace {

// Changed ranges kept apart; more are joined across their smallest gaps.
constexpr size_t kChangeRanges = 8;

// `bytes` as text: UTF-8 as it stands, any byte that is not part of valid UTF-8 as \xNN, so that
// names of a list written in another encoding stay told apart.
QString readableName(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (!decoder.hasError()) {
        return text;
    }
    text.clear();
    qsizetype i = 0;
    // Each round copies the valid stretch from i and escapes the byte that ended it. For the bytes
    // a, 0xFF, b the first round adds "a" and \xff, the second adds "b".
    while (i < bytes.size()) {
        // The longest stretch that decodes cleanly, then one byte escaped.
        qsizetype end = i;
        qsizetype good = i;
        while (end < bytes.size()) {
            const auto lead = static_cast<unsigned char>(bytes[end]);
            // The lead byte gives the length to try: 0x41 means one byte, 0xC3 two, 0xE2 three. It
            // is only a guess, which the decoder then confirms or rejects.
            const qsizetype length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            if (end + length > bytes.size()) {
                break;
            }
            QStringDecoder one(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString piece = one.decode(bytes.sliced(end, length));
            // Bytes 0x80 to 0xC1 are continuation bytes or overlong starts, so none of them can
            // begin a UTF-8 character.
            if (one.hasError() || (lead >= 0x80 && lead < 0xC2)) {
                break;
            }
            end += length;
            good = end;
        }
        text += QString::fromUtf8(bytes.sliced(i, good - i));
        // Either one byte is escaped and passed over or the end has been reached, so i moves on in
        // each round and the loop ends.
        if (good < bytes.size()) {
            text += QStringLiteral("\\x%1").arg(static_cast<unsigned char>(bytes[good]), 2, 16,
                                                QLatin1Char('0'));
            i = good + 1;
        } else {
            i = good;
        }
    }
    return text;
}

// `bytes` as readableName() shows them, a line feed or carriage return in them written as \n or
// \r (and a backslash then as \\) as the checksum lines write them: a name stays on its row.
QString shownName(QByteArrayView bytes) {
    const std::string_view name(bytes.data(), static_cast<size_t>(bytes.size()));
    if (name.find_first_of("\n\r") == std::string_view::npos) {
        return readableName(bytes);
    }
    // Escaping works on the raw bytes before they are decoded; the other way round, the backslash
    // of each \xNN would be doubled too.
    const std::string escaped = checksums::EscapeName(name);
    return readableName(QByteArrayView(escaped.data(), static_cast<qsizetype>(escaped.size())));
}

}  // namespace

VerifyModel::VerifyModel(const ListRun* run, QObject* parent)
    : QAbstractTableModel(parent), run_(run), refresh_(new QTimer(this)) {
    // touch() starts this timer only when it is idle, so further changes do not push back a
    // refresh that is already due.
    refresh_->setSingleShot(true);
    refresh_->setInterval(kRefreshMs);
    connect(refresh_, &QTimer::timeout, this, &VerifyModel::flush);
}

QColor VerifyModel::colourOf(ListRun::State state) {
    switch (EntryStates::of(state).tone) {
        case EntryTone::Match:
            return StatusColours::match();
        case EntryTone::Mismatch:
            return StatusColours::mismatch();
        case EntryTone::Warning:
            return StatusColours::warning();
        case EntryTone::Quiet:
            return quietColour();
        case EntryTone::Normal:
            break;
    }
    return StatusColours::normal();
}

void VerifyModel::setList(QList<int> nameStarts) {
    beginResetModel();
    nameStarts_ = std::move(nameStarts);
    // Pending ranges hold row numbers of the old list, and the reset makes views read everything
    // again anyway.
    changes_.clear();
    changedRows_ = 0;
    refresh_->stop();
    endResetModel();
}

void VerifyModel::clear() {
    setList({});
}

void VerifyModel::appendList(const QList<int>& nameStarts) {
    // An empty batch would announce a last row before the first. With 100 rows shown, a batch of
    // 50 is announced as rows 100 to 149; pending ranges stay valid because rows are added only at
    // the end.
    if (nameStarts.isEmpty()) {
        return;
    }
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(nameStarts.size()) - 1);
    nameStarts_.append(nameStarts);
    endInsertRows();
}

void VerifyModel::touch(int first, int last) {
    // Rows mostly change one after another: the last range grows.
    if (!changes_.empty() && first <= changes_.back().second + 1 &&
        last >= changes_.back().first - 1) {
        changes_.back().first = std::min(changes_.back().first, first);
        changes_.back().second = std::max(changes_.back().second, last);
    } else {
        changes_.emplace_back(first, last);
        // Merging waits for the 17th range and then leaves at most 8, which spares a sort on each
        // scattered change.
        if (changes_.size() > 2 * kChangeRanges) {
            mergeChanges();
        }
    }
    // A row touched twice counts twice, so this measures reported changes and not distinct rows.
    changedRows_ += last - first + 1;
    if (changedRows_ >= kRefreshRows) {
        flush();
    } else if (!refresh_->isActive()) {
        refresh_->start();
    }
}

void VerifyModel::mergeChanges() {
    // Sorted by first row, overlapping and adjoining ranges can be joined in one pass: 5 to 7, 1
    // to 3 and 4 to 4 become 1 to 7.
    std::sort(changes_.begin(), changes_.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& range : changes_) {
        if (!merged.empty() && range.first <= merged.back().second + 1) {
            merged.back().second = std::max(merged.back().second, range.second);
        } else {
            merged.push_back(range);
        }
    }
    // Ranges are now sorted and apart. Between 1 to 2, 5 to 6 and 20 to 21 the distances are 3 and
    // 14, so the first two would be joined as 1 to 6. Rows 3 and 4 are then reported without
    // having changed, which costs a repaint but shows nothing wrong.
    while (merged.size() > kChangeRanges) {
        size_t narrowest = 0;
        for (size_t gap = 1; gap + 1 < merged.size(); ++gap) {
            if (merged[gap + 1].first - merged[gap].second <
                merged[narrowest + 1].first - merged[narrowest].second) {
                narrowest = gap;
            }
        }
        merged[narrowest].second = merged[narrowest + 1].second;
        merged.erase(merged.begin() + static_cast<std::ptrdiff_t>(narrowest) + 1);
    }
    changes_ = std::move(merged);
}

void VerifyModel::flush() {
    refresh_->stop();
    mergeChanges();
    // The ranges are taken out and the counters reset before any signal goes out, so a slot that
    // calls touch() starts a new batch and leaves this loop alone.
    const std::vector<std::pair<int, int>> changes = std::move(changes_);
    changes_.clear();
    changedRows_ = 0;
    const int rows = rowCount();
    for (const auto& [first, last] : changes) {
        // Ranges are cut to the rows the model has: with 100 rows, 95 to 120 is reported as 95 to
        // 99, and 100 to 110 is dropped.
        if (first < rows) {
            // Names and methods never change; leaving them out also spares a tree view a look
            // at every row's children, which it takes for changes in the first column.
            emit dataChanged(index(first, SizeColumn),
                             index(std::min(last, rows - 1), ColumnCount - 1));
        }
    }
}

int VerifyModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(nameStarts_.size());
}

int VerifyModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Returns a view into the path without copying, so it must not outlive those bytes. For
// "/data/a.txt" with start 6 it covers "a.txt". The row must exist in both the model and the run,
// which data() checks beforehand.
QByteArrayView VerifyModel::nameBytes(int row) const {
    const QByteArray& path = run_->entry(row).path;
    const int start = nameStarts_.at(row);
    return QByteArrayView(path.constData() + start, path.size() - start);
}

QString VerifyModel::name(int row) const {
    return readableName(nameBytes(row));
}

QString VerifyModel::shownName(int row) const {
    return ::shownName(nameBytes(row));
}

int VerifyModel::percentOf(int row) const {
    // A complete state counts as 100 whatever percentage the run holds. Otherwise the run's value
    // may be negative, which data() shows as an empty cell.
    if (EntryStates::of(run_->state(row)).complete) {
        return 100;
    }
    return run_->percent(row);
}

QVariant VerifyModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    // The run may already hold another list while the views still show this one.
    if (!index.isValid() || row >= rowCount() || row >= run_->count()) {
        return {};
    }
    const ListRun::State state = run_->state(row);
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case NameColumn:
                    return shownName(row);
                case MethodColumn:
                    return hashMethodName(run_->entry(row).method);
                case SizeColumn: {
                    const qint64 size = run_->size(row);
                    if (size == ListRun::kUnknownSize) {
                        return QString();
                    }
                    // An unknown size left the cell empty above; any other negative size gets a
                    // text of its own.
                    return size >= 0 ? ProgressText::sizeText(size) : VerifyText::noSize();
                }
                case ProgressColumn: {
                    const int percent = percentOf(row);
                    return percent >= 0 ? QStringLiteral("%1%").arg(percent) : QString();
                }
                case ResultColumn:
                    // Hashed, skipped and unreadable rows need details from the run; the other
                    // states have a fixed text.
                    if (state == ListRun::State::Hashed) {
                        return QString::fromLatin1(run_->result(row));
                    }
                    if (state == ListRun::State::Skipped) {
                        return VerifyText::skipped(run_->entry(row).skip);
                    }
                    if (state == ListRun::State::Unreadable) {
                        return VerifyText::unreadable(run_->failure(row));
                    }
                    return VerifyText::state(state);
                default:
                    return {};
            }
        case Qt::ForegroundRole:
            if (index.column() == ResultColumn) {
                return colourOf(state);
            }
            return {};
        case Qt::ToolTipRole:
            if (index.column() == NameColumn) {
                // The tooltip gives the whole path, where the cell shows only the part from the
                // name's start.
                return ::shownName(run_->entry(row).path);
            }
            if (index.column() == ResultColumn && state == ListRun::State::Unreadable) {
                return UiText::readFailed(run_->failure(row));
            }
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() == SizeColumn || index.column() == ProgressColumn) {
                return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            }
            return {};
        default:
            return {};
    }
}

QVariant VerifyModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
        case NameColumn:
            return VerifyText::nameColumn();
        case MethodColumn:
            return VerifyText::methodColumn();
        case SizeColumn:
            return VerifyText::sizeColumn();
        case ProgressColumn:
            return VerifyText::progressColumn();
        case ResultColumn:
            return VerifyText::resultColumn();
        default:
            return {};
    }
}
