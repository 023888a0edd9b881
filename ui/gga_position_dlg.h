// The position a mountpoint sends its caster in GGA, as the user sets it:
// latitude and longitude in degrees and the height in metres. OK gives the
// position, 지우기 (clear) returns the mountpoint to the rover's or the
// table's position, 취소 changes nothing. The caller applies the choice.
#pragma once

#include <QDialog>
#include <optional>

#include "app/template_dialog.h"
#include "net/gga_position.h"
#include "net/mountpoint_entry.h"

class QLabel;
class QLineEdit;

namespace corvane {

class CGgaPositionDlg : public QDialog {
    Q_OBJECT

public:
    // Results of exec() besides Rejected.
    enum Result { kSet = QDialog::Accepted, kCleared = 2 };

    // Starts from the user's position of `entry` when it has one, else from
    // the position it sends now.
    CGgaPositionDlg(const MountpointEntry& entry, const QString& name, QWidget* parent = nullptr);

    // After kSet: the position entered.
    GgaPosition Position() const { return position_; }
    QLineEdit* Field(int id) const;

private:
    void Ok();

    TemplateControls controls_;
    GgaPosition position_;
};

}  // namespace corvane
