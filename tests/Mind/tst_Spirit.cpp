// A bot's spirit and the memory: the strict records, the pane against a local service (reads, forget,
// failures) and the spirit editor (count, limit, save, failure, cancel).

#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/UnsavedTextGuard.h"
#include "Quorlith/Mind/MainSpiritView.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Views/EditSpiritSheet.h"
#include "Quorlith/Views/QLTip.h"
#include "Quorlith/Views/SpiritPane.h"
#include "Quorlith/Views/SpiritTip.h"
#include "Quorlith/Wire/SpiritRecords.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QAccessible>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// The text is 15 characters against a max of 20, so a pane given this answer has a spirit within
// its limit.
const QByteArray spiritJson = R"({"agentId":"nova","text":"Warm and brief.","updatedAt":"2026-03-01T10:00:00Z","max":20})";
// Memory is off yet still lists two facts, so tests can check that both show together. The first
// slug holds & and +, which mean something else in a query unless encoded, and the second fact has
// an empty description.
const QByteArray memoryJson =
    R"({"on":false,"facts":[{"slug":"a&b+c","name":"Pricing","description":"49 a month"},{"slug":"hours","name":"Hours","description":""}]})";

// Only the text and the limit vary between tests. The two optional fields stay unset, so nothing
// here depends on them.
QLSpirit spirit(const QString& text, qint64 max) { return QLSpirit{QStringLiteral("nova"), text, std::nullopt, std::nullopt, max}; }

}  // namespace

// Slots share no members: each one that needs an account or a service builds its own AppWorld, so
// replies, requests and preferences set in one cannot reach the next.
class TestSpirit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a JSON answer, which record should read it, and whether reading must succeed.
    // A missing max and a max sent as the text "500" are both refused. An empty facts list is a
    // valid answer while an absent one is not, and a null description is accepted where a missing
    // name is refused.
    void recordsAreStrict_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("spirit");  // true: a spirit answer, false: a memory answer
        QTest::addColumn<bool>("reads");
        QTest::newRow("spirit") << spiritJson << true << true;
        QTest::newRow("spirit without max") << QByteArray(R"({"agentId":"a","text":""})") << true << false;
        QTest::newRow("spirit with a text max") << QByteArray(R"({"agentId":"a","text":"","max":"500"})") << true << false;
        QTest::newRow("memory") << memoryJson << false << true;
        QTest::newRow("memory without facts") << QByteArray(R"({"on":true})") << false << false;
        QTest::newRow("memory with no facts") << QByteArray(R"({"on":true,"facts":[]})") << false << true;
        QTest::newRow("null description") << QByteArray(R"({"on":true,"facts":[{"slug":"s","name":"n","description":null}]})") << false
                                          << true;
        QTest::newRow("fact without name") << QByteArray(R"({"on":true,"facts":[{"slug":"s"}]})") << false << false;
    }
    void recordsAreStrict() {
        QFETCH(QByteArray, json);
        QFETCH(bool, spirit);
        QFETCH(bool, reads);
        // Only a DecodingError turns this to false. Any other exception leaves the slot, so a
        // crash in parsing cannot pass for a proper refusal.
        bool read = true;
        try {
            if (spirit) (void)QLSpirit::fromJson(Json::parse(json));
            else (void)QLMemoryView::fromJson(Json::parse(json));
        } catch (const DecodingError&) {
            read = false;
        }
        QCOMPARE(read, reads);
    }
    // Both facts keep the slug "s" and differ in name alone, so equality or a hash built on the
    // slug by itself would fail here. The last check sends unset optional fields through JSON and
    // back, and they must come back unset.
    void factsCompareByEveryField() {
        const QLMemoryFact a{QStringLiteral("s"), QStringLiteral("One"), std::nullopt, std::nullopt, std::nullopt};
        QLMemoryFact b = a;
        b.name = QStringLiteral("Two");
        QVERIFY(a != b);
        QVERIFY(qHash(a) != qHash(b));
        QCOMPARE(QLMemoryFact::fromJson(a.toJson()), a);
    }

    // Replies are registered before the pane is made and the spy is attached before it shows, so
    // no read finds the service without an answer and the loaded signal cannot be missed.
    void paneReadsSpiritAndMemory() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        world.service().on("GET", "/api/world/spirit", FakeService::Response::json(spiritJson));
        world.service().on("GET", "/api/world/memory", FakeService::Response::json(memoryJson));
        SpiritPane pane(account->api(), QStringLiteral("nova & co"), QStringLiteral("Nova"), world.context().preferences());
        QSignalSpy loaded(&pane, &SpiritPane::loaded);
        pane.show();
        QVERIFY(loaded.wait(QLTest::waitMs));
        // The id "nova & co" must travel as nova%20%26%20co. A bare & would end the agent value
        // early and start another parameter.
        QCOMPARE(world.service().requests("GET", "/api/world/spirit").first().path, QStringLiteral("/api/world/spirit?agent=nova%20%26%20co"));
        QCOMPARE(pane.findChild<QLText*>("spirit.text")->text(), QStringLiteral("Warm and brief."));
        QVERIFY(pane.findChild<QLText*>("spirit.changed")->text().startsWith(QStringLiteral("Changed ")));
        // The off label does not replace the facts: with on set to false, both rows are still
        // listed beneath it.
        QVERIFY(pane.findChild<QWidget*>("memory.off")->isVisible());
        QCOMPARE(pane.findChildren<QWidget*>("memory.row").size(), 2);
        // The off label, each fact and the divider under it stand 8 apart, as the section's lines do.
        const auto top = [&pane](const QWidget* w) { return w->mapTo(&pane, QPoint(0, 0)).y(); };
        // This is the edge just past the last pixel, so taking it from the next widget's top gives
        // the number of empty pixels between them. Both edges are in the pane's coordinates, which
        // lets widgets with different parents be compared.
        const auto bottom = [&](const QWidget* w) { return top(w) + w->height(); };
        const QList<QWidget*> rows = pane.findChild<QWidget*>("memory.facts")->findChildren<QWidget*>("memory.row");
        const auto gaps = [&] {
            // The list is filled in a fixed order: off label to first row, each row's content to
            // its own divider, then first divider to second row. With two rows that makes four
            // gaps. Content ending at 40 with a divider at 48 gives 8.
            QList<int> found{top(rows[0]) - bottom(pane.findChild<QWidget*>("memory.off"))};
            for (const QWidget* row : rows) {
                const QWidget* divider = row->findChild<QLRowDivider*>();
                int above = 0;
                // The lowest visible part marks where a row's content ends. Hidden parts are
                // skipped because they keep a geometry and could push that edge down, and the
                // divider is skipped because it is what the gap is measured to.
                for (const QWidget* part : row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                    if (part != divider && part->isVisible()) above = std::max(above, bottom(part));
                found << top(divider) - above;
            }
            found << top(rows[1]) - bottom(rows[0]->findChild<QLRowDivider*>());
            return found;
        };
        // Layout may settle only after some events have run, so the gaps are measured again on
        // each try.
        QTRY_COMPARE(gaps(), (QList<int>{8, 8, 8, 8}));
        QVERIFY(pane.findChild<QAbstractButton*>("spirit.edit")->isEnabled());
        // Both section titles are headings to assistive technology.
        QStringList headings;
        // The whole list is compared, so an extra heading, a missing one or a changed order fails
        // as well. A label may have no accessible interface, hence the null check.
        for (QLabel* label : pane.findChildren<QLabel*>()) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(label);
            if (face && face->role() == QAccessible::Heading) headings.append(face->text(QAccessible::Name));
        }
        QCOMPARE(headings, (QStringList{QStringLiteral("Spirit"), QStringLiteral("Memory")}));
    }

    // First both sections are read empty, then a bad spirit answer arrives on top of a good one.
    void emptySpiritAndFailedSpiritRead() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        world.service().on("GET", "/api/world/spirit",
                           FakeService::Response::json(R"({"agentId":"nova","text":"","updatedAt":"2026-03-01T10:00:00Z","max":500})"));
        world.service().on("GET", "/api/world/memory", FakeService::Response::json(R"({"on":true,"facts":[]})"));
        SpiritPane pane(account->api(), QStringLiteral("nova"), QStringLiteral("Nova"), world.context().preferences());
        QSignalSpy loaded(&pane, &SpiritPane::loaded);
        pane.show();
        QVERIFY(loaded.wait(QLTest::waitMs));
        QCOMPARE(pane.findChild<QLText*>("spirit.empty")->text(),
                 QStringLiteral("No Spirit yet. Write a few lines on how Nova should sound and what it should keep in mind."));
        // The answer does carry updatedAt, so it is the empty text that keeps the changed line
        // hidden.
        QVERIFY(!pane.findChild<QWidget*>("spirit.changed")->isVisible());
        QVERIFY(pane.findChild<QWidget*>("memory.empty")->isVisible());
        QVERIFY(!pane.findChild<QWidget*>("memory.off")->isVisible());

        // A later spirit read without max fails as unreadable and keeps the spirit shown.
        world.service().on("GET", "/api/world/spirit", FakeService::Response::json(R"({"agentId":"nova","text":"x"})"));
        // ok() tells only that the task ended without throwing. The failed read is kept inside the
        // pane and has to be looked up in error().
        QVERIFY(await(pane.load()).ok());
        QCOMPARE(pane.error(), std::optional<QString>(QStringLiteral("The server sent something unreadable.")));
        QVERIFY(pane.spirit());
        QVERIFY(pane.findChild<QAbstractButton*>("spirit.edit")->isEnabled());
    }

    void forgetSendsTheEncodedSlugAndReloads() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        world.service().on("GET", "/api/world/spirit", FakeService::Response::json(spiritJson));
        world.service().on("GET", "/api/world/memory", FakeService::Response::json(memoryJson));
        // An empty 204 counts as success, unlike the 200 with unreadable words further down.
        world.service().on("DELETE", "/api/world/memory", FakeService::Response::empty(204));
        SpiritPane pane(account->api(), QStringLiteral("nova"), QStringLiteral("Nova"), world.context().preferences());
        QSignalSpy loaded(&pane, &SpiritPane::loaded);
        pane.show();
        QVERIFY(loaded.wait(QLTest::waitMs));
        // Showing the pane has already read the memory once. Without clearing, the count after
        // forget would be 2 and would not prove a single reload.
        world.service().clearRequests();
        QVERIFY(await(pane.forget(QStringLiteral("a&b+c"))).ok());
        // A bare + in a query is commonly read as a space, so it must go out as %2B, just as &
        // becomes %26. Otherwise the wrong slug would be forgotten.
        QCOMPARE(world.service().requests("DELETE", "/api/world/memory").first().path,
                 QStringLiteral("/api/world/memory?slug=a%26b%2Bc"));
        QCOMPARE(world.service().count("GET", "/api/world/memory"), 1);  // reloaded once

        // A body that is not JSON fails: its words show and nothing reloads.
        FakeService::Response garbled{200, "not json", "text/plain"};
        world.service().on("DELETE", "/api/world/memory", garbled);
        world.service().clearRequests();
        QVERIFY(await(pane.forget(QStringLiteral("hours"))).ok());
        QCOMPARE(pane.memoryError(), std::optional<QString>(QStringLiteral("The server sent something unreadable.")));
        QCOMPARE(world.service().count("GET", "/api/world/memory"), 0);
        // Rows handed to deleteLater by the earlier reload remain children until this event is
        // delivered and would be counted too. Two rows are left because the service's memory
        // answer still lists both facts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(pane.findChildren<QWidget*>("memory.row").size(), 2);
    }

    void editorCountsGraphemesAndHoldsTheLimit() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        // The text is 14 characters and the limit 15, leaving room for exactly one more.
        EditSpiritSheet sheet(account->api(), QStringLiteral("Nova"), spirit(QStringLiteral("Warm and brief"), 15), {});
        auto* text = sheet.findChild<QPlainTextEdit*>("spirit.editor.text");
        auto* save = sheet.findChild<QAbstractButton*>("spirit.editor.save");
        QCOMPARE(sheet.footer(), QStringLiteral("Nova reads this before every answer. It never overrides an approval. 14 of 15 characters."));
        QVERIFY(!sheet.dirty());
        // A flag, a family and an accented letter each count one.
        text->setPlainText(QStringLiteral("Warm and brief\U0001F1EB\U0001F1F7"));
        // The flag is two code points and four UTF-16 units but one grapheme: 14 + 1 = 15, and a
        // full count may still be saved.
        QCOMPARE(sheet.count(), 15);
        QVERIFY(save->isEnabled());
        text->setPlainText(QStringLiteral("Warm and brief\U0001F468\u200D\U0001F469\u200D\U0001F467e\u0301"));
        // The joined family is one grapheme and the e with its combining accent another: 14 + 1 +
        // 1 = 16, one over. QString::size() would say 24.
        QCOMPARE(sheet.count(), 16);
        QVERIFY(!save->isEnabled());
        QVERIFY(sheet.overLimit());
        // Back to the exact text: clean again, Cancel closes without asking.
        text->setPlainText(QStringLiteral("Warm and brief"));
        QVERIFY(!sheet.dirty());
        text->setPlainText(QString());
        QVERIFY(save->isEnabled());  // an empty text can be saved
        sheet.show();
        // The field grows with its lines from 6 to 16, and scrolls beyond.
        const auto heightWith = [text](int lines) {
            text->setPlainText(QStringList(lines, QStringLiteral("x")).join(u'\n'));
            // The height follows from layout, so pending events are run before it is measured.
            QCoreApplication::processEvents();
            return text->height();
        };
        // Two lines are below the minimum, so this is the six-line height. The rest build on it: 9
        // lines add 3 and 16 add 10, while 30 add no more than 16 did.
        const int six = heightWith(2);
        const int line = text->fontMetrics().lineSpacing();
        QCOMPARE(heightWith(9), six + 3 * line);
        QCOMPARE(heightWith(16), six + 10 * line);
        QCOMPARE(heightWith(30), six + 10 * line);
        text->setPlainText(QString());
        // The empty text differs from the one the sheet opened with, so cancelling asks first
        // instead of closing.
        sheet.cancel();
        QVERIFY(sheet.guard()->asking());
    }

    // A refused save must keep the sheet and report nothing. A save still under way when the sheet
    // closes must finish and report through the callback.
    void editorSavesAndReportsEvenAfterClosing() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        world.service().on("PUT", "/api/world/spirit", FakeService::Response::json(R"({"error":"Someone else changed it."})", 409));
        QList<QLSpirit> saved;
        // The sheet is on the heap because WA_DeleteOnClose deletes it. The callback holds saved
        // by reference, so that list is declared first and outlives the sheet.
        auto* sheet = new EditSpiritSheet(account->api(), QStringLiteral("Nova"), spirit(QStringLiteral("Old"), 500),
                                          [&saved](const QLSpirit& s) { saved.append(s); });
        QPointer<EditSpiritSheet> alive(sheet);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->show();
        sheet->findChild<QPlainTextEdit*>("spirit.editor.text")->setPlainText(QStringLiteral(" New \n"));
        QVERIFY(await(sheet->save()).ok());
        QCOMPARE(sheet->error(), std::optional<QString>(QStringLiteral("Someone else changed it.")));
        QVERIFY(saved.isEmpty());

        const auto putting = FakeService::hold();
        world.service().on("PUT", "/api/world/spirit", FakeService::Response::json(R"({"agentId":"nova","text":"Tidied","max":500})").held(putting));
        // A QCoro task starts when called, so the request goes out before anything awaits it.
        QCoro::Task<> saving = sheet->save();
        // The text may change only once the request has reached the service. Changing it sooner
        // would leave open which text was sent.
        QVERIFY(QTest::qWaitFor([&] { return putting->waiting() == 1; }, QLTest::waitMs));
        // The failed save did not move the starting point, so "Old" still counts as unchanged.
        sheet->findChild<QPlainTextEdit*>("spirit.editor.text")->setPlainText(QStringLiteral("Old"));
        sheet->cancel();  // clean now: closes at once while the save is on its way
        QVERIFY(saved.isEmpty());
        putting->release();
        QVERIFY(await(std::move(saving)).ok());
        QCOMPARE(saved.size(), 1);
        // The callback gets the service's version of the text, not what was typed.
        QCOMPARE(saved.first().text, QStringLiteral("Tidied"));
        // The last PUT is the one that was held. It carries the text as it stood when save began,
        // with its outer space and newline untrimmed, and not the "Old" set afterwards.
        QCOMPARE(QJsonDocument::fromJson(world.service().requests("PUT", "/api/world/spirit").last().body).object(),
                 (QJsonObject{{"agentId", "nova"}, {"text", " New \n"}}));
        // Deletion may wait for the event loop, so the pointer is polled until it clears.
        QTRY_VERIFY(!alive);
    }

    void mainSpiritNamesTheMainBotOrSaysYourMainBot() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        Agent ops;
        ops.id = QStringLiteral("ops");
        ops.name = QStringLiteral("Atlas");
        account->model().setAgents({ops});
        // No agent has this id, so there is no name to give, and botName returns nothing rather
        // than the bare id.
        account->model().setMainBotID(QStringLiteral("ghost"));
        QVERIFY(!MainSpiritView::botName(account->model()));
        account->model().setMainBotID(QStringLiteral("ops"));
        QCOMPARE(MainSpiritView::botName(account->model()), std::optional<QString>(QStringLiteral("Atlas")));
    }

    // One tip object is asked throughout, so each answer must follow the stored state at that
    // moment and not one remembered from construction. Either acting on the tip or turning the
    // switch off is enough to hide it.
    void tipShowsUntilActedOn() {
        AppWorld world;
        Preferences& preferences = world.context().preferences();
        SpiritTip::resetStore(preferences);  // the panes shown before had their one showing of it
        SpiritTip tip(preferences);
        QVERIFY(tip.shouldShow());
        tip.invalidate();
        QVERIFY(!tip.shouldShow());
        SpiritTip::resetStore(preferences);
        QVERIFY(tip.shouldShow());
        preferences.setFlag(SpiritTip::showKey, false);
        QVERIFY(!tip.shouldShow());
    }

    // The pane's tip is the app's tip card: on screen once, gone with the tips' switch or "Edit Spirit".
    void paneTipIsTheAppCard() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        Preferences& preferences = world.context().preferences();
        world.service().on("GET", "/api/world/spirit", FakeService::Response::json(spiritJson));
        world.service().on("GET", "/api/world/memory", FakeService::Response::json(memoryJson));
        SpiritTip::resetStore(preferences);
        // The switch is removed rather than set to true, so the tip must show when no choice has
        // been stored.
        preferences.remove(SpiritTip::showKey);
        {
            // This pane has its own block so that it is gone before the next one is made.
            SpiritPane pane(account->api(), QStringLiteral("nova"), QStringLiteral("Nova"), preferences);
            QSignalSpy loaded(&pane, &SpiritPane::loaded);
            pane.show();
            QVERIFY(loaded.wait(QLTest::waitMs));
            auto* tip = pane.findChild<QLTipRow*>("spirit.tip");
            QVERIFY(tip && tip->isVisible() && tip->current());
            QCOMPARE(tip->current()->title, SpiritTip::title);
            QCOMPARE(tip->closeButton()->accessibleName(), QStringLiteral("Close tip"));
            preferences.setFlag(SpiritTip::showKey, false);
            // Checked without running events: the row must follow the preference as it changes.
            QVERIFY(!tip->isVisible());
            // Turned back on so that the next pane lacks the tip because it was already shown, not
            // because tips are off.
            preferences.setFlag(SpiritTip::showKey, true);
        }
        // Shown once: the next pane has no tip.
        SpiritPane again(account->api(), QStringLiteral("nova"), QStringLiteral("Nova"), preferences);
        again.show();
        QVERIFY(!again.findChild<QLTipRow*>("spirit.tip")->isVisible());

        // Acting on it with "Edit Spirit" takes it away at once, and for good.
        SpiritTip::resetStore(preferences);
        SpiritPane fresh(account->api(), QStringLiteral("nova"), QStringLiteral("Nova"), preferences);
        QSignalSpy loaded(&fresh, &SpiritPane::loaded);
        fresh.show();
        QVERIFY(loaded.wait(QLTest::waitMs));
        auto* tip = fresh.findChild<QLTipRow*>("spirit.tip");
        QVERIFY(tip->isVisible());
        EditSpiritSheet* sheet = fresh.edit();
        QVERIFY(sheet);
        QVERIFY(!tip->isVisible());
        // A new tip on the same preferences also says no, so the dismissal was stored and not just
        // applied to this pane's row.
        QVERIFY(!SpiritTip(preferences).shouldShow());
        sheet->close();
    }
};

// The class uses Q_OBJECT inside a .cpp file, so its generated moc code has to be included below.
QL_TEST(TestSpirit)
#include "tst_Spirit.moc"
