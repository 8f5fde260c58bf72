#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Service/YourNameStore.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QtTest>

class TestNameStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        for (const QString& key : {YourNameStore::firstNameKey, YourNameStore::ownNameKey, YourNameStore::pendingKey})
            appPreferences().remove(key);
        YourNameStore::shared().reload();
    }

    void ownNameIsTrimmedAndCut() {
        YourNameStore::saveOwnName(QStringLiteral("  ") + QString(40, QLatin1Char('a')) + QStringLiteral("\n"));
        QCOMPARE(appPreferences().string(YourNameStore::ownNameKey), std::optional<QString>(QString(30, QLatin1Char('a'))));
        // The shared store follows shortly after, not within the call.
        QCOMPARE(YourNameStore::shared().name(), QString());
        QVERIFY(waitUntil([] { return YourNameStore::shared().name() == QString(30, QLatin1Char('a')); }));

        // Thirty graphemes, not thirty code units.
        const QString family = QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467");
        QString many;
        for (int i = 0; i < 31; ++i) many += family;
        YourNameStore::saveOwnName(many);
        QCOMPARE(appPreferences().string(YourNameStore::ownNameKey)->size(), family.size() * 30);

        YourNameStore::saveOwnName(QStringLiteral("   "));
        QVERIFY(!appPreferences().contains(YourNameStore::ownNameKey));
        QVERIFY(waitUntil([] { return YourNameStore::shared().name().isEmpty(); }));
    }

    void firstNames_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");  // empty: rejected
        QTest::newRow("plain") << " Ada\n" << "Ada";
        QTest::newRow("space inside") << "Mary Ann" << "";
        QTest::newRow("one letter") << "A" << "";
        QTest::newRow("twenty letters") << QString(20, QLatin1Char('b')) << QString(20, QLatin1Char('b'));
        QTest::newRow("twenty-one letters") << QString(21, QLatin1Char('b')) << "";
        QTest::newRow("hyphen") << "Jean-Luc" << "Jean-Luc";
        QTest::newRow("apostrophe") << "O'Neil" << "O'Neil";
        QTest::newRow("digit") << "Ada2" << "";
        QTest::newRow("full stop") << "J." << "";
        QTest::newRow("non-Latin") << QStringLiteral("Зоя") << QStringLiteral("Зоя");
        QTest::newRow("combining mark") << QStringLiteral("Rene\u0301") << QStringLiteral("Rene\u0301");
        QTest::newRow("empty") << "" << "";
    }
    void firstNames() {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        appPreferences().setString(YourNameStore::firstNameKey, QStringLiteral("Earlier"));
        YourNameStore::storeFirstName(text);
        QCOMPARE(appPreferences().string(YourNameStore::firstNameKey).value_or(QString()), kept);
        QCOMPARE(YourNameStore::cleanFirstName(text).value_or(QString()), kept);
    }

    void preferredName() {
        QVERIFY(!YourNameStore::preferredName());
        appPreferences().setString(YourNameStore::firstNameKey, QStringLiteral("Ada"));
        QCOMPARE(YourNameStore::preferredName(), std::optional<QString>(QStringLiteral("Ada")));
        appPreferences().setString(YourNameStore::ownNameKey, QStringLiteral(" Countess "));
        QCOMPARE(YourNameStore::preferredName(), std::optional<QString>(QStringLiteral("Countess")));
    }

    void forgetRemovesEverything() {
        appPreferences().setString(YourNameStore::firstNameKey, QStringLiteral("Ada"));
        YourNameStore::saveOwnName(QStringLiteral("Countess"));
        appPreferences().setFlag(YourNameStore::pendingKey, true);
        QVERIFY(waitUntil([] { return !YourNameStore::shared().name().isEmpty(); }));
        QSignalSpy changed(&YourNameStore::shared(), &YourNameStore::changed);
        YourNameStore::forget();
        QVERIFY(!appPreferences().contains(YourNameStore::firstNameKey));
        QVERIFY(!appPreferences().contains(YourNameStore::ownNameKey));
        QVERIFY(!appPreferences().contains(YourNameStore::pendingKey));
        QVERIFY(waitUntil([] { return YourNameStore::shared().name().isEmpty(); }));
        QCOMPARE(changed.size(), 1);
    }
};

QL_TEST(TestNameStore)
#include "tst_NameStore.moc"
