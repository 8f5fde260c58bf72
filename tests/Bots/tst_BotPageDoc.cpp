/*
 * Checks how a bot's page document is read from JSON and how its versions are listed on screen.
 * The decoding half tells a read document from a thrown DecodingError and counts hash set entries
 * to pin down when two records are equal. The widget half builds BotDocVersionsList from hand-made
 * versions and looks inside it by object names such as versions.row.0, so those names have to stay
 * stable. The slots share no state.
 */
#include "Quorlith/Bots/BotDocVersionsList.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Wire/BotDocRecords.h"
#include "Quorlith/Wire/Json.h"
#include "tests/support/TestMain.h"

#include <QSet>
#include <QTest>
#include <tuple>

class TestBotPageDoc : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decoding_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<int>("versions");  // -1: absent
        QTest::newRow("only an id") << QByteArray(R"({"id":"b1"})") << true << -1;
        QTest::newRow("versions null") << QByteArray(R"({"id":"b1","versions":null})") << true << -1;
        // The second entry is {} and still counts: a version needs none of its fields, and unknown
        // keys at both levels are skipped. Two entries, so 2.
        QTest::newRow("extra keys ignored")
            << QByteArray(R"({"id":"b1","mood":"x","versions":[{"version":2,"extra":1},{}]})") << true << 2;
        // In the rows that must not read, the versions number is a filler: decoding throws before
        // it is compared.
        QTest::newRow("id missing") << QByteArray(R"({"versions":[]})") << false << 0;
        QTest::newRow("lead as text") << QByteArray(R"({"id":"b1","lead":"true"})") << false << 0;
        QTest::newRow("a section without key") << QByteArray(R"({"id":"b1","sections":[{"title":"A"}]})") << false << 0;
        QTest::newRow("a fractional version") << QByteArray(R"({"id":"b1","versions":[{"version":2.5}]})") << false << 0;
        QTest::newRow("a responsibility without what") << QByteArray(R"({"id":"b1","responsibilities":[{"when":"x"}]})") << false << 0;
    }
    void decoding() {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        QFETCH(int, versions);
        try {
            const BotDoc doc = BotDoc::fromJson(Json::parse(json));
            QVERIFY(reads);
            QCOMPARE(doc.versions ? int(doc.versions->size()) : -1, versions);
        } catch (const DecodingError&) {
            QVERIFY(!reads);
        }
    }

    // Equal records are one in a set; a field that differs, or is absent rather than empty, is not.
    void recordsHashByEveryField() {
        const BotDoc::Version version{2, QStringLiteral("ann"), QStringLiteral("2020-01-01T10:00:00Z")};
        // Four entries go in: the repeated one collapses, while those lacking the date or the name
        // stay apart, which leaves 3.
        const QSet<BotDoc::Version> versions{version, version, {2, QStringLiteral("ann"), std::nullopt},
                                             {2, std::nullopt, QStringLiteral("2020-01-01T10:00:00Z")}};
        QCOMPARE(versions.size(), 3);
        const BotDoc::Section section{QStringLiteral("goal"), QStringLiteral("Goal"), std::nullopt, 100, 12, QStringLiteral("x")};
        BotDoc::Section emptyLabel = section;
        // QString() is a null string, yet assigning it gives the optional a value, so this section
        // must differ from the one holding std::nullopt.
        emptyLabel.label = QString();
        QCOMPARE((QSet<BotDoc::Section>{section, section, emptyLabel}).size(), 2);
        const BotDoc::Responsibility duty{QStringLiteral("Pay"), QStringLiteral("Fridays"), std::nullopt, std::nullopt};
        BotDoc::Responsibility checked = duty;
        checked.check = QStringLiteral("ledger");
        QCOMPARE((QSet<BotDoc::Responsibility>{duty, duty, checked}).size(), 2);
    }

    void listRowsInTheServiceOrder() {
        // 3, none, 1 is sorted in neither direction, so titles in that same order show that the
        // list does not sort. A missing number reads as Version 0.
        const QList<BotDoc::Version> versions{{3, std::nullopt, QStringLiteral("2020-01-01T10:00:00Z")},
                                              {std::nullopt, QStringLiteral("ann"), std::nullopt},
                                              {1, std::nullopt, QStringLiteral("not a date")}};
        BotDocVersionsList list(versions);
        QCOMPARE(list.findChildren<QLRowDivider*>().size(), 2);
        QStringList titles;
        for (int i = 0; i < 3; ++i) {
            auto* row = list.findChild<QWidget*>(QStringLiteral("versions.row.%1").arg(i));
            QVERIFY(row);
            titles << row->findChildren<QLText*>().first()->text();
        }
        QCOMPARE(titles, (QStringList{"Version 3", "Version 0", "Version 1"}));
        // No time without a date; an unreadable date keeps its place, empty.
        QVERIFY(!list.findChild<QWidget*>(QStringLiteral("versions.row.1"))->findChild<QLText*>(QStringLiteral("versions.when")));
        QCOMPARE(list.findChild<QWidget*>(QStringLiteral("versions.row.2"))->findChild<QLText*>(QStringLiteral("versions.when"))->text(),
                 QString());

        BotDocVersionsList empty({});
        QCOMPARE(empty.findChild<QLText*>(QStringLiteral("versions.empty"))->text(), QStringLiteral("No changes yet."));
        BotDocVersionsList one({BotDoc::Version{}});
        QCOMPARE(one.findChildren<QLRowDivider*>().size(), 0);
    }

    // The rows take the column's width (680 at most, inset 20), in the middle only once the page is wider.
    void listRowsTakeTheColumnWidth() {
        BotDocVersionsList list({BotDoc::Version{3, std::nullopt, std::nullopt}});
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        auto* row = list.findChild<QWidget*>(QStringLiteral("versions.row.0"));
        QVERIFY(row);
        // At 400 the column fills the window: 20 on the left, 400 - 2 * 20 = 360 wide. At 1000 it
        // stops at 680 and is centred: 160 + 20 = 180 on the left, 680 - 40 = 640 wide.
        for (const auto& [width, left, wide] : {std::tuple{400, 20, 360}, std::tuple{1000, (1000 - 680) / 2 + 20, 640}}) {
            list.resize(width, 500);
            // The window system may settle a resize later, so wait for the width, then let pending
            // layout events run before measuring.
            QTRY_COMPARE(list.width(), width);
            QCoreApplication::processEvents();
            QCOMPARE(row->mapTo(&list, QPoint()).x(), left);
            QCOMPARE(row->width(), wide);
        }
        // Its words in the middle of its height.
        auto* name = row->findChildren<QLText*>().first();
        // The label must be just as high as its text needs. One stretched over the whole row would
        // pass the centre check below wherever its words stood.
        QCOMPARE(name->height(), name->heightForWidth(name->width()));
        QVERIFY(qAbs(name->geometry().center().y() - row->rect().center().y()) <= 1);
    }

    // A row is its place in the list: two versions under one number are two rows, and a reload that
    // brings the list in another order shows it in that order.
    void rowsAreKeptByPlace() {
        const BotDoc::Version second{2, std::nullopt, QStringLiteral("2020-01-02T10:00:00Z")};
        const BotDoc::Version first{1, std::nullopt, std::nullopt};
        BotDocVersionsList list({second, second, first});
        const auto titles = [&list] {
            QStringList texts;
            // Rows are numbered from 0 without gaps, so the first name not found ends the loop.
            for (int i = 0;; ++i) {
                auto* row = list.findChild<QWidget*>(QStringLiteral("versions.row.%1").arg(i));
                if (!row) return texts;
                texts << row->findChildren<QLText*>().first()->text();
            }
        };
        QCOMPARE(titles(), (QStringList{"Version 2", "Version 2", "Version 1"}));
        QCOMPARE(list.findChildren<QLRowDivider*>().size(), 2);
        // Three rows shrink to two. titles() runs without a turn of the event loop in between, so
        // findChild must no longer reach the dropped row, or a third title would show up.
        list.setVersions({first, second});
        QCOMPARE(titles(), (QStringList{"Version 1", "Version 2"}));
        // Row 0 had a date before the reload and now holds the version without one, so its time
        // label must be gone.
        QVERIFY(!list.findChild<QWidget*>(QStringLiteral("versions.row.0"))->findChild<QLText*>(QStringLiteral("versions.when")));
        QVERIFY(list.findChild<QWidget*>(QStringLiteral("versions.row.1"))->findChild<QLText*>(QStringLiteral("versions.when")));
    }
};

QL_TEST(TestBotPageDoc)
#include "tst_BotPageDoc.moc"
