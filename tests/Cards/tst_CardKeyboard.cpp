/*
 * Drives cards with simulated key events and compares what takes the focus with what the
 * accessibility interfaces report. cardOf builds the card a row names, tabWalk presses Tab through
 * it, and the test slots check the names, roles and states they find. The meeting card answers
 * through the store of the current ChatWorld, which is made anew for each run of a test slot.
 * Cards live only inside a slot, so they are gone before cleanup drops that world.
 */
#include "Quorlith/Cards/A2UIOptionRow.h"
#include "Quorlith/Cards/A2UIView.h"
#include "Quorlith/Cards/GenUIView.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Navigation/Router.h"
#include "tests/Cards/BlockFixtures.h"
#include "tests/Cards/CardFixtures.h"
#include "tests/Chat/ChatFixture.h"
#include "tests/support/TestMain.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace CardFixtures;

namespace {

// Both arguments are taken by value, so they live in the coroutine's own frame and do not depend
// on the lambda that made the call. The store is a bare pointer and has to outlive the task.
QCoro::Task<A2UIActionResult> answerVia(AskStore* store, A2UIActionRequest request) {
    co_return co_await store->answerCard(std::move(request), std::nullopt);
}

const char* planJson = R"({"type":"plan","title":"Launch the winter blend","questions":["Which day?","Budget?"],
    "steps":["Draft the email","Send it to the list"]})";
const char* chartJson = R"({"type":"chart","title":"Cups a day","kind":"bar","mood":"win",
    "points":[{"label":"Mon","value":120},{"label":"Tue","value":135}]})";

QAccessibleInterface* faceOf(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); }

// Roles that count as something the user operates. A widget with another role can still be a Tab
// stop, but then only the expected names of its row check it.
bool isControl(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox: return true;
    default: return false;
    }
}

}

// Every kind of card from the keyboard: each control it shows is reached with Tab, in reading order,
// and says what it is; choices are picked with Space and Return and say whether they are picked.
class TestCardKeyboard : public QObject {
    Q_OBJECT
    std::unique_ptr<ChatWorld> world;
    Router router;
    QStringList asked;

    std::unique_ptr<QWidget> cardOf(const QString& kind) {
        if (kind == QLatin1String("meeting")) {
            AskStore* store = world->store.get();
            return std::make_unique<A2UIView>(CardFixtures::decoded(meetingCard()), QStringLiteral("m1"),
                                              [store](A2UIActionRequest request) { return answerVia(store, std::move(request)); },
                                              QStringLiteral("When should we meet?"));
        }
        // The last branch is the fallback: "action" gets the payment block, and so would a
        // misspelt kind.
        const char* json = kind == QLatin1String("plan")     ? planJson
                         : kind == QLatin1String("chart")    ? chartJson
                                                             : BlockFixtures::paymentAction;
        return std::make_unique<GenUIView>(UiBlock::fromJson(parse(json)), QStringLiteral("Juno"), [this](const QString& words) { asked << words; },
                                           router, [](const QUrl&) {});
    }

    // What Tab reaches in the card, from a field before it until the focus leaves the card again.
    static QList<QWidget*> tabWalk(QWidget* card, QLineEdit* before) {
        QList<QWidget*> reached;
        before->setFocus(Qt::TabFocusReason);
        // The limit ends a walk that never leaves the card. The longest row expects five stops, so
        // 40 presses are plenty.
        for (int step = 0; step < 40; ++step) {
            // Each press goes to whatever holds the focus now, so the window has to be active
            // before the walk starts.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            if (!focus || !card->isAncestorOf(focus)) break;
            // A second visit means the focus goes round inside the card. The empty list then fails
            // the name comparison in the caller, since each row expects at least one name.
            if (reached.contains(focus)) {
                qWarning() << "Tab stays in" << focus;
                return {};
            }
            reached << focus;
        }
        return reached;
    }

private Q_SLOTS:
    // Qt Test calls init and cleanup around every data row, so an answer given in one row does not
    // reach the store of the next.
    void init() { world = std::make_unique<ChatWorld>(); }
    void cleanup() { world.reset(); }

    void everyControlIsReachedInOrderAndNamed_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("names");
        // "Book it" waits for a day to be picked: it is left out while it cannot be pressed.
        QTest::newRow("choices, a date and a button") << "meeting"
                                                      << QStringList{"Monday", "Tuesday, Morning is free", "Wednesday", "Date and time"};
        QTest::newRow("plan") << "plan" << QStringList{"Which day?", "Budget?", "Step 1", "Step 2", "Run"};
        QTest::newRow("action") << "action" << QStringList{"Open approval", "Check", "More"};
        QTest::newRow("chart") << "chart" << QStringList{"Cups a day"};
    }

    void everyControlIsReachedInOrderAndNamed() {
        QFETCH(QString, kind);
        QFETCH(QStringList, names);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* before = new QLineEdit(&window);
        column->addWidget(before);
        // The layout makes the window the card's parent while the unique_ptr still owns it. The
        // card is declared after the window, so it is destroyed first and leaves the window's
        // children; in the other order it would be deleted twice.
        std::unique_ptr<QWidget> card = cardOf(kind);
        column->addWidget(card.get());
        window.resize(480, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        const QList<QWidget*> reached = tabWalk(card.get(), before);
        QStringList reachedNames;
        for (QWidget* widget : reached) reachedNames << faceOf(widget)->text(QAccessible::Name);
        QCOMPARE(reachedNames, names);
        // Nothing the card shows as a control is left out of the walk.
        auto isShownControl = [&window](QWidget* widget) {
            // A hidden or disabled control is no gap in the walk, which is why "Book it" may be
            // missing before a day is picked.
            return widget->isVisibleTo(&window) && widget->isEnabled() && isControl(faceOf(widget)->role());
        };
        for (QWidget* widget : card->findChildren<QWidget*>()) {
            // A control's own parts (a date field's editor) are the control.
            bool part = false;
            // Climbs from the widget towards the card and stops at the first shown control on the
            // way. A line edit inside a date field is marked as a part, so only the date field
            // itself has to be in the walk.
            for (QWidget* up = widget->parentWidget(); up && up != card.get() && !part; up = up->parentWidget())
                part = isShownControl(up);
            // The focus may rest on an inner widget, so a stop below the control counts as
            // reaching it.
            if (!part && isShownControl(widget))
                QVERIFY2(std::any_of(reached.begin(), reached.end(), [widget](QWidget* stop) { return stop == widget || widget->isAncestorOf(stop); }),
                         qPrintable(faceOf(widget)->text(QAccessible::Name)));
        }
    }

    void choicesArePickedFromTheKeyboardAndSaySo_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
    }

    void choicesArePickedFromTheKeyboardAndSaySo() {
        QFETCH(int, key);
        std::unique_ptr<QWidget> card = cardOf(QStringLiteral("meeting"));
        card->show();
        auto* tuesday = card->findChild<A2UIOptionRow*>(QStringLiteral("card.meeting.option.tue"));
        auto* book = card->findChild<QLButton*>(QStringLiteral("card.meeting.book"));
        QVERIFY(tuesday && book);
        QCOMPARE(faceOf(tuesday)->role(), QAccessible::CheckBox);
        QVERIFY(!faceOf(tuesday)->state().checked);
        QVERIFY(!book->isEnabled());
        tuesday->setFocus();
        QTest::keyClick(tuesday, Qt::Key(key));
        // The option's own state, the state told to assistive tools and the button are checked
        // separately, since one could change without the others.
        QVERIFY(tuesday->isSelected());
        QVERIFY(faceOf(tuesday)->state().checked);
        QVERIFY(book->isEnabled());  // the day it needed is picked
        // Pressing the picked option again leaves it picked: the card's data decides, not the press.
        QTest::keyClick(tuesday, Qt::Key(key));
        QVERIFY(tuesday->isSelected() && faceOf(tuesday)->state().checked);
    }

    void aChartSaysWhatItShows() {
        std::unique_ptr<QWidget> card = cardOf(QStringLiteral("chart"));
        // The cast is unchecked and relies on cardOf making a GenUIView for every kind but
        // "meeting".
        auto* view = static_cast<GenUIView*>(card.get())->chartView();
        QVERIFY(view);
        QCOMPARE(faceOf(view)->text(QAccessible::Name), QStringLiteral("Cups a day"));
        // The points are told as label and value in their order, so a listener gets the same
        // numbers as a viewer.
        QCOMPARE(faceOf(view)->text(QAccessible::Description), QStringLiteral("Mon 120, Tue 135"));
    }
};

QL_TEST(TestCardKeyboard)
#include "tst_CardKeyboard.moc"
