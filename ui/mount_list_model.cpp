/*
 * Keeps the list's rows as a vector of Row values. Each row points at its MountpointEntry and
 * caches the cell texts, per-cell and per-row tooltips, tick, write note and latency mark. data()
 * derives text, tooltip, check state, icons, alignment and colours from a row and its entry, and
 * the setters emit dataChanged only when something actually changed. setData does not store ticks;
 * it forwards them as tickClicked, so the controller decides whether a tick takes effect. SortRows
 * reorders the rows by a caster-then-cell key, keeps persistent indexes on the same rows and
 * updates each entry's listRow.
 */
#include "ui/mount_list_model.h"

#include <QApplication>
#include <QStyle>
#include <algorithm>

#include "ui/gga_position_text.h"
#include "ui/mount_row_compare.h"

namespace corvane {
namespace {

// The headers are listed in column order, one for each of the kColumnCount columns.
const char* const kHeaders[MountListModel::kColumnCount] = {"마운트명", "버전", "BPS", "TCP",
                                                            "COM",      "저장", "지연"};

Qt::Alignment ColumnAlignment(int column) {
    // The name column is left-aligned and every other column is centred; all cells are centred
    // vertically.
    return (column == MountListModel::kName ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
}

}  // namespace

MountListModel::MountListModel(QObject* parent) : QAbstractTableModel(parent) {}

int MountListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int MountListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QColor MountListModel::RowBackground(const MountpointEntry& entry) {
    // Rows with a nonzero casterIndex use the reddish pair of colours and the rest use the bluish
    // pair; a ticked row takes the darker shade of its pair.
    const bool manual = entry.casterIndex != 0;
    if (entry.selected) return manual ? QColor(212, 190, 189) : QColor(190, 200, 211);
    return manual ? QColor(242, 220, 219) : QColor(220, 230, 241);
}

QColor MountListModel::StatusTextColour(const MountpointEntry& entry) {
    // A negative status shows red and streaming shows blue; any other status returns an invalid
    // colour so callers fall back to their default.
    const int status = entry.status.load(std::memory_order_relaxed);
    if (status < 0) return QColor(255, 0, 0);
    if (status == kStatusStreaming) return QColor(0, 0, 255);
    return {};
}

QVariant MountListModel::data(const QModelIndex& index, int role) const {
    // Indexes past the last row return an empty variant for every role.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return row.cells[static_cast<std::size_t>(index.column())];
        case Qt::ToolTipRole:
            return ToolTip(index.row(), index.column());
        case Qt::CheckStateRole:
            if (index.column() != kName) return {};
            return row.checked ? Qt::Checked : Qt::Unchecked;
        case Qt::DecorationRole:
            // The name of a mountpoint whose caster wants the position.
            if (index.column() == kName)
                return row.entry && row.entry->NeedsGga() ? GgaMarkerIcon() : QVariant();
            // The 저장 cell shows an icon only while a write note exists: a warning while writes
            // fail and an information icon otherwise.
            if (index.column() != kSave || row.writeNote.isEmpty()) return {};
            return QApplication::style()->standardIcon(
                row.writeFailing ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(ColumnAlignment(index.column()));
        case Qt::BackgroundRole:
            // The latency mark overrides the row background in that one cell.
            if (index.column() == kLatency && row.latencyMarked) return LatencyMarkBackground();
            return row.entry ? RowBackground(*row.entry) : QVariant();
        case kStatusColourRole:
            // The custom role exposes the raw status colour, which may be invalid.
            return row.entry ? StatusTextColour(*row.entry) : QColor();
        case Qt::ForegroundRole: {
            if (!row.entry) return {};
            // Black on amber, whatever the status.
            if (index.column() == kLatency && row.latencyMarked) return QColor(Qt::black);
            const QColor c = StatusTextColour(*row.entry);
            // An invalid status colour falls back to black text.
            return c.isValid() ? c : QColor(Qt::black);
        }
        default:
            return {};
    }
}

QVariant MountListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
    if (role == Qt::DisplayRole) return QString::fromUtf8(kHeaders[section]);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(ColumnAlignment(section));
    return {};
}

Qt::ItemFlags MountListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == kName) f |= Qt::ItemIsUserCheckable;
    return f;
}

bool MountListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != kName) return false;
    // The tick is not stored here; the check box changes only when the controller calls
    // SetChecked.
    emit tickClicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

void MountListModel::Clear() {
    // An already empty model skips the reset, so attached views are not reset for nothing.
    if (rows_.empty()) return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

int MountListModel::AppendRow(MountpointEntry* entry, const QString& name, const QString& version) {
    const int row = rowCount();
    beginInsertRows({}, row, row);
    Row r;
    r.entry = entry;
    r.cells[kName] = name;
    r.cells[kVersion] = version;
    // The other cells start empty; the controller fills them after the row is added.
    rows_.push_back(std::move(r));
    endInsertRows();
    return row;
}

MountpointEntry* MountListModel::Entry(int row) const {
    if (row < 0 || row >= rowCount()) return nullptr;
    return rows_[static_cast<std::size_t>(row)].entry;
}

QString MountListModel::Cell(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= kColumnCount) return {};
    return rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)];
}

void MountListModel::SetCell(int row, int column, const QString& text) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= kColumnCount) return;
    QString& cell = rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)];
    // Identical text emits nothing, which keeps the once-a-second latency refresh from redrawing
    // unchanged cells.
    if (cell == text) return;
    cell = text;
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i, {Qt::DisplayRole});
}

void MountListModel::SetCellToolTip(int row, int column, const QString& text) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= kColumnCount) return;
    // Tooltips emit no dataChanged because views read them only on hover.
    rows_[static_cast<std::size_t>(row)].cellTips[static_cast<std::size_t>(column)] = text;
}

void MountListModel::SetRowToolTip(int row, const QString& text) {
    if (row < 0 || row >= rowCount()) return;
    rows_[static_cast<std::size_t>(row)].rowTip = text;
}

QString MountListModel::ToolTip(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= kColumnCount) return {};
    const Row& r = rows_[static_cast<std::size_t>(row)];
    const QString& cell = r.cellTips[static_cast<std::size_t>(column)];
    // A cell's own tooltip replaces the row's; for example, the COM cell shows its device path
    // while the TCP cell shows the relay refusal.
    QString tip = cell.isEmpty() ? r.rowTip : cell;
    // The position sent to the caster comes first, on every cell.
    if (r.entry && r.entry->NeedsGga())
        tip = tip.isEmpty() ? GgaPositionText(*r.entry)
                            : GgaPositionText(*r.entry) + QLatin1Char('\n') + tip;
    // A write failure or its resumption is told on every cell of the row.
    if (r.writeNote.isEmpty()) return tip;
    return tip.isEmpty() ? r.writeNote : tip + QLatin1Char('\n') + r.writeNote;
}

bool MountListModel::Checked(int row) const {
    return row >= 0 && row < rowCount() && rows_[static_cast<std::size_t>(row)].checked;
}

void MountListModel::SetChecked(int row, bool checked) {
    if (row < 0 || row >= rowCount()) return;
    rows_[static_cast<std::size_t>(row)].checked = checked;
    // The whole row: the background follows the tick.
    RedrawRow(row);
}

void MountListModel::SetWriteNote(int row, const QString& note, bool failing) {
    if (row < 0 || row >= rowCount()) return;
    Row& r = rows_[static_cast<std::size_t>(row)];
    // An unchanged note and state return early, so ChannelEvent can call this on every
    // notification without extra redraws.
    if (r.writeNote == note && r.writeFailing == failing) return;
    r.writeNote = note;
    r.writeFailing = failing;
    RedrawRow(row);
}

QString MountListModel::WriteNote(int row) const {
    return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].writeNote
                                        : QString();
}

bool MountListModel::WriteFailing(int row) const {
    return row >= 0 && row < rowCount() && rows_[static_cast<std::size_t>(row)].writeFailing;
}

void MountListModel::SetLatencyMark(int row, bool marked) {
    if (row < 0 || row >= rowCount()) return;
    Row& r = rows_[static_cast<std::size_t>(row)];
    if (r.latencyMarked == marked) return;
    r.latencyMarked = marked;
    const QModelIndex i = index(row, kLatency);
    // Only the latency cell is redrawn, for all roles, since both its background and text colour
    // change.
    emit dataChanged(i, i);
}

bool MountListModel::LatencyMarked(int row) const {
    return row >= 0 && row < rowCount() && rows_[static_cast<std::size_t>(row)].latencyMarked;
}

void MountListModel::RedrawRow(int row) {
    if (row < 0 || row >= rowCount()) return;
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

void MountListModel::SortRows(int column, bool descending) {
    if (column < 0 || column >= kColumnCount) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are captured before reordering so they can be moved to the rows' new
    // positions.
    const QModelIndexList before = persistentIndexList();
    auto key = [column](const Row& r) {
        return MountSortKey{r.entry ? r.entry->casterIndex : 0,
                            r.cells[static_cast<std::size_t>(column)]};
    };
    std::vector<std::size_t> order(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The stable sort keeps rows with equal keys in their current order, which SortByColumn relies
    // on for tiebreaks.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return MountRowLess(key(rows_[a]), key(rows_[b]), descending);
    });
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    std::vector<int> newRowOf(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // newRowOf maps an old row to its new row; for example, order {2,0,1} gives newRowOf[2]=0,
        // newRowOf[0]=1 and newRowOf[1]=2.
        newRowOf[order[i]] = static_cast<int>(i);
        sorted.push_back(std::move(rows_[order[i]]));
    }
    rows_ = std::move(sorted);
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].entry) rows_[i].entry->listRow = static_cast<std::int32_t>(i);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.push_back(index(newRowOf[static_cast<std::size_t>(i.row())], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace corvane
