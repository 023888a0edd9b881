/*
 * Builds the options dialog from the "options" template and keeps flags_, a bitmask of the fields
 * whose value differs from the stored settings. Each control's change handler calls SetFlag with
 * whether it now differs from app_.settings, and SetFlag enables Apply exactly while the mask is
 * nonzero. The port field is checked as it is typed, again when it loses focus through the event
 * filter, and once more in Apply. Apply copies only the flagged fields into the in-memory
 * settings, tells the parent about a new port, and closes the dialog with the mask as its result.
 */
#include "app/ntrip_option_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include "app/corvane_app.h"
#include "app/ntrip_caster_dlg.h"
#include "app/window_message_event.h"
#include "net/serial_tables.h"
#include "platform/window_messages.h"

namespace corvane {
namespace {

// Control IDs as numbered in the dialog template; BuildFromTemplate's controls are looked up by
// these.
constexpr int kPort = 1011;
constexpr int kFolder = 1012;
constexpr int kRelayLoopbackCheck = 1013;
// kLists and kListFlags pair by index: list i (baud, data bits, parity, stop bits) sets flag i.
constexpr int kLists[4] = {1021, 1022, 1023, 1024};
constexpr int kListFlags[4] = {kOptionBaudChanged, kOptionDataBitsChanged, kOptionParityChanged,
                               kOptionStopBitsChanged};
constexpr int kRinexVersion = 1025;
constexpr int kBrowse = 1031;
constexpr int kManualCaster = 1032;
constexpr int kApply = 1033;
constexpr int kCancel = 1034;

template <typename Table>
void Fill(QComboBox* box, const Table& table) {
    for (const auto& row : table) box->addItem(QString::fromWCharArray(row.label));
}

QString DefaultFolderChooser(QWidget* owner, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
}

// The valid start port in the field, or 0.
int PortIn(const QLineEdit* field) {
    bool ok = false;
    const int value = field->text().toInt(&ok);
    // Only 1..65535 counts as a port, so "0", "70000" or "abc" all give 0.
    return ok && value > 0 && value <= 65535 ? value : 0;
}

}  // namespace

CNtripOptionDlg::CNtripOptionDlg(CCorvaneApp& app, QWidget* parent)
    : QDialog(parent), app_(app), chooseFolder_(DefaultFolderChooser) {
    controls_ = BuildFromTemplate(this, LoadDialogTemplate(QStringLiteral("options")));
    setFixedSize(size());
    const AppSettings& s = app_.settings;

    port_ = controls_.As<QLineEdit>(kPort);
    port_->setMaxLength(5);
    port_->setText(QString::number(s.tcp));
    port_->installEventFilter(this);

    relayLoopback_ = controls_.As<QCheckBox>(kRelayLoopbackCheck);
    relayLoopback_->setChecked(s.relayAddress == kRelayLoopback);
    connect(relayLoopback_, &QCheckBox::toggled, this, [this](bool on) {
        // Changed means the box disagrees with the stored address: checking it while the setting
        // is already loopback clears the flag again.
        SetFlag(kOptionRelayAddressChanged, on != (app_.settings.relayAddress == kRelayLoopback));
    });

    for (int i = 0; i < 4; ++i) lists_[i] = controls_.As<QComboBox>(kLists[i]);
    Fill(lists_[0], kSerialBaudTable);
    Fill(lists_[1], kSerialDataBitsTable);
    Fill(lists_[2], kSerialParityTable);
    Fill(lists_[3], kSerialStopBitsTable);
    const std::int8_t stored[4] = {s.baud, s.data, s.parity, s.stop};
    for (int i = 0; i < 4; ++i) {
        // A stored index past the end of the table leaves the list with no selection instead of
        // pointing at a missing row.
        lists_[i]->setCurrentIndex(stored[i] < lists_[i]->count() ? stored[i] : -1);
        connect(lists_[i], &QComboBox::currentIndexChanged, this, [this, i](int row) {
            const std::int8_t now[4] = {app_.settings.baud, app_.settings.data,
                                        app_.settings.parity, app_.settings.stop};
            // Compared with the settings as they are at the change, so selecting the stored row
            // again clears the flag.
            SetFlag(kListFlags[i], row != now[i]);
        });
    }

    folder_ = controls_.As<QLineEdit>(kFolder);
    folder_->setText(QString::fromStdU16String(s.path));

    rinex_ = controls_.As<QComboBox>(kRinexVersion);
    if (rinex_) {
        rinex_->addItem(QStringLiteral("2.11"));
        rinex_->addItem(QStringLiteral("3.04"));
        // Only a stored version 3 selects "3.04"; any other value shows 2.11.
        rinex_->setCurrentIndex(s.rinexVersion == kRinexVersionChoices[1] ? 1 : 0);
        connect(rinex_, &QComboBox::currentIndexChanged, this, [this](int row) {
            // A cleared list (row -1) never counts as a change and never indexes the choices
            // table.
            SetFlag(kOptionRinexVersionChanged,
                    row >= 0 && kRinexVersionChoices[row] != app_.settings.rinexVersion);
        });
    }
    // The start port counts as changed as soon as it is typed.
    connect(port_, &QLineEdit::textEdited, this, [this] {
        const int port = PortIn(port_);
        // An invalid or incomplete entry leaves the flag clear while typing; it is corrected only
        // on focus loss or Apply.
        SetFlag(kOptionTcpPortChanged, port != 0 && port != app_.settings.tcp);
    });

    apply_ = controls_.As<QPushButton>(kApply);
    apply_->setEnabled(false);  // nothing changed yet
    connect(controls_.As<QPushButton>(kBrowse), &QPushButton::clicked, this,
            &CNtripOptionDlg::BrowseFolder);
    connect(controls_.As<QPushButton>(kManualCaster), &QPushButton::clicked, this,
            &CNtripOptionDlg::OpenManualCaster);
    connect(apply_, &QPushButton::clicked, this, &CNtripOptionDlg::Apply);
    connect(controls_.As<QPushButton>(kCancel), &QPushButton::clicked, this, &QDialog::reject);
}

bool CNtripOptionDlg::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the port field validates it, reverting invalid text to the stored port.
    if (watched == port_ && event->type() == QEvent::FocusOut) UpdatePortFlag();
    return QDialog::eventFilter(watched, event);
}

void CNtripOptionDlg::SetFlag(int flag, bool changed) {
    // Example: changing baud sets 0x02 and Apply lights; choosing the stored baud again clears it,
    // the mask returns to 0 and Apply is disabled.
    flags_ = changed ? (flags_ | flag) : (flags_ & ~flag);
    if (apply_) apply_->setEnabled(flags_ != 0);
}

void CNtripOptionDlg::UpdatePortFlag() {
    const int port = PortIn(port_);
    if (port == 0) {
        // Not a port: the stored one stands.
        port_->setText(QString::number(app_.settings.tcp));
        SetFlag(kOptionTcpPortChanged, false);
        return;
    }
    SetFlag(kOptionTcpPortChanged, port != app_.settings.tcp);
}

void CNtripOptionDlg::BrowseFolder() {
    const QString chosen = chooseFolder_(this, QStringLiteral("저장 디렉토리"),
                                         QString::fromStdU16String(app_.settings.path));
    // A folder whose path does not fit the setting counts as not obtained.
    if (chosen.isEmpty() || static_cast<std::size_t>(chosen.size()) > kMaxPathText) return;
    const QString path = QDir::toNativeSeparators(chosen);
    folder_->setText(path);
    // Separators are made native before comparing, and the comparison ignores letter case, so a
    // path differing only in case is not a change.
    SetFlag(kOptionFolderChanged,
            path.compare(QString::fromStdU16String(app_.settings.path), Qt::CaseInsensitive) != 0);
}

void CNtripOptionDlg::OpenManualCaster() {
    // The caster dialog runs modally and changes no option flags.
    CNtripCasterDlg caster(app_, parentWidget(), this);
    caster.exec();
}

void CNtripOptionDlg::Apply() {
    // Enter presses Apply without leaving the port field.
    UpdatePortFlag();
    AppSettings& s = app_.settings;
    // UpdatePortFlag has just run, so a set flag guarantees PortIn returns a valid nonzero port
    // here.
    if (flags_ & kOptionTcpPortChanged) {
        s.tcp = static_cast<std::uint16_t>(PortIn(port_));
        SendWindowMessage(parentWidget(), WM_TCP_START_PORT, s.tcp, 0);
    }
    if (flags_ & kOptionBaudChanged) s.baud = static_cast<std::int8_t>(lists_[0]->currentIndex());
    if (flags_ & kOptionDataBitsChanged)
        s.data = static_cast<std::int8_t>(lists_[1]->currentIndex());
    if (flags_ & kOptionParityChanged)
        s.parity = static_cast<std::int8_t>(lists_[2]->currentIndex());
    if (flags_ & kOptionStopBitsChanged)
        s.stop = static_cast<std::int8_t>(lists_[3]->currentIndex());
    if (flags_ & kOptionFolderChanged) s.path = folder_->text().toStdU16String();
    if ((flags_ & kOptionRinexVersionChanged) && rinex_ && rinex_->currentIndex() >= 0)
        s.rinexVersion = kRinexVersionChoices[rinex_->currentIndex()];
    if (flags_ & kOptionRelayAddressChanged)
        s.relayAddress = relayLoopback_->isChecked() ? kRelayLoopback : kRelayAnyAddress;
    // The change mask becomes exec()'s result, e.g. baud plus folder gives 0x02 | 0x20 = 0x22.
    done(flags_);
}

}  // namespace corvane
