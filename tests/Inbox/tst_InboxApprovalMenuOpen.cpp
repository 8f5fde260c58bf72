#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Inbox/InboxApprovalRow.h"
#include "Quorlith/Views/ApprovalActionsRow.h"
#include "tests/Approvals/ApprovalFixture.h"
#include "tests/Inbox/InboxScreenWorld.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>
#include <QTest>

// A newer record of an approval whose "More choices" menu is open leaves the card alone: the menu's
// entries act on the card the person sees, never on a hidden one.
class InboxApprovalMenuOpenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void anOpenMenuKeepsItsCard() {
        InboxScreenWorld w;
        w.serve({}, {approvalJson("p1")});
        InboxView view(w.needs());
        view.resize(700, 900);
        view.show();
        QTRY_VERIFY(view.inboxRows()->rowAs<InboxApprovalRow>("a:p1"));
        auto* row = view.inboxRows()->rowAs<InboxApprovalRow>("a:p1");
        const QPointer<ApprovalCardView> card = row->card();
        QPointer<QMenu> menu = card->actionsRow()->moreMenu();
        card->actionsRow()->findChild<QAbstractButton*>(QStringLiteral("approval.more"))->click();
        QTRY_VERIFY(menu && menu->isVisible());
        row->setApproval(approvalOf("p1", {{"title", "Pay the invoice today"}}));
        QCOMPARE(row->card(), card.data());
        QVERIFY(menu && menu->isVisible());
        menu->close();
    }
};

QL_TEST(InboxApprovalMenuOpenTest)
#include "tst_InboxApprovalMenuOpen.moc"
