// The message inspector on running channels: three mountpoints stream
// recorded RTCM 3 and RTCM 2 streams from scripted casters on loopback with
// the decoded-text log on, and the inspector shows them as the window would.
#include <QtTest>

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTreeWidget>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/channel_outputs.h"
#include "platform/text_encoding.h"
#include "platform/window_messages.h"
#include "rtcm/message_codes.h"
#include "rtcm/rtcm2_dec.h"
#include "rtcm/rtcm3_dec.h"
#include "tests/net/channel_test_support.h"
#include "tests/support/test_data.h"
#include "tests/ui/test_window.h"
#include "tests/ui/text_log_reader.h"
#include "ui/decoder_table_rows.h"
#include "ui/message_inspector_view.h"

namespace corvane {

using test::SplitRow;
using Cells = QList<QStringList>;

namespace {

// A mountpoint streaming a recording from its own caster. The caster sends
// the file once and keeps the connection; the channel keeps waiting for more.
struct Station {
    // The caster's script reads `bytes`, which is only filled in the body. That is fine because
    // nothing connects until Start is called. `rig` is built from caster.Address(), so `caster`
    // must be declared before `rig`.
    Station(const char* name, float version, const std::string& file, test::TestWindow& window,
            const ChannelOutputFactory& outputs, const std::string& outDir)
        : caster([this](test::CasterConnection& c) {
              // The request is read before anything is sent, so the reply follows the channel's
              // request.
              c.ReadRequest();
              c.Send("ICY 200 OK\r\n\r\n");
              c.Send(bytes);
              // This is set only once every byte of the recording has been handed to Send.
              // initTestCase waits on it before judging the stream fully decoded.
              sent = true;
              // Holding the connection open stops the channel from seeing the stream end. With a
              // 1000 ms data timeout and 120 allowed failures, the channel keeps waiting for about
              // two minutes, roughly as long as the connection is held.
              c.WaitForClose(std::chrono::seconds(120));
          }),
          rig(caster.Address()) {
        test::ReadFile(test::SharedDataFile(file), &bytes);
        std::snprintf(rig.entry.name, sizeof rig.entry.name, "%s", name);
        rig.entry.formatVersion = version;
        rig.entry.selected = 1;
        // This turns on the decoded-text log that CompareWithLog later reads back from outputDir.
        rig.entry.outputs = kOutputText;
        rig.context.outputDir = outDir;
        rig.context.outputs = &outputs;
        rig.context.timing.dataTimeoutMs = 1000;
        rig.context.timing.dataFailures = 120;
        rig.context.receiveBufferBytes = 0;  // the whole file at once
        // Decode notifications go to the test window, whose handler passes them on to the
        // inspector.
        rig.target = &window;
    }
    // The inspector reaches the running channel, and its decoders, through entry.channel.
    void Start() { rig.entry.channel = &rig.Start(); }
    std::string bytes;
    std::atomic<bool> sent{false};
    test::ScriptedCaster caster;
    test::ChannelRig rig;
};

// A cell with no item reads as an empty string, so every row has exactly columnCount() entries and
// tables compare cell by cell.
Cells TableCells(const QTableWidget& table) {
    Cells cells;
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < table.columnCount(); ++c)
            row << (table.item(r, c) ? table.item(r, c)->text() : QString());
        cells << row;
    }
    return cells;
}

// The decoder's own rows are put into the same shape as TableCells, so a shown table can be
// compared with them directly.
Cells RowCells(const TableRows& rows) {
    Cells cells;
    for (const TableRow& row : rows) {
        QStringList texts;
        for (const auto& t : row) texts << QString::fromStdU16String(t);
        cells << texts;
    }
    return cells;
}

// Half a unit in the last place of a printed number.
double HalfUnit(const std::string& number) {
    // Worked examples: "1.25" has no exponent and 2 decimals, giving 0.5·10⁻² = 0.005. "3.5e2" has
    // exponent 2 and 1 decimal, giving 0.5·10¹ = 5.
    const auto e = number.find_first_of("eE");
    const int exponent = e == std::string::npos ? 0 : std::atoi(number.c_str() + e + 1);
    const std::string mantissa = number.substr(0, e);
    const auto dot = mantissa.find('.');
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(mantissa.size() - dot - 1);
    return 0.5 * std::pow(10.0, exponent - decimals);
}

bool Number(const std::string& text, double* value) {
    // Without this check an empty string would count as a number, because strtod leaves `end`
    // pointing at the terminating '\0'.
    if (text.empty()) return false;
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    // The text counts as a number only if strtod used up all of it, so "12 m" or "L1" are compared
    // as text.
    return *end == '\0';
}

// A table cell shows the logged value: numbers agree within the rounding of
// both, texts are equal (blanks around them aside, unless `exact`).
bool SameValue(const QString& cell, const std::string& logged, bool exact = false) {
    const std::string shown = cell.toStdString();
    double a = 0, b = 0;
    // The tolerance is the sum of both half units plus a relative 1e-12. For example, a cell "1.5"
    // against a logged "1.499" allows 0.05 + 0.0005, and the difference of 0.001 passes. With
    // `exact`, even numeric-looking text is compared character for character.
    if (!exact && Number(shown, &a) && Number(test::Trim(logged), &b))
        return std::fabs(a - b) <=
               HalfUnit(shown) + HalfUnit(test::Trim(logged)) + 1e-12 * std::fabs(b);
    const std::string text = exact ? logged : test::Trim(logged);
    return (exact ? cell : cell.trimmed()) ==
           QString::fromStdU16String(platform::NarrowToWide(text));
}

// Where the log prints a message of a kind shown in table rows.
struct RowLayout {
    std::string title;
    int headerLines = 1;
    int linesPerRow = 1;
    // These field widths are passed to SplitRow to cut each logged row into values.
    std::vector<int> widths;   // fixed-width fields at the start of a row
    // Entry c gives the index, among the split values, of the value shown in table column c.
    std::vector<int> columns;  // the logged value of each table column; -1: not logged
    bool bySatellite = false;  // ephemerides: the last row of each satellite
    // When set, only log blocks whose first row has the tree item's index at this field are taken.
    // That index is 1 for L1 and 2 for L2.
    int frequencyValue = -1;   // RTCM 2 types 18/19: the value that holds "L1"/"L2"'s digit
};

// Where the log prints a message shown as name/value rows.
struct NameValueLayout {
    std::string title;
    // Each prefix has to match the start of its log line exactly, tabs and spelling included, in
    // the order the values are printed.
    std::vector<std::string> prefixes;  // the text before each value
};

// The MSM title comes from the tree index: for MSM4, index 1 gives MT1074 and index 2 gives
// MT1084; for MSM7, index 3 gives MT1097. Kinds without a row layout return nullopt and go down
// the name/value path.
std::optional<RowLayout> RowLayoutOf(std::uint32_t code) {
    const int index = static_cast<int>(IndexOf(code));
    char msm[16];
    switch (KindOf(code)) {
        case kKindRtcm2Type1:
            return RowLayout{"MT01", 1, 1, {4, 8, 9, 9, 5}, {0, -1, 5, 2, 3, 4, 1}};
        case kKindRtcm2Type18:
            return RowLayout{"MT18", 1, 1, {4, 8, 3, 1, 4, 3, 2, 9}, {0, -1, 9, 5, 8, 1}, false, 3};
        case kKindRtcm2Type19:
            return RowLayout{"MT19", 1, 1, {4, 8, 3, 1, 4, 4, 3, 3, 2, 7, 2, 8}, {0, -1, 7, 12, 1},
                             false,  3};
        case kKind1004:
            return RowLayout{"MT1004", 1, 1, {}, {0, 1, 3, 5, 6, 8, 9}};
        case kKind1012:
            return RowLayout{"MT1012", 1, 1, {}, {0, 1, 4, 6, 7, 9, 10}};
        case kKind1019:
            // An ephemeris row takes three log lines. The decoded table keeps one row per
            // satellite, so bySatellite is set.
            return RowLayout{"MT1019", 3, 3, {}, {0, -1, -1, 18, 23, 7, 10}, true};
        case kKind1020:
            return RowLayout{"MT1020", 2, 2, {}, {0, 15, 14, -1, 16, 10, 11}, true};
        case kKindMsm4:
            std::snprintf(msm, sizeof msm, "MT%04d", 1074 + 10 * (index - 1));
            return RowLayout{msm, 1, 1, {4, 5, 20, 2, 3}, {0, 4, 5, 6, 7, 9}};
        case kKindMsm7:
            std::snprintf(msm, sizeof msm, "MT%04d", 1077 + 10 * (index - 1));
            return RowLayout{msm, 1, 1, {4, 5, 20, 6, 7, 3}, {0, 5, 6, 7, 8, 9, 10}};
        default:
            return std::nullopt;
    }
}

// The default branch covers 1033 and any kind not listed, so only those four kinds are expected to
// reach this function.
NameValueLayout NameValueLayoutOf(std::uint32_t kind) {
    switch (kind) {
        case kKindRtcm2Type3:
            return {"MT03", {"  X", "  Y", "  Z"}};
        case kKind1006:
            return {"MT1006", {"  X", "  Y", "  Z", "  H"}};
        case kKind1013:
            return {"MT1013",
                    {"  Modifyed Julian Day Number ", "  Seconds of Day             ",
                     "  Leap Seconds\t\t\t\t ", "  Current Date/Time\t\t\t "}};
        default:
            return {"MT1033",
                    {"  Antenna Descriptor        ", "  Antenna Serial Number     ",
                     "  Receiver Type Descriptor  ", "  Receiver Firmware Version ",
                     "  Receiver Serial Number    "}};
    }
}

// Compares the table shown for `code` with the log; returns what differs.
QString CompareWithLog(std::uint32_t code, const Cells& table,
                       const std::vector<std::string>& log) {
    // The code is printed as eight hexadecimal digits, so a failure message names the exact tree
    // code.
    const auto where = [&](int r, int c, const QString& shown, const std::string& logged) {
        return QString("code 0x%1 row %2 column %3: table \"%4\", log \"%5\"")
            .arg(code, 8, 16, QChar('0'))
            .arg(r)
            .arg(c)
            .arg(shown, QString::fromStdString(logged));
    };
    if (const auto layout = RowLayoutOf(code)) {
        const auto blocks =
            test::TextLogBlocks(log, layout->title, layout->headerLines, layout->linesPerRow);
        std::vector<std::vector<std::string>> rows;
        // Later blocks overwrite earlier rows of the same satellite, which leaves each satellite's
        // last row. The rows are then re-keyed by number, because the string keys would sort "10"
        // before "2".
        if (layout->bySatellite) {
            std::map<std::string, std::vector<std::string>> last;
            for (const auto& block : blocks)
                for (const auto& row : block) {
                    auto values = SplitRow(row, layout->widths);
                    last[values.at(0)] = values;
                }
            std::map<int, std::vector<std::string>> ordered;
            for (auto& [sat, values] : last) ordered[std::stoi(sat)] = values;
            for (auto& [sat, values] : ordered) rows.push_back(values);
        } else {
            // Blocks are walked from the newest, and only the first match is taken, which is the
            // last message of that type. For types 18 and 19, empty blocks and blocks of the other
            // frequency are skipped.
            for (auto b = blocks.rbegin(); b != blocks.rend(); ++b) {
                if (layout->frequencyValue >= 0 &&
                    (b->empty() ||
                     SplitRow(b->front(), layout->widths).at(layout->frequencyValue) !=
                         std::to_string(IndexOf(code))))
                    continue;
                for (const auto& row : *b) rows.push_back(SplitRow(row, layout->widths));
                break;
            }
        }
        // Differing row counts end the comparison at once, so the cell loop below never indexes
        // past `rows`.
        if (rows.size() != static_cast<std::size_t>(table.size()))
            return QString("code 0x%1: %2 table rows, %3 logged")
                .arg(code, 8, 16, QChar('0'))
                .arg(table.size())
                .arg(rows.size());
        for (int r = 0; r < table.size(); ++r)
            for (int c = 0; c < table[r].size(); ++c) {
                const int v = layout->columns.at(c);
                if (v < 0) continue;
                // A field missing from a short logged row is compared as empty text.
                const std::string logged = v < static_cast<int>(rows[r].size()) ? rows[r][v] : "";
                if (!SameValue(table[r][c], logged)) return where(r, c, table[r][c], logged);
            }
        return {};
    }
    const NameValueLayout layout = NameValueLayoutOf(KindOf(code));
    const auto blocks = test::TextLogBlocks(log, layout.title, 0, 1);
    // An empty log is a match only when the table is empty too.
    if (blocks.empty()) return table.isEmpty() ? QString() : "nothing logged";
    const auto& lines = blocks.back();
    // Type 3 shows one row of X, Y, Z; the others one row per value.
    const bool oneRow = KindOf(code) == kKindRtcm2Type3;
    // Type 3 always compares three values, X, Y and Z, read from columns 1 to 3 of row 0. Every
    // other kind compares one value per table row, taken from column 2.
    const int values = oneRow ? (table.isEmpty() ? 0 : 3) : static_cast<int>(table.size());
    if (static_cast<int>(lines.size()) != values)
        return QString("code 0x%1: %2 values shown, %3 logged")
            .arg(code, 8, 16, QChar('0'))
            .arg(values)
            .arg(lines.size());
    for (int i = 0; i < values; ++i) {
        const std::string& prefix = layout.prefixes.at(i);
        // rfind with position 0 only checks whether the line starts with the prefix.
        if (lines[i].rfind(prefix, 0) != 0)
            return QString::fromStdString("unexpected line " + lines[i]);
        const int r = oneRow ? 0 : i, c = oneRow ? i + 1 : 2;
        const std::string logged = lines[i].substr(prefix.size());
        // 1033 values are descriptor and serial texts, so they are compared exactly, blanks
        // included.
        if (!SameValue(table[r][c], logged, KindOf(code) == kKind1033))
            return where(r, c, table[r][c], logged);
    }
    return {};
}

// The first item in tree order whose UserRole holds `code` is returned, or null if there is none.
// Group items are checked too.
QTreeWidgetItem* FindItem(QTreeWidget& tree, std::uint32_t code) {
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).value<std::uint32_t>() == code) return *it;
    return nullptr;
}

// A fixed three passes of the event loop give posted refills time to arrive. Nothing here waits on
// a condition.
void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

}  // namespace

class MessageInspectorTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The whole class is skipped when the recordings are absent, so cleanupTestCase has to
        // cope with stations that were never created.
        if (!test::SharedDataPresent()) QSKIP("shared data folder not found (set CORVANE_DATA)");
        inspector_ = std::make_unique<MessageInspectorView>(
            MessageInspectorView::Controls{&name_, &tree_, &table_}, window_);
        // Every WM_RTCM_DECODED is counted, and the count is how initTestCase detects quiet. It is
        // also forwarded to the inspector, just as the main window would.
        window_.handler = [this](std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam) {
            if (message != WM_RTCM_DECODED) return;
            ++notifications_;
            inspector_->RtcmDecoded(wParam, lParam);
        };
        table_.resize(600, 400);
        // Each station gets its own output folder, so each decoded-text log can be read and
        // matched on its own.
        const auto dir = [&](const char* name) {
            const std::string path = temp_.File(name);
            std::filesystem::create_directories(path);
            return path;
        };
        // Legacy observations, ephemerides, MSM4 and MSM7; station messages
        // and MSM of another receiver; RTCM 2 types 1, 3, 18 and 19.
        javad_ = std::make_unique<Station>("JAVAD", 3.0f,
                                           "rtcm3/rtklib_gen_javad_20110115_legacy_msm4_msm7.rtcm3",
                                           window_, outputs_, dir("javad"));
        swift_ = std::make_unique<Station>("SWIFT", 3.2f,
                                           "rtcm3/swift_switch-legacy-msm-legacy-msm.rtcm", window_,
                                           outputs_, dir("swift"));
        legacy_ = std::make_unique<Station>("TESTGLO", 2.3f, "rtcm2/rtklib_testglo.rtcm2", window_,
                                            outputs_, dir("rtcm2"));
        for (Station* s : Stations()) s->Start();
        // Everything sent, and no notification for a while: all decoded.
        QElapsedTimer quiet;
        // Starting `seen` at -1 makes the first pass start the quiet timer. The timer restarts
        // whenever the count moves, so the wait ends only after all three casters have sent
        // everything and 500 ms have passed with no new notification.
        long seen = -1;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QCoreApplication::processEvents();
                if (seen != notifications_) {
                    seen = notifications_;
                    quiet.start();
                }
                return javad_->sent && swift_->sent && legacy_->sent && quiet.elapsed() > 500;
            }(),
            30000);
    }

    void cleanupTestCase() {
        for (Station* s : Stations()) {
            // These pointers are null when initTestCase skipped before the stations were made.
            if (s == nullptr) continue;
            if (s->rig.channel) s->rig.Stop();
            // The entry must no longer point at a stopped channel's object.
            s->rig.entry.channel = nullptr;
        }
        Settle();
    }

    void selectingAGroupChangesNothing() {
        inspector_->FillMessageTree(&legacy_->rig.entry);
        // The RTCM 2 tree holds 8 top-level items, and the fourth of them (index 3) is the type-18
        // group.
        QCOMPARE(tree_.topLevelItemCount(), 8);  // and "상태"
        Select(MessageCode(kKindRtcm2Type1, 0));
        QCOMPARE(table_.columnCount(), 7);
        const Cells before = TableCells(table_);
        QVERIFY(!before.isEmpty());

        QTreeWidgetItem* group = tree_.topLevelItem(3);
        QCOMPARE(group->text(0), QString("type-18"));
        tree_.setCurrentItem(group);
        Settle();
        // Selecting a group leaves the code remembered for version 2 unchanged, so the table keeps
        // its type 1 rows and columns.
        QCOMPARE(inspector_->SelectedCodeOf(2), MessageCode(kKindRtcm2Type1, 0));
        QCOMPARE(table_.columnCount(), 7);
        QCOMPARE(TableCells(table_), before);

        // A child item does change the selection. The table is then rebuilt from the decoder's L2
        // rows, with 6 columns.
        tree_.setCurrentItem(group->child(1));  // "L2 Freq"
        Settle();
        QCOMPARE(table_.columnCount(), 6);
        QCOMPARE(table_.horizontalHeaderItem(5)->text(), QString("Exp.Time"));
        QVERIFY(!table_.horizontalHeader()->isHidden());
        // A reference dynamic_cast throws std::bad_cast if this channel's decoder is not an
        // RTCM2Dec.
        const auto& decoder = dynamic_cast<const RTCM2Dec&>(*legacy_->rig.channel->rtcm2);
        const Cells l2 = RowCells(Rtcm2TableRows(decoder, MessageCode(kKindRtcm2Type18, 2)));
        QVERIFY(!l2.isEmpty());
        QCOMPARE(TableCells(table_), l2);
    }

    // Mountpoints of the same format version share one tree. Switching between them keeps the
    // current item and refills the table from the new mountpoint's decoder.
    void anotherMountpointOfTheVersionKeepsTheSelection() {
        inspector_->FillMessageTree(&javad_->rig.entry);
        const std::uint32_t gps7 = MessageCode(kKindMsm7, 1);
        Select(gps7);
        QCOMPARE(TableCells(table_), Rows(*javad_, gps7));
        QTreeWidgetItem* selected = tree_.currentItem();

        inspector_->FillMessageTree(&swift_->rig.entry);
        Settle();
        QCOMPARE(name_.text(), QString("SWIFT"));
        QCOMPARE(tree_.currentItem(), selected);  // the same tree
        const Cells swift = Rows(*swift_, gps7);
        QVERIFY(!swift.isEmpty());
        QVERIFY(swift != Rows(*javad_, gps7));
        QCOMPARE(TableCells(table_), swift);
    }

    // Moving to a version 2 mountpoint rebuilds the tree. On the way back to version 3, the
    // remembered Galileo MSM7 is selected again, and only its group is expanded.
    void aVersionChangeRebuildsTheTreeAndReselects() {
        inspector_->FillMessageTree(&swift_->rig.entry);
        const std::uint32_t galileo7 = MessageCode(kKindMsm7, 3);
        Select(galileo7);

        inspector_->FillMessageTree(&legacy_->rig.entry);
        Settle();
        QCOMPARE(inspector_->TreeVersion(), 2);
        QCOMPARE(tree_.topLevelItem(0)->text(0), QString("type-01"));

        inspector_->FillMessageTree(&swift_->rig.entry);
        Settle();
        QCOMPARE(inspector_->TreeVersion(), 3);
        QCOMPARE(tree_.topLevelItemCount(), 10);  // and "상태"
        QTreeWidgetItem* item = tree_.currentItem();
        QVERIFY(item != nullptr);
        QCOMPARE(item->text(0), QString("GALILEO"));
        QCOMPARE(item->parent()->text(0), QString("type-MSM7"));
        QVERIFY(item->parent()->isExpanded());
        QVERIFY(!tree_.topLevelItem(7)->isExpanded());  // type-MSM4
        QCOMPARE(table_.columnCount(), 7);
        const Cells galileo = Rows(*swift_, galileo7);
        QVERIFY(!galileo.isEmpty());
        QCOMPARE(TableCells(table_), galileo);
    }

    // Only row 0 should refill the table. Each other row changes exactly one thing that must make
    // a notification be ignored.
    void notificationsThatChangeNothing_data() {
        QTest::addColumn<int>("what");
        QTest::newRow("the shown mountpoint and type refill") << 0;
        QTest::newRow("another mountpoint") << 1;
        QTest::newRow("another type") << 2;
        QTest::newRow("a stopped channel") << 3;
        QTest::newRow("a channel without the tree's decoder") << 4;
        QTest::newRow("no mountpoint") << 5;
    }
    void notificationsThatChangeNothing() {
        QFETCH(int, what);
        MountpointEntry& swift = swift_->rig.entry;
        inspector_->FillMessageTree(&swift);
        const std::uint32_t code = MessageCode(kKind1004, 0);
        Select(code);
        QVERIFY(table_.rowCount() > 0);
        // A refill would overwrite this marker, so the text left in the cell shows whether the
        // notification was acted on.
        table_.item(0, 0)->setText("unchanged");

        MountpointEntry* entry = &swift;
        std::uint32_t posted = code;
        NtripChannel* const running = swift.channel;
        switch (what) {
            case 1:
                entry = &javad_->rig.entry;
                break;  // streams 1004 too
            case 2:
                posted = MessageCode(kKind1012, 0);
                break;
            case 3:
                swift.channel = nullptr;
                break;
            case 4:
                // The legacy channel decodes RTCM 2, so it has no RTCM 3 decoder for this tree.
                swift.channel = legacy_->rig.channel.get();
                break;
            case 5:
                entry = nullptr;
                break;
        }
        // The notification carries the entry pointer as wParam and the code as lParam, in the same
        // form the channels post them.
        inspector_->RtcmDecoded(reinterpret_cast<std::uintptr_t>(entry), posted);
        // The running channel is put back before the check, so a failed comparison does not leave
        // SWIFT without its channel for the tests that follow.
        swift.channel = running;
        QCOMPARE(table_.item(0, 0)->text() == "unchanged", what != 0);
    }

    // The table never shows another mountpoint's rows: it is emptied (its
    // headers kept) when a mountpoint of the other version with no type
    // remembered is chosen, when the view is cleared (Refresh, 선택해제),
    // and when the chosen mountpoint has no running channel.
    void staleRowsAreNeverShown() {
        QLabel name;
        QTreeWidget tree;
        QTableWidget table;
        // A fresh view starts with no remembered selections, which the version-switch case needs.
        // The window handler is pointed at it until the end of the test.
        MessageInspectorView fresh({&name, &tree, &table}, window_);
        const auto handler = window_.handler;
        window_.handler = [&](std::uint32_t message, std::uintptr_t w, std::intptr_t l) {
            if (message == WM_RTCM_DECODED) fresh.RtcmDecoded(w, l);
        };
        MountpointEntry& swift = swift_->rig.entry;
        const std::uint32_t gps7 = MessageCode(kKindMsm7, 1);
        auto showSwift = [&] {
            fresh.FillMessageTree(&swift);
            Settle();
            // GPS MSM7 is chosen only when nothing is remembered yet for version 3. On later calls
            // the refill alone has to bring the rows back.
            if (fresh.SelectedCodeOf(3) == 0) {
                tree.setCurrentItem(FindItem(tree, gps7));
                Settle();
            }
            return table.rowCount() > 0 && table.columnCount() == 7;
        };
        QVERIFY(showSwift());
        fresh.FillMessageTree(&legacy_->rig.entry);  // RTCM 2, nothing chosen there yet
        Settle();
        QCOMPARE(fresh.TreeVersion(), 2);
        QCOMPARE(table.rowCount(), 0);
        QCOMPARE(table.columnCount(), 7);

        QVERIFY(showSwift());
        fresh.FillMessageTree(nullptr);
        Settle();
        QCOMPARE(name.text(), QString());
        QCOMPARE(table.rowCount(), 0);
        QCOMPARE(table.columnCount(), 7);

        QVERIFY(showSwift());
        NtripChannel* const running = swift.channel;
        swift.channel = nullptr;  // stopped
        fresh.FillMessageTree(&swift);
        Settle();
        swift.channel = running;
        QCOMPARE(name.text(), QString("SWIFT"));
        QCOMPARE(table.rowCount(), 0);
        QCOMPARE(table.columnCount(), 7);
        window_.handler = handler;
    }

    // Every table equals the log's values of the same message: the last one
    // of its type, or for ephemerides the last one of each satellite.
    void tablesShowTheLoggedValues() {
        // These are the tree indices of the MSM4 and MSM7 items taken from JAVAD.
        const std::uint32_t msm4[] = {1, 2, 3, 5, 6}, msm7[] = {1, 2, 3, 6};
        std::vector<std::pair<Station*, std::uint32_t>> shown;
        for (std::uint32_t kind : {kKind1004, kKind1012, kKind1019, kKind1020})
            shown.emplace_back(javad_.get(), MessageCode(kind, 0));
        for (std::uint32_t i : msm4) shown.emplace_back(javad_.get(), MessageCode(kKindMsm4, i));
        for (std::uint32_t i : msm7) shown.emplace_back(javad_.get(), MessageCode(kKindMsm7, i));
        for (std::uint32_t kind : {kKind1004, kKind1006, kKind1012, kKind1013, kKind1033})
            shown.emplace_back(swift_.get(), MessageCode(kind, 0));
        shown.emplace_back(swift_.get(), MessageCode(kKindMsm4, 1));
        shown.emplace_back(swift_.get(), MessageCode(kKindMsm7, 2));
        for (std::uint32_t code :
             {MessageCode(kKindRtcm2Type1, 0), MessageCode(kKindRtcm2Type3, 0),
              MessageCode(kKindRtcm2Type18, 1), MessageCode(kKindRtcm2Type18, 2),
              MessageCode(kKindRtcm2Type19, 1), MessageCode(kKindRtcm2Type19, 2)})
            shown.emplace_back(legacy_.get(), code);

        std::vector<Cells> tables;
        // All tables are captured while the channels are still running, because a stopped channel
        // has no decoder to refill from.
        for (const auto& [station, code] : shown) {
            inspector_->FillMessageTree(&station->rig.entry);
            Select(code);
            tables.push_back(TableCells(table_));
        }
        // The log is complete once the channels have stopped.
        for (Station* s : Stations()) s->rig.Stop();
        // A stopped channel has no decoder: its notifications change nothing.
        inspector_->RtcmDecoded(reinterpret_cast<std::uintptr_t>(&legacy_->rig.entry),
                                MessageCode(kKindRtcm2Type19, 2));
        // The table still holds the last capture, so that notification left it alone.
        QCOMPARE(TableCells(table_), tables.back());

        std::map<Station*, std::vector<std::string>> logs;
        for (Station* s : Stations()) logs[s] = test::ReadTextLogLines(s->rig.context.outputDir);
        QStringList differences;
        int nonEmpty = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const QString d = CompareWithLog(shown[i].second, tables[i], logs[shown[i].first]);
            if (!d.isEmpty()) differences << d;
            // All 26 captures are compared, but an empty table against an empty log also counts as
            // a match. Requiring at least 20 tables with content stops a run that decoded nothing
            // from passing.
            nonEmpty += !tables[i].isEmpty();
        }
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join("\n")));
        QVERIFY(nonEmpty >= 20);
    }

private:
    std::vector<Station*> Stations() { return {javad_.get(), swift_.get(), legacy_.get()}; }

    // Selects the tree item of `code` and lets the refill it asks for arrive.
    void Select(std::uint32_t code) {
        QTreeWidgetItem* item = FindItem(tree_, code);
        QVERIFY(item != nullptr);
        tree_.setCurrentItem(item);
        Settle();
        // After the refill the view's selected code must be the code that was clicked, not just
        // some item in the tree.
        QCOMPARE(inspector_->SelectedCode(), code);
    }

    static Cells Rows(Station& s, std::uint32_t code) {
        // This builds the expected rows straight from the station's RTCM 3 decoder. The reference
        // dynamic_cast throws if the channel's decoder is of another type.
        return RowCells(Rtcm3TableRows(dynamic_cast<const RTCM3Dec&>(*s.rig.channel->rtcm3), code));
    }

    // Members are destroyed in reverse order, so the stations go first, while the window, outputs
    // and temporary folder they point at still exist.
    test::TempDir temp_;
    StandardChannelOutputs outputs_;
    test::TestWindow window_;
    QLabel name_;
    QTreeWidget tree_;
    QTableWidget table_;
    std::unique_ptr<MessageInspectorView> inspector_;
    // This is written only by the window handler and read by the quiet wait in initTestCase.
    long notifications_ = 0;
    std::unique_ptr<Station> javad_, swift_, legacy_;
};

}  // namespace corvane

// QTEST_MAIN supplies main and a QApplication, which the widgets need.
QTEST_MAIN(corvane::MessageInspectorTest)
#include "message_inspector_test.moc"
