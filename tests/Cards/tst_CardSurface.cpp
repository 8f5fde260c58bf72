/*
 * Checks how card JSON becomes an A2UISurface, and how the data model behind a card reads, writes,
 * resolves and tests values. The surface tests build JSON with small helpers, change a detail, and
 * compare either the decoded fields or the word that outcome gives for a refusal. The data model
 * tests read from one constant model and write only to copies or new models, so none depends on
 * the order they run in. Where a row expects nothing, an undefined JSON value, an invalid date or
 * a null string says so.
 */
#include "Quorlith/Cards/A2UIDataModel.h"
#include "Quorlith/Wire/A2UISurface.h"
#include "Quorlith/Wire/Json.h"
#include "tests/Cards/CardFixtures.h"
#include "tests/support/TestMain.h"

#include <QSet>
#include <QTest>

using namespace CardFixtures;

namespace {

QJsonObject withParts(const QJsonArray& components) { return surface(components); }

QJsonObject textPart(const QString& id) { return part(id, QStringLiteral("Text"), {{QStringLiteral("text"), id}}); }

// root -> n1 -> n2 ... -> n<depth>: the last one sits `depth` levels below the root.
QJsonObject chain(int depth) {
    // chain(1) hangs the text n1 right below the root. chain(6) is the root, five columns and the
    // text n6: seven components, far from the size limit, so only the depth is put to the test.
    QJsonArray parts{part(QStringLiteral("root"), QStringLiteral("Column"), {{QStringLiteral("children"), ids({QStringLiteral("n1")})}})};
    for (int level = 1; level <= depth; ++level) {
        const QString id = QStringLiteral("n%1").arg(level);
        parts.append(level == depth ? textPart(id)
                                    : part(id, QStringLiteral("Column"),
                                           {{QStringLiteral("children"), ids({QStringLiteral("n%1").arg(level + 1)})}}));
    }
    return withParts(parts);
}

// The root is one component more than the texts: rootWith(59) makes 60 components and rootWith(60)
// makes 61.
QJsonObject rootWith(int texts) {
    QStringList children;
    QJsonArray parts;
    for (int i = 0; i < texts; ++i) {
        children << QStringLiteral("t%1").arg(i);
        parts.append(textPart(children.last()));
    }
    // Made after the loop, which fills its child list, and then put in front of the texts.
    parts.prepend(part(QStringLiteral("root"), QStringLiteral("Column"), {{QStringLiteral("children"), ids(children)}}));
    return withParts(parts);
}

// The object is taken by value, so the caller's card stays as it was and one good card can serve
// many rows.
QJsonObject edited(QJsonObject top, const QString& key, const QJsonValue& value) {
    top.insert(key, value);
    return top;
}

QJsonObject editedCreate(QJsonObject top, const QString& key, const QJsonValue& value) {
    QJsonObject create = top.value(QStringLiteral("createSurface")).toObject();
    // Undefined takes the key out altogether, while a null would leave the key there with a null
    // in it.
    if (value.isUndefined())
        create.remove(key);
    else
        create.insert(key, value);
    // toObject gave a copy, so the changed object has to be put back under its key to have any
    // effect.
    top.insert(QStringLiteral("createSurface"), create);
    return top;
}

// "" accepted, "decoding" a decoding error, any other word the refusal's reason.
QString outcome(const QJsonObject& json) {
    // Only the throw matters, so the decoded card is dropped. An exception of any other type is
    // not caught here.
    try {
        (void)CardFixtures::decoded(json);
        return QString();
    } catch (const A2UIError& error) {
        return error.reason();
    } catch (const DecodingError&) {
        return QStringLiteral("decoding");
    }
}

}

class TestCardSurface : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decoding_data() {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("result");
        const QJsonObject good = rootWith(1);
        // The child list is inserted after the extra properties, so it replaces a "children" key
        // that came with them.
        const auto root = [](const QStringList& children, const QJsonObject& more = {}) {
            QJsonObject props = more;
            props.insert(QStringLiteral("children"), ids(children));
            return part(QStringLiteral("root"), QStringLiteral("Column"), props);
        };
        QTest::newRow("a small card") << good << QString();
        QTest::newRow("60 components") << rootWith(59) << QString();
        QTest::newRow("61 components") << rootWith(60) << QStringLiteral("size");
        // An empty list has no root either; the reason "size" shows that the count is judged
        // before the root is looked for.
        QTest::newRow("no components") << withParts({}) << QStringLiteral("size");
        QTest::newRow("version 1.0.0") << edited(good, QStringLiteral("version"), QStringLiteral("1.0.0")) << QStringLiteral("version");
        // The type and the value fail differently: a string naming another version is refused as
        // "version", a value that is no string is a decoding error.
        QTest::newRow("version as a number") << edited(good, QStringLiteral("version"), 1) << QStringLiteral("decoding");
        // QJsonValue() is null, so the key is still there and holds a null, which is no string
        // either.
        QTest::newRow("no version") << edited(good, QStringLiteral("version"), QJsonValue()) << QStringLiteral("decoding");
        QTest::newRow("another catalog") << editedCreate(good, QStringLiteral("catalogId"), QStringLiteral("https://elsewhere.example/c.json"))
                                         << QStringLiteral("catalog");
        // An empty id is still a string, so this is a refusal, and it shares its reason with a
        // foreign catalog. Taking the key out, as the next row does, is a decoding error instead.
        QTest::newRow("empty surface id") << editedCreate(good, QStringLiteral("surfaceId"), QString()) << QStringLiteral("catalog");
        QTest::newRow("no surface id") << editedCreate(good, QStringLiteral("surfaceId"), QJsonValue(QJsonValue::Undefined))
                                       << QStringLiteral("decoding");
        QTest::newRow("no createSurface") << edited(good, QStringLiteral("createSurface"), 3) << QStringLiteral("decoding");
        QTest::newRow("root without kind") << withParts({QJsonObject{{QStringLiteral("id"), QStringLiteral("root")}}})
                                           << QStringLiteral("components");
        QTest::newRow("kind in lower case") << withParts({part(QStringLiteral("root"), QStringLiteral("column"))})
                                            << QStringLiteral("components");
        QTest::newRow("an empty component") << withParts({root({}), QJsonObject{}}) << QStringLiteral("components");
        // The root lists neither x, so ids are compared over the whole component list and not just
        // along the walk from the root.
        QTest::newRow("a repeated id, unreachable") << withParts({root({}), textPart(QStringLiteral("x")), textPart(QStringLiteral("x"))})
                                                    << QStringLiteral("components");
        QTest::newRow("root is a Row") << withParts({part(QStringLiteral("root"), QStringLiteral("Row"))}) << QStringLiteral("root");
        QTest::newRow("no root") << withParts({textPart(QStringLiteral("a"))}) << QStringLiteral("root");
        QTest::newRow("depth 6") << chain(6) << QString();
        // The text n7 sits seven levels below the root. The card has just eight components, so its
        // size cannot be what refuses it.
        QTest::newRow("depth 7") << chain(7) << QStringLiteral("tree");
        // The root lists a, and a lists the root again, so a walk without a bound would never end.
        QTest::newRow("a cycle") << withParts({root({QStringLiteral("a")}),
                                               part(QStringLiteral("a"), QStringLiteral("Column"), {{QStringLiteral("children"), ids({QStringLiteral("root")})}})})
                                 << QStringLiteral("tree");
        // c is reached twice, through a and through b. That is accepted because no single list
        // names it twice and no path comes back to itself.
        QTest::newRow("one child below two parents")
            << withParts({root({QStringLiteral("a"), QStringLiteral("b")}),
                          part(QStringLiteral("a"), QStringLiteral("Column"), {{QStringLiteral("children"), ids({QStringLiteral("c")})}}),
                          part(QStringLiteral("b"), QStringLiteral("Column"), {{QStringLiteral("children"), ids({QStringLiteral("c")})}}),
                          textPart(QStringLiteral("c"))})
            << QString();
        QTest::newRow("a missing child") << withParts({root({QStringLiteral("ghost")})}) << QStringLiteral("tree");
        // Everything in the "children" list exists; only "child" names b, which no component has.
        // The refusal shows that the tree check follows both keys.
        QTest::newRow("a missing child named by child")
            << withParts({root({QStringLiteral("a")}, {{QStringLiteral("child"), QStringLiteral("b")}}), textPart(QStringLiteral("a"))})
            << QStringLiteral("tree");
    }
    void decoding() {
        QFETCH(QJsonObject, json);
        QFETCH(QString, result);
        QCOMPARE(outcome(json), result);
    }

    void optionalKeysTakeTheirDefaults() {
        // An array as the data model, a number as the card's name and a number as the receipt are
        // all of the wrong type. Being optional, they are read as if they were not given, and the
        // card is still accepted.
        QJsonObject json = editedCreate(rootWith(1), QStringLiteral("dataModel"), QJsonArray{1, 2});
        json = editedCreate(json, QStringLiteral("metadata"), QJsonObject{{QStringLiteral("card"), 7}});
        json.remove(QStringLiteral("state"));
        json.insert(QStringLiteral("receipt"), 5);
        const A2UISurface card = CardFixtures::decoded(json);
        QCOMPARE(card.dataModel, QJsonObject());
        QCOMPARE(card.card, QString());
        QCOMPARE(card.state, A2UISurface::State::expired);  // no state is not open
        QVERIFY(!card.receipt);
        // State words are matched with their case, so "Open" is an unknown word and ends as
        // expired, just like a missing state.
        QCOMPARE(CardFixtures::decoded(edited(json, QStringLiteral("state"), QStringLiteral("Open"))).state,
                 A2UISurface::State::expired);
        QCOMPARE(CardFixtures::decoded(edited(json, QStringLiteral("state"), QStringLiteral("submitted"))).state,
                 A2UISurface::State::submitted);
    }

    void equalCardsHashAlike() {
        const A2UISurface card = CardFixtures::decoded(rootWith(2));
        A2UISurface answered = card;
        answered.receipt = QString();  // an empty receipt is not the same as none
        // The first two entries are equal and must fall together, which needs both equality and
        // qHash to agree. The third differs only in holding a receipt, so two cards remain.
        QSet<A2UISurface> cards{card, CardFixtures::decoded(rootWith(2)), answered};
        QCOMPARE(cards.size(), 2);
        QVERIFY(cards.contains(card));
        QCOMPARE(qHash(card), qHash(CardFixtures::decoded(rootWith(2))));
    }

    void expiry_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime at(QDate(2026, 12, 15), QTime(9, 30), Qt::UTC);
        QTest::newRow("whole seconds") << QStringLiteral("2026-12-15T09:30:00Z") << at;
        QTest::newRow("a fraction") << QStringLiteral("2026-12-15T09:30:00.5Z") << at.addMSecs(500);
        // 10:30 at one hour ahead of UTC is 09:30 UTC. QDateTime compares moments, not the way
        // they are written, so the expected value can stay in UTC.
        QTest::newRow("an offset") << QStringLiteral("2026-12-15T10:30:00.250+01:00") << at.addMSecs(250);
        // The invalid QDateTime marks text that must give no expiry. The card itself is still
        // accepted.
        QTest::newRow("a blank, no zone") << QStringLiteral("2026-12-15 09:30") << QDateTime();
        QTest::newRow("a date alone") << QStringLiteral("2026-12-15") << QDateTime();
    }
    void expiry() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const A2UISurface card = CardFixtures::decoded(edited(rootWith(1), QStringLiteral("expiresAt"), text));
        QCOMPARE(card.expiresAt.has_value(), expected.isValid());
        if (!expected.isValid()) {
            // Without an expiry the state never runs out by itself: even in 2099 the card is open.
            QCOMPARE(card.effectiveState(QDateTime(QDate(2099, 1, 1), QTime(0, 0), Qt::UTC)), A2UISurface::State::open);
            return;
        }
        QCOMPARE(*card.expiresAt, expected);
        // The moment of expiry already counts as expired, while one millisecond earlier does not.
        QCOMPARE(card.effectiveState(expected.addMSecs(-1)), A2UISurface::State::open);
        QCOMPARE(card.effectiveState(expected), A2UISurface::State::expired);
    }

    void aMessageKeepsOnlyTheCardsItCanDraw() {
        const QJsonObject bad = edited(rootWith(1), QStringLiteral("version"), QStringLiteral("2.0"));
        // Of the three entries, the first is refused for its version and the last is not an
        // object. A root without children is enough for the card that stays.
        const QList<A2UISurface> cards = A2UISurface::decodeAll({bad, surface({part(QStringLiteral("root"), QStringLiteral("Column"))},
                                                                              {}, QStringLiteral("open"), QStringLiteral("good")),
                                                                 QJsonValue(3)},
                                                                CardFixtures::catalog);
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards.at(0).card, QStringLiteral("good"));
    }

    void componentAccessors() {
        const A2UISurface card = CardFixtures::decoded(withParts(
            {part(QStringLiteral("root"), QStringLiteral("Column"),
                  {{QStringLiteral("children"), QJsonArray{QStringLiteral("a"), 5, QStringLiteral("b")}},
                   {QStringLiteral("child"), QStringLiteral("c")}}),
             textPart(QStringLiteral("a")), textPart(QStringLiteral("b")),
             part(QStringLiteral("c"), QStringLiteral("Button"),
                  {{QStringLiteral("action"), action(QStringLiteral("confirm.yes"))},
                   {QStringLiteral("value"), QJsonObject{{QStringLiteral("@path"), QStringLiteral("/x")}, {QStringLiteral("k"), 1}}},
                   {QStringLiteral("checks"), QJsonArray{3, QJsonObject{{QStringLiteral("condition"), 1}},
                                                         check(QStringLiteral("required"), {}),
                                                         QJsonObject{{QStringLiteral("condition"), QJsonObject{{QStringLiteral("call"), QStringLiteral("length")}}}}}}})}));
        // The 5 is skipped because it is no string. The id c is missing because childIDs covers
        // only "children", although the root names c under "child".
        QCOMPARE(card.component(QStringLiteral("root"))->childIDs(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        const A2UIComponent* button = card.component(QStringLiteral("c"));
        QCOMPARE(button->action()->name, QStringLiteral("confirm.yes"));
        // The path is found even with k beside it, whereas A2UIDataModel::resolve turns an object
        // with "@path" and another key into null.
        QCOMPARE(button->valuePath(), std::optional<QString>(QStringLiteral("/x")));
        const QList<A2UICheck> checks = button->checks();
        // Of four entries, the 3 is no object and the second has a number as its condition, which
        // leaves "required" and "length". The latter has neither arguments nor a message, so these
        // come out as an empty object and an empty string.
        QCOMPARE(checks.size(), 2);  // entries without an object condition or a string call are skipped
        QCOMPARE(checks.at(0).message, QStringLiteral("Fill this in."));
        QCOMPARE(checks.at(1).args, QJsonObject());
        QCOMPARE(checks.at(1).message, QString());
        QVERIFY(!card.component(QStringLiteral("a"))->action());
    }
};

// The shared model has keys containing a slash and a tilde, so the rows can tell an escaped
// character from a separator.
class TestCardDataModel : public QObject {
    Q_OBJECT
    const A2UIDataModel model{parse(R"({"a":{"b":[10,20]},"x/y":1,"m~n":2,"m~1":3})")};

private Q_SLOTS:
    void reading_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("expected");  // undefined: nothing
        QTest::newRow("an element") << QStringLiteral("/a/b/1") << QJsonValue(20);
        // An index is plain digits without a leading zero or a sign, so each element has just one
        // spelling.
        QTest::newRow("a zero-padded index") << QStringLiteral("/a/b/01") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("a signed index") << QStringLiteral("/a/b/-1") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("past the end") << QStringLiteral("/a/b/2") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("the array") << QStringLiteral("/a/b") << QJsonValue(QJsonArray{10, 20});
        QTest::newRow("without the slash") << QStringLiteral("a/b") << QJsonValue(QJsonValue::Undefined);
        // Reading ends at the number 10, which has no members. Writing to the same path behaves
        // differently: it puts an object in the number's place.
        QTest::newRow("through a number") << QStringLiteral("/a/b/0/c") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("an escaped slash") << QStringLiteral("/x~1y") << QJsonValue(1);
        QTest::newRow("an escaped tilde") << QStringLiteral("/m~0n") << QJsonValue(2);
        // The path names the key "m~1", which holds 3. Replacing ~0 before ~1 would first give
        // "m~1" and then "m/", a key the model does not have.
        QTest::newRow("~01 is ~1, not /") << QStringLiteral("/m~01") << QJsonValue(3);
    }
    void reading() {
        QFETCH(QString, path);
        QFETCH(QJsonValue, expected);
        const std::optional<QJsonValue> found = model.value(path);
        // Undefined cannot be a stored JSON value, so it can mark "not found" without hiding a
        // real result such as null.
        QCOMPARE(found.has_value(), !expected.isUndefined());
        if (found) QCOMPARE(*found, expected);
    }

    // The empty path has no segments, so there is nothing to step into and the root itself is the
    // answer.
    void wholeModelAtTheEmptyPath() { QCOMPARE(*model.value(QString()), model.root()); }

    void writing_data() {
        QTest::addColumn<QJsonObject>("start");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("expected");
        const QJsonObject ab = parse(R"({"a":{"b":[10,20]}})");
        QTest::newRow("deep into nothing") << QJsonObject() << QStringLiteral("/new/deep") << parse(R"({"new":{"deep":"v"}})");
        // The array holds two elements, so index 2 is the next place and appends. Index 5, in the
        // next row, would leave a gap, so nothing is written.
        QTest::newRow("append at the length") << ab << QStringLiteral("/a/b/2") << parse(R"({"a":{"b":[10,20,"v"]}})");
        QTest::newRow("past the length is dropped") << ab << QStringLiteral("/a/b/5") << ab;
        // The elements 10 and 20 are lost in this change; they do not become members named 0 and
        // 1.
        QTest::newRow("a word turns the array into an object") << ab << QStringLiteral("/a/b/first") << parse(R"({"a":{"b":{"first":"v"}}})");
        QTest::newRow("into a number") << ab << QStringLiteral("/a/b/0/c") << parse(R"({"a":{"b":[{"c":"v"},20]}})");
        QTest::newRow("replace an element") << ab << QStringLiteral("/a/b/1") << parse(R"({"a":{"b":[10,"v"]}})");
        QTest::newRow("an invalid path") << ab << QStringLiteral("a/b") << ab;
    }
    void writing() {
        QFETCH(QJsonObject, start);
        QFETCH(QString, path);
        QFETCH(QJsonObject, expected);
        A2UIDataModel written(start);
        written.set(QStringLiteral("v"), path);
        QCOMPARE(written.root(), QJsonValue(expected));
    }

    void writingTheEmptyPathReplacesEverything() {
        // The shared model is const and read by the other tests, so the write goes to a copy.
        A2UIDataModel written = model;
        written.set(QJsonArray{1}, QString());
        QCOMPARE(written.root(), QJsonValue(QJsonArray{1}));
    }

    void resolving_data() {
        QTest::addColumn<QJsonObject>("value");
        QTest::addColumn<QJsonValue>("expected");
        // A binding that finds nothing becomes null rather than undefined, so the result is always
        // a value that JSON can hold.
        QTest::newRow("a missing path") << parse(R"({"@path":"/nope"})") << QJsonValue(QJsonValue::Null);
        QTest::newRow("a path that is a number") << parse(R"({"@path":3})") << QJsonValue(QJsonValue::Null);
        QTest::newRow("@path beside another key") << parse(R"({"@path":"/a","k":1})") << QJsonValue(QJsonValue::Null);
        // One @ is taken off and nothing is looked up, which lets a card carry a literal "@path"
        // key as plain data.
        QTest::newRow("@@ escapes") << parse(R"({"@@path":"/a"})") << QJsonValue(parse(R"({"@path":"/a"})"));
        // Resolving goes down into objects and arrays: /a/b/0 gives 10 for k, and /a/b/1 gives 20
        // inside the list n.
        QTest::newRow("a member bound") << parse(R"({"k":{"@path":"/a/b/0"},"n":[{"@path":"/a/b/1"}]})")
                                        << QJsonValue(parse(R"({"k":10,"n":[20]})"));
        // The value at /raw looks like a binding itself, but it is returned as it stands. One
        // lookup is the end of it, so bindings kept in the data cannot chain or loop.
        QTest::newRow("a found object is not resolved again") << parse(R"({"@path":"/raw"})")
                                                              << QJsonValue(parse(R"({"@path":"/a"})"));
    }
    void resolving() {
        QFETCH(QJsonObject, value);
        QFETCH(QJsonValue, expected);
        const A2UIDataModel bound(parse(R"({"a":{"b":[10,20]},"raw":{"@path":"/a"}})"));
        QCOMPARE(bound.resolve(value), expected);
    }

    void displayText_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("expected");  // null: no text
        QTest::newRow("42.0") << QJsonValue(42.0) << QStringLiteral("42");
        QTest::newRow("0.5") << QJsonValue(0.5) << QStringLiteral("0.5");
        QTest::newRow("0.1") << QJsonValue(0.1) << QStringLiteral("0.1");
        QTest::newRow("-3") << QJsonValue(-3) << QStringLiteral("-3");
        // 1e20 is a whole number as well, yet it is not written out as a digit and twenty zeros,
        // unlike 42.0, which becomes 42.
        QTest::newRow("1e20 stays readable") << QJsonValue(1e20) << QStringLiteral("1e+20");
        QTest::newRow("a text") << QJsonValue(QStringLiteral("hi")) << QStringLiteral("hi");
        QTest::newRow("a binding") << QJsonValue(bind(QStringLiteral("/a/b/1"))) << QStringLiteral("20");
        QTest::newRow("a boolean") << QJsonValue(true) << QString();
        QTest::newRow("an array") << QJsonValue(QJsonArray{1}) << QString();
    }
    void displayText() {
        QFETCH(QJsonValue, value);
        QFETCH(QString, expected);
        const std::optional<QString> text = model.text(value);
        // isNull and not isEmpty, so a row could also expect an empty text, which is different
        // from no text.
        QCOMPARE(text.has_value(), !expected.isNull());
        if (text) QCOMPARE(*text, expected);
    }

    void checks_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QJsonObject>("args");
        QTest::addColumn<bool>("passes");
        const auto value = [](const QJsonValue& v, const QJsonObject& more = {}) {
            QJsonObject args = more;
            args.insert(QStringLiteral("value"), v);
            return args;
        };
        QTest::newRow("required: blanks") << "required" << value(QStringLiteral("   ")) << false;
        QTest::newRow("required: a line break") << "required" << value(QStringLiteral("\n")) << false;
        QTest::newRow("required: a word") << "required" << value(QStringLiteral(" a ")) << true;
        // "required" asks whether something is there, not whether it is true. false and an empty
        // object pass, while blank text, an empty array and a missing value do not.
        QTest::newRow("required: false") << "required" << value(false) << true;
        QTest::newRow("required: an empty object") << "required" << value(QJsonObject()) << true;
        QTest::newRow("required: an empty array") << "required" << value(QJsonArray()) << false;
        QTest::newRow("required: no value") << "required" << QJsonObject() << false;
        QTest::newRow("required: a binding to nothing") << "required" << value(bind(QStringLiteral("/none"))) << false;
        QTest::newRow("required: a bound array") << "required" << value(bind(QStringLiteral("/a/b"))) << true;
        const QJsonObject oneToThree{{QStringLiteral("min"), 1}, {QStringLiteral("max"), 3}};
        QTest::newRow("length: three") << "length" << value(QStringLiteral("abc"), oneToThree) << true;
        QTest::newRow("length: four") << "length" << value(QStringLiteral("abcd"), oneToThree) << false;
        // Four emoji of two UTF-16 units each and three joiners make eleven units, so
        // QString::size would break a maximum of 1. The length counts what the user sees as one
        // character.
        QTest::newRow("length: an emoji sequence counts once")
            << "length" << value(QStringLiteral("👩‍👩‍👧‍👦"), {{QStringLiteral("max"), 1}}) << true;
        QTest::newRow("length: combining marks count once")
            << "length" << value(QStringLiteral("e\u0301"), {{QStringLiteral("max"), 1}}) << true;
        // The bound is compared as it is: 2 is less than 2.5, so "ab" fails. Cutting the bound
        // down to 2 would let it pass.
        QTest::newRow("length: a min of 2.5 needs 3") << "length" << value(QStringLiteral("ab"), {{QStringLiteral("min"), 2.5}}) << false;
        // For an array the elements are counted, after the binding is resolved: /a/b holds two,
        // which a maximum of 2 allows.
        QTest::newRow("length: a bound array") << "length" << value(bind(QStringLiteral("/a/b")), {{QStringLiteral("max"), 2}}) << true;
        // A number has no length, so the check fails even though no bound is given.
        QTest::newRow("length: a number") << "length" << value(12) << false;
        // The maximum is the text "3" and not a number, so it is ignored and four characters pass.
        QTest::newRow("length: a bound that is not a number") << "length" << value(QStringLiteral("abcd"), {{QStringLiteral("max"), QStringLiteral("3")}}) << true;
        // A call the model does not know fails, so a card with such a check is held back rather
        // than let through.
        QTest::newRow("an unknown call") << "email" << value(QStringLiteral("a@b.c")) << false;
    }
    void checks() {
        QFETCH(QString, call);
        QFETCH(QJsonObject, args);
        QFETCH(bool, passes);
        QCOMPARE(model.passes(A2UICheck{call, args, {}}), passes);
    }
};

// Both classes are declared in a .cpp file, so the moc output has to be included at its end to
// give them their meta-objects.
QL_TEST(TestCardSurface)
QL_TEST(TestCardDataModel)
#include "tst_CardSurface.moc"
