#include "Quorlith/ChatScreen/ChatTimelineView.h"
#include "Quorlith/ChatScreen/ReplyActionGlyph.h"
#include "Quorlith/Stores/Chat/ChatTimelineModel.h"
#include "tests/ChatScreen/RowFixture.h"
#include "tests/support/TestMain.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The titles of the menu that opens after `open`, which closes it again.
QStringList menuTitlesAfter(const std::function<void()>& open) {
    QStringList titles;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu*>(QApplication::activePopupWidget()), QLTest::waitMs);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) titles << action->text();
        seen = true;
        menu->close();
    });
    open();
    if (!QTest::qWaitFor([&] { return seen; }, QLTest::waitMs)) return {QStringLiteral("no menu opened")};
    return titles;
}

}

// The chat's timeline from the keyboard and as a screen reader reads it: the list is one stop, the
// arrows move between rows, the row the keyboard is on shows its strip and opens its menu, and Tab
// goes through the rows' controls and out again.
class ChatKeyboardTest : public QObject {
    Q_OBJECT

    struct Timeline {
        RowWorld world;
        QStringList retried;
        QStringList knewAsked;
        QWidget window;
        QLineEdit* before = new QLineEdit(&window);
        std::unique_ptr<ChatTimelineView> view;
        QLineEdit* after = nullptr;

        Timeline() {
            MessageRowContext context = world.context(true);
            context.openKnew = [this](const AskThreadMessage& message) { knewAsked << message.id; };
            ChatTimelineView::RowActions actions;
            actions.retrySend = [this](const AskThreadMessage& message) { retried << message.id; };
            actions.tryAgain = [](const AskThreadMessage&) {};
            actions.openBot = [](const QString&) {};
            view = std::make_unique<ChatTimelineView>(*world.kit, *world.model, *world.store, std::move(actions), context, &window);
            after = new QLineEdit(&window);
            auto* column = new QVBoxLayout(&window);
            column->addWidget(before);
            column->addWidget(view.get(), 1);
            column->addWidget(after);
            world.store->apply({chatMessage("u1", 1, "user", "done", "Find me a time for the meeting."),
                                chatMessage("b1", 2, "assistant", "done", "Tuesday at ten works.", {{"hasContext", true}}),
                                chatMessage("u2", 3, "user", "failed", "Book it."),
                                chatMessage("b2", 4, "assistant", "done", "Booked.", {{"employeeId", "finance"}})},
                               false);
            window.resize(640, 900);
            window.show();
        }
        [[nodiscard]] ChatTimelineList* list() const { return view->list(); }
        [[nodiscard]] int rowOf(const QString& id) const { return view->rows().rowOf(id); }
        [[nodiscard]] int current() const { return list()->currentIndex().row(); }
    };

    static bool ready(Timeline& timeline) {
        if (!QTest::qWaitForWindowActive(&timeline.window)) return false;
        return QTest::qWaitFor([&] { return timeline.view->rowWidget("b2") && timeline.view->rowWidget("u1"); }, QLTest::waitMs);
    }

private Q_SLOTS:
    void rowsSayWhoSpokeAndWhat() {
        Timeline timeline;
        QVERIFY(ready(timeline));
        ChatTimelineList* list = timeline.list();
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Conversation"));
        QCOMPARE(face->role(), QAccessible::List);
        const QList<QPair<QString, QString>> expected{{"u1", "You, Find me a time for the meeting."},
                                                      {"b1", "Juno, Tuesday at ten works."},
                                                      {"u2", "You, Book it., Failed"},
                                                      {"b2", "Ledger, Booked."}};
        // Each row is an item of the list, read by its words (not one picture of the whole list).
        QStringList items;
        for (int i = 0; i < face->childCount(); ++i) items << face->child(i)->text(QAccessible::Name);
        for (const auto& [id, words] : expected) {
            QCOMPARE(list->model()->index(timeline.rowOf(id), 0).data(Qt::AccessibleTextRole).toString(), words);
            QVERIFY2(items.contains(words), qPrintable(items.join(QStringLiteral(" | "))));
        }
    }

    void arrowsMoveTheRowAndItsStripShows() {
        Timeline timeline;
        QVERIFY(ready(timeline));
        ChatTimelineList* list = timeline.list();
        // Tab from the field before reaches the list, on the newest row.
        timeline.before->setFocus();
        QTest::keyClick(timeline.before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list);
        QCOMPARE(timeline.current(), timeline.rowOf("b2"));
        QCOMPARE(timeline.view->rowWidget("b2")->keyboardFocus(), MessageRow::KeyboardFocus::row);
        QVERIFY(timeline.view->rowWidget("b2")->stripShown());

        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(timeline.current(), timeline.rowOf("u2"));
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(timeline.current(), timeline.rowOf("b1"));
        QVERIFY(timeline.view->rowWidget("b1")->stripShown());
        QVERIFY(!timeline.view->rowWidget("b2")->stripShown());
        QCOMPARE(timeline.view->rowWidget("b2")->keyboardFocus(), MessageRow::KeyboardFocus::none);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(timeline.current(), timeline.rowOf("u2"));

        // Return on a message that was not sent sends it again, as a click on it does.
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(timeline.retried, QStringList{QStringLiteral("u2")});

        // Leaving the list hides the strip again.
        QTest::keyClick(list, Qt::Key_Up);
        timeline.after->setFocus();
        QVERIFY(!timeline.view->rowWidget("b1")->stripShown());
    }

    void menuKeysOpenTheRowsMenu_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }

    void menuKeysOpenTheRowsMenu() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Timeline timeline;
        QVERIFY(ready(timeline));
        ChatTimelineList* list = timeline.list();
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentIndex(list->model()->index(timeline.rowOf("b1"), 0));
        const QStringList titles = menuTitlesAfter([&] { QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers)); });
        QCOMPARE(titles, (QStringList{"Copy", "Share", "What I knew"}));

        // From a control in the row (its answer) the same menu opens, and its items act.
        timeline.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&timeline.window));
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_Tab);
        QWidget* inside = QApplication::focusWidget();
        QVERIFY2(inside && timeline.view->rowWidget("b1")->isAncestorOf(inside),
                 inside ? inside->metaObject()->className() : "no focus");
        QTimer::singleShot(0, [] {
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu*>(QApplication::activePopupWidget()), QLTest::waitMs);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            for (QAction* action : menu->actions())
                if (action->text() == QLatin1String("What I knew")) menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::keyClick(inside, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(timeline.knewAsked, QStringList{QStringLiteral("b1")});
    }

    void tabGoesThroughTheRowsAndOut() {
        Timeline timeline;
        QVERIFY(ready(timeline));
        ChatTimelineList* list = timeline.list();
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentIndex(list->model()->index(timeline.rowOf("b1"), 0));

        // Forward: from the current row's controls down, round to the rows above, each stop once,
        // then the field after the list.
        QList<QWidget*> path;
        for (int step = 0; step < 50 && QApplication::focusWidget() != timeline.after; ++step) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            QVERIFY2(!path.contains(focus), "Tab came back to a control it had left");
            path << focus;
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), timeline.after);
        QStringList names;
        for (QWidget* stop : path.mid(1)) {
            const QString name = QAccessible::queryAccessibleInterface(stop)->text(QAccessible::Name);
            QVERIFY2(!name.isEmpty(), stop->metaObject()->className());
            names << name;
        }
        // Each reply's answer (named by who wrote it) and its strip (hidden until the keyboard went in),
        // and the failed message's retry.
        QCOMPARE(names, (QStringList{"Juno", "Copy", "Share", "Read aloud", "Not sent. Click to try again.", "Ledger", "Copy",
                                     "Try again", "Share", "Read aloud"}));
        QVERIFY(timeline.view->rowWidget("b1")->isAncestorOf(path.at(1)));
        QVERIFY(timeline.view->rowWidget("b2")->isAncestorOf(path.last()));
        // Out of the list, no strip stays shown.
        QVERIFY(!timeline.view->rowWidget("b2")->stripShown());
        QVERIFY(!timeline.view->rowWidget("b1")->stripShown());

        // Back: from a stop to the one before it and to the list; the field after the list and the
        // list go back to what stands before them.
        path.at(2)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(path.at(2), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), path.at(1));
        QTest::keyClick(path.at(1), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), list);
        timeline.after->setFocus(Qt::TabFocusReason);
        QTest::keyClick(timeline.after, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), list);
        QTest::keyClick(list, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), timeline.before);
    }

    // A card that arrives with the answer grows its row after the row was made: its controls are the
    // list's stops too, and a field with a text line of its own inside is one stop, not two.
    void tabReachesControlsARowGrewLater() {
        Timeline timeline;
        QVERIFY(ready(timeline));
        MessageRow* row = timeline.view->rowWidget("b2");
        auto* date = new QSpinBox(row);  // a field whose own text line hands the focus back, as a date field's
        auto* book = new QPushButton(QStringLiteral("Book it"), row);
        row->layout()->addWidget(date);
        row->layout()->addWidget(book);
        QVERIFY(QTest::qWaitFor([&] { return date->isVisible() && book->isVisible(); }, QLTest::waitMs));

        date->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), book);
        QTest::keyClick(book, Qt::Key_Backtab);
        QVERIFY(QApplication::focusWidget() == date || date->isAncestorOf(QApplication::focusWidget()));
    }
};

QL_TEST(ChatKeyboardTest)
#include "tst_ChatKeyboard.moc"
