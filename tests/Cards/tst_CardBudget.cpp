#include "Quorlith/Cards/A2UIChoiceList.h"
#include "Quorlith/Cards/A2UIContext.h"
#include "Quorlith/Cards/A2UIDataModel.h"
#include "Quorlith/Cards/A2UIDateRow.h"
#include "Quorlith/Cards/A2UINodeView.h"
#include "Quorlith/Cards/A2UIQuietLine.h"
#include "Quorlith/Cards/A2UITextView.h"
#include "Quorlith/Cards/A2UIView.h"
#include "Quorlith/Design/QLButton.h"
#include "tests/Cards/CardFixtures.h"
#include "tests/ChatScreen/RowFixture.h"
#include "tests/support/TestMain.h"

#include <QDateTimeEdit>
#include <QJsonArray>
#include <QLineEdit>
#include <QTest>

using namespace CardFixtures;

namespace {

const QDateTime fixedNow(QDate(2026, 12, 15), QTime(9, 41));

// Columns c0 (the root) ... c6, each listing the next one `fanOut` times: about a kilobyte of JSON
// that, expanded, reaches fanOut^6 nodes.
QJsonObject fanOutCard(int fanOut) {
    QJsonArray parts;
    for (int level = 0; level <= 6; ++level) {
        QJsonObject props;
        if (level < 6) {
            QJsonArray children;
            for (int i = 0; i < fanOut; ++i) children.append(QStringLiteral("c%1").arg(level + 1));
            props.insert(QStringLiteral("children"), children);
        }
        parts.append(part(level == 0 ? QStringLiteral("root") : QStringLiteral("c%1").arg(level),
                          level == 6 ? QStringLiteral("Text") : QStringLiteral("Column"),
                          level == 6 ? QJsonObject{{QStringLiteral("text"), QStringLiteral("leaf")}} : props));
    }
    return surface(parts, {}, QStringLiteral("open"), QStringLiteral("fan"), QStringLiteral("fan"));
}

// Levels of `width` distinct columns, each column listing every column of the next level, ending in
// one text: shared structure without a repeated id in any list.
QJsonObject sharedLevelsCard(int width, int levels) {
    QJsonArray parts;
    const auto level = [width](int n) {
        QStringList names;
        for (int i = 0; i < width; ++i) names.append(QStringLiteral("l%1_%2").arg(n).arg(i));
        return names;
    };
    parts.append(part(QStringLiteral("root"), QStringLiteral("Column"), {{QStringLiteral("children"), ids(level(1))}}));
    for (int n = 1; n <= levels; ++n)
        for (const QString& name : level(n))
            parts.append(n < levels ? part(name, QStringLiteral("Column"), {{QStringLiteral("children"), ids(level(n + 1))}})
                                    : part(name, QStringLiteral("Text"), {{QStringLiteral("text"), name}}));
    return surface(parts, {}, QStringLiteral("open"), QStringLiteral("levels"), QStringLiteral("levels"));
}

// A root listing `children` as they are, and one text per distinct string among them.
QJsonObject listingCard(const QJsonArray& children) {
    QJsonArray parts{part(QStringLiteral("root"), QStringLiteral("Column"), {{QStringLiteral("children"), children}})};
    QSet<QString> made;
    for (const QJsonValue& child : children)
        if (child.isString() && !made.contains(child.toString())) {
            made.insert(child.toString());
            parts.append(part(child.toString(), QStringLiteral("Text"), {{QStringLiteral("text"), child.toString()}}));
        }
    return surface(parts, {}, QStringLiteral("open"), QStringLiteral("list"), QStringLiteral("list"));
}

QJsonArray names(int count, const QString& stem = QStringLiteral("t")) {
    QJsonArray list;
    for (int i = 0; i < count; ++i) list.append(QString(stem + QString::number(i)));
    return list;
}

// A path of `segments` segments "/a/a/.../a".
QString pathOf(int segments) { return QStringLiteral("/a").repeated(segments); }

// A card whose date input is bound to `path`, beside a text and a button.
QJsonObject pathCard(const QString& path) {
    return surface({part(QStringLiteral("root"), QStringLiteral("Column"),
                         {{QStringLiteral("children"), ids({QStringLiteral("hello"), QStringLiteral("when")})}}),
                    part(QStringLiteral("hello"), QStringLiteral("Text"), {{QStringLiteral("text"), QStringLiteral("Still here")}}),
                    part(QStringLiteral("when"), QStringLiteral("DateTimeInput"), {{QStringLiteral("value"), bind(path)}})},
                   {}, QStringLiteral("open"), QStringLiteral("path"), QStringLiteral("path"));
}

std::unique_ptr<A2UIView> viewOf(const QJsonObject& json) {
    return std::make_unique<A2UIView>(CardFixtures::decoded(json), QStringLiteral("m1"),
                                      [](A2UIActionRequest) -> QCoro::Task<A2UIActionResult> { co_return A2UIActionResult::ok(); },
                                      std::nullopt, nullptr, [] { return fixedNow; });
}

}

class TestCardBudget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void treeCheck_data() {
        QTest::addColumn<QJsonObject>("card");
        QTest::addColumn<bool>("accepted");
        // Repeated ids in one list, whatever the fan-out.
        QTest::newRow("fan-out 20 of seven components") << fanOutCard(20) << false;
        QTest::newRow("fan-out 2") << fanOutCard(2) << false;
        QTest::newRow("fan-out 1") << fanOutCard(1) << true;
        // Shared structure of distinct ids: 4 + 16 + 64 + 256 nodes reached from 16 components.
        QTest::newRow("four levels of four shared columns") << sharedLevelsCard(4, 4) << false;
        // 5 + 25 + 125 = 155 nodes (plus the root) stay within the budget: shared, yet accepted.
        QTest::newRow("three levels of five shared columns") << sharedLevelsCard(5, 3) << true;
        QTest::newRow("a list naming an id twice") << listingCard(QJsonArray{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")}) << false;
        QTest::newRow("a list of 59 texts") << listingCard(names(59)) << true;
        QJsonArray long61 = names(5);
        for (int i = 0; i < 56; ++i) long61.append(i);  // numbers are skipped, yet the list is too long
        QTest::newRow("a list of 61 entries") << listingCard(long61) << false;
        QJsonArray sixty = names(5);
        for (int i = 0; i < 55; ++i) sixty.append(i);
        QTest::newRow("a list of 60 entries") << listingCard(sixty) << true;
    }
    void treeCheck() {
        QFETCH(QJsonObject, card);
        QFETCH(bool, accepted);
        QCOMPARE(A2UISurface::tryDecode(card, catalog).has_value(), accepted);
        if (!accepted) {
            try {
                static_cast<void>(CardFixtures::decoded(card));
                QFAIL("refused cards throw");
            } catch (const A2UIError& error) {
                QCOMPARE(error.reason(), QStringLiteral("tree"));
            }
        }
    }

    void aRefusedCardLeavesTheRestOfItsMessage() {
        const QList<A2UISurface> cards = A2UISurface::decodeAll(
            {fanOutCard(20), sharedLevelsCard(4, 4), meetingCard(), pathCard(pathOf(100000))}, catalog);
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards.at(0).card, QStringLiteral("meeting"));
        QCOMPARE(cards.at(1).card, QStringLiteral("path"));

        // In a chat row: the words and the cards it can draw show, the fan-out card is left out.
        RowWorld world;
        const QJsonObject extra{{QStringLiteral("surfaces"), QJsonArray{fanOutCard(20), meetingCard(), pathCard(pathOf(100000))}}};
        auto row = world.row(chatMessage(QStringLiteral("r1"), 1, QStringLiteral("assistant"), QStringLiteral("done"),
                                         QStringLiteral("Here are your options"), extra));
        QCOMPARE(row->cardViews().size(), 2);
        QVERIFY(row->answerView());
        QCOMPARE(row->findChildren<A2UIDateRow*>().size(), 2);
    }

    void drawingSpendsTheSameBudget() {
        // A surface made here without the tree check: the drawing stops by itself after its budget.
        A2UISurface wide;
        wide.surfaceId = QStringLiteral("w");
        wide.state = A2UISurface::State::open;
        for (int depth = 0; depth < 6; ++depth) {
            QJsonArray children;
            for (int i = 0; i < 20; ++i) children.append(QStringLiteral("c%1").arg(depth + 1));
            wide.components.append({depth == 0 ? QStringLiteral("root") : QStringLiteral("c%1").arg(depth), A2UIKind::column,
                                    QJsonObject{{QStringLiteral("children"), children}}});
        }
        wide.components.append({QStringLiteral("c6"), A2UIKind::text, QJsonObject{{QStringLiteral("text"), QStringLiteral("leaf")}}});
        A2UIContext ctx(wide, A2UIDataModel(), false, std::nullopt, {});
        std::unique_ptr<QWidget> root(A2UINodeView::make(&ctx, QStringLiteral("root"), 0, nullptr));
        QVERIFY(root);
        // Unbounded, this would be 20^6 texts; the budget is the tree check's, one per node drawn.
        const qsizetype texts = root->findChildren<A2UITextView*>().size();
        QVERIFY2(texts >= 20 && texts < A2UISurface::maxVisits, qPrintable(QString::number(texts)));
    }

    void pathBounds_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("reads");
        QTest::newRow("32 segments") << pathOf(32) << true;
        QTest::newRow("33 segments") << pathOf(33) << false;
        QTest::newRow("100,000 segments") << pathOf(100000) << false;
        QTest::newRow("1,024 characters") << QString(QStringLiteral("/") + QString(1023, QLatin1Char('x'))) << true;
        QTest::newRow("1,025 characters") << QString(QStringLiteral("/") + QString(1024, QLatin1Char('x'))) << false;
        QTest::newRow("escapes count as written") << QString(QStringLiteral("/~1~0").repeated(200)) << false;
    }
    void pathBounds() {
        QFETCH(QString, path);
        QFETCH(bool, reads);
        A2UIDataModel model(QJsonObject{{QStringLiteral("kept"), 1}});
        model.set(QStringLiteral("v"), path);
        QCOMPARE(A2UIDataModel::pathSegments(path).has_value(), reads);
        QCOMPARE(model.value(path).has_value(), reads);
        if (reads) {
            QCOMPARE(*model.value(path), QJsonValue(QStringLiteral("v")));
            QCOMPARE(model.value(QStringLiteral("/kept"))->toInt(), 1);
        } else {
            QCOMPARE(model.root(), QJsonValue(QJsonObject{{QStringLiteral("kept"), 1}}));  // the write was dropped
        }
    }

    void writesBuildAndReplaceAlongTheWholePath() {
        // The deepest path a card may name, written into arrays and objects that are there and not.
        A2UIDataModel model(QJsonObject{{QStringLiteral("a"), QJsonArray{QJsonObject{{QStringLiteral("b"), 1}}}}});
        model.set(QStringLiteral("x"), QStringLiteral("/a/0/c"));
        model.set(QStringLiteral("y"), QStringLiteral("/a/1"));
        model.set(QStringLiteral("z"), QStringLiteral("/a/5"));  // past the end: dropped
        model.set(QStringLiteral("w"), QStringLiteral("/a/w"));  // an array named by a word becomes an object
        QCOMPARE(*model.value(QStringLiteral("/a/w")), QJsonValue(QStringLiteral("w")));
        A2UIDataModel deep;
        const QString path = pathOf(31) + QStringLiteral("/0");
        deep.set(7, path);
        QCOMPARE(*deep.value(path), QJsonValue(7));
        deep.set(8, path);
        QCOMPARE(*deep.value(path), QJsonValue(8));
        A2UIDataModel arrays(QJsonObject{{QStringLiteral("a"), QJsonArray{1, 2}}});
        arrays.set(3, QStringLiteral("/a/2"));
        arrays.set(9, QStringLiteral("/a/0"));
        QCOMPARE(arrays.root(), QJsonValue(QJsonObject{{QStringLiteral("a"), QJsonArray{9, 2, 3}}}));
    }

    void aCardBoundToAHugePathStillDraws() {
        // The date default is written when the card is made: a path past the bounds writes nothing.
        auto view = viewOf(pathCard(pathOf(100000)));
        QCOMPARE(view->data().root(), QJsonValue(QJsonObject()));
        QVERIFY(view->findChild<A2UIDateRow*>());
        QCOMPARE(view->findChild<A2UITextView*>()->shownText(), QStringLiteral("Still here"));
    }

    void theSameCardIsUpdatedInPlace() {
        auto view = viewOf(meetingCard());
        view->resize(500, 400);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QDateTimeEdit* picker = view->findChild<A2UIDateRow*>()->picker();
        picker->setFocus();
        QTRY_VERIFY(picker->hasFocus());
        QLineEdit* field = picker->findChild<QLineEdit*>();
        QVERIFY(field);
        field->setCursorPosition(3);
        view->findChild<A2UIChoiceList*>()->pick(QStringLiteral("tue"), {});
        const A2UIDataModel entered = view->data();

        // The chat brings the card again, later expiring: the drawing, the keyboard and the caret stay.
        QJsonObject again = meetingCard();
        again.insert(QStringLiteral("expiresAt"), QStringLiteral("2027-01-01T00:00:00Z"));
        view->setSurface(CardFixtures::decoded(again));
        QCOMPARE(view->findChild<A2UIDateRow*>()->picker(), picker);
        QVERIFY(picker->hasFocus());
        QCOMPARE(field->cursorPosition(), 3);
        QCOMPARE(view->data(), entered);
        QCOMPARE(view->surface().expiresAt, std::optional<QDateTime>(QDateTime(QDate(2027, 1, 1), QTime(0, 0), QTimeZone::utc())));

        // One component changes (the heading's words): it alone is drawn anew; the field keeps its
        // widget, the keyboard, its caret and its selection.
        const auto withPart = [](const QString& id, const QJsonObject& props) {
            QJsonObject changed = meetingCard();
            QJsonObject create = changed.value(QStringLiteral("createSurface")).toObject();
            QJsonArray parts = create.value(QStringLiteral("components")).toArray();
            for (qsizetype i = 0; i < parts.size(); ++i)
                if (parts.at(i).toObject().value(QStringLiteral("id")) == id) {
                    QJsonObject component = parts.at(i).toObject();
                    for (auto it = props.begin(); it != props.end(); ++it) component.insert(it.key(), it.value());
                    parts[i] = component;
                }
            create.insert(QStringLiteral("components"), parts);
            changed.insert(QStringLiteral("createSurface"), create);
            return CardFixtures::decoded(changed);
        };
        field->setSelection(1, 2);
        const QString selected = field->selectedText();
        QVERIFY(!selected.isEmpty());
        QWidget* days = view->findChild<A2UIChoiceList*>();
        view->setSurface(withPart(QStringLiteral("title"), {{QStringLiteral("text"), QStringLiteral("Pick another time")}}));
        QCOMPARE(view->findChild<A2UIDateRow*>()->picker(), picker);
        QVERIFY(picker->hasFocus());
        QCOMPARE(field->selectionStart(), 1);
        QCOMPARE(field->selectedText(), selected);
        QCOMPARE(view->findChild<A2UIChoiceList*>(), days);
        QStringList texts;
        for (A2UITextView* text : view->findChildren<A2UITextView*>()) texts << text->shownText();
        QVERIFY2(texts.contains(QStringLiteral("Pick another time")), qPrintable(texts.join(QLatin1Char('|'))));
        QCOMPARE(view->data(), entered);

        // The field's own component changes: it is drawn anew, with what was entered, and the keyboard
        // follows to it.
        view->setSurface(withPart(QStringLiteral("when"), {{QStringLiteral("label"), QStringLiteral("When")}}));
        QDateTimeEdit* redrawn = view->findChild<A2UIDateRow*>()->picker();
        QVERIFY(redrawn != picker);
        QCOMPARE(view->findChild<A2UIChoiceList*>(), days);
        QCOMPARE(view->data(), entered);
        QTRY_VERIFY(redrawn->hasFocus());

        // Answered elsewhere: the card turns to its line.
        QJsonObject answered = meetingCard(QStringLiteral("submitted"));
        answered.insert(QStringLiteral("receipt"), QStringLiteral("Booked."));
        view->setSurface(CardFixtures::decoded(answered));
        auto* line = view->findChild<A2UIQuietLine*>(QStringLiteral("card.receipt"));
        QVERIFY(line);
        QTRY_VERIFY(line->isVisible());
        QCOMPARE(line->text(), QStringLiteral("Booked."));
    }
};

QL_TEST(TestCardBudget)
#include "tst_CardBudget.moc"
