/*
 * Dialog for editing the manual caster slot. The fields start from the stored settings. Each field
 * sets or clears its own bit in flags_ by comparing its text with the stored value; this happens
 * on focus-out and again for every field when OK is pressed. OK first parses the mountpoint list
 * and keeps the dialog open if that fails. Otherwise it writes only the flagged fields into the
 * settings and copies the whole configuration into the registry. A new host or port also clears
 * the slot's address and marks it pending. OK then asks for a refresh, rebuilds the credentials if
 * needed, and ends with the flags as the dialog's result.
 */
#include "app/ntrip_caster_dlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>

#include "app/app_settings.h"
#include "app/corvane_app.h"
#include "app/dialog_keys.h"
#include "app/window_message_event.h"
#include "net/named_mountpoints.h"
#include "platform/text_encoding.h"
#include "platform/window_messages.h"

namespace corvane {
namespace {

constexpr int kHost = 1011;
constexpr int kPort = 1012;
constexpr int kUser = 1013;
constexpr int kPassword = 1014;
constexpr int kVersion = 1015;
constexpr int kTls = 1016;
constexpr int kMounts = 1017;
constexpr int kOk = 1031;
constexpr int kCancel = 1032;

std::u16string Wide(const QString& s) { return s.toStdU16String(); }

}  // namespace

bool IsUsualTlsPort(int port) { return port == 443 || port == 2102; }

// The length is measured in system code-page bytes, not in QChars. For example, with a limit of
// 31, sixteen characters of two bytes each (32 bytes) are cut to fifteen, because the cut keeps no
// half characters.
QString HoldToCasterTextLimit(const QString& text) {
    const std::string narrow = platform::WideToNarrow(Wide(text));
    if (narrow.size() <= kMaxCasterText) return text;
    const std::u16string cut =
        platform::NarrowToWide(platform::CutAtCharBoundary(narrow, kMaxCasterText));
    return QString::fromStdU16String(cut);
}

CNtripCasterDlg::CNtripCasterDlg(CCorvaneApp& app, QObject* mainWindow, QWidget* parent)
    : QDialog(parent), app_(app), mainWindow_(mainWindow) {
    controls_ = BuildFromTemplate(this, LoadDialogTemplate(QStringLiteral("caster")));
    // The size comes from the template, and fixing it stops the user from resizing the window.
    setFixedSize(size());
    host_ = controls_.As<QLineEdit>(kHost);
    port_ = controls_.As<QLineEdit>(kPort);
    user_ = controls_.As<QLineEdit>(kUser);
    password_ = controls_.As<QLineEdit>(kPassword);

    const AppSettings& s = app_.settings;
    host_->setText(QString::fromStdU16String(s.host));
    // A stored port of 0 is shown as an empty field.
    if (s.port != 0) port_->setText(QString::number(s.port));
    port_->setMaxLength(5);
    user_->setText(QString::fromStdU16String(s.user2));
    password_->setText(QString::fromStdU16String(s.pass));
    tls_ = controls_.As<QCheckBox>(kTls);
    version_ = controls_.As<QComboBox>(kVersion);
    mounts_ = controls_.As<QLineEdit>(kMounts);
    tls_->setChecked(s.tls2 != 0);
    tls_->setToolTip(QStringLiteral("캐스터와 TLS로 암호화하여 통신합니다 (보통 포트 443, 2102)"));
    version_->addItem(QStringLiteral("자동"));
    version_->addItem(QStringLiteral("1.0"));
    version_->setCurrentIndex(s.ntrip1 != 0 ? 1 : 0);
    version_->setToolTip(
        QStringLiteral("자동: NTRIP 2.0 형식으로 요청합니다 (1.0 캐스터도 응답합니다)\n"
                       "1.0: 2.0 요청을 거부하는 캐스터용"));
    // setMaxLength counts QChars, while the parser and the settings work in narrow bytes.
    mounts_->setMaxLength(static_cast<int>(kMaxNamedMountsText));
    mounts_->setText(QString::fromStdU16String(s.mounts2));
    mounts_->setPlaceholderText(QStringLiteral("PRIV01:3 PRIV02:2"));
    mounts_->setToolTip(
        QStringLiteral("소스테이블에 없는 마운트포인트: 이름:RTCM 버전, 공백이나 쉼표로 구분\n"
                       "(예: PRIV01:3 PRIV02:2)"));
    mounts_->installEventFilter(this);
    // clicked fires only on a user click, not on setChecked from PortEdited, so only the user's
    // own choice stops the box from following the port.
    connect(tls_, &QCheckBox::clicked, this, [this] { tlsClicked_ = true; });
    connect(tls_, &QCheckBox::toggled, this,
            [this](bool on) { SetFlag(kCasterTlsChanged, on != (app_.settings.tls2 != 0)); });
    connect(version_, &QComboBox::currentIndexChanged, this, [this](int index) {
        SetFlag(kCasterVersionChanged, (index == 1) != (app_.settings.ntrip1 != 0));
    });
    connect(port_, &QLineEdit::textEdited, this, &CNtripCasterDlg::PortEdited);

    for (QLineEdit* field : {host_, port_, user_, password_}) {
        field->installEventFilter(this);
        // The port is held only by its five-character limit and is checked on focus-out.
        if (field == port_) continue;
        connect(field, &QLineEdit::textEdited, this, [field](const QString& text) {
            const QString held = HoldToCasterTextLimit(text);
            if (held == text) return;
            // Replacing the text moves the cursor to the end, so the cursor is put back where it
            // was, at most at the end of the shortened text.
            const int cursor = field->cursorPosition();
            field->setText(held);
            field->setCursorPosition(std::min<int>(cursor, held.size()));
        });
    }
    connect(controls_.As<QPushButton>(kOk), &QPushButton::clicked, this, &CNtripCasterDlg::Ok);
    connect(controls_.As<QPushButton>(kCancel), &QPushButton::clicked, this,
            [this] { QDialog::reject(); });
    // Escape does nothing; Enter moves to the next control when released.
    new DialogKeyFilter(this, [this] { focusNextChild(); });
}

bool CNtripCasterDlg::eventFilter(QObject* watched, QEvent* event) {
    // qobject_cast gives null for anything that is not a QLineEdit, and UpdateFlag ignores null.
    if (event->type() == QEvent::FocusOut) UpdateFlag(qobject_cast<QLineEdit*>(watched));
    return QDialog::eventFilter(watched, event);
}

void CNtripCasterDlg::UpdateFlag(QLineEdit* field) {
    if (!field) return;
    const AppSettings& s = app_.settings;
    int flag = 0;
    bool changed = false;
    if (field == port_) {
        bool ok = false;
        // Empty counts as 0. For example, if the stored port is 2101, "2101" leaves the port bit
        // clear, "2102" sets it, and "abc" or "70000" brings back "2101" and clears the bit.
        const int value = port_->text().isEmpty() ? 0 : port_->text().toInt(&ok);
        if (!port_->text().isEmpty() && (!ok || value > 65535)) {
            // Not a port: the stored one stands.
            port_->setText(s.port != 0 ? QString::number(s.port) : QString());
            changed = false;
        } else {
            changed = value != s.port;
        }
        flag = kCasterPortChanged;
    } else if (field == host_) {
        flag = kCasterHostChanged;
        changed = Wide(field->text()) != s.host;
    } else if (field == user_) {
        flag = kCasterUserChanged;
        changed = Wide(field->text()) != s.user2;
    } else if (field == password_) {
        flag = kCasterPasswordChanged;
        changed = Wide(field->text()) != s.pass;
    } else if (field == mounts_) {
        flag = kCasterMountsChanged;
        changed = Wide(field->text()) != s.mounts2;
    }
    // A field that matches none of the branches passes flag 0, which changes nothing.
    SetFlag(flag, changed);
}

void CNtripCasterDlg::SetFlag(int flag, bool changed) {
    // Only the given bit is set or cleared; the others are left as they are.
    flags_ = changed ? (flags_ | flag) : (flags_ & ~flag);
}

void CNtripCasterDlg::PortEdited() {
    // Once the user has clicked the TLS box, typing in the port no longer changes it.
    if (tlsClicked_) return;
    bool ok = false;
    const int port = port_->text().toInt(&ok);
    const AppSettings& s = app_.settings;
    // The stored caster keeps its own choice; a newly entered one follows
    // the usual ports.
    tls_->setChecked(ok && port == s.port ? s.tls2 != 0 : ok && IsUsualTlsPort(port));
}

void CNtripCasterDlg::Ok() {
    // The field being edited may not have lost focus yet, so every bit is worked out again before
    // anything is stored.
    for (QLineEdit* field : {host_, port_, user_, password_, mounts_}) UpdateFlag(field);
    std::string badItem;
    const auto named =
        ParseNamedMountpoints(platform::WideToNarrow(Wide(mounts_->text())), &badItem);
    if (!named) {
        // The dialog stays open with the item that cannot be read marked.
        const QString bad = QString::fromStdU16String(platform::NarrowToWide(badItem));
        mounts_->setFocus();
        // indexOf finds the first match; if the text is not found after the round trip through
        // narrow text, nothing is selected.
        const int at = mounts_->text().indexOf(bad);
        if (at >= 0) mounts_->setSelection(at, static_cast<int>(bad.size()));
        QToolTip::showText(
            mounts_->mapToGlobal(QPoint(0, mounts_->height())),
            QStringLiteral("읽을 수 없는 항목: %1\n이름:RTCM 버전 (예: PRIV01:3)").arg(bad),
            mounts_);
        return;
    }
    AppSettings& s = app_.settings;
    if (flags_ & kCasterHostChanged) s.host = Wide(host_->text());
    // The text was already checked by UpdateFlag above; empty text gives 0.
    if (flags_ & kCasterPortChanged) s.port = static_cast<std::uint16_t>(port_->text().toInt());
    if (flags_ & kCasterUserChanged) s.user2 = Wide(user_->text());
    if (flags_ & kCasterPasswordChanged) s.pass = Wide(password_->text());
    if (flags_ & kCasterTlsChanged) s.tls2 = tls_->isChecked() ? 1 : 0;
    if (flags_ & kCasterVersionChanged) s.ntrip1 = version_->currentIndex() == 1 ? 1 : 0;
    if (flags_ & kCasterMountsChanged) s.mounts2 = Wide(mounts_->text());

    CasterRegistry& r = app_.registry;
    // The whole configuration is rebuilt from the settings, not only the changed fields, and the
    // caster entry's TLS is kept in step with it.
    CasterConfig& config = r.configs[kManualSlot];
    config.host = platform::WideToNarrow(s.host);
    config.port = s.port;
    config.user = platform::WideToNarrow(s.user2);
    config.password = platform::WideToNarrow(s.pass);
    config.ntripVersion1 = s.ntrip1 != 0;
    config.tls = s.tls2 != 0;
    r.casters[kManualSlot].tls = config.tls;
    r.SetHostLine(kManualSlot);
    // The parsed list replaces the old one even when the mountpoint bit is clear.
    r.namedMountpoints[kManualSlot] = *named;
    if (flags_ & (kCasterHostChanged | kCasterPortChanged)) {
        // The old address no longer names the caster; the refresh looks the
        // new host up off the window thread.
        r.casters[kManualSlot].address = {};
        app_.lookupPending[kManualSlot] = true;
    }
    // A change to the user name or password alone does not refresh; it only rebuilds the
    // credentials below.
    if (flags_ & (kCasterHostChanged | kCasterPortChanged | kCasterTlsChanged |
                  kCasterVersionChanged | kCasterMountsChanged))
        SendWindowMessage(mainWindow_, WM_REFRESH_REQUEST);
    if (flags_ & (kCasterUserChanged | kCasterPasswordChanged))
        app_.registry.BuildCredentials(kManualSlot);
    // A result of 0 means nothing changed, the same value as QDialog::Rejected.
    done(flags_);
}

void CNtripCasterDlg::reject() {
    // Escape is swallowed; Cancel and the close box end the dialog.
}

void CNtripCasterDlg::closeEvent(QCloseEvent* event) {
    // The base reject is called directly, because the override does nothing.
    QDialog::reject();
    event->accept();
}

}  // namespace corvane
