#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Inbox/InboxApprovalRow.h"
#include "Quorlith/Views/ApprovalActionsRow.h"
#include "tests/Approvals/ApprovalFixture.h"
#include "tests/Inbox/InboxScreenWorld.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

namespace {

QStringList entryTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator()) texts << action->text();
    return texts;
}

// The row's context menu once it shows.
QMenu* contextMenu(QWidget* row) {
    for (QMenu* menu : row->findChildren<QMenu*>(QStringLiteral("inbox.approvalMenu")))
        if (menu->isVisible()) return menu;
    return nullptr;
}

// What the Menu key and Shift+F10 send: a keyboard context-menu request to the control with the keyboard.
void menuKey(QWidget* focused) {
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(4, 4), focused->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(focused, &event);
}

QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text) return action;
    return nullptr;
}

}

// An approval in the Inbox is its card alone: what a touch screen offers by swiping and holding it is
// in the card's "More choices" menu and the row's context menu, under the card's own names.
class InboxApprovalRowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void menusCarryTheSwipeActions_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("plain approval") << QJsonObject{} << QStringList{"Approve", "Take a look"};
        QTest::newRow("first answer is Save")
            << QJsonObject{{"design", QJsonObject{{"willDo", "Send the landlord this email?"}, {"confirmation", QJsonObject{{"kind", "chat"}}}}}}
            << QStringList{"Save", "Take a look"};
        QTest::newRow("question") << QJsonObject{{"decision", QJsonObject{{"question", "Which one?"},
                                                                          {"options", QJsonArray{QJsonObject{{"id", "a"}, {"label", "This one"}},
                                                                                                 QJsonObject{{"id", "b"}, {"label", "That one"}}}}}}}
                                  << QStringList{"Take a look"};
        QTest::newRow("owner confirms") << QJsonObject{{"design", QJsonObject{{"requiresBiometric", true}}}} << QStringList{"Take a look"};
    }
    void menusCarryTheSwipeActions() {
        QFETCH(QJsonObject, extra);
        QFETCH(QStringList, entries);
        InboxScreenWorld w;
        w.serve({}, {approvalJson("p1", extra)});
        InboxView view(w.needs());
        view.resize(700, 900);
        view.show();
        QTRY_VERIFY(view.inboxRows()->rowAs<InboxApprovalRow>("a:p1"));
        auto* row = view.inboxRows()->rowAs<InboxApprovalRow>("a:p1");
        ApprovalActionsRow* actions = row->card()->actionsRow();
        QVERIFY(actions);

        // No second row of buttons: every button of the row is the card's own.
        for (QAbstractButton* button : row->findChildren<QAbstractButton*>())
            QVERIFY2(row->card()->isAncestorOf(button), qPrintable(button->objectName()));
        // The first entry is named as the card's first button is.
        if (entries.size() > 1) QCOMPARE(actions->buttonChoices().first().label, entries.first());

        // The card's "More choices" menu: its own choices, then the row's entries.
        QVERIFY(actions->moreMenu());
        QVERIFY(actions->findChild<QAbstractButton*>(QStringLiteral("approval.more"))->isVisibleTo(&view));
        QCOMPARE(entryTexts(actions->moreMenu()).mid(entryTexts(actions->moreMenu()).size() - entries.size()), entries);

        // The context menu, from the keyboard on one of the card's buttons.
        QAbstractButton* first = actions->findChildren<QAbstractButton*>().first();
        first->setFocus();
        menuKey(first);
        QTRY_VERIFY(contextMenu(row));
        QCOMPARE(entryTexts(contextMenu(row)), entries);
        contextMenu(row)->close();
    }

    // The first answer from a menu is the card's own first button: the card runs and settles it.
    void firstAnswerFromTheMenuIsTheCards() {
        InboxScreenWorld w;
        w.serve({}, {approvalJson("p1")});
        w.service().on("POST", "/api/world/approvals/p1", FakeService::Response::json(R"({"ok":true})"));
        InboxView view(w.needs());
        view.resize(700, 900);
        view.show();
        QTRY_VERIFY(view.inboxRows()->rowAs<InboxApprovalRow>("a:p1"));
        auto* row = view.inboxRows()->rowAs<InboxApprovalRow>("a:p1");
        ApprovalActionsRow* actions = row->card()->actionsRow();
        const QString firstId = actions->buttonChoices().first().id;
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(8, 8), row->mapToGlobal(QPoint(8, 8)));
        QApplication::sendEvent(row, &click);
        QTRY_VERIFY(contextMenu(row));
        QPointer<QMenu> menu = contextMenu(row);
        const int successes = w.account->inbox().successes();
        entry(menu, QStringLiteral("Approve"))->trigger();
        menu->close();
        QCOMPARE(actions->pressed(), std::optional<QString>(firstId));
        QTRY_COMPARE(w.service().count("POST", "/api/world/approvals/p1"), 1);
        QTRY_VERIFY(actions->resolved());
        QTRY_VERIFY(!menu);
        // An approval from the menu plays the success feedback once.
        QCOMPARE(w.account->inbox().successes(), successes + 1);
    }

    // "Take a look" from either menu opens the approval's page.
    void takeALookOpensThePage_data() {
        QTest::addColumn<bool>("fromCardMenu");
        QTest::newRow("card's menu") << true;
        QTest::newRow("context menu") << false;
    }
    void takeALookOpensThePage() {
        QFETCH(bool, fromCardMenu);
        InboxScreenWorld w;
        w.serve({}, {approvalJson("p1")});
        InboxView view(w.needs());
        view.resize(700, 900);
        view.show();
        QTRY_VERIFY(view.inboxRows()->rowAs<InboxApprovalRow>("a:p1"));
        auto* row = view.inboxRows()->rowAs<InboxApprovalRow>("a:p1");
        QMenu* menu = row->card()->actionsRow()->moreMenu();
        if (!fromCardMenu) {
            menuKey(row->card());
            QTRY_VERIFY(contextMenu(row));
            menu = contextMenu(row);
        }
        entry(menu, QStringLiteral("Take a look"))->trigger();
        QTRY_COMPARE(view.stack()->depth(), 1);
        if (!fromCardMenu) menu->close();
    }
};

QL_TEST(InboxApprovalRowTest)
#include "tst_InboxApprovalRow.moc"
