/*
 * Drives the mountpoint table: it rebuilds MountListModel rows from the app registry, turns
 * clicks, double-clicks, header clicks and check-box ticks into edits of MountpointEntry fields,
 * and writes those fields back as cell texts and tooltips. The bitmask freeSerialPorts_ (bit n
 * stands for COMn) tracks serial ports that are present and held by no ticked entry. FillMountList
 * seeds it, the COM cell and tick handlers take and return bits, and RefreshSerialPorts recomputes
 * it. listFilled_ mutes tick and current-row handling while rows are rebuilt. The inspect, noRow
 * and markChanged signals pass the current entry and tick changes to the inspector and the map.
 */
#include "ui/mount_list_controller.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>

#include "app/display_name.h"
#include "net/ntrip_channel.h"
#include "net/run_flag.h"
#include "platform/serial.h"
#include "ui/health_texts.h"
#include "ui/mount_list_model.h"
#include "ui/my_check_box.h"
#include "ui/output_write_note.h"

namespace corvane {
namespace {

// Nonzero while channels run; every edit path below checks this first and leaves entries
// untouched.
bool Running() { return runFlag.load() != 0; }

// Port 0 means no serial port, so only 1 through kMaxSerialPortNumber are treated as real ports.
bool ValidPort(int port) { return port >= 1 && port <= platform::kMaxSerialPortNumber; }

// Bit n of a port mask stands for port n, so bit 0 is never set; for example, port 3 gives the
// mask 8.
std::uint32_t PortBit(int port) { return std::uint32_t{1} << port; }

// Port 0 gives an empty cell; port 4 gives "COM4".
QString ComText(int port) { return port ? QStringLiteral("COM%1").arg(port) : QString(); }

// Zero shows as an empty cell, not "0", for both bit rates and relay ports.
QString NumberOrEmpty(unsigned value) { return value ? QString::number(value) : QString(); }

QString NameText(const MountpointEntry& e) { return DisplayName(e); }

// `port` is the computed relay number that did not fit, so the tooltip shows the value the user
// would have got.
QString RefusedRelayText(int port) {
    return QStringLiteral(
               "TCP 포트 %1: 65535를 넘어 중계하지 않습니다 (옵션의 시작포트를 낮추십시오)")
        .arg(port);
}

// The device behind "COMn" where the name alone does not say it.
QString ComToolTip(int port) {
#ifdef Q_OS_WIN
    (void)port;
    return {};
#else
    // Outside Windows the COM name alone does not identify the device, so the tooltip gives the
    // device path; ports outside the valid range get no tooltip.
    return ValidPort(port) ? QString::fromStdString(platform::SerialDevicePath(port)) : QString();
#endif
}

}  // namespace

// `editor` may be null: the closedUp connection is then skipped, and BeginOutputsEdit returns at
// once.
MountListController::MountListController(CCorvaneApp& app, QTableView* view, MountListModel* model,
                                         myCheckBox* editor, QObject* parent)
    : QObject(parent), app_(app), view_(view), model_(model), editor_(editor) {
    connect(model_, &MountListModel::tickClicked, this, &MountListController::TickClicked);
    connect(view_, &QAbstractItemView::clicked, this, &MountListController::CellClicked);
    connect(view_, &QAbstractItemView::doubleClicked, this,
            &MountListController::CellDoubleClicked);
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &MountListController::SortByColumn);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { CurrentRowChanged(current.row()); });
    if (editor_)
        connect(editor_, &myCheckBox::closedUp, this, &MountListController::EndOutputsEdit);
}

// Linear scan on each call, so ChannelEvent pays one pass over the rows per notification; a null
// entry returns -1 without scanning.
int MountListController::RowOf(const MountpointEntry* entry) const {
    if (!entry) return -1;
    for (int row = 0; row < model_->rowCount(); ++row)
        if (model_->Entry(row) == entry) return row;
    return -1;
}

// Used only for ticked entries; unticked rows keep these three cells empty.
void MountListController::ShowSettingsCells(int row, const MountpointEntry& e) {
    model_->SetCell(row, MountListModel::kTcp, NumberOrEmpty(e.tcpPort));
    ShowComCell(row, e.comPort);
    model_->SetCell(row, MountListModel::kSave, QString::fromLatin1(OutputLetters(e.outputs)));
}

void MountListController::ShowComCell(int row, int port) {
    model_->SetCell(row, MountListModel::kCom, ComText(port));
    model_->SetCellToolTip(row, MountListModel::kCom, ComToolTip(port));
}

// RelayPortFor yields 0 when the port cannot be given; that 0 both turns the relay off and selects
// the refusal tooltip, and RelayPortNumber supplies the out-of-range number that tooltip shows.
bool MountListController::SetRelayPort(int row, MountpointEntry& e, int startPort) {
    e.tcpPort = RelayPortFor(static_cast<std::uint16_t>(startPort), e.sequence);
    const bool refused = e.tcpPort == 0;
    model_->SetRowToolTip(
        row, refused ? RefusedRelayText(RelayPortNumber(static_cast<std::uint16_t>(startPort), e.sequence))
                     : QString());
    model_->SetCell(row, MountListModel::kTcp, NumberOrEmpty(e.tcpPort));
    return !refused;
}

void MountListController::RefreshSerialPorts(const MountpointEntry& clicked) {
    // Without a port finder the last known set stays in use.
    app_.serialPorts = app_.findSerialPorts ? app_.findSerialPorts() : app_.serialPorts;
    // Ports other rows hold stay theirs, present or not.
    std::uint32_t held = 0;
    app_.registry.ForEachEntry([&](int, const MountpointEntry& e) {
        if (&e != &clicked && e.selected && ValidPort(e.comPort)) held |= PortBit(e.comPort);
    });
    // Free ports are those present minus those held; for example, present {3,4,7} with 4 held
    // elsewhere gives {3,7}. The clicked row's own port stays free, so repeated clicks can move
    // past it.
    freeSerialPorts_ = app_.serialPorts & ~held;
}

void MountListController::FillMountList(bool selectedOnly) {
    // Cleared first so that signals raised by the model reset and re-fill are ignored until the
    // rows are complete.
    listFilled_ = false;
    model_->Clear();
    // Numbers every entry (listed or not) and settles the selected entries'
    // ports: a relay port follows the start port, a serial port that is gone
    // or already taken earlier in the order is dropped.
    app_.registry.NumberEntries(app_.settings.tcp, app_.serialPorts);
    // Starts from every present port; the loop then removes each one a ticked entry keeps.
    freeSerialPorts_ = app_.serialPorts;
    app_.registry.ForEachEntry([&](int, MountpointEntry& e) {
        if (selectedOnly && !e.selected) return;
        // The version is shown with one decimal, so 3 appears as "3.0".
        const int row = model_->AppendRow(
            &e, NameText(e), QString::asprintf("%.1f", static_cast<double>(e.formatVersion)));
        if (e.selected) {
            model_->SetCell(row, MountListModel::kBps, NumberOrEmpty(e.bitRate.load()));
            if (ValidPort(e.comPort)) freeSerialPorts_ &= ~PortBit(e.comPort);
            ShowSettingsCells(row, e);
        }
        model_->SetChecked(row, e.selected != 0);
        // listRow records where the entry sits; SortRows keeps it in step after reordering.
        e.listRow = row;
    });
    for (const auto& refused : app_.registry.refusedRelayPorts)
        model_->SetRowToolTip(RowOf(refused.entry), RefusedRelayText(refused.port));
    // Sorting is skipped only for column 0 ascending; any other order the user chose is reapplied
    // after every rebuild.
    if (sortColumn_ != 0 || descending_) model_->SortRows(sortColumn_, descending_);
    listFilled_ = true;
}

void MountListController::ClearSelection(bool selectedOnly) {
    // Refused while running. Otherwise each ticked entry is unticked and reported to the map, then
    // the list is rebuilt and the inspector is emptied.
    if (Running()) return;
    app_.registry.ForEachEntry([&](int, MountpointEntry& e) {
        if (!e.selected) return;
        e.selected = 0;
        emit markChanged(NameText(e), false);
    });
    FillMountList(selectedOnly);
    emit inspect(nullptr);
}

void MountListController::SortByColumn(int column) {
    QHeaderView* header = view_->horizontalHeader();
    // Only the name and version columns sort.
    if (column != MountListModel::kName && column != MountListModel::kVersion) {
        // The header flips its arrow on any click; it keeps showing the order.
        if (header->isSortIndicatorShown())
            header->setSortIndicator(sortColumn_,
                                     descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
        return;
    }
    // A second click on the sort column reverses it; a new column always starts ascending.
    if (column == sortColumn_) {
        descending_ = !descending_;
    } else {
        if (sortColumn_ == MountListModel::kName && descending_) {
            // Ties of the new column keep the names' ascending order.
            descending_ = false;
            // This works only because SortRows uses a stable sort, so the name order survives as
            // the tiebreak.
            model_->SortRows(MountListModel::kName, false);
        }
        sortColumn_ = column;
        descending_ = false;
    }
    header->setSortIndicatorShown(true);
    header->setSortIndicator(sortColumn_, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    model_->SortRows(sortColumn_, descending_);
}

int MountListController::TakeFreePortAbove(int after) {
    // Scans upward from after+1. Returning 0 empties the cell, so the next click starts again from
    // port 1. For example, with ports {3,7} a row cycles 3 → 7 → none → 3.
    for (int port = after + 1; port <= platform::kMaxSerialPortNumber; ++port) {
        if (freeSerialPorts_ & PortBit(port)) {
            freeSerialPorts_ &= ~PortBit(port);
            return port;
        }
    }
    return 0;
}

void MountListController::ReleasePort(int port) {
    // A port that has been unplugged is not put back into the free set.
    if (ValidPort(port) && (app_.serialPorts & PortBit(port))) freeSerialPorts_ |= PortBit(port);
}

void MountListController::CellClicked(const QModelIndex& index) {
    if (Running() || !index.isValid()) return;
    const int row = index.row();
    MountpointEntry* e = model_->Entry(row);
    if (!e) return;
    switch (index.column()) {
        case MountListModel::kTcp:
            // A click on the TCP cell toggles the relay: it turns the relay off when it is on, and
            // an unticked row can never turn it on.
            if (e->tcpPort != 0 || !e->selected) {
                e->tcpPort = 0;
                model_->SetRowToolTip(row, {});
                model_->SetCell(row, MountListModel::kTcp, {});
            } else {
                SetRelayPort(row, *e, app_.settings.tcp);
            }
            break;
        case MountListModel::kCom:
            if (e->selected) {
                // Ports plugged in since the last look are offered too.
                RefreshSerialPorts(*e);
                // The row's current port is the starting point, so each click moves to the next
                // free port above it.
                const int from = e->comPort;
                e->comPort =
                    static_cast<std::int8_t>(TakeFreePortAbove(ValidPort(from) ? from : 0));
            } else {
                // An unticked row holds no port of the free set: nothing to return.
                e->comPort = 0;
            }
            ShowComCell(row, e->comPort);
            break;
        case MountListModel::kSave:
            if (e->selected) BeginOutputsEdit(row);
            break;
        default:
            break;
    }
}

void MountListController::CellDoubleClicked(const QModelIndex& index) {
    // Double-clicks on the columns up to BPS toggle the tick as if the check box had been clicked;
    // cells further right keep their own click actions.
    if (Running() || !index.isValid() || index.column() > MountListModel::kBps) return;
    TickClicked(index.row(), !model_->Checked(index.row()));
}

void MountListController::TickClicked(int row, bool ticked) {
    // Ticks raised while the list is being rebuilt are dropped.
    if (!listFilled_) return;
    MountpointEntry* e = model_->Entry(row);
    if (!e) return;
    if (Running()) {
        // Ticks cannot change while channels run.
        model_->SetChecked(row, e->selected != 0);
        emit inspect(e);
        return;
    }
    // The check box's change, as the list saw it (the map sets the record
    // first and then the check box).
    if (ticked != model_->Checked(row)) {
        e->selected = ticked ? 1 : 0;
        model_->SetChecked(row, ticked);
        if (!ticked) {
            // Unticking clears the relay port, serial port and outputs, and returns the serial
            // port to the free set.
            e->tcpPort = 0;
            ReleasePort(e->comPort);
            e->comPort = 0;
            e->outputs = 0;
            model_->SetCell(row, MountListModel::kTcp, {});
            model_->SetRowToolTip(row, {});
            ShowComCell(row, 0);
            model_->SetCell(row, MountListModel::kSave, {});
        } else {
            // Settings kept while unticked come back with the tick: the
            // serial port only when it is still free, and the cells show
            // what a start will use.
            if (e->comPort != 0) {
                // A kept port is reclaimed only if it is still free; if another row took it or it
                // is gone, it is dropped.
                if (ValidPort(e->comPort) && (freeSerialPorts_ & PortBit(e->comPort))) {
                    freeSerialPorts_ &= ~PortBit(e->comPort);
                } else {
                    e->comPort = 0;
                }
            }
            ShowSettingsCells(row, *e);
            // The relay is renumbered from the current start port, so it may now be refused.
            if (e->tcpPort != 0) SetRelayPort(row, *e, app_.settings.tcp);
        }
        emit markChanged(NameText(*e), ticked);
    }
    // The inspector is told even when the tick did not change, so clicking a row's box also
    // selects it for inspection.
    emit inspect(e);
}

void MountListController::SetRowTick(int row, bool ticked) { TickClicked(row, ticked); }

void MountListController::CurrentRowChanged(int row) {
    if (!listFilled_) return;
    // A negative row means no row is current.
    if (row < 0) {
        emit noRow();
        return;
    }
    if (MountpointEntry* e = model_->Entry(row)) emit inspect(e);
}

void MountListController::BeginOutputsEdit(int row) {
    if (!editor_) return;
    const QModelIndex cell = model_->index(row, MountListModel::kSave);
    const QRect rect = view_->visualRect(cell);
    if (rect.isEmpty()) return;
    // The cell's bottom edge is mapped from viewport coordinates to view coordinates. The editor
    // is not opened when the cell is hidden or its bottom lies less than 4 px above the view's
    // bottom.
    const int cellBottom = view_->viewport()->mapTo(view_, QPoint(0, rect.y() + rect.height())).y();
    if (view_->height() < cellBottom + 4) return;
    const MountpointEntry* e = model_->Entry(row);
    // Below version 3 the editor keeps only its first two items; version 3 and above adds RNX and
    // STA as items 2 and 3, matching bits 2 and 3 of the outputs.
    if (e->formatVersion < 3.0f) {
        while (editor_->count() > 2) editor_->removeItem(editor_->count() - 1);
    } else {
        // RINEX and the health log (item n is bit n of the outputs).
        if (editor_->count() < 3) editor_->addItem(QStringLiteral("RNX"));
        if (editor_->count() < 4) editor_->addItem(QStringLiteral("STA"));
    }
    editor_->editRow = row;
    editor_->SetCheckBits(e->outputs);
    editor_->setGeometry(rect);
    editor_->show();
    editor_->showPopup();
    editor_->setFocus();
}

void MountListController::EndOutputsEdit() {
    if (editor_->editRow >= 0) {
        if (MountpointEntry* e = model_->Entry(editor_->editRow)) {
            // Only the low 8 bits of the check bits fit the outputs field.
            e->outputs = static_cast<std::uint8_t>(editor_->CheckBits() & 0xFF);
            model_->SetCell(editor_->editRow, MountListModel::kSave,
                            QString::fromLatin1(OutputLetters(e->outputs)));
        }
    }
    // An editRow of -1 marks that no edit is open; it is reset even when the row no longer has an
    // entry.
    editor_->editRow = -1;
    editor_->hide();
}

void MountListController::ChannelEvent(const MountpointEntry* entry) {
    const int row = RowOf(entry);
    // Entries not shown in the list are ignored.
    if (row < 0) return;
    model_->SetCell(row, MountListModel::kBps, NumberOrEmpty(entry->bitRate.load()));
    const int clients = entry->relayClients.load();
    QString tcp;
    if (entry->tcpPort != 0)
        tcp = clients != 0 ? QStringLiteral("%1/%2").arg(entry->tcpPort).arg(clients)
                           : QString::number(entry->tcpPort);
    model_->SetCell(row, MountListModel::kTcp, tcp);
    // A stopped channel is gone: the row keeps the note of its run.
    if (entry->channel) {
        const std::vector<OutputWriteEpisode> episodes = entry->channel->WriteEpisodes();
        model_->SetWriteNote(row, OutputWriteNote(episodes), AnyWriteFailing(episodes));
    }
    model_->RedrawRow(row);
}

void MountListController::RefreshHealth(std::int64_t nowMs) {
    const int rows = model_->rowCount();
    if (rows == 0) return;
    // Rows scrolled out of sight wait until they show again.
    const int first = std::max(0, view_->rowAt(0));
    int last = view_->rowAt(view_->viewport()->height() - 1);
    if (last < 0) last = rows - 1;
    for (int row = 0; row < rows; ++row) {
        const MountpointEntry* e = model_->Entry(row);
        LatencyCell cell;
        if (e == nullptr || e->channel == nullptr) {
            // Rows without a channel are blanked once with a default cell; after that, while the
            // cell is empty and unmarked, they are skipped.
            if (model_->Cell(row, MountListModel::kLatency).isEmpty() &&
                !model_->LatencyMarked(row))
                continue;
        } else {
            if (row < first || row > last) continue;
            cell = LatencyCellOf(e->channel->health.Snapshot(nowMs));
        }
        model_->SetCell(row, MountListModel::kLatency, cell.text);
        model_->SetCellToolTip(row, MountListModel::kLatency, cell.toolTip);
        model_->SetLatencyMark(row, cell.marked);
    }
}

void MountListController::TcpStartPortChanged(std::uint16_t startPort) {
    // Only ticked rows whose relay is on are renumbered; rows whose relay is off stay off.
    for (int row = 0; row < model_->rowCount(); ++row) {
        MountpointEntry* e = model_->Entry(row);
        if (!e || !e->selected || e->tcpPort == 0) continue;
        SetRelayPort(row, *e, startPort);
    }
}

}  // namespace corvane
