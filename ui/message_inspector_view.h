// The message inspector of the decoding view: the name of the inspected
// mountpoint, the tree of the message types its RTCM version carries and the
// table of the last decoded message of the selected type, refilled whenever
// the mountpoint's decoder announces a message of that type. The tree counts
// the messages of each type that arrived and greys those the stream does not
// carry; its last item, "상태", shows the stream's health (HealthPane) in
// place of the table.
#pragma once

#include <QMetaObject>
#include <Qt>

#include <cstdint>
#include <functional>
#include <vector>

#include "net/stream_health.h"
#include "ui/message_inspector.h"
#include "ui/table_rows.h"

class QLabel;
class QTreeWidgetItem;
class QTableWidget;
class QTreeWidget;

namespace corvane {

class HealthPane;

namespace platform {
class WindowReceiver;
}

class MessageInspectorView : public MessageInspector {
public:
    // The code of the "상태" item.
    static constexpr std::uint32_t kStatusCode = 0xFFFF0000u;

    struct Controls {
        QLabel* name;         // the inspected mountpoint's name
        QTreeWidget* tree;    // the message types
        QTableWidget* table;  // the decoded message
    };

    // `window` receives the WM_RTCM_DECODED the inspector posts itself and
    // hands every WM_RTCM_DECODED to RtcmDecoded. `layoutColumns` is the
    // main window's column layout (WM_LAYOUT_COLUMNS), run when a type is
    // selected.
    MessageInspectorView(Controls controls, platform::WindowReceiver& window,
                         std::function<void()> layoutColumns = {});
    ~MessageInspectorView() override;
    MessageInspectorView(const MessageInspectorView&) = delete;
    MessageInspectorView& operator=(const MessageInspectorView&) = delete;

    // Shows a mountpoint: keeps the tree for the same RTCM version and asks
    // for a refill of the selected type, rebuilds it for another version.
    // With none (or the inspected mountpoint, unticked) the view is cleared.
    // The table never keeps another mountpoint's rows: they go when another
    // mountpoint, one without a running channel, or none is shown.
    void FillMessageTree(MountpointEntry* entry) override;
    // The tree's selection changed: sets up the table for the selected type.
    void OnMessageTypeSelected();
    // WM_RTCM_DECODED: wParam the entry, lParam the message code. Refills
    // the table only for the inspected mountpoint's running decoder of the
    // tree's version and the selected type; anything else costs two
    // comparisons.
    void RtcmDecoded(std::uintptr_t wParam, std::intptr_t lParam) override;

    // The counts of the tree and, while it shows, the status pane.
    void RefreshHealth(std::int64_t nowMs) override;
    HealthPane* StatusPane() const { return pane_; }

    MountpointEntry* InspectedEntry() const { return inspectedEntry_; }
    int TreeVersion() const override { return treeVersion_; }
    std::uint32_t SelectedCode() const override { return SelectedCodeOf(treeVersion_); }
    // The code last selected in a tree of RTCM version 2 or 3; 0 otherwise.
    std::uint32_t SelectedCodeOf(int version) const;

private:
    std::uint32_t* SelectedSlot(int version);
    void SetUpColumns(std::uint32_t kind);
    void FillRows(const TableRows& rows);
    void ClearRows();
    void PostRefill(std::uint32_t code);
    void ShowCounts(const HealthSnapshot* health);
    // The count of a type or group; `type`, when given, adds its rate and
    // last arrival to the tooltip.
    void SetCount(QTreeWidgetItem* item, long count, bool known, const MessageTypeCount* type);

    Controls controls_;
    platform::WindowReceiver& window_;
    std::function<void()> layoutColumns_;
    QMetaObject::Connection selectionConnection_;
    HealthPane* pane_ = nullptr;

    MountpointEntry* inspectedEntry_ = nullptr;
    int treeVersion_ = 0;
    std::uint32_t selectedCode_[2] = {0, 0};  // RTCM 2, RTCM 3
    bool treeRebuilding_ = false;
    std::vector<Qt::Alignment> columnAlignments_;
};

}  // namespace corvane
