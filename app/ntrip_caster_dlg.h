// The manual caster (slot 1): host, port, user name and password, TLS, the
// NTRIP version (automatic, or 1.0 for a caster that refuses 2.0 requests)
// and the mountpoints its table does not list. OK stores the fields that
// changed; a new host or port leaves the slot to be looked up again and asks
// the main window to refresh (which looks it up), as do TLS, the version and
// the mountpoint names; a new user name or password encodes the
// credentials again.
#pragma once

#include <QDialog>
#include <QPointer>

#include "app/template_dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace corvane {

class CCorvaneApp;

// Change flags, also the dialog's result after OK.
enum CasterChange : int {
    kCasterHostChanged = 0x40,
    kCasterPortChanged = 0x80,
    kCasterUserChanged = 0x100,
    kCasterPasswordChanged = 0x200,
    kCasterTlsChanged = 0x400,
    kCasterVersionChanged = 0x800,
    kCasterMountsChanged = 0x1000,
};

// Ports on which casters usually speak TLS: a new caster entered with one of
// them gets the TLS box ticked.
bool IsUsualTlsPort(int port);

// The longest prefix of `text` whose bytes in the system code page fit in
// 31, cut on a character boundary.
QString HoldToCasterTextLimit(const QString& text);

class CNtripCasterDlg : public QDialog {
    Q_OBJECT

public:
    // `mainWindow` receives WM_REFRESH_REQUEST; `parent` owns the dialog.
    CNtripCasterDlg(CCorvaneApp& app, QObject* mainWindow, QWidget* parent = nullptr);

    int ChangeFlags() const { return flags_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void UpdateFlag(QLineEdit* field);
    void SetFlag(int flag, bool changed);
    // The port as typed: the TLS box follows it until the user clicks the box.
    void PortEdited();
    void Ok();

    CCorvaneApp& app_;
    QPointer<QObject> mainWindow_;
    TemplateControls controls_;
    QLineEdit* host_ = nullptr;
    QLineEdit* port_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QCheckBox* tls_ = nullptr;
    QComboBox* version_ = nullptr;
    QLineEdit* mounts_ = nullptr;
    bool tlsClicked_ = false;
    int flags_ = 0;
};

}  // namespace corvane
