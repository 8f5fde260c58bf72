/*
 * Drives the approvals page, its rows and its detail view against a scripted service, and reads
 * the outcome from the page's accessors, its child widgets and the requests the service recorded.
 * Each test builds its own ApprovalScreenWorld, which carries the service, the model and the
 * router. Where a page is built, the waiting list's replies are scripted first, because the page
 * starts reading on its own. Answers arrive through the event loop, so checks that depend on them
 * wait with the QTRY macros or await. Replies given with onSequence belong to the reads in order,
 * so one read more or less would shift the answers after it.
 */
#include "Quorlith/Approvals/ApprovalDetailView.h"
#include "Quorlith/Approvals/ApprovalRow.h"
#include "Quorlith/Approvals/ApprovalsEmpty.h"
#include "Quorlith/Approvals/ApprovalsView.h"
#include "Quorlith/Approvals/HistoryRow.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Service/SnapshotCache.h"
#include "Quorlith/Stores/Approvals/ApprovalHistoryStore.h"
#include "Quorlith/Views/ApprovalActionsRow.h"
#include "Quorlith/Views/ErrorRow.h"
#include "tests/Approvals/ApprovalScreenWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <cmath>

namespace {

// Wraps the approvals under the "approvals" key. An empty list still gives {"approvals":[]}, which
// stands for a successful read with nothing in it, as opposed to a failed one.
QByteArray listOf(const QList<QJsonObject>& approvals) {
    QJsonArray array;
    for (const QJsonObject& a : approvals) array.append(a);
    return bytesOf(QJsonObject{{"approvals", array}});
}

// Path and query together are the key under which a reply is scripted and its requests are
// counted, so the text has to match what the page asks for. The history path is taken from the
// store for the same reason.
const QString pending = QStringLiteral("/api/world/approvals?status=pending");
const QString all = ApprovalHistoryStore::pagePath(0);

// isVisibleTo(root) tells whether the child would show if root did, so this works on pages a test
// never shows. isVisible() would be false for every child there.
template <class T>
QList<T*> shownOf(QWidget* root) {
    QList<T*> shown;
    for (T* child : root->findChildren<T*>())
        if (child->isVisibleTo(root)) shown.append(child);
    return shown;
}

// Counts by the same visibility test as shownOf, so a widget that is alive but hidden, such as a
// row kept until its menu closes, is not counted.
template <class T>
int countOf(QWidget* root) {
    int n = 0;
    for (T* child : root->findChildren<T*>())
        if (child->isVisibleTo(root)) ++n;
    return n;
}

}  // namespace

// A failing QVERIFY or QCOMPARE returns from the function it stands in, so checks for null or for
// size are placed before the uses that rely on them.
class TestApprovalsView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Three approvals are answered and "old" is already approved, so the page keeps two and the
    // model counts two. The red a2 gets the "High risk" heading, which comes before "Waiting"
    // although a1 came first in the answer.
    void loadsWaitingKeepsPendingAndCounts() {
        ApprovalScreenWorld w;
        w.service().on("GET", pending, FakeService::Response::json(listOf({approvalJson("a1"), approvalJson("a2", {{"tier", "red"}}),
                                                                          approvalJson("old", {{"status", "approved"}})})));
        ApprovalsView page(w.needs(), w.world.api);
        QTRY_VERIFY(page.loaded());
        QCOMPARE(page.items().size(), 2);
        QCOMPARE(w.model.needsYouCount(), 2);
        // Waited for separately from loaded(), so the test does not need the rows to be laid out
        // in the same turn of the event loop that ends the read.
        QTRY_COMPARE(countOf<ApprovalRow>(page.listContent()), 2);
        QStringList headers;
        for (QLText* text : page.listContent()->findChildren<QLText*>(QStringLiteral("approvals.section")))
            if (text->isVisibleTo(page.listContent())) headers << text->text();
        QCOMPARE(headers, (QStringList{"High risk", "Waiting"}));
        QCOMPARE(countOf<ApprovalsEmpty>(page.listContent()), 0);
        page.resize(520, 640);
        QVERIFY(savePicture(page, QStringLiteral("approvals-waiting.png")));
    }

    void listPaintsOnlyWhatTheServiceSaid() {
        // A file where a launch snapshot of this list would lie (none is ever kept) is not read: what
        // the page shows comes from the service alone.
        ApprovalScreenWorld w;
        QFile stale(SnapshotCache::filePath(pending));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(listOf({approvalJson("stale", {{"title", "Someone else's payment"}})}));
        stale.close();
        // The answer is held back so the page can be examined in the middle of its read. waiting()
        // reaching 1 shows that the request is already at the service, so the empty list is not
        // just a page that has yet to begin.
        const auto listing = FakeService::hold();
        w.service().on("GET", pending, FakeService::Response::json(listOf({approvalJson("a1")})).held(listing));
        ApprovalsView page(w.needs(), w.world.api);
        QTRY_COMPARE(listing->waiting(), 1);
        QVERIFY(page.items().isEmpty());
        QCOMPARE(countOf<ApprovalRow>(page.listContent()), 0);
        listing->release();
        QTRY_VERIFY(page.loaded());
        QCOMPARE(page.items().size(), 1);
        QCOMPARE(page.items().first().id, QStringLiteral("a1"));
    }

    void emptyAndFailedStates() {
        ApprovalScreenWorld w;
        // The four answers are an empty list, a failure, a list with a1, and a failure again. The
        // first failure finds nothing listed and gets the full ErrorRow in place of the empty
        // words. The second finds a1 on screen, so the list stays and a small retry button appears
        // instead.
        w.service().onSequence("GET", pending, {FakeService::Response::json(listOf({})),
                                                FakeService::Response::json(R"({"error":"The service is resting."})", 422),
                                                FakeService::Response::json(listOf({approvalJson("a1")})),
                                                FakeService::Response::json(R"({"error":"The service is resting."})", 422)});
        ApprovalsView page(w.needs(), w.world.api);
        QTRY_COMPARE(countOf<ApprovalsEmpty>(page.listContent()), 1);

        await(page.load());
        QCOMPARE(page.error(), std::optional<QString>(QStringLiteral("The service is resting.")));
        QTRY_COMPARE(countOf<ErrorRow>(page.listContent()), 1);
        QCOMPARE(countOf<ApprovalsEmpty>(page.listContent()), 0);

        await(page.load());
        // A read that succeeds clears the error left by the one before it, so the next failure
        // starts from a page with a list and no error.
        QVERIFY(!page.error());
        await(page.load());
        QCOMPARE(page.items().size(), 1);  // a failure keeps the last list
        QTRY_VERIFY(page.listContent()->findChild<QToolButton*>(QStringLiteral("approvals.smallRetry")));
        QCOMPARE(countOf<ErrorRow>(page.listContent()), 0);
        // The small retry's words are in the secondary colour, as its symbol is.
        QCOMPARE(page.listContent()->findChild<QToolButton*>(QStringLiteral("approvals.smallRetry"))->palette().color(QPalette::ButtonText),
                 Color::secondary());
    }

    // The spinner stands over the middle of the page until the first read ends; the page reads again
    // each time it comes back on screen.
    void spinnerInTheMiddleAndAReadEachVisit() {
        ApprovalScreenWorld w;
        const auto first = FakeService::hold();
        const auto again = FakeService::hold();
        w.service().onSequence("GET", pending, {FakeService::Response::json(listOf({approvalJson("a1")})).held(first),
                                                FakeService::Response::json(listOf({approvalJson("a1")})).held(again)});
        ApprovalsView page(w.needs(), w.world.api);
        page.resize(520, 640);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_COMPARE(first->waiting(), 1);
        auto* spinner = page.findChild<QWidget*>(QStringLiteral("approvals.spinner"));
        QVERIFY(spinner && spinner->isVisible());
        // The centre is mapped into the page's coordinates before it is compared. At a width of
        // 520 its x must lie between 258 and 262; its y only has to be below the top third, which
        // leaves room for what stands above the list.
        const QPoint middle = spinner->mapTo(&page, spinner->rect().center());
        QVERIFY(std::abs(middle.x() - page.width() / 2) <= 2);
        QVERIFY(middle.y() > page.height() / 3);
        first->release();
        QTRY_VERIFY(page.loaded());
        QVERIFY(!spinner->isVisible());
        // Building the page and showing it for the first time add up to one read, not two. The
        // hide and show that follow count as a new visit and bring the second.
        QCOMPARE(w.service().requests("GET", pending).size(), 1);
        page.hide();
        page.show();
        QTRY_COMPARE(again->waiting(), 1);
        QCOMPARE(w.service().requests("GET", pending).size(), 2);
        // The second read lands (the page lays its list out again) before the page goes.
        QSignalSpy laidOut(&page, &ApprovalsView::listChanged);
        again->release();
        QTRY_VERIFY(laidOut.count() >= 1);
    }

    void historyTab() {
        ApprovalScreenWorld w;
        w.service().on("GET", pending, FakeService::Response::json(listOf({})));
        ApprovalsView page(w.needs(), w.world.api);
        QTRY_VERIFY(page.loaded());
        // Scripted before the tab is switched, because the switch starts the history read. Of the
        // three approvals "p" is undecided and is left out, while the expired d2 counts as
        // history, so two rows remain.
        w.service().on("GET", all, FakeService::Response::json(listOf({approvalJson("p"), approvalJson("d1", {{"status", "rejected"},
                                                                                                         {"decidedAt", "2026-03-01T10:00:00Z"},
                                                                                                         {"decidedBy", "Ana"}}),
                                                                      approvalJson("d2", {{"status", "expired"}})})));
        page.setTab(ApprovalsView::Tab::history);
        // Before the answer: the empty-history words (the waiting list has loaded).
        bool sawNone = false;
        // Nothing in the test lets the event loop run between the switch and this loop, so the
        // history's answer has not been taken in yet. A QTRY here could miss the words, since they
        // go once the answer lands.
        for (QLText* text : page.listContent()->findChildren<QLText*>(QStringLiteral("approvals.noHistory")))
            sawNone = sawNone || text->text() == ApprovalsView::noHistoryText;
        QVERIFY(sawNone);
        QTRY_COMPARE(page.history().size(), 2);
        QCOMPARE(page.history().first().id, QStringLiteral("d1"));
        QTRY_COMPARE(countOf<HistoryRow>(page.listContent()), 2);
        // The service's "rejected" reads as "Denied" on screen. The start and the end of the line
        // are compared and the date between them is left alone, so the check does not depend on
        // how a date is written.
        QVERIFY(HistoryRow::statusLine(page.history().first()).startsWith(QStringLiteral("Denied ")));
        QVERIFY(HistoryRow::statusLine(page.history().first()).endsWith(QStringLiteral(" by Ana")));
        page.resize(520, 400);
        QVERIFY(savePicture(page, QStringLiteral("approvals-history.png")));
    }

    void openById() {
        ApprovalScreenWorld w;
        w.service().on("GET", pending, FakeService::Response::json(listOf({approvalJson("a1", {{"tier", "medium"}})})));
        ApprovalsView page(w.needs(), w.world.api);
        QTRY_VERIFY(page.loaded());
        // The id in the router is a request that the page takes and clears. An id that is not in
        // the list is cleared without opening anything; "a1" is in the list, so it opens one
        // detail page and is cleared as well.
        w.router.setOpenApproval(QStringLiteral("nope"));
        QTRY_VERIFY(!w.router.openApproval());
        QVERIFY(page.path().isEmpty());
        w.router.setOpenApproval(QStringLiteral("a1"));
        QTRY_COMPARE(page.path().size(), 1);
        QVERIFY(!w.router.openApproval());
        ApprovalDetailView* detail = page.topDetail();
        QVERIFY(detail);
        QCOMPARE(detail->approval().id, QStringLiteral("a1"));
        page.resize(520, 700);
        QVERIFY(savePicture(page, QStringLiteral("approval-detail.png")));
        page.popPage();
        QTRY_VERIFY(page.path().isEmpty());
    }

    // The service's default name for the main bot ("Zev") reads as the main bot's own name in the rows,
    // not as the product's, whether or not the bot has a name of its own on this computer.
    void rowsNameTheMainBot() {
        ApprovalScreenWorld w;
        w.model.setAgents({Agent::fromJson(QJsonObject{{"id", "ops1"}, {"name", "Juno"}, {"role", "ops"}, {"status", "on"}})});
        // The bot is listed and made the main one before the page is built, so the rows have its
        // name from their first layout.
        w.model.setMainBotID(QStringLiteral("ops1"));
        // "Zev" stands in the title, the finding and the preview. The title "Ask Zev" becomes the
        // heading "Juno", and the finding "Ask Zev to pay it." is shown as "Juno to pay it.", so
        // the leading "Ask" goes as well as the name being replaced.
        w.service().on("GET", pending, FakeService::Response::json(listOf({approvalJson(
                                           "a1", {{"title", "Ask Zev"},
                                                  {"card", QJsonObject{{"finding", "Ask Zev to pay it."},
                                                                       {"preview", QJsonObject{{"kind", "email"}, {"body", "Zev is listening"}}}}}})})));
        ApprovalsView page(w.needs(), w.world.api);
        QTRY_COMPARE(countOf<ApprovalRow>(page.listContent()), 1);
        auto* row = page.listContent()->findChild<ApprovalRow*>();
        QStringList shown;
        for (QLText* text : row->findChildren<QLText*>())
            if (text->isVisibleTo(row)) shown << text->text();
        // The heading (named after the approval's own title) is the bot's name; the finding and the
        // summary speak of it too.
        QCOMPARE(row->findChild<QLText*>(QStringLiteral("Ask Zev"))->text(), QStringLiteral("Juno"));
        QVERIFY2(shown.contains(QStringLiteral("Juno to pay it.")), qPrintable(shown.join(QStringLiteral(" | "))));
        QVERIFY2(!shown.join(QLatin1Char(' ')).contains(QStringLiteral("quorlith")), qPrintable(shown.join(QStringLiteral(" | "))));
        QVERIFY(row->accessibleName().contains(QStringLiteral("Juno")));

        // The age stands on the name's first baseline.
        page.resize(640, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* name = row->findChild<QLText*>(QStringLiteral("approval.row.name"));
        auto* age = row->findChild<QLText*>(QStringLiteral("approval.age"));
        // Positions mean nothing until the row has been laid out, so the heights are waited for
        // before any baseline is measured.
        QTRY_VERIFY(name->height() > 0 && age->height() > 0);
        // Works out where the first line's baseline lies in the row: the top of the label, half
        // the extra line spacing, then the ascent. With a line spacing of 18, a height of 16 and
        // an ascent of 12, it lies 1 + 12 = 13 below the label's top. The font is handed in by the
        // caller, so it has to be the one the label draws with.
        const auto baseline = [row](QLText* text, const QFont& font) {
            const QFontMetricsF metrics(font);
            return text->mapTo(row, QPoint()).y() + (metrics.lineSpacing() - metrics.height()) / 2 + metrics.ascent();
        };
        QVERIFY(std::abs(baseline(name, QLFont::subheadline(QFont::DemiBold)) - baseline(age, QLFont::caption())) <= 1.0);
    }

    void denyFromTheRow() {
        ApprovalScreenWorld w;
        // The waiting list is read twice and the decision is posted twice. The refused post must
        // not cause a read, or the empty second answer would be used up before the approval has
        // been denied.
        w.service().onSequence("GET", pending, {FakeService::Response::json(listOf({approvalJson("a1")})),
                                                FakeService::Response::json(listOf({}))});
        w.service().onSequence("POST", "/api/world/approvals/a1", {FakeService::Response::json(R"({"error":"Try later."})", 422),
                                                                   FakeService::Response::json("{}")});
        ApprovalsView page(w.needs(), w.world.api);
        QTRY_COMPARE(countOf<ApprovalRow>(page.listContent()), 1);
        ApprovalRow* row = page.listContent()->findChild<ApprovalRow*>();
        QCOMPARE(row->objectName(), QStringLiteral("approval-row-a1"));
        row->denyButton()->click();
        // Checked without waiting: the click itself marks the row busy, before any answer can
        // arrive.
        QVERIFY(row->busy());
        QTRY_VERIFY(!row->busy());
        QCOMPARE(row->problem(), std::optional<QString>(QStringLiteral("Try later.")));
        QVERIFY(row->denyButton()->isEnabled());
        // After the refusal the row shows the service's own words and can be pressed again, and
        // the list has not been read a second time.
        QCOMPARE(w.service().count("GET", pending), 1);
        row->denyButton()->click();
        // The accepted deny makes the page read its list again, and that answer is empty. row is
        // not used from here on, because its widget may go together with a1.
        QTRY_COMPARE(w.service().count("GET", pending), 2);
        QTRY_VERIFY(page.items().isEmpty());
        // last() is the second attempt, the one that was accepted. The button says deny, but the
        // word sent to the service is "reject".
        QCOMPARE(jsonOf(w.service().requests("POST", "/api/world/approvals/a1").last().body).value("decision").toString(),
                 QStringLiteral("reject"));
        QCOMPARE(w.model.needsYouCount(), 0);
    }

    // The page from the keyboard and a screen reader: both tabs in the Tab chain, saying which one
    // shows; rows of both lists named with what they show, moved with the arrows, opened with Return.
    void keyboardAndScreenReader() {
        ApprovalScreenWorld w;
        w.service().on("GET", pending, FakeService::Response::json(listOf({approvalJson("a1", {{"title", "Pay the roaster"}}),
                                                                          approvalJson("a2", {{"title", "Send the newsletter"}})})));
        w.service().on("GET", all, FakeService::Response::json(listOf({approvalJson("d1", {{"status", "approved"}, {"title", "Book the van"}}),
                                                                      approvalJson("d2", {{"status", "rejected"}, {"title", "Buy beans"}})})));
        ApprovalsView page(w.needs(), w.world.api);
        page.resize(520, 640);
        page.show();
        // Qt gives the keyboard focus to a widget in the active window, so the checks on
        // focusWidget() need an active window and not merely an exposed one.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QTRY_COMPARE(countOf<ApprovalRow>(page.listContent()), 2);
        const QList<ApprovalRow*> rows = shownOf<ApprovalRow>(page.listContent());
        rows.at(0)->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), rows.at(0));

        auto* waitingTab = page.findChild<QAbstractButton*>(QStringLiteral("approvals.tab.Waiting"));
        auto* historyTab = page.findChild<QAbstractButton*>(QStringLiteral("approvals.tab.History"));
        for (QAbstractButton* tab : {waitingTab, historyTab}) {
            QVERIFY(tab->focusPolicy() & Qt::TabFocus);
            // The role and the selected state are what a screen reader announces, so they are read
            // through the accessible interface and not from the button.
            QCOMPARE(QAccessible::queryAccessibleInterface(tab)->role(), QAccessible::PageTab);
        }
        QVERIFY(QAccessible::queryAccessibleInterface(waitingTab)->state().selected);
        QVERIFY(!QAccessible::queryAccessibleInterface(historyTab)->state().selected);

        QAccessibleInterface* row = QAccessible::queryAccessibleInterface(rows.at(0));
        QCOMPARE(row->role(), QAccessible::ListItem);
        QVERIFY(row->text(QAccessible::Name).contains(QStringLiteral("Pay the roaster")));
        QTest::keyClick(rows.at(0), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), rows.at(1));
        QTest::keyClick(rows.at(1), Qt::Key_Down);  // the last row keeps the keyboard
        QCOMPARE(QApplication::focusWidget(), rows.at(1));
        QTest::keyClick(rows.at(1), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), rows.at(0));
        QTest::keyClick(rows.at(0), Qt::Key_Return);
        // Return opens the detail page within the key press, so the path is checked at once, while
        // the way back with Escape is given time to finish.
        QCOMPARE(page.path().size(), 1);
        QCOMPARE(page.topDetail()->approval().id, QStringLiteral("a1"));
        // Escape goes to whichever widget holds the keyboard, as a real key press would. Opening
        // the detail page must therefore leave the focus on a widget from which the page can hear
        // the key.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(page.path().isEmpty());

        historyTab->setFocus(Qt::TabFocusReason);
        QTest::keyClick(historyTab, Qt::Key_Return);
        QCOMPARE(page.tab(), ApprovalsView::Tab::history);
        QVERIFY(QAccessible::queryAccessibleInterface(historyTab)->state().selected);
        QVERIFY(!QAccessible::queryAccessibleInterface(waitingTab)->state().selected);
        QTRY_COMPARE(countOf<HistoryRow>(page.listContent()), 2);
        const QList<HistoryRow*> decided = shownOf<HistoryRow>(page.listContent());
        // A history row is announced as its title, a comma and its status line, so the one for d2
        // begins "Buy beans, ". The expected text is built from the row's own approval, which
        // keeps the check independent of the order of the rows.
        QCOMPARE(QAccessible::queryAccessibleInterface(decided.at(1))->text(QAccessible::Name),
                 decided.at(1)->approval().title + QStringLiteral(", ") + HistoryRow::statusLine(decided.at(1)->approval()));
        decided.at(0)->setFocus(Qt::TabFocusReason);
        QVERIFY(decided.at(0)->hasFocus());
        QTest::keyClick(decided.at(0), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), decided.at(1));
        QTest::keyClick(decided.at(1), Qt::Key_Return);
        QCOMPARE(page.path().size(), 1);
        QCOMPARE(page.topDetail()->approval().id, decided.at(1)->approval().id);
    }

    // A reload updates the rows in place: the focused row keeps the keyboard and takes its new words,
    // an identical reload makes no widget, a reload's answer landing after a newer one's takes nothing
    // back, and a row that goes with its menu open stays (hidden) until the menu closes.
    void aReloadKeepsTheRowsTheKeyboardAndAnOpenMenu() {
        ApprovalScreenWorld w;
        const QByteArray first = listOf({approvalJson("a1", {{"title", "Pay the roaster"}}), approvalJson("a2", {{"title", "Send it"}})});
        const auto late = FakeService::hold();
        // Five reads take these in turn: the page's own first read, an identical reload, a slow
        // reload that is held, the F5 reload with new words for a2, and the refresh that no longer
        // lists a1.
        w.service().onSequence("GET", pending,
                               {FakeService::Response::json(first), FakeService::Response::json(first),
                                FakeService::Response::json(first).held(late),
                                FakeService::Response::json(listOf({approvalJson("a1", {{"title", "Pay the roaster"}}),
                                                                    approvalJson("a2", {{"title", "Send the newsletter"}})})),
                                FakeService::Response::json(listOf({approvalJson("a2", {{"title", "Send the newsletter"}})}))});
        ApprovalsView page(w.needs(), w.world.api);
        page.resize(520, 640);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        KeyedRows* list = page.listRows();
        // Rows are found by a key made of the section and the approval's id, here "waiting:a2".
        // Because the key stays the same over a reload, the same widget can be updated instead of
        // replaced.
        QTRY_VERIFY(list->rowAs<ApprovalRow>(QStringLiteral("waiting:a2")));
        auto* a1 = list->rowAs<ApprovalRow>(QStringLiteral("waiting:a1"));
        auto* a2 = list->rowAs<ApprovalRow>(QStringLiteral("waiting:a2"));
        a2->setFocus(Qt::TabFocusReason);
        // Taken once both rows exist, as the mark to compare with. madeCount() staying at this
        // value is what shows that the reloads reuse the widgets.
        const qsizetype made = list->madeCount();

        QVERIFY(await(page.load()).ok());
        QCOMPARE(w.service().count("GET", pending), 2);
        QCOMPARE(list->madeCount(), made);
        // The next reload's answer is slow; F5, pressed meanwhile, brings the new words first.
        QCoro::Task<> older = page.load();
        // The slow request must have reached the service before F5 is pressed; otherwise the two
        // reads could take each other's answers.
        QTRY_COMPARE(late->waiting(), 1);
        QTest::keyClick(a2, Qt::Key_F5);
        QTRY_VERIFY(a2->accessibleName().contains(QStringLiteral("Send the newsletter")));
        late->release();
        // The overtaken load still ends well, but what it brought is dropped. Had its answer been
        // applied, a2 would be back to "Send it".
        QVERIFY(await(std::move(older)).ok());
        QVERIFY(a2->accessibleName().contains(QStringLiteral("Send the newsletter")));
        QCOMPARE(list->rowAs<ApprovalRow>(QStringLiteral("waiting:a2")), a2);
        QCOMPARE(QApplication::focusWidget(), a2);
        QCOMPARE(list->madeCount(), made);

        // The menu of a1 open while the reload takes a1 away.
        const QPointer<ApprovalRow> gone(a1);
        // This call has to return while the menu is still open, since the reload must run
        // underneath it. A menu run with a blocking exec() would hold the test here.
        a1->openMenuFromKeyboard();
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        auto* menu = static_cast<QMenu*>(QApplication::activePopupWidget());
        // Qt deletes children along with their parent. The row owns its menu, so deleting the row
        // at once would take the open menu away from the user, which is why the row is hidden
        // first.
        QCOMPARE(menu->parentWidget(), a1);
        page.findChild<QToolButton*>(QStringLiteral("approvals.refresh"))->click();
        // The list lets go of the key as soon as the answer is applied, although the widget lives
        // on, hidden. Looking up "waiting:a1" therefore gives null while gone still points to the
        // row.
        QTRY_VERIFY(!list->row(QStringLiteral("waiting:a1")));
        QVERIFY(gone);
        QVERIFY(gone->isHidden());
        menu->close();
        // gone is a QPointer, so it turns null when the row is really destroyed. That happens
        // after the menu has closed and is waited for.
        QTRY_VERIFY(!gone);
        QCOMPARE(list->rowAs<ApprovalRow>(QStringLiteral("waiting:a2")), a2);
    }

    void questionRowShowsAnswer() {
        ApprovalScreenWorld w;
        // The rows here are built on their own, without a page or a service reply, and with a
        // callback that does nothing, since no decision is made.
        ApprovalRow row(*w.kit, w.model, w.world.actions,
                        approvalOf("q", {{"decision", QJsonObject{{"question", "Which?"}, {"options", QJsonArray{}}}}}), [] {});
        // A question cannot be settled with yes or no, so its row has neither button and offers
        // the answer element instead, even when the list of options is empty.
        QVERIFY(!row.denyButton());
        QVERIFY(!row.approveButton());
        QVERIFY(row.findChild<QLText*>(QStringLiteral("approval.row.answer")));
        ApprovalRow risky(*w.kit, w.model, w.world.actions, approvalOf("d", {{"dangerous", true}}), [] {});
        // "dangerous" is enough for the high risk word; the approval here is given no tier of its
        // own.
        QCOMPARE(risky.findChild<QLText*>(QStringLiteral("approval.row.risk"))->text(), QStringLiteral("High risk"));
        QVERIFY(risky.findChild<QLText*>(QStringLiteral("approval.row.confirm")));

        // The risk word takes the colour of a new appearance.
        ApprovalRow low(*w.kit, w.model, w.world.actions, approvalOf("l", {{"tier", "low"}}), [] {});
        auto* word = low.findChild<QLText*>(QStringLiteral("approval.row.risk"));
        const QColor light = word->color();
        w.kit->desktop().setDarkOverride(true);
        QTRY_VERIFY(word->color() != light);
        QCOMPARE(word->color(), Color::secondary());
        // Going back must restore the first colour, which shows that the word follows later
        // changes of appearance too and not just the first.
        w.kit->desktop().setDarkOverride(false);
        QTRY_COMPARE(word->color(), light);
    }

    void detailAlwaysAllow() {
        ApprovalScreenWorld w;
        w.service().onSequence("POST", "/api/world/permissions", {FakeService::Response::json("{}"),
                                                                  FakeService::Response::json(R"({"error":"Rules are off here."})", 403)});
        // The callbacks below capture both counters by reference, so they are declared before the
        // detail views that hold those callbacks.
        int done = 0;
        int closed = 0;
        ApprovalDetailView detail(w.needs(), w.world.api, approvalOf("a1", {{"tier", "medium"}}), [&] { ++done; }, [&] { ++closed; });
        QVERIFY(detail.allowButton());
        detail.allowButton()->click();
        QTRY_COMPARE(detail.allowWords(), std::optional<QString>(ApprovalDetailView::savedText));
        const QJsonObject body = jsonOf(w.service().requests("POST", "/api/world/permissions").first().body);
        // The whole body is compared, so an extra field would fail. The rule names the employee
        // and the kind of action but not the approval's id: it covers later requests of that kind.
        QCOMPARE(body, (QJsonObject{{"scope", "employee_kind"}, {"employeeId", "finance"}, {"actionKind", "payment.send"}, {"officeMode", "allowed"}}));
        // Saving the rule does not decide the approval at hand, which still waits for its own
        // answer on the card.
        QCOMPARE(detail.card()->state(), ApprovalCardView::State::pending);
        // The button still works after a success, and the words of the refusal take the place of
        // the saved text.
        detail.allowButton()->click();
        QTRY_COMPARE(detail.allowWords(), std::optional<QString>(QStringLiteral("Rules are off here.")));

        // The router is put on another tab first, so that the move to ops can be seen. Opening the
        // chat does not run the close callback.
        w.router.setTab(Router::TabID::inbox);
        detail.openChat();
        QCOMPARE(w.router.tab(), Router::TabID::ops);
        QCOMPARE(closed, 0);

        // The status still says "Pending", but a decision time is set, and that is what counts: no
        // rule is offered, and the facts gain "Decided" and "By".
        ApprovalDetailView decided(w.needs(), w.world.api, approvalOf("a2", {{"status", "Pending"}, {"decidedAt", "2026-03-01T10:00:00Z"},
                                                                             {"decidedBy", "Ana"}}), [] {}, [] {});
        QVERIFY(!decided.allowButton());
        QStringList labels;
        for (const auto& fact : decided.facts()) labels << fact.first;
        QCOMPARE(labels, (QStringList{"Risk", "Asked", "Decided", "By"}));

        // The bot's name on the page follows the bot list: its own bot once listed, in the title and the offer.
        QCOMPARE(detail.title(), w.model.mainBotName());
        // Until a bot with the id "finance" is listed, the page falls back to the main bot's name.
        // Listing it changes the title, the window title, the button and the note of the page
        // already open, with no reload.
        w.model.setAgents({Agent::fromJson(QJsonObject{{"id", "finance"}, {"name", "Ledger"}, {"role", "finance"}, {"status", "on"}})});
        QCOMPARE(detail.title(), QStringLiteral("Ledger"));
        QCOMPARE(detail.windowTitle(), QStringLiteral("Ledger"));
        QCOMPARE(detail.allowButton()->text(), QStringLiteral("Always allow this for Ledger"));
        QVERIFY(detail.findChild<QLText*>(QStringLiteral("approval.alwaysAllow.note"))->text().startsWith(QStringLiteral("Next time Ledger does")));

        // The card's done closes the page after telling the list.
        w.service().on("POST", "/api/world/approvals/a3", FakeService::Response::json("{}"));
        // done is still 0 when this view is built, so finding 1 in the close callback proves that
        // the list was told first. A QCOMPARE that fails inside the lambda leaves only the lambda,
        // so closed would stay 0 and the last check would fail too.
        ApprovalDetailView closing(w.needs(), w.world.api, approvalOf("a3"), [&] { ++done; }, [&] { QCOMPARE(done, 1); ++closed; });
        ApprovalCardView* card = closing.card();
        // The main choice is found by its rank, so the test does not depend on the ids or the
        // order the card gives its choices.
        for (const ApprovalChoice& choice : card->choices())
            if (choice.rank == ApprovalChoice::Rank::primary) card->actionsRow()->press(choice.id);
        QTRY_VERIFY(card->actionsRow()->succeeded());
        // Time is moved on by hand once the success is showing, so the page's closing is checked
        // without a real wait.
        w.clock.advance(500);
        QCOMPARE(closed, 1);
    }
};

QL_TEST(TestApprovalsView)
#include "tst_ApprovalsView.moc"
