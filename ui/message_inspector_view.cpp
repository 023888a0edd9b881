/*
 * Drives the decoding view's message-type tree and table for one inspected mountpoint.
 * FillMessageTree picks the entry and rebuilds the tree only when its RTCM version changes.
 * Choosing a type sets the table's columns and posts WM_RTCM_DECODED; RtcmDecoded then turns each
 * matching message into rows read from the channel's decoder. RefreshHealth feeds per-type counts
 * into the tree and, while the status item is chosen, the health pane over the table. The chosen
 * code is kept per version, so switching mountpoints brings back the same type.
 */
#include "ui/message_inspector_view.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>

#include "app/display_name.h"
#include "app/window_message_event.h"
#include "net/mountpoint_entry.h"
#include "net/ntrip_channel.h"
#include "platform/text_encoding.h"
#include "platform/window_messages.h"
#include "platform/window_receiver.h"
#include "rtcm/message_codes.h"
#include "rtcm/rtcm2_dec.h"
#include "rtcm/rtcm3_dec.h"
#include "ui/corvane_dlg.h"
#include "ui/decoder_table_rows.h"
#include "ui/health_pane.h"
#include "ui/health_texts.h"
#include "ui/message_tree_items.h"
#include "ui/table_columns.h"

namespace corvane {
namespace {

// Each tree item stores its message code in this role of column 0; selecting an item whose code is
// 0 does nothing.
constexpr int kCodeRole = Qt::UserRole;
constexpr int kInspectorTitleId = 1004;

QString Wide(const std::u16string& text) { return QString::fromStdU16String(text); }

Qt::Alignment AlignmentOf(ColumnAlign align) {
    switch (align) {
        case ColumnAlign::Center:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case ColumnAlign::Right:
            return Qt::AlignRight | Qt::AlignVCenter;
        case ColumnAlign::Left:
            break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QTreeWidgetItem* NewItem(const char16_t* text, std::uint32_t code) {
    auto* item = new QTreeWidgetItem(QStringList(QString::fromUtf16(text)));
    item->setData(0, kCodeRole, QVariant::fromValue(code));
    return item;
}

}  // namespace

MessageInspectorView::MessageInspectorView(Controls controls, platform::WindowReceiver& window,
                                           std::function<void()> layoutColumns)
    : controls_(controls), window_(window), layoutColumns_(std::move(layoutColumns)) {
    QTreeWidget* tree = controls_.tree;
    tree->setHeaderHidden(true);
    // The type, and how many of it arrived.
    tree->setColumnCount(2);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Kept so the destructor can cut the lambda capturing this, since the connection's context is
    // the tree, not the view.
    selectionConnection_ = QObject::connect(tree, &QTreeWidget::itemSelectionChanged, tree,
                                            [this] { OnMessageTypeSelected(); });

    QTableWidget* table = controls_.table;
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setShowGrid(true);
    table->setSortingEnabled(false);
    table->setWordWrap(false);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setSectionsClickable(false);
    // Widths come from the window's column layout; the column after the last
    // sized one fills the rest, however little that is.
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setMinimumSectionSize(0);
    table->horizontalHeader()->setDefaultSectionSize(24);
    // List-view rows: one line of text each.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    // The pane is a child of the table, so show and raise lay it over the rows.
    pane_ = new HealthPane(table);
}

MessageInspectorView::~MessageInspectorView() { QObject::disconnect(selectionConnection_); }

// Only versions 2 and 3 have a slot, at indices 0 and 1; any other version gets null, so a choice
// in its tree is not remembered.
std::uint32_t* MessageInspectorView::SelectedSlot(int version) {
    return version == 2 || version == 3 ? &selectedCode_[version - 2] : nullptr;
}

std::uint32_t MessageInspectorView::SelectedCodeOf(int version) const {
    return version == 2 || version == 3 ? selectedCode_[version - 2] : 0;
}

void MessageInspectorView::PostRefill(std::uint32_t code) {
    // The entry's address and the code form the same pair RtcmDecoded matches against the
    // inspected entry and the chosen code.
    window_.Post(WM_RTCM_DECODED, reinterpret_cast<std::uintptr_t>(inspectedEntry_),
                 static_cast<std::intptr_t>(code));
}

void MessageInspectorView::ClearRows() {
    // The headers stay: they belong to the type selected in the tree.
    controls_.table->setRowCount(0);
}

void MessageInspectorView::FillMessageTree(MountpointEntry* entry) {
    // A null entry, or a repeat call for the inspected entry after it was unticked, ends the
    // inspection: name and rows are cleared and the counts blanked.
    if (entry == nullptr || (entry == inspectedEntry_ && entry->selected == 0)) {
        inspectedEntry_ = nullptr;
        if (controls_.name) controls_.name->setText(QString());
        ClearRows();
        RefreshHealth(QDateTime::currentMSecsSinceEpoch());
        return;
    }
    // An unticked entry other than the inspected one leaves the view as it is.
    if (entry->selected == 0) return;
    // Rows of another mountpoint, or of a channel no longer running, go at
    // once; the mountpoint's own come with its next message.
    if (entry != inspectedEntry_ || entry->channel == nullptr) ClearRows();
    inspectedEntry_ = entry;
    if (controls_.name) controls_.name->setText(DisplayName(*entry));

    const int version = static_cast<int>(entry->formatVersion);
    const std::uint32_t remembered = SelectedCodeOf(version);
    // Same version as the tree on show: the tree stays, and only a remembered type is refilled for
    // the new entry.
    if (version == treeVersion_) {
        if (remembered != 0) PostRefill(remembered);
        RefreshHealth(QDateTime::currentMSecsSinceEpoch());
        return;
    }

    QTreeWidget* tree = controls_.tree;
    // The flag stops OnMessageTypeSelected from acting on selection changes that clear() may emit.
    treeRebuilding_ = true;
    tree->clear();
    treeRebuilding_ = false;
    treeVersion_ = version;

    QTreeWidgetItem* found = nullptr;
    for (const MessageTreeItem& top : MessageTreeItems(version)) {
        QTreeWidgetItem* item = NewItem(top.text, top.code);
        tree->addTopLevelItem(item);
        if (top.code != 0 && top.code == remembered) found = item;
        for (const MessageTreeChild& child : top.children) {
            QTreeWidgetItem* childItem = NewItem(child.text, child.code);
            item->addChild(childItem);
            if (child.code == remembered) found = childItem;
        }
        // A group whose kind matches the remembered code's is expanded so its chosen child is
        // visible.
        if (!top.children.empty() && remembered != 0 && KindOf(remembered) == top.groupKind)
            item->setExpanded(true);
    }
    // Only RTCM 2 and 3 trees end with the status item, which shows the health pane instead of
    // rows.
    if (version == 2 || version == 3) {
        QTreeWidgetItem* status = NewItem(u"상태", kStatusCode);
        tree->addTopLevelItem(status);
        if (remembered == kStatusCode) found = status;
    }
    RefreshHealth(QDateTime::currentMSecsSinceEpoch());
    // Selecting the found item fires itemSelectionChanged, so OnMessageTypeSelected sets the
    // columns and posts the refill; with no match the pane is hidden and the table shows.
    if (found != nullptr)
        tree->setCurrentItem(found);
    else
        pane_->hide();
}

void MessageInspectorView::OnMessageTypeSelected() {
    if (treeRebuilding_) return;
    const QList<QTreeWidgetItem*> selected = controls_.tree->selectedItems();
    const std::uint32_t code =
        selected.isEmpty() ? 0 : selected.first()->data(0, kCodeRole).value<std::uint32_t>();
    if (code == 0) return;
    std::uint32_t* slot = SelectedSlot(treeVersion_);
    // Without a slot (a tree version other than 2 or 3) nothing is remembered or shown.
    if (slot == nullptr) return;

    *slot = code;
    if (code == kStatusCode) {
        // The pane covers the table, which keeps its last type's columns.
        pane_->show();
        pane_->raise();
        RefreshHealth(QDateTime::currentMSecsSinceEpoch());
        return;
    }
    pane_->hide();
    // Columns are set and laid out before the refill is posted, so the rows arrive into the new
    // columns.
    SetUpColumns(KindOf(code));
    if (layoutColumns_) layoutColumns_();
    PostRefill(code);
}

void MessageInspectorView::SetUpColumns(std::uint32_t kind) {
    QTableWidget* table = controls_.table;
    // Dropping rows and columns first deletes the previous kind's cells, so FillRows makes new
    // ones with this kind's alignments instead of reusing old ones.
    table->setRowCount(0);
    table->setColumnCount(0);
    columnAlignments_.clear();
    const auto columns = TableColumnsOfKind(kind);
    table->setColumnCount(static_cast<int>(columns.size()));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        auto* header = new QTableWidgetItem(QString::fromUtf16(columns[i].header));
        const Qt::Alignment align = AlignmentOf(columns[i].align);
        header->setTextAlignment(align);
        table->setHorizontalHeaderItem(static_cast<int>(i), header);
        columnAlignments_.push_back(align);
    }
    table->horizontalHeader()->setVisible(TableHeaderShown(kind));
}

void MessageInspectorView::RtcmDecoded(std::uintptr_t wParam, std::intptr_t lParam) {
    // Messages of any other entry are dropped; wParam is only compared with the inspected entry's
    // address and never dereferenced.
    if (inspectedEntry_ == nullptr || wParam != reinterpret_cast<std::uintptr_t>(inspectedEntry_))
        return;
    const std::uint32_t code = static_cast<std::uint32_t>(lParam);
    // Only the type chosen in the current tree fills the table; code 0 and the status code never
    // do.
    if (code == 0 || code == kStatusCode || code != SelectedCodeOf(treeVersion_)) return;
    const NtripChannel* channel = inspectedEntry_->channel;
    if (channel == nullptr) return;
    // The tree's version picks the decoder, 2 the RTCM 2 one and any other the RTCM 3 one; a
    // decoder of another class leaves the table unchanged.
    if (treeVersion_ == 2) {
        const auto* decoder = dynamic_cast<const RTCM2Dec*>(channel->rtcm2.get());
        if (decoder != nullptr) FillRows(Rtcm2TableRows(*decoder, code));
    } else {
        const auto* decoder = dynamic_cast<const RTCM3Dec*>(channel->rtcm3.get());
        if (decoder != nullptr) FillRows(Rtcm3TableRows(*decoder, code));
    }
}

void MessageInspectorView::FillRows(const TableRows& rows) {
    QTableWidget* table = controls_.table;
    const int columns = table->columnCount();
    table->setUpdatesEnabled(false);
    // Rows follow the message: extra rows from a longer previous message go, and a row with fewer
    // texts than columns gets empty cells.
    table->setRowCount(static_cast<int>(rows.size()));
    // Cells are reused from one message to the next: a refill only changes
    // the texts that differ, without rebuilding the table's items.
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const TableRow& row = rows[r];
        for (int c = 0; c < columns; ++c) {
            const QString text = c < static_cast<int>(row.size()) ? Wide(row[c]) : QString();
            QTableWidgetItem* item = table->item(r, c);
            if (item == nullptr) {
                item = new QTableWidgetItem(text);
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                // Relies on columnAlignments_ holding one entry per table column, as SetUpColumns
                // leaves it.
                item->setTextAlignment(columnAlignments_[c]);
                table->setItem(r, c, item);
            } else if (item->text() != text) {
                item->setText(text);
            }
        }
    }
    table->setUpdatesEnabled(true);
}

void MessageInspectorView::RefreshHealth(std::int64_t nowMs) {
    const NtripChannel* channel = inspectedEntry_ ? inspectedEntry_->channel : nullptr;
    // With no inspected entry or no channel, the counts are blanked and a visible pane says the
    // channel is not running.
    if (channel == nullptr) {
        ShowCounts(nullptr);
        if (!pane_->isHidden()) pane_->ShowNotRunning();
        return;
    }
    const HealthSnapshot health = channel->health.Snapshot(nowMs);
    ShowCounts(&health);
    if (!pane_->isHidden()) pane_->ShowHealth(health, treeVersion_ == 3);
}

void MessageInspectorView::SetCount(QTreeWidgetItem* item, long count, bool known,
                                    const MessageTypeCount* type) {
    const QString text = known && count > 0 ? QString::number(count) : QString();
    if (item->text(1) != text) item->setText(1, text);
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    // Known and zero means the stream has not carried this type: both columns turn grey with the
    // absence tooltip; otherwise the colour resets and a counted type's tooltip gives its rate per
    // minute, to one decimal, and its last arrival time.
    const bool absent = known && count == 0;
    const QVariant colour = absent ? QVariant(QColor(150, 150, 150)) : QVariant();
    for (int c = 0; c < 2; ++c) item->setData(c, Qt::ForegroundRole, colour);
    QString tip;
    if (absent)
        tip = QStringLiteral("이 스트림에는 없습니다");
    else if (type != nullptr)
        tip = QStringLiteral("분당 %1개, 마지막 수신 %2")
                  .arg(type->perMinute, 0, 'f', 1)
                  .arg(LocalTimeText(type->lastMs));
    item->setToolTip(0, tip);
}

void MessageInspectorView::ShowCounts(const HealthSnapshot* health) {
    // Only RTCM 3 messages are counted; RTCM 2 trees stay as they are.
    const bool known = health != nullptr && treeVersion_ == 3;
    auto typeOf = [&](const QTreeWidgetItem* item) -> const MessageTypeCount* {
        const int number = RtcmMessageNumberOf(item->data(0, kCodeRole).value<std::uint32_t>());
        if (!known || number == 0) return nullptr;
        // A binary search, so health->types must be sorted by type number, ascending.
        const auto it =
            std::lower_bound(health->types.begin(), health->types.end(), number,
                             [](const MessageTypeCount& t, int n) { return t.type < n; });
        return it != health->types.end() && it->type == number ? &*it : nullptr;
    };
    auto countOf = [](const MessageTypeCount* t) { return t != nullptr ? t->count : 0; };
    QTreeWidget* tree = controls_.tree;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        if (item->data(0, kCodeRole).value<std::uint32_t>() == kStatusCode) continue;
        // A group's count is the sum of its children's; a top item without children uses its own
        // type, and the status item is skipped.
        const MessageTypeCount* type = item->childCount() == 0 ? typeOf(item) : nullptr;
        long total = countOf(type);
        for (int c = 0; c < item->childCount(); ++c) {
            QTreeWidgetItem* child = item->child(c);
            const MessageTypeCount* childType = typeOf(child);
            SetCount(child, countOf(childType), known, childType);
            total += countOf(childType);
        }
        SetCount(item, total, known, type);
    }
}

std::unique_ptr<MessageInspector> CreateMessageInspector(CCorvaneDlg& window) {
    // The title static is looked up by its control: the window binds it after
    // making its parts.
    auto* title = qobject_cast<QLabel*>(window.Control(kInspectorTitleId));
    // The layout callback sends WM_LAYOUT_COLUMNS to the window each time a new type's columns are
    // set.
    return std::make_unique<MessageInspectorView>(
        MessageInspectorView::Controls{title, window.MessageTree(), window.MessageTable()},
        window.Receiver(), [&window] { SendWindowMessage(&window, WM_LAYOUT_COLUMNS); });
}

}  // namespace corvane
