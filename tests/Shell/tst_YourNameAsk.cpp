/*
 * Types and clicks in a real name sheet and checks what ends up in the preferences and on a fake
 * service. A saved name is written to the preferences straight away and then sent as a PUT, so the
 * tests read the first directly and poll for the second. The stores, the model and the assertions
 * share one preferences object, whose keys are cleared before each test.
 */
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Service/NameSync.h"
#include "Quorlith/Service/YourNameStore.h"
#include "Quorlith/Shell/YourNameAsk.h"
#include "Quorlith/Stores/AppModel.h"
#include "tests/support/AppearanceSwitch.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/KitTest.h"
#include "tests/support/ListedBot.h"
#include "tests/support/RequestBarrier.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"
#include "tests/support/TestPreferences.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

const QString path = QStringLiteral("/api/world/account/name");

}

class TestYourNameAsk : public QObject {
    Q_OBJECT
    TestPreferences preferences;
    // The net and the kit serve the whole run; the pointers below are built anew for each test.
    TestNet net;
    std::unique_ptr<UiKit> kit = makeTestKit();
    std::unique_ptr<FakeService> service;
    std::unique_ptr<FixedTokens> tokens;
    std::unique_ptr<YourNameStore> yourName;
    std::unique_ptr<NameSync> sync;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<YourNameAsk> sheet;

    // Null when no button has that object name. The tests use the result unchecked, so renaming a
    // button means changing them too.
    QAbstractButton* button(const char* name) const { return sheet->findChild<QAbstractButton*>(QLatin1String(name)); }

private Q_SLOTS:
    void init() {
        // Preferences outlast a single test, so an answer or name saved by one would reach the
        // next. This comes before the stores are built on them.
        for (const QString& key : {YourNameStore::ownNameKey, YourNameStore::pendingKey, YourNameAsk::askedKey,
                                   YourNameStore::firstNameKey, QStringLiteral("quorlith.mainBot.v1")})
            preferences.app().remove(key);
        service = std::make_unique<FakeService>();
        service->on("PUT", path, FakeService::Response::json("{}"));
        tokens = std::make_unique<FixedTokens>();
        yourName = std::make_unique<YourNameStore>(preferences.app());
        // The API gets a bare pointer to the tokens and the address of the service, so both have
        // to outlive the sync and the model.
        sync = std::make_unique<NameSync>(net.api(service->base(), tokens.get()), *yourName);
        model = std::make_unique<AppModel>(net.api(service->base(), tokens.get()), preferences.app());
        sheet = std::make_unique<YourNameAsk>(*kit, *model, *sync);
        sheet->show();
        QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
    }
    void cleanup() {
        // Reverse order of building: the sheet was given the model and the sync, and those were
        // given the stores, tokens and service below them.
        sheet.reset();
        model.reset();
        sync.reset();
        yourName.reset();
        tokens.reset();
        service.reset();
    }

    void layout() {
        QVERIFY(sheet->minimumSize().width() >= 440 && sheet->minimumSize().height() >= 360);
        QCOMPARE(sheet->findChild<QLabel*>("nameAsk.title")->text(), QStringLiteral("What should I call you?"));
        QCOMPARE(sheet->findChild<QLabel*>("nameAsk.hint")->text(),
                 QStringLiteral("quorlith will use it to greet you. You can change it in Settings."));
        QCOMPARE(sheet->field()->placeholderText(), QStringLiteral("Your first name"));
        QVERIFY(sheet->field()->hasFocus());
        QVERIFY(qobject_cast<QLInkCapsuleButton*>(button("nameAsk.save")));
    }

    void hintFollowsALiveAppearanceSwitch() {
        const auto* hint = sheet->findChild<QLabel*>("nameAsk.hint");
        // Kept by value, so it still holds the starting colour after the switches.
        const QColor light = hint->palette().color(QPalette::WindowText);
        QCOMPARE(light, Color::secondary());
        DesktopSettings settings(QStringList{QStringLiteral("Quorlith")});
        switchDesktopTo(settings, true);
        // Color::secondary() is read again on each try, so the expected colour is that of the
        // current appearance.
        QTRY_COMPARE(hint->palette().color(QPalette::WindowText), Color::secondary());
        // Without this the test would also pass if neither the label nor Color::secondary() had
        // changed.
        QVERIFY(hint->palette().color(QPalette::WindowText) != light);
        switchDesktopTo(settings, false);
        QTRY_COMPARE(hint->palette().color(QPalette::WindowText), light);
    }

    void hintNamesTheMainBot() {
        model->setAgents({listedBot("a1", "Juno", "sales"), listedBot("a2", "Zev", "ops")});
        model->setMainBotID(QStringLiteral("a1"));
        // A second sheet is built because the one from init was made before the model had any
        // bots.
        YourNameAsk named(*kit, *model, *sync);
        QCOMPARE(named.findChild<QLabel*>("nameAsk.hint")->text(),
                 QStringLiteral("Juno will use it to greet you. You can change it in Settings."));
        // The service's default name stands for the main bot.
        QCOMPARE(model->displayName(*model->agent(QStringLiteral("a2"))), QStringLiteral("Juno"));
    }

    void saveTrimsStoresAndSends() {
        QTest::keyClicks(sheet->field(), QStringLiteral("  Ada  "));
        QVERIFY(button("nameAsk.save")->isEnabled());
        QTest::mouseClick(button("nameAsk.save"), Qt::LeftButton);
        QCOMPARE(sheet->result(), int(QDialog::Accepted));
        QVERIFY(!sheet->isVisible());
        QCOMPARE(preferences.app().flag(YourNameAsk::askedKey), std::optional<bool>(true));
        // Typed as "  Ada  ", stored as "Ada". No wait is needed, since the click is handled
        // before mouseClick returns.
        QCOMPARE(preferences.app().string(YourNameStore::ownNameKey), std::optional<QString>(QStringLiteral("Ada")));
        // The send goes on after the sheet is gone.
        sheet.reset();
        QVERIFY(waitUntil([this] { return service->count("PUT", path) == 1; }));
        QCOMPARE(QJsonDocument::fromJson(service->requests("PUT", path).first().body).object(), (QJsonObject{{"name", "Ada"}}));
        // The request count rises when the PUT arrives, before its answer is handled here, so the
        // pending key needs its own wait.
        QVERIFY(waitUntil([this] { return !preferences.app().contains(YourNameStore::pendingKey); }));
    }

    void longNameIsCutToThirty() {
        sheet->field()->setText(QString(40, QLatin1Char('n')));
        // Return saves just as the button does. 40 letters go in and 30 are stored, whether the
        // field or the save cuts them.
        QTest::keyClick(sheet->field(), Qt::Key_Return);
        QCOMPARE(preferences.app().string(YourNameStore::ownNameKey), std::optional<QString>(QString(30, QLatin1Char('n'))));
        QVERIFY(waitUntil([this] { return service->count("PUT", path) == 1; }));
        QCOMPARE(QJsonDocument::fromJson(service->requests("PUT", path).first().body).object().value("name").toString().size(), 30);
    }

    void blankNameCannotBeSaved() {
        QTest::keyClicks(sheet->field(), QStringLiteral("   "));
        QVERIFY(!button("nameAsk.save")->isEnabled());
        // Return must not get round the disabled button: the sheet stays open and the question
        // does not count as answered.
        QTest::keyClick(sheet->field(), Qt::Key_Return);
        QVERIFY(sheet->isVisible());
        QVERIFY(!preferences.app().contains(YourNameAsk::askedKey));
        QVERIFY(!preferences.app().contains(YourNameStore::ownNameKey));
    }

    void notNowOnlyRecordsTheAnswer() {
        // Both names are stored beforehand so that an overwrite or a removal by "not now" would
        // show; the typed "Bea" must be dropped.
        preferences.app().setString(YourNameStore::ownNameKey, QStringLiteral("Earlier"));
        preferences.app().setString(YourNameStore::firstNameKey, QStringLiteral("Ada"));
        QTest::keyClicks(sheet->field(), QStringLiteral("Bea"));
        QTest::mouseClick(button("nameAsk.notNow"), Qt::LeftButton);
        QCOMPARE(sheet->result(), int(QDialog::Rejected));
        QCOMPARE(preferences.app().flag(YourNameAsk::askedKey), std::optional<bool>(true));
        QCOMPARE(preferences.app().string(YourNameStore::ownNameKey), std::optional<QString>(QStringLiteral("Earlier")));
        QCOMPARE(preferences.app().string(YourNameStore::firstNameKey), std::optional<QString>(QStringLiteral("Ada")));
        // Right after the click, a count of zero could mean that a PUT is still on its way, so the
        // barrier comes before the count.
        QVERIFY(requestBarrier(net.network, *service));
        QCOMPARE(service->count("PUT", path), 0);
    }
};

QL_TEST(TestYourNameAsk)
#include "tst_YourNameAsk.moc"
