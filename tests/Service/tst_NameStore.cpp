/*
 * Checks the rules for a person's names and how they are kept: a name of one's own is trimmed and
 * cut to length, while a first name is accepted or rejected whole. Saving writes the preferences
 * at once, but the store's name() follows a little later, so the tests read the preferences
 * directly and wait for name(). Each test begins with the three keys removed and a new store on
 * top of the preferences.
 */
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Service/YourNameStore.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

class TestNameStore : public QObject {
    Q_OBJECT
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<YourNameStore> store;
    Preferences& prefs() { return *preferences; }

private Q_SLOTS:
    void init() {
        preferences = Preferences::openStandard();
        // Done before the store is created, so that neither an earlier test nor older preferences
        // can supply a name.
        for (const QString& key : {YourNameStore::firstNameKey, YourNameStore::ownNameKey, YourNameStore::pendingKey})
            prefs().remove(key);
        store = std::make_unique<YourNameStore>(*preferences);
    }
    void cleanup() {
        // The store was built on a reference to the preferences, so it has to go first.
        store.reset();
        preferences.reset();
    }

    void ownNameIsTrimmedAndCut() {
        // Trimming takes off the two spaces and the line break, then the 40 letters are cut to 30.
        store->saveOwnName(QStringLiteral("  ") + QString(40, QLatin1Char('a')) + QStringLiteral("\n"));
        QCOMPARE(prefs().string(YourNameStore::ownNameKey), std::optional<QString>(QString(30, QLatin1Char('a'))));
        // The shared store follows shortly after, not within the call.
        QCOMPARE(store->name(), QString());
        QVERIFY(waitUntil([this] { return store->name() == QString(30, QLatin1Char('a')); }));

        // Thirty graphemes, not thirty code units.
        const QString family = QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467");
        QString many;
        for (int i = 0; i < 31; ++i) many += family;
        store->saveOwnName(many);
        // One family is three emoji of two code units each plus two joiners, 8 units in all. 31 of
        // them make 248 units and 30 are kept, so 240; cutting at 30 units would stop inside the
        // fourth family.
        QCOMPARE(prefs().string(YourNameStore::ownNameKey)->size(), family.size() * 30);

        store->saveOwnName(QStringLiteral("   "));
        // A name of spaces only removes the key; no empty text is stored.
        QVERIFY(!prefs().contains(YourNameStore::ownNameKey));
        QVERIFY(waitUntil([this] { return store->name().isEmpty(); }));
    }

    void firstNames_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");  // empty: rejected
        QTest::newRow("plain") << " Ada\n" << "Ada";
        QTest::newRow("space inside") << "Mary Ann" << "";
        QTest::newRow("one letter") << "A" << "";
        QTest::newRow("twenty letters") << QString(20, QLatin1Char('b')) << QString(20, QLatin1Char('b'));
        // Twenty letters pass and twenty-one are rejected, not cut as an own name would be. At the
        // other end, a single letter is too short.
        QTest::newRow("twenty-one letters") << QString(21, QLatin1Char('b')) << "";
        QTest::newRow("hyphen") << "Jean-Luc" << "Jean-Luc";
        QTest::newRow("apostrophe") << "O'Neil" << "O'Neil";
        QTest::newRow("digit") << "Ada2" << "";
        QTest::newRow("full stop") << "J." << "";
        QTest::newRow("non-Latin") << QStringLiteral("Зоя") << QStringLiteral("Зоя");
        // An e followed by a separate accent: the mark is allowed although it isn't a letter, and
        // the text is kept as typed, not composed.
        QTest::newRow("combining mark") << QStringLiteral("Rene\u0301") << QStringLiteral("Rene\u0301");
        QTest::newRow("empty") << "" << "";
    }
    void firstNames() {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        // An earlier name is put in first to show that a rejected text clears it. Without it, a
        // call that did nothing would look the same.
        prefs().setString(YourNameStore::firstNameKey, QStringLiteral("Earlier"));
        store->storeFirstName(text);
        QCOMPARE(prefs().string(YourNameStore::firstNameKey).value_or(QString()), kept);
        QCOMPARE(YourNameStore::cleanFirstName(text).value_or(QString()), kept);
    }

    void preferredName() {
        QVERIFY(!store->preferredName());
        prefs().setString(YourNameStore::firstNameKey, QStringLiteral("Ada"));
        QCOMPARE(store->preferredName(), std::optional<QString>(QStringLiteral("Ada")));
        // Written straight to the preferences, past the trimming in saveOwnName, so preferredName
        // has to trim by itself. It also shows that an own name goes before a first name.
        prefs().setString(YourNameStore::ownNameKey, QStringLiteral(" Countess "));
        QCOMPARE(store->preferredName(), std::optional<QString>(QStringLiteral("Countess")));
    }

    void forgetRemovesEverything() {
        prefs().setString(YourNameStore::firstNameKey, QStringLiteral("Ada"));
        store->saveOwnName(QStringLiteral("Countess"));
        prefs().setFlag(YourNameStore::pendingKey, true);
        // Lets the saved name arrive before the spy is attached, so that the change caused by
        // saving isn't counted with the one caused by forget.
        QVERIFY(waitUntil([this] { return !store->name().isEmpty(); }));
        QSignalSpy changed(store.get(), &YourNameStore::changed);
        store->forget();
        QVERIFY(!prefs().contains(YourNameStore::firstNameKey));
        QVERIFY(!prefs().contains(YourNameStore::ownNameKey));
        QVERIFY(!prefs().contains(YourNameStore::pendingKey));
        QVERIFY(waitUntil([this] { return store->name().isEmpty(); }));
        // Three keys are removed, but listeners hear of it once.
        QCOMPARE(changed.size(), 1);
    }
};

QL_TEST(TestNameStore)
#include "tst_NameStore.moc"
