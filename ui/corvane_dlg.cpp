/*
 * Runs the main window. It builds its controls from the main dialog template, creating the mount
 * list, decoded table, tree, map frame and outputs editor itself. It also wires the template's
 * buttons, the map caster buttons and F1 to its handlers. Mountpoint tables are fetched in the
 * background; while a fetch is pending, Start/Stop, options and clearing are held back, and
 * refreshes asked for meanwhile lead to one more fetch afterwards. Window messages sent or posted
 * to the window are dispatched by event(). Closing goes through done(), which stops the channels,
 * stores the placement in the settings and does its work once.
 */
#include "ui/corvane_dlg.h"

#include <QApplication>
#include <QDateTime>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/background_refresh.h"
#include "app/desk_resources.h"
#include "app/dialog_font.h"
#include "app/dialog_keys.h"
#include "app/dialog_template.h"
#include "app/dialog_units.h"
#include "app/ntrip_option_dlg.h"
#include "app/qt_window_receiver.h"
#include "app/window_message_event.h"
#include "net/run_flag.h"
#include "platform/text_encoding.h"
#include "platform/window_messages.h"
#include "ui/about_dlg.h"
#include "ui/channel_control.h"
#include "ui/column_layout.h"
#include "ui/gga_position_control.h"
#include "ui/map/map_markers.h"
#include "ui/map_view_bridge.h"
#include "ui/message_inspector.h"
#include "ui/mount_list_controller.h"
#include "ui/mount_list_model.h"
#include "ui/mount_row_delegate.h"
#include "ui/my_check_box.h"
#include "ui/window_placement.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace corvane {
namespace {

// Ids of the template's controls; lookups through controls_ and the tests use these numbers, so
// they must match the ids in the main template.
enum ControlId {
    kMountList = 1001,
    kDecodedTable = 1002,
    kMessageTree = 1003,
    kInspectorTitle = 1004,
    kClock = 1005,
    kMapBrowser = 1007,
    kRefresh = 1031,
    kShowSelected = 1032,
    kClearSelection = 1033,
    kDecodingView = 1034,
    kStartStop = 1035,
    kOptions = 1036,
    kExit = 1037,
    kBuiltinMap = 1038,
    kManualMap = 1039,
    kOutputsEditor = 1041,
};

// Windows keeps the low four bits of a system command's wParam for its own use and nativeEvent
// masks them off, so this id must have those bits clear.
constexpr int kAboutCommand = 0x0010;
constexpr int kClockPeriodMs = 1000;
constexpr int kEditorFieldHeight = 14;

// runFlag is the global that ChannelControl flips, so this reads the run state without going
// through channels_.
bool Running() { return runFlag.load() != 0; }

// A bold font of the window's family at a cell height in pixels (the
// character height is about four fifths of it).
QFont BoldFont(int cellHeight) {
    // With integer division, a cell height of 17 gives -13, 21 gives -16 and 15 gives -12.
    QFont f = DialogFont(QStringLiteral("맑은고딕"), -(cellHeight * 4 / 5));
    f.setBold(true);
    return f;
}

}  // namespace

CCorvaneDlg::CCorvaneDlg(CCorvaneApp& app, Parts parts, QWidget* parent)
    : QDialog(parent), app_(app), parts_(std::move(parts)) {
    // The receiver comes first because ChannelControl keeps its pointer for the channels it
    // starts.
    receiver_ = std::make_unique<QtWindowReceiver>(this);
    channels_ = std::make_unique<ChannelControl>(app_, receiver_.get());
    model_ = new MountListModel(this);

    const DialogTemplate tmpl = LoadDialogTemplate(QStringLiteral("main"));
    // BuildFromTemplate calls MakeControl for each control, which fills list_, table_, tree_,
    // mapArea_ and editor_. The setup below dereferences these, so the template must hold each
    // kind.
    controls_ = BuildFromTemplate(this, tmpl, [this](const ControlTemplate& c, QWidget* parent) {
        return MakeControl(c, parent);
    });
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    AddSystemMenuItem();
    setWindowIcon(resources::AppIcon());

    // Parts can replace the map, the inspector and the options dialog; unset parts get the real
    // ones. Both are made only once the controls exist.
    map_ = parts_.map ? parts_.map(*this) : CreateMapView(*this);
    inspector_ = parts_.inspector ? parts_.inspector(*this) : CreateMessageInspector(*this);

    // The fonts are set before SetUpMountList, which gives headerFont to the list's header.
    headerFont = BoldFont(17);
    titleFont = BoldFont(21);
    tableHeaderFont = BoldFont(15);
    title_ = controls_.As<QLabel>(kInspectorTitle);
    clock_ = controls_.As<QLabel>(kClock);
    for (QLabel* l : {title_, clock_})
        if (l) l->setFont(titleFont);
    SetUpMountList();
    SetUpDecodedTable();

    // The map caster buttons show the two pins.
    const std::pair<int, const QString*> pins[] = {{kBuiltinMap, &resources::kPinBuiltin},
                                                   {kManualMap, &resources::kPinManual}};
    for (const auto& [id, path] : pins) {
        auto* radio = controls_.As<QRadioButton>(id);
        if (!radio) continue;
        const QPixmap pin(*path);
        if (!pin.isNull()) {
            radio->setIcon(pin);
            radio->setIconSize(pin.size());
        }
        // The builtin button stands for caster 0 and the manual one for caster 1, the values that
        // mapCaster_ takes.
        const int caster = id == kBuiltinMap ? 0 : 1;
        connect(radio, &QRadioButton::clicked, this, [this, caster] { OnMapCaster(caster); });
    }
    // Caster 0 starts checked; setChecked does not emit clicked, so no marker update is sent here.
    if (auto* radio = controls_.As<QRadioButton>(kBuiltinMap)) radio->setChecked(true);

    map_->LoadPage();

    const std::pair<int, void (CCorvaneDlg::*)()> buttons[] = {
        {kRefresh, &CCorvaneDlg::OnRefresh},
        {kShowSelected, &CCorvaneDlg::OnShowSelected},
        {kClearSelection, &CCorvaneDlg::OnClearSelection},
        {kDecodingView, &CCorvaneDlg::OnToggleDecodingView},
        {kStartStop, &CCorvaneDlg::OnStartStop},
        {kOptions, &CCorvaneDlg::OnOptions},
        {kExit, &CCorvaneDlg::OnExit}};
    for (const auto& [id, handler] : buttons) {
        auto* button = controls_.As<QPushButton>(id);
        if (!button) continue;
        // Without this, a focused button would become the default and Enter would press it.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, handler);
    }
    // Kept so its text and enabled state can follow the run state.
    startButton_ = controls_.As<QPushButton>(kStartStop);

    // Enter and Escape never close the window nor press a button; in the
    // open outputs drop-down Escape still closes the drop-down.
    auto* keys = new DialogKeyFilter(this);
    // The editor was made during the template build, so it exists here. The key filter is taken
    // off its list view, that view's viewport and the popup holding them.
    if (editor_) {
        editor_->view()->removeEventFilter(keys);
        editor_->view()->viewport()->removeEventFilter(keys);
        if (QWidget* popup = editor_->view()->parentWidget()) popup->removeEventFilter(keys);
    }
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // WindowShortcut lets F1 work while any child has focus, such as the mount list.
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, &CCorvaneDlg::ShowAbout);

    // Where the dialog font makes the template larger than the minimum, the
    // template's own size is the minimum: smaller, the layout would move the
    // bottom buttons over each other.
    const QSize natural = DialogUnitsToPixels(tmpl.size, controls_.Units());
    // Each side takes the larger of the constant and the template's size in pixels, independently
    // of the other side.
    setMinimumSize(std::max(kMinWidth, natural.width()), std::max(kMinHeight, natural.height()));
    // Placement comes after the minimum is set, so the resize cannot go below it.
    PlaceWindow();
    // 0 marks the first fetch; refreshFirst_ passes that on to ApplyFetchedTables.
    RefreshMountList(0);
    // Ticks once right away, so the clock shows a time before the first timer event a second
    // later.
    Tick();
    clockTimer_ = startTimer(kClockPeriodMs);
}

CCorvaneDlg::~CCorvaneDlg() {
    // Runs the close path if the window was never closed, so channels stop and the placement is
    // stored even on plain destruction.
    if (!closing_) done(QDialog::Rejected);
    // Channels are destroyed while the receiver is still attached; only then is the receiver
    // detached.
    channels_.reset();
    receiver_->Detach();
}

platform::WindowReceiver& CCorvaneDlg::Receiver() const { return *receiver_; }

QWidget* CCorvaneDlg::MakeControl(const ControlTemplate& c, QWidget* parent) {
    if (c.kind == QLatin1String("listview")) {
        // Of the list views, only id 1001 becomes the mount list; any other becomes the decoded
        // table.
        if (c.id == kMountList) return list_ = new QTableView(parent);
        return table_ = new QTableWidget(parent);
    }
    if (c.kind == QLatin1String("tree")) return tree_ = new QTreeWidget(parent);
    if (c.kind == QLatin1String("browser")) {
        // The map's view goes into this frame's layout.
        auto* area = new QFrame(parent);
        area->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(area);
        layout->setContentsMargins(0, 0, 0, 0);
        return mapArea_ = area;
    }
    if (c.kind == QLatin1String("checklist")) return editor_ = new myCheckBox(parent);
    return nullptr;
}

void CCorvaneDlg::SetUpMountList() {
    list_->setModel(model_);
    list_->setItemDelegate(new MountRowDelegate(list_));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setShowGrid(true);
    list_->setWordWrap(false);
    list_->setTabKeyNavigation(false);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height: the font's height plus 4 pixels.
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
    QHeaderView* header = list_->horizontalHeader();
    header->setFont(headerFont);
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    // Column "저장" fills what the others leave, wherever the user dragged
    // it (the last section by position could be any column): a small
    // minimum, so that it never pushes the row wider than the list.
    header->setMinimumSectionSize(16);
    header->setDefaultSectionSize(16);
    header->setStretchLastSection(false);
    // Stretch is set on the 저장 column by its logical number, so it keeps filling the row after it
    // is moved.
    header->setSectionResizeMode(MountListModel::kSave, QHeaderView::Stretch);
    header->setSortIndicatorShown(false);
    // Lets eventFilter see the mouse release that ends a divider drag.
    header->viewport()->installEventFilter(this);
    // 지연 (the last column by number) shows next to BPS.
    header->moveSection(MountListModel::kLatency, MountListModel::kBps + 1);

    // The outputs editor lies over the list's cells.
    editor_->setParent(list_->viewport());
    editor_->hide();
    editor_->setMinimumHeight(kEditorFieldHeight);
    editor_->addItem(QStringLiteral("BIN"));
    editor_->addItem(QStringLiteral("DEC"));

    // The controller gets the list, model and editor once they are set up, and fills and updates
    // the list from then on.
    controller_ = new MountListController(app_, list_, model_, editor_, this);
    // Right click on a row: the position it sends its caster in GGA.
    ggaPositions_ = new GgaPositionControl(*this);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, ggaPositions_,
            &GgaPositionControl::ListMenuRequested);
    // Choosing a row fills the inspector's tree, losing the row clears the title, and ticking a
    // row updates its mark on the map.
    connect(controller_, &MountListController::inspect, this,
            [this](MountpointEntry* e) { inspector_->FillMessageTree(e); });
    connect(controller_, &MountListController::noRow, this, [this] {
        if (title_) title_->clear();
    });
    connect(controller_, &MountListController::markChanged, this,
            [this](const QString& name, bool selected) { map_->UpdateMark(name, selected); });
}

void CCorvaneDlg::SetUpDecodedTable() {
    table_->setShowGrid(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionsClickable(false);
    // LayoutColumns sets the widths of the leading columns; this stretch gives the rest of the
    // width to the column after them.
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setFont(tableHeaderFont);
    tree_->setHeaderHidden(true);
}

void CCorvaneDlg::AddSystemMenuItem() {
#ifdef Q_OS_WIN
    // Adds a separator and an about item to the system menu; this happens only on Windows.
    HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(winId()), FALSE);
    const std::wstring about = QStringLiteral("Corvane 정보(&A)...").toStdWString();
    if (menu && !about.empty()) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, kAboutCommand, about.c_str());
    }
#endif
}

bool CCorvaneDlg::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
#ifdef Q_OS_WIN
    const MSG* msg = static_cast<const MSG*>(message);
    // 0xFFF0 clears the low bits Windows uses, so the command matches whatever those bits hold.
    if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == kAboutCommand) {
        ShowAbout();
        *result = 0;
        return true;
    }
#endif
    return QDialog::nativeEvent(eventType, message, result);
}

void CCorvaneDlg::PlaceWindow() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, the window's own size stands in for the available area.
    const QSize area = screen ? screen->availableGeometry().size() : size();
    AppSettings& s = app_.settings;
    const WindowPlacement p =
        corvane::PlaceWindow(s.x, s.y, s.w, s.h, width(), height(), area.width(), area.height());
    // A maximised placement leaves the settings untouched, so the stored rectangle is kept for the
    // next start.
    if (p.maximised) {
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    // Otherwise the corrected rectangle is written back, so a first run stores where the window
    // was centred.
    s.x = p.x;
    s.y = p.y;
    s.w = p.w;
    s.h = p.h;
    move(p.x, p.y);
    resize(p.w, p.h);
}

void CCorvaneDlg::StorePlacement() {
    AppSettings& s = app_.settings;
    // A maximised window is stored as at least the available area: a 1936 x 1056 frame on a 1920 x
    // 1040 area stays 1936 x 1056, which PlaceWindow reads as covering the screen.
    if (isMaximized()) {
        // Stored as covering the screen, so that it opens maximised again.
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QSize area = screen ? screen->availableGeometry().size() : size();
        const QRect frame = frameGeometry();
        s.x = frame.x();
        s.y = frame.y();
        s.w = std::max(frame.width(), area.width());
        s.h = std::max(frame.height(), area.height());
        return;
    }
    s.x = x();
    s.y = y();
    s.w = width();
    s.h = height();
}

void CCorvaneDlg::RefreshMountList(int remember) {
    // No fetch starts while channels run or the window closes; a user refresh while running only
    // redraws the markers.
    if (Running() || closing_) {
        if (remember == 1 && !closing_) SendWindowMessage(this, WM_UPDATE_MARKERS);
        return;
    }
    // A request made during a fetch is remembered once, so any number of them lead to a single
    // further fetch.
    if (refresh_) {
        refreshAgain_ = true;
        return;
    }
    refreshFirst_ = remember == 0;
    // The second lambda queues whatever it is given onto the window's event loop; the third one
    // receives the fetched tables.
    refresh_ = std::make_unique<BackgroundRefresh>(
        RefreshRequest::From(app_),
        [this](std::function<void()> f) {
            QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
        },
        [this](FetchedTables&& tables) { RefreshDone(std::move(tables)); });
    // Also disables the buttons, because refresh_ is now set.
    ShowLoading(true);
}

void CCorvaneDlg::RefreshDone(FetchedTables&& tables) {
    // Cleared first, so ShowLoading enables the buttons again and the follow-up request below can
    // start a new fetch.
    refresh_.reset();
    // Nothing may point at the old records when they go.
    if (editor_ && editor_->editRow >= 0) {
        // -1 means no row is being edited.
        editor_->editRow = -1;
        editor_->hidePopup();
        editor_->hide();
    }
    inspector_->FillMessageTree(nullptr);
    ApplyFetchedTables(app_, std::move(tables), refreshFirst_);
    FillMountList(selectedOnly_);
    ShowLoading(false);
    // Posted instead of run now, so the columns are laid out after the events of the fill.
    PostToSelf(WM_LAYOUT_COLUMNS);
    // The markers of the new lists (at start-up the page may have placed
    // them already, from lists not yet fetched).
    SendWindowMessage(this, WM_UPDATE_MARKERS);
    // The follow-up passes 1, so it is not treated as the first fetch.
    if (refreshAgain_) {
        refreshAgain_ = false;
        RefreshMountList(1);
    }
}

void CCorvaneDlg::ShowLoading(bool loading) {
    for (QWidget* w : {static_cast<QWidget*>(list_), list_->viewport()}) {
        if (loading) {
            w->setCursor(Qt::WaitCursor);
        } else {
            w->unsetCursor();
        }
    }
    // The label is made on the first call and reused after that.
    if (!loading_) {
        loading_ = new QLabel(QStringLiteral("소스테이블을 불러오는 중…"), list_->viewport());
        loading_->setAlignment(Qt::AlignCenter);
        loading_->setFrameShape(QFrame::StyledPanel);
        loading_->setAutoFillBackground(true);
        loading_->setMargin(8);
        loading_->setCursor(Qt::WaitCursor);
    }
    PlaceLoadingText();
    loading_->setVisible(loading);
    if (loading) loading_->raise();
    EnableButtons();
}

void CCorvaneDlg::PlaceLoadingText() {
    if (!loading_) return;
    const QSize size = loading_->sizeHint();
    // Centred on the viewport's centre point: a 200 x 40 label in a 400 x 300 viewport, whose
    // centre is (199, 149), goes to (99, 129).
    const QRect area = list_->viewport()->rect();
    loading_->setGeometry(QRect(
        QPoint(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2), size));
}

void CCorvaneDlg::FillMountList(int selectedOnly) { controller_->FillMountList(selectedOnly != 0); }

void CCorvaneDlg::LayoutColumns() {
    PlaceLoadingText();
    // -1 marks the stretching 저장 column, whose width is left to the header.
    const std::vector<int> widths = MountListColumnWidths(list_->width());
    for (std::size_t i = 0; i < widths.size(); ++i)
        if (widths[i] >= 0) list_->setColumnWidth(static_cast<int>(i), widths[i]);
    const int version = inspector_->TreeVersion();
    // 0 means no tree is on show, and the table's widths stay as they are.
    if (version == 0) return;
    const std::vector<int> table =
        DecodedTableColumnWidths(version, inspector_->SelectedCode(), table_->width());
    // No more widths are set than the table has columns; the stretch fills whatever is left.
    for (std::size_t i = 0; i < table.size() && static_cast<int>(i) < table_->columnCount(); ++i)
        table_->setColumnWidth(static_cast<int>(i), table[i]);
}

void CCorvaneDlg::OnRefresh() { RefreshMountList(1); }

void CCorvaneDlg::OnShowSelected() {
    // Toggles between all mountpoints and only the selected ones, and the button names the other
    // view.
    selectedOnly_ = !selectedOnly_;
    FillMountList(selectedOnly_);
    if (auto* b = controls_.As<QPushButton>(kShowSelected))
        b->setText(selectedOnly_ ? QStringLiteral("전체보기") : QStringLiteral("선택보기"));
}

void CCorvaneDlg::OnClearSelection() {
    // Ignored while channels run or a fetch is pending; the button is also disabled then.
    if (Running() || refresh_) return;
    controller_->ClearSelection(selectedOnly_);
}

void CCorvaneDlg::OnToggleDecodingView() {
    // The decoding widgets and the map widgets swap: one set is shown while the other is hidden.
    decodingView_ = !decodingView_;
    for (int id : {kInspectorTitle, kClock, kMessageTree, kDecodedTable})
        if (QWidget* w = controls_.Control(id)) w->setVisible(decodingView_);
    for (int id : {kBuiltinMap, kManualMap, kMapBrowser})
        if (QWidget* w = controls_.Control(id)) w->setVisible(!decodingView_);
    if (auto* b = controls_.As<QPushButton>(kDecodingView))
        b->setText(decodingView_ ? QStringLiteral("지도보기") : QStringLiteral("디코딩보기"));
}

void CCorvaneDlg::OnMapCaster(int caster) {
    // Picking the caster already on show sends nothing, so repeated clicks cost no marker update.
    if (caster == mapCaster_) return;
    mapCaster_ = caster;
    SendWindowMessage(this, WM_UPDATE_MARKERS);
}

void CCorvaneDlg::OnStartStop() {
    // The records a start would hand to channels go when the tables arrive.
    if (refresh_) return;
    // ApplyRunState reads the result back through runFlag; with nothing selected, the window stays
    // stopped.
    channels_->StartStop();
    ApplyRunState();
}

void CCorvaneDlg::ApplyRunState() {
    const bool running = Running();
    // The marks on the map cannot be toggled while channels run.
    map_->EnableMark(!running);
    if (startButton_)
        startButton_->setText(running ? QStringLiteral("정지") : QStringLiteral("시작"));
    EnableButtons();
}

void CCorvaneDlg::EnableButtons() {
    const bool running = Running();
    const bool refreshing = refresh_ != nullptr;
    for (int id : {kRefresh, kClearSelection, kOptions})
        if (QWidget* w = controls_.Control(id)) w->setEnabled(!running && !refreshing);
    // Start/Stop stays usable while running, so a run can be stopped; only a pending fetch holds
    // it back.
    if (startButton_) startButton_->setEnabled(!refreshing);
}

void CCorvaneDlg::OnOptions() {
    if (Running() || refresh_) return;
    // If an options part is set, it is used instead of the options dialog.
    if (parts_.options) {
        parts_.options(*this);
        return;
    }
    CNtripOptionDlg options(app_, this);
    options.exec();
}

void CCorvaneDlg::OnExit() { done(QDialog::Accepted); }

void CCorvaneDlg::ShowAbout() {
    CAboutDlg about(this);
    about.exec();
}

void CCorvaneDlg::done(int result) {
    // closing_ makes the shutdown steps run once, whether they are reached by Exit, by close or by
    // the destructor; later calls only reach the base done.
    if (!closing_) {
        closing_ = true;
        // A refresh still fetching is cancelled: the window goes at once.
        refresh_.reset();
        // Every channel ends before the window goes.
        if (Running()) {
            channels_->StopIfRunning();
            ApplyRunState();
        }
        // Killed so that Tick no longer runs on a window that is going away.
        if (clockTimer_) killTimer(clockTimer_);
        clockTimer_ = 0;
        // Stored before QDialog::done hides the window, while its geometry and maximised state
        // still hold.
        StorePlacement();
        map_->RemovePageFiles();
    }
    QDialog::done(result);
}

void CCorvaneDlg::MapTick(const QString& name, int typ) {
    // Bit 4 of typ picks the caster and bit 1 the tick: typ 5 ticks a mountpoint of the manual
    // caster, and typ 0 unticks one of the builtin caster.
    const int slot = (typ & 4) ? kManualSlot : kBuiltinSlot;
    // The page knows a mountpoint by the name it was shown (MarkKey).
    MountpointMap& map = app_.registry.maps[static_cast<std::size_t>(slot)];
    const auto shownAs = [&](const auto& item) { return MarkKey(*item.second) == name; };
    // Most names are shown as their bytes read; the others are looked for.
    auto found = map.find(platform::WideToNarrow(name.toStdU16String()));
    if (found == map.end() || !shownAs(*found))
        found = std::find_if(map.begin(), map.end(), shownAs);
    if (found == map.end()) return;
    MountpointEntry* e = found->second.get();
    e->selected = (typ & 1) ? 1 : 0;
    // The record's tick changes for either caster, but the list only shows the caster on the map.
    if (slot != mapCaster_) return;
    int row = controller_->RowOf(e);
    // A row missing from the list, as when only selected rows are shown, is brought in by filling
    // the list again.
    if (row < 0) {
        FillMountList(selectedOnly_);
        row = controller_->RowOf(e);
        if (row >= 0) list_->scrollTo(model_->index(row, 0));
        return;
    }
    list_->scrollTo(model_->index(row, 0));
    controller_->SetRowTick(row, e->selected != 0);
}

void CCorvaneDlg::MapPositionPicked(double lat, double lon) {
    ggaPositions_->PositionPicked(lat, lon);
}

void CCorvaneDlg::MapMoved(int zoom, int lat, int lon) {
    // The latitude is stored in centerX and the longitude in centerY.
    app_.settings.scale = zoom;
    app_.settings.centerX = lat;
    app_.settings.centerY = lon;
}

void CCorvaneDlg::PostToSelf(std::uint32_t message) {
    // Posted, so the message is handled later from the event loop and not during this call.
    QCoreApplication::postEvent(this, new WindowMessageEvent(message, 0, 0));
}

void CCorvaneDlg::Tick() {
    if (clock_)
        clock_->setText(
            QDateTime::currentDateTime().toString(QStringLiteral(" yyyy-MM-dd HH:mm:ss ")));
    // The stream health of the running channels, in the list and, while the
    // decoding view shows, the inspector, once a second.
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    if (controller_) controller_->RefreshHealth(now);
    // The inspector's health is only refreshed while the tree shows in the decoding view.
    if (inspector_ && tree_ && tree_->isVisible()) inspector_->RefreshHealth(now);
}

void CCorvaneDlg::timerEvent(QTimerEvent* event) {
    // Only the clock timer is handled here; any other timer goes to the base class.
    if (event->timerId() == clockTimer_) {
        Tick();
        return;
    }
    QDialog::timerEvent(event);
}

void CCorvaneDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Every resize lays out the columns again, with the list's columns in proportion to its new
    // width.
    SendWindowMessage(this, WM_LAYOUT_COLUMNS);
}

bool CCorvaneDlg::eventFilter(QObject* watched, QEvent* event) {
    // The end of dragging a column divider brings the columns back to their
    // proportions.
    if (watched == list_->horizontalHeader()->viewport() &&
        event->type() == QEvent::MouseButtonRelease)
        PostToSelf(WM_LAYOUT_COLUMNS);
    // The release is passed on, so the header still ends its drag; the posted layout runs after
    // that.
    return QDialog::eventFilter(watched, event);
}

bool CCorvaneDlg::event(QEvent* event) {
    // Events that are not window messages go straight to QDialog.
    auto* m = WindowMessageEvent::From(event);
    if (!m) return QDialog::event(event);
    switch (m->Message()) {
        case WM_REFRESH_REQUEST:
            RefreshMountList(1);
            break;
        case WM_CHANNEL_EVENT:
            // wParam carries a pointer to the mountpoint record that the channel event is about.
            controller_->ChannelEvent(reinterpret_cast<const MountpointEntry*>(m->WParam()));
            break;
        case WM_TCP_START_PORT:
            controller_->TcpStartPortChanged(static_cast<std::uint16_t>(m->WParam()));
            break;
        case WM_RTCM_DECODED:
            inspector_->RtcmDecoded(m->WParam(), m->LParam());
            break;
        case WM_UPDATE_MARKERS:
            // Markers are placed for mapCaster_, the caster on show.
            map_->UpdateMarkers(mapCaster_);
            break;
        case WM_LAYOUT_COLUMNS:
            LayoutColumns();
            break;
        case WM_RESTORE_MAP_VIEW:
            map_->RestoreMapView();
            break;
        default:
            // Unknown messages go to QDialog; handled ones return true.
            return QDialog::event(event);
    }
    return true;
}

}  // namespace corvane
