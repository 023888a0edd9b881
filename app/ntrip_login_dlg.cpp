/*
 * Frameless sign-in dialog with a background picture, the version and a list of purposes. OK
 * disables the controls and starts a worker thread with copies of the built-in slot's entry,
 * configuration and timeouts. The worker first resolves the host if the slot is still pending,
 * then requests authorization, and posts the result back to the window thread. There
 * AuthorizationDone joins the worker, stores any address found, enables the controls again, and
 * either accepts the dialog or shows a failure message. While Busy() holds, Cancel and closing the
 * window do nothing. The window can be dragged with the left button, and it opens centred over the
 * stored window rectangle.
 */
#include "app/ntrip_login_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "app/corvane_app.h"
#include "app/desk_resources.h"
#include "app/dialog_keys.h"
#include "corvane_version.h"
#include "net/authorization.h"
#include "net/connection_helpers.h"

namespace corvane {
namespace {

constexpr int kBackground = 1008;
constexpr int kVersion = 1004;
constexpr int kPurposeList = 1021;
constexpr int kOk = 1031;
constexpr int kCancel = 1032;

// The position in this list is the purpose value stored in the settings, so reordering it changes
// the meaning of stored values.
const char* const kPurposes[kPurposeCount] = {"기타", "측량", "FGIS/GIS",  "연구개발", "환경조사",
                                              "건설", "교통", "농/수산업", "통신",     "원격탐사",
                                              "기상", "교육", "항공"};

// One axis of the placement.
int CentredOver(int stored, int storedSize, int size, int screen) {
    // For example, with a stored x of 100 and width of 800, a 400-wide dialog on a 1920-wide
    // screen goes to 100+200=300. When the stored width is no wider, for example 0, the dialog is
    // centred on the screen at (1920-400)/2=760.
    int edge;
    if (storedSize > size) {
        edge = stored + (storedSize - size) / 2;
        if (edge + size > screen) edge = screen - size;
    } else {
        edge = (screen - size) / 2;
    }
    return edge < 0 ? 0 : edge;
}

}  // namespace

QString PurposeText(int index) {
    // Indexes outside the list give an empty string.
    return index >= 0 && index < kPurposeCount ? QString::fromUtf8(kPurposes[index]) : QString();
}

QString LoginVersionText() {
    // Each part is padded to two digits, so 1, 2 and 3 give "01.02.03".
    return QString::asprintf("버전:%02d.%02d.%02d", kVersionMajor, kVersionMinor, kVersionPatch);
}

QString LoginFailureText() {
    return QStringLiteral("네트워크 또는 방화벽 상태를 확인하여 주십시요!");
}

QPoint LoginDialogPosition(QSize dialog, QSize screen, const AppSettings& s) {
    return {CentredOver(s.x, s.w, dialog.width(), screen.width()),
            CentredOver(s.y, s.h, dialog.height(), screen.height())};
}

CNtripLoginDlg::CNtripLoginDlg(CCorvaneApp& app, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), app_(app) {
    controls_ = BuildFromTemplate(this, LoadDialogTemplate(QStringLiteral("login")));
    setFixedSize(size());
    setWindowIcon(resources::AppIcon());

    // The picture fills the window, with a thin border drawn into it.
    if (auto* background = controls_.As<QLabel>(kBackground)) {
        // The picture is stretched to the window whatever its proportions. The rectangle is shrunk
        // by one pixel so that the border falls inside the picture.
        QPixmap picture = QPixmap(resources::kLoginBackground)
                              .scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&picture);
        painter.setPen(QColor(0x40, 0x40, 0x40));
        painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
        painter.end();
        background->setGeometry(rect());
        background->setPixmap(picture);
        // lower() keeps the picture behind every other control.
        background->lower();
    }
    // White labels over the picture.
    for (QWidget* w : controls_.All()) {
        if (auto* label = qobject_cast<QLabel*>(w); label && w != controls_.Control(kBackground)) {
            QPalette p = label->palette();
            p.setColor(QPalette::WindowText, Qt::white);
            label->setPalette(p);
        }
    }
    if (auto* version = controls_.As<QLabel>(kVersion)) version->setText(LoginVersionText());

    purposes_ = controls_.As<QComboBox>(kPurposeList);
    for (int i = 0; i < kPurposeCount; ++i) purposes_->addItem(PurposeText(i));
    purposes_->setMaxVisibleItems(kPurposeCount);
    // A stored purpose outside the list leaves nothing selected (-1).
    purposes_->setCurrentIndex(app_.settings.purpose >= 0 && app_.settings.purpose < kPurposeCount
                                   ? app_.settings.purpose
                                   : -1);
    // activated fires only on the user's choice, not on setCurrentIndex above.
    connect(purposes_, &QComboBox::activated, this,
            [this](int index) { app_.settings.purpose = static_cast<std::int8_t>(index); });

    ok_ = controls_.As<QPushButton>(kOk);
    cancel_ = controls_.As<QPushButton>(kCancel);
    // With autoDefault off, no button becomes the default when it gets focus, so Enter does not
    // press OK or Cancel.
    for (QPushButton* b : {ok_, cancel_}) b->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, &CNtripLoginDlg::StartAuthorization);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (!Busy()) QDialog::reject();
    });
    new DialogKeyFilter(this);

    const QScreen* screen = QGuiApplication::primaryScreen();
    // Falls back to a 1024x768 area when there is no primary screen.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    move(area.topLeft() + LoginDialogPosition(size(), area.size(), app_.settings));
}

CNtripLoginDlg::~CNtripLoginDlg() {
    // The join can wait until the request finishes. The cursor set in StartAuthorization is
    // restored here, because AuthorizationDone has not run.
    if (worker_.joinable()) {
        // Only when the window goes while its request runs (its owner ends).
        worker_.join();
        QApplication::restoreOverrideCursor();
    }
}

void CNtripLoginDlg::StartAuthorization() {
    // A second OK while the request is running is ignored.
    if (Busy()) return;
    // The purpose sent is the one shown: it cannot change during the request.
    for (QWidget* w : std::initializer_list<QWidget*>{ok_, cancel_, purposes_})
        w->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    app_.registry.purpose = app_.settings.purpose;
    // The credentials are built again because the purpose goes into the built-in slot's agent
    // suffix.
    app_.registry.BuildCredentials(kBuiltinSlot);
    // The worker gets its own copies: the window thread keeps the registry.
    // The built-in caster's host is looked up there too, when still pending.
    CasterEntry caster = app_.registry.casters[kBuiltinSlot];
    const CasterConfig config = app_.registry.configs[kBuiltinSlot];
    const bool lookUp = app_.lookupPending[kBuiltinSlot];
    const NetTimeouts timeouts = app_.registry.timeouts;
    // mutable lets ResolveAddress fill in the worker's copy of the caster, which
    // RequestAuthorization then uses.
    worker_ = std::thread([this, caster, config, lookUp, timeouts]() mutable {
        if (lookUp) ResolveAddress(caster, config.host, config.port, true);
        const int result = RequestAuthorization(caster, timeouts);
        // The queued call runs AuthorizationDone on the window thread, and `this` is its context
        // object.
        QMetaObject::invokeMethod(
            this,
            [this, result, caster, lookUp] {
                // A copy is passed only when a look-up was done, so an address is taken only from
                // a look-up that was asked for.
                AuthorizationDone(result, lookUp ? &caster : nullptr);
            },
            Qt::QueuedConnection);
    });
}

void CNtripLoginDlg::AuthorizationDone(int result, const CasterEntry* looked) {
    // The worker has already reached its last step, so the join only waits for the thread to
    // finish.
    worker_.join();
    if (looked) app_.TakeLookedUpAddress(kBuiltinSlot, *looked);
    QApplication::restoreOverrideCursor();
    for (QWidget* w : std::initializer_list<QWidget*>{ok_, cancel_, purposes_}) w->setEnabled(true);
    // Any other result leaves the dialog open after the message, so OK can be pressed again.
    if (result == kAuthAccepted) {
        accept();
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Corvane"), LoginFailureText(),
                    QMessageBox::Ok, this);
    box.exec();
}

void CNtripLoginDlg::reject() {
    // Escape is swallowed; only the Cancel button ends the dialog.
}

void CNtripLoginDlg::closeEvent(QCloseEvent* event) {
    // The window cannot be closed while the request is running.
    if (Busy()) {
        event->ignore();
        return;
    }
    QDialog::reject();
    event->accept();
}

void CNtripLoginDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !dragging_) {
        dragging_ = true;
        dragStart_ = event->globalPosition().toPoint();
        windowStart_ = pos();
        // The window that takes the press gets every move until the release.
    }
    QDialog::mousePressEvent(event);
}

void CNtripLoginDlg::mouseMoveEvent(QMouseEvent* event) {
    // For example, a press at (500,300) with the window at (100,100), followed by a move to
    // (520,310), places the window at (120,110).
    if (dragging_) move(windowStart_ + (event->globalPosition().toPoint() - dragStart_));
    QDialog::mouseMoveEvent(event);
}

void CNtripLoginDlg::mouseReleaseEvent(QMouseEvent* event) {
    // Only the left button's release ends the drag; other buttons leave it running.
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
    }
    QDialog::mouseReleaseEvent(event);
}

}  // namespace corvane
