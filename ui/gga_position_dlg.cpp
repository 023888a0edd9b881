/*
 * Edits the position a mountpoint sends its caster in GGA. The dialog is built from the "position"
 * template, and its three fields are prefilled from the entry's user position, or otherwise from
 * the entry's table coordinates. Ok checks the fields against kRanges in order and keeps the
 * result in position_ before ending with kSet. 지우기 ends with kCleared and 취소 rejects, so the
 * caller reads Position() only after kSet.
 */
#include "ui/gga_position_dlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
#include <cmath>

#include "app/dialog_keys.h"
#include "platform/clock.h"
#include "ui/gga_position_text.h"

namespace corvane {
namespace {

constexpr int kName = 1004;
constexpr int kNow = 1005;
constexpr int kLatitude = 1011;
constexpr int kLongitude = 1012;
constexpr int kHeight = 1013;
constexpr int kOk = 1031;
constexpr int kCancel = 1032;
constexpr int kClear = 1033;

// One editable field: its control id, the inclusive bounds it must fall in, and the message shown
// under it when it doesn't.
struct Range {
    int id;
    double lo, hi;
    const char* what;
};
// Ok stores the i-th row's value in the i-th member of the position, so the rows must stay in the
// order latitude, longitude, height.
constexpr Range kRanges[] = {{kLatitude, -90, 90, "위도는 -90에서 90 사이"},
                             {kLongitude, -180, 180, "경도는 -180에서 180 사이"},
                             {kHeight, -1000, 100000, "높이는 -1000에서 100000 m 사이"}};

}  // namespace

CGgaPositionDlg::CGgaPositionDlg(const MountpointEntry& entry, const QString& name, QWidget* parent)
    : QDialog(parent) {
    controls_ = BuildFromTemplate(this, LoadDialogTemplate(QStringLiteral("position")));
    setFixedSize(size());
    if (auto* label = controls_.As<QLabel>(kName))
        label->setText(QStringLiteral("마운트포인트: %1").arg(name));
    if (auto* now = controls_.As<QLabel>(kNow)) {
        now->setWordWrap(true);
        now->setText(QStringLiteral("보내는 위치: ") +
                     GgaPositionValue(entry, static_cast<std::int64_t>(platform::TickMs())));
    }
    // Without a user position, the dialog starts from the table's latitude and longitude with a
    // height of 0.
    const GgaPosition start =
        entry.gga.HasUser() ? entry.gga.User()
                            : GgaPosition{entry.latitude, entry.longitude, 0, GgaSource::Table};
    Field(kLatitude)->setText(QString::number(start.latitude, 'f', 7));
    Field(kLongitude)->setText(QString::number(start.longitude, 'f', 7));
    Field(kHeight)->setText(QString::number(start.height, 'f', 1));
    for (const Range& r : kRanges) Field(r.id)->setMaxLength(20);

    connect(controls_.As<QPushButton>(kOk), &QPushButton::clicked, this, &CGgaPositionDlg::Ok);
    connect(controls_.As<QPushButton>(kClear), &QPushButton::clicked, this,
            [this] { done(kCleared); });
    // 지우기 is enabled only while the entry has a user position to drop.
    if (auto* clear = controls_.As<QPushButton>(kClear)) clear->setEnabled(entry.gga.HasUser());
    connect(controls_.As<QPushButton>(kCancel), &QPushButton::clicked, this, &QDialog::reject);
    // As in the other dialogs: Enter moves on, Escape does not close.
    new DialogKeyFilter(this, [this] { focusNextChild(); });
}

QLineEdit* CGgaPositionDlg::Field(int id) const { return controls_.As<QLineEdit>(id); }

// On the first field that fails, that field gets focus and its text is selected, the tooltip
// appears under it, and the method returns. The dialog stays open and position_ keeps its old
// value.
void CGgaPositionDlg::Ok() {
    double values[3] = {};
    for (int i = 0; i < 3; ++i) {
        const Range& r = kRanges[i];
        QLineEdit* field = Field(r.id);
        bool ok = false;
        const double v = field->text().trimmed().toDouble(&ok);
        // A NaN fails no comparison, so without the isfinite test a parsed NaN would pass the
        // range check.
        if (!ok || !std::isfinite(v) || v < r.lo || v > r.hi) {
            field->setFocus();
            field->selectAll();
            QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())),
                               QString::fromUtf8(r.what), field);
            return;
        }
        values[i] = v;
    }
    position_ = {values[0], values[1], values[2], GgaSource::User};
    done(kSet);
}

}  // namespace corvane
