// The check-list drop-down on its own: keys in the closed and the open
// control, clicks, the letters it shows and when it tells its parent.
#include <QAbstractItemView>
#include <QSignalSpy>
#include <QTest>

#include "tests/ui/ui_test_support.h"
#include "ui/my_check_box.h"

namespace corvane {

class CheckBoxTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    // Resetting here gives every test function a freshly built box from init(), so no bits,
    // selection or open drop-down carry over from the previous test.
    void cleanup() { box.reset(); }
    void closedTextFollowsTheBits_data();
    void closedTextFollowsTheBits();
    void keysOfTheClosedControl_data();
    void keysOfTheClosedControl();
    void spaceInTheDropDownTogglesTheHighlightedItem();
    void leftClicksToggleQuietly();

private:
    // Centre of the item's rectangle in the view's viewport coordinates, which is where the mouse
    // clicks in leftClicksToggleQuietly are sent.
    QPoint ItemCentre(int item) const {
        QAbstractItemView* view = box->view();
        return view->visualRect(view->model()->index(item, 0)).center();
    }
    std::unique_ptr<myCheckBox> box;
};

void CheckBoxTest::init() {
    box = std::make_unique<myCheckBox>();
    // Item n stands for bit n: BIN is bit 0 (1), DEC bit 1 (2), RNX bit 2 (4).
    box->addItems({"BIN", "DEC", "RNX"});
    box->resize(80, 20);
    box->show();
    // Key and mouse events only reach the box once its window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
}

void CheckBoxTest::closedTextFollowsTheBits_data() {
    QTest::addColumn<uint>("bits");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0u << "";
    QTest::newRow("D") << 2u << "D";
    QTest::newRow("all") << 7u << "BDR";
    // 0x0D is binary 1101, bits 0, 2 and 3, so B, R and then H.
    QTest::newRow("bit 3 is H") << 0x0Du << "BRH";
    // 0x15 is binary 10101, bits 0, 2 and 4: B and R show, bit 4 adds no letter.
    QTest::newRow("bit 4 not shown") << 0x15u << "BR";
}

void CheckBoxTest::closedTextFollowsTheBits() {
    QFETCH(uint, bits);
    QFETCH(QString, text);
    box->SetCheckBits(bits);
    QCOMPARE(box->ClosedText(), text);
    QCOMPARE(box->CheckBits(), bits);  // every bit kept
    // The selection the combo box holds does not change what it shows.
    box->setCurrentIndex(1);
    QCOMPARE(box->ClosedText(), text);
}

void CheckBoxTest::keysOfTheClosedControl_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("opens");
    QTest::newRow("Up") << int(Qt::Key_Up) << true;
    QTest::newRow("Down") << int(Qt::Key_Down) << true;
    QTest::newRow("Left") << int(Qt::Key_Left) << false;
    QTest::newRow("Right") << int(Qt::Key_Right) << false;
    QTest::newRow("Space") << int(Qt::Key_Space) << false;
}

void CheckBoxTest::keysOfTheClosedControl() {
    QFETCH(int, key);
    QFETCH(bool, opens);
    // Bits 2 (only DEC) and index 0 are set first so that a key that changed either would fail the
    // comparisons below.
    box->SetCheckBits(2);
    box->setCurrentIndex(0);
    QTest::keyClick(box.get(), Qt::Key(key));
    QCOMPARE(box->PopupOpen(), opens);
    QCOMPARE(box->CheckBits(), 2u);
    QCOMPARE(box->currentIndex(), 0);
    // Closes the drop-down that Up or Down opened.
    if (opens) box->hidePopup();
}

void CheckBoxTest::spaceInTheDropDownTogglesTheHighlightedItem() {
    QSignalSpy changed(box.get(), &myCheckBox::selChange);
    QSignalSpy closed(box.get(), &myCheckBox::closedUp);
    box->SetCheckBits(0);
    box->showPopup();
    QAbstractItemView* view = box->view();
    // Highlights RNX, the item of bit 2 (value 4).
    view->setCurrentIndex(view->model()->index(2, 0));
    QTest::keyClick(view, Qt::Key_Space);
    // Each Space flips the highlighted item's bit and emits selChange once, while the drop-down
    // stays open and closedUp stays silent.
    QCOMPARE(box->CheckBits(), 4u);
    QCOMPARE(changed.count(), 1);
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(box->CheckBits(), 0u);
    QCOMPARE(changed.count(), 2);
    QVERIFY(box->PopupOpen());
    QCOMPARE(closed.count(), 0);
    // Enter closes it without choosing an item: the bits stay.
    box->SetCheckBits(5);
    QTest::keyClick(view, Qt::Key_Return);
    // Closing happens after the key event, so the test waits for it.
    QVERIFY(QTest::qWaitFor([&] { return !box->PopupOpen(); }));
    QCOMPARE(closed.count(), 1);
    QCOMPARE(box->CheckBits(), 5u);
    QCOMPARE(box->ClosedText(), QString("BR"));
}

void CheckBoxTest::leftClicksToggleQuietly() {
    QSignalSpy changed(box.get(), &myCheckBox::selChange);
    box->SetCheckBits(0);
    box->showPopup();
    QWidget* viewport = box->view()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, ItemCentre(1));
    QCOMPARE(box->CheckBits(), 2u);
    // The double click toggles BIN twice, so it ends where it began.
    test::DoubleClick(viewport, ItemCentre(0));  // two toggles
    QCOMPARE(box->CheckBits(), 2u);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, ItemCentre(1));
    QCOMPARE(box->CheckBits(), 0u);
    QVERIFY(box->PopupOpen());
    // Unlike Space, clicks change the bits without emitting selChange.
    QCOMPARE(changed.count(), 0);
    box->hidePopup();
}

}  // namespace corvane

QTEST_MAIN(corvane::CheckBoxTest)
#include "check_box_test.moc"
