/*
 * Drives the look sheet against a fake service and a bots model. Each test puts one bot and its
 * override into the model, then opens a sheet on them. Choices made in the sheet change its
 * preview; saving writes them into the model's overrides and sends a PATCH. A refusal puts the old
 * override back and keeps the sheet open with a note, while success closes it.
 */
#include "Quorlith/Bots/BotLookSheet.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Wire/Json.h"
#include "tests/Bots/BotsListWorld.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString patch = QStringLiteral("PATCH");

// The bot's id is b1, used in the request path, while its override is filed under "writer". A test
// that mixes up the two keys would find no look.
Agent writer() {
    Agent agent;
    agent.id = QStringLiteral("b1");
    agent.name = QStringLiteral("Nova");
    agent.role = QStringLiteral("Writer");
    agent.status = QStringLiteral("on");
    return agent;
}

}

class TestBotLookSheet : public QObject {
    Q_OBJECT
    std::unique_ptr<BotsListWorld> bots;
    // Built from the kit and model that bots holds, so it has to go first; cleanup resets the two
    // in that order.
    std::unique_ptr<BotLookSheet> sheet;

    void openWith(const AgentIdentityOverride& current) {
        bots->model().setAgents({writer()});
        bots->model().setOverrides({{QStringLiteral("writer"), current}});
        sheet = std::make_unique<BotLookSheet>(bots->kit(), bots->model(), writer());
        sheet->show();
    }
    QAbstractButton* saveButton() { return sheet->findChild<QAbstractButton*>(QStringLiteral("lookSheet.save")); }

private Q_SLOTS:
    void init() {
        bots = std::make_unique<BotsListWorld>();
        QVERIFY(bots->account);
    }
    void cleanup() {
        sheet.reset();
        bots.reset();
    }

    void opensOnTheCurrentLook_data() {
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("choice");
        QTest::newRow("palette name") << "teal" << "teal";
        // A colour text that equals a palette entry opens as that entry's name, so #4F7FD9 selects
        // blue. The match is by case: the lower-case row keeps its own text.
        QTest::newRow("palette colour text") << "#4F7FD9" << "blue";
        QTest::newRow("lower-case colour text stays") << "#4f7fd9" << "#4f7fd9";
        QTest::newRow("own colour") << "#123456" << "#123456";
    }
    void opensOnTheCurrentLook() {
        QFETCH(QString, color);
        QFETCH(QString, choice);
        openWith(AgentIdentityOverride{color, QStringLiteral("gem"), std::nullopt, std::nullopt});
        QCOMPARE(sheet->shape(), QStringLiteral("gem"));
        QCOMPARE(sheet->color(), choice);
        // Before anything is changed, the preview has to equal the look the bot already has.
        QCOMPARE(sheet->previewLook().hex, sheet->currentLook().hex);
    }

    void thePreviewFallsBackToTheCurrentLook() {
        bots->model().setAgents({writer()});
        bots->model().setOverrides({{QStringLiteral("writer"), AgentIdentityOverride{QStringLiteral("red"), QStringLiteral("cat"),
                                                                                      std::nullopt, std::nullopt}}});
        BotLookSheet unshown(bots->kit(), bots->model(), writer());
        // Before it shows, both choices are empty: the preview is the bot's look.
        QVERIFY(unshown.previewLook().shape == BotShapeKind::cat);
        QCOMPARE(unshown.previewLook().hex, QStringLiteral("#D9434B"));
        // Unknown names do not clear the preview. "nothing" and "mauve" are passed over and the
        // bot's own cat and red remain, while a colour text outside the palette, set below, is
        // used as it is.
        unshown.setShape(QStringLiteral("nothing"));
        unshown.setColor(QStringLiteral("mauve"));
        QVERIFY(unshown.previewLook().shape == BotShapeKind::cat);
        QCOMPARE(unshown.previewLook().hex, QStringLiteral("#D9434B"));
        unshown.setColor(QStringLiteral("#010203"));
        QCOMPARE(unshown.previewLook().hex, QStringLiteral("#010203"));
    }

    void aRefusedSaveKeepsTheSheetAndTheOldLook() {
        const AgentIdentityOverride old{QStringLiteral("red"), QStringLiteral("cat"), QStringLiteral("Quill"), QStringLiteral("star")};
        openWith(old);
        // The refusal is held back, so the state between the click and the answer can be checked.
        auto held = bots->service().stream(patch, QStringLiteral("/api/world/bots/b1"), 409, "application/json");
        sheet->setShape(QStringLiteral("ghost"));
        sheet->setColor(QStringLiteral("violet"));
        saveButton()->click();
        // Shown everywhere at once while it saves; Save waits, Close does not.
        QVERIFY(!saveButton()->isEnabled());
        // The new look is in the model before any answer. Quill is carried over from the old
        // override, but star is cleared because a new shape was chosen with no such extra.
        QCOMPARE(bots->model().overrides().value(QStringLiteral("writer")),
                 (AgentIdentityOverride{QStringLiteral("violet"), QStringLiteral("ghost"), QStringLiteral("Quill"), std::nullopt}));
        QVERIFY(sheet->findChild<QAbstractButton*>(QStringLiteral("lookSheet.close"))->isEnabled());
        QTRY_VERIFY(held->opened());
        // The spy is set up before the answer is released, so the signal cannot slip by before the
        // wait starts.
        QSignalSpy finished(sheet.get(), &BotLookSheet::saveFinished);
        held->push(R"({"error":"Looks cannot change while the bot runs."})");
        held->finish();
        QVERIFY(finished.wait(QLTest::waitMs));
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->note(), std::optional<QString>(QStringLiteral("Looks cannot change while the bot runs.")));
        QCOMPARE(sheet->findChild<QLText*>(QStringLiteral("lookSheet.note"))->text(), *sheet->note());
        // The whole old override returns, including the star that was cleared while saving, not
        // just its colour and shape.
        QCOMPARE(bots->model().overrides().value(QStringLiteral("writer")), old);
        QCOMPARE(sheet->shape(), QStringLiteral("ghost"));  // the choices stay for another try
        const auto sent = bots->service().requests(patch, QStringLiteral("/api/world/bots/b1"));
        // The body carries the shape and colour under a "look" change; Quill and star are not
        // sent.
        QCOMPARE(Json::parse(sent.first().body).toObject(),
                 (QJsonObject{{"change", QJsonObject{{"kind", "look"}, {"shape", "ghost"}, {"color", "violet"}}}}));
    }

    void aSavedLookClosesTheSheet() {
        openWith(AgentIdentityOverride{QStringLiteral("red"), QStringLiteral("cat"), std::nullopt, std::nullopt});
        bots->service().on(patch, QStringLiteral("/api/world/bots/b1"), FakeService::Response::json(R"({"words":["Looking sharp."]})"));
        // QDialog emits accepted when it closes with success, so this waits for the close itself
        // and not just for the reply.
        QSignalSpy accepted(sheet.get(), &QDialog::accepted);
        sheet->setColor(QStringLiteral("green"));
        sheet->save();
        QVERIFY(accepted.wait(QLTest::waitMs));
        // Green stays in the model after the answer, and the words in the reply do not turn into a
        // note on the sheet.
        QCOMPARE(bots->model().overrides().value(QStringLiteral("writer")).color, std::optional<QString>(QStringLiteral("green")));
        QVERIFY(!sheet->note());
    }
};

QL_TEST(TestBotLookSheet)
#include "tst_BotLookSheet.moc"
