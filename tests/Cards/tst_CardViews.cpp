/*
 * Builds card widgets from JSON surfaces, drives them with mouse clicks, picker changes and direct
 * presses, and checks what they show, what they write to the card's data model and what they send.
 * The tests of single components and of the date row use a bare context whose callback records
 * presses, so no service is involved there. The host tests put the whole card view over a chat
 * store and a fake service, and follow a press from the click to the request body and back through
 * the reply. Time comes from a fixed clock passed in as a function, which keeps the expected words
 * and timestamps the same on each run. Views hold raw pointers to their context or store, so they
 * have to go before those do.
 */
#include "Quorlith/Cards/A2UIButton.h"
#include "Quorlith/Cards/A2UIChoiceList.h"
#include "Quorlith/Cards/A2UIContext.h"
#include "Quorlith/Cards/A2UIDateRow.h"
#include "Quorlith/Cards/A2UIDetailRow.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Cards/A2UINodeView.h"
#include "Quorlith/Cards/A2UIOptionRow.h"
#include "Quorlith/Cards/A2UIQuietLine.h"
#include "Quorlith/Cards/A2UITextView.h"
#include "Quorlith/Cards/A2UIView.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "tests/Cards/CardFixtures.h"
#include "tests/Chat/ChatFixture.h"
#include "tests/support/TestMain.h"
#include "tests/support/Waits.h"

#include <QAccessible>
#include <QDateTimeEdit>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QJsonArray>
#include <QTest>

using namespace CardFixtures;

namespace {

// The fake replies are registered under this path and bodies() filters by it, so the two stay in
// step when it changes.
const QString actionPath = QStringLiteral("/api/world/ask/surfaces/s1/action");
// A Tuesday morning in local time. Expected expiry times and timestamps convert it to UTC
// themselves, so the tests do not depend on the machine's time zone.
const QDateTime fixedNow(QDate(2026, 12, 15), QTime(9, 41));

// The request is taken by value, so it lives in the coroutine's own frame while the store is
// awaited. As the store pointer is a parameter too, nothing here depends on the captures of the
// lambda that calls it. The store must outlive the task.
QCoro::Task<A2UIActionResult> viaStore(AskStore* store, A2UIActionRequest request) {
    co_return co_await store->answerCard(std::move(request), std::nullopt);
}

// A context over a surface, recording each press.
struct Pressed {
    // Component id and the model handed over with the press, in the order of the presses. The
    // model is a copy, so later writes to the context do not change what was recorded.
    QList<std::pair<QString, A2UIDataModel>> presses;
};

// The callback keeps the raw pointer, so the recorder has to outlive the context: callers declare
// their Pressed first. The optional lead-in stands for the words of the message above the card,
// which decide whether a heading is drawn.
std::unique_ptr<A2UIContext> contextFor(const QJsonObject& json, Pressed* pressed, bool interactive = true,
                                        std::optional<QString> leadIn = std::nullopt, QJsonObject data = {}) {
    const A2UISurface card = CardFixtures::decoded(json);
    // An empty argument means "use the surface's own model", so a caller cannot ask for an empty
    // model on a surface that brings data.
    if (data.isEmpty()) data = card.dataModel;
    return std::make_unique<A2UIContext>(card, A2UIDataModel(data), interactive, std::move(leadIn),
                                         [pressed](const A2UIComponent& component, const A2UIDataModel& model) {
                                             pressed->presses.append({component.id, model});
                                         });
}

// Makes a card with one picker and three options that differ in what they leave out: "a" has a
// value but no label, "b" an empty detail, "c" a label but no value. The last argument of
// surface() turns up in the object names the tests look for, as in "card.pick.list".
QJsonObject pickerCard(const QJsonObject& pickerProps) {
    QJsonObject props = pickerProps;
    // Set after the caller's properties are copied, so the children are the same for each test,
    // whatever was passed in.
    props.insert(QStringLiteral("children"), ids({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("x")}));
    // The binding is a default. A test that wants an unbound list passes its own "value", and that
    // one is kept.
    if (!props.contains(QStringLiteral("value"))) props.insert(QStringLiteral("value"), bind(QStringLiteral("/pick")));
    return surface({part(QStringLiteral("root"), QStringLiteral("Column"), {{QStringLiteral("children"), ids({QStringLiteral("list")})}}),
                    part(QStringLiteral("list"), QStringLiteral("ChoicePicker"), props),
                    part(QStringLiteral("a"), QStringLiteral("Option"), {{QStringLiteral("value"), QStringLiteral("a")}}),
                    part(QStringLiteral("b"), QStringLiteral("Option"),
                         {{QStringLiteral("value"), QStringLiteral("b")}, {QStringLiteral("detail"), QString()}}),
                    part(QStringLiteral("c"), QStringLiteral("Option"), {{QStringLiteral("label"), QStringLiteral("See")}}),
                    part(QStringLiteral("x"), QStringLiteral("Text"), {{QStringLiteral("text"), QStringLiteral("not an option")}})},
                   {}, QStringLiteral("open"), QStringLiteral("pick"));
}

// A missing value and one that is not an array both give an empty list, since toArray() returns an
// empty array for other types. An empty result alone therefore does not tell "nothing stored" from
// "[]".
QStringList strings(const std::optional<QJsonValue>& value) {
    QStringList out;
    if (value)
        for (const QJsonValue& v : value->toArray()) out << v.toString();
    return out;
}

// Searches the whole subtree, not just the direct children, and returns null when no child has
// both the type and the name.
template <class T>
T* find(QWidget* root, const QString& name) {
    return root->findChild<T*>(name);
}

}

// The slots share no state. Each one builds its own recorder, then the context, then the widgets,
// and since locals are destroyed in reverse, the widgets go first and the recorder last.
class TestCardComponents : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the stored pick, the option tapped and the array expected in the model
    // afterwards.
    void picks_data() {
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<QJsonValue>("start");
        QTest::addColumn<QString>("tap");
        QTest::addColumn<QStringList>("after");
        // Holds "b" twice on purpose: tapping "b" takes out one entry, [a, b, b] becomes [a, b],
        // and so the row for "b" still counts as selected.
        const QJsonValue aBB = QJsonArray{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b")};
        QTest::newRow("single replaces") << false << QJsonValue(QJsonArray{QStringLiteral("a")}) << "b" << QStringList{"b"};
        // A single choice cannot be tapped away: tapping the picked option leaves it picked,
        // unlike the multiple choice below, where the same tap empties the list.
        QTest::newRow("single keeps its pick") << false << QJsonValue(QJsonArray{QStringLiteral("b")}) << "b" << QStringList{"b"};
        QTest::newRow("multiple removes the first") << true << aBB << "b" << QStringList{"a", "b"};
        QTest::newRow("multiple appends") << true << QJsonValue(QJsonArray{QStringLiteral("a"), QStringLiteral("b")}) << "c" << QStringList{"a", "b", "c"};
        QTest::newRow("multiple empties") << true << QJsonValue(QJsonArray{QStringLiteral("a")}) << "a" << QStringList();
        // The stored value is the string "a", not an array, so no option shows as selected. The
        // tap then writes the array form in its place.
        QTest::newRow("a single string shows nothing, then an array") << false << QJsonValue(QStringLiteral("a")) << "a" << QStringList{"a"};
    }
    void picks() {
        QFETCH(bool, multiple);
        QFETCH(QJsonValue, start);
        QFETCH(QString, tap);
        QFETCH(QStringList, after);
        Pressed pressed;
        QJsonObject props;
        // Without a variant the picker is a single choice, so the property is left out rather than
        // set to another word.
        if (multiple) props.insert(QStringLiteral("variant"), QStringLiteral("multipleSelection"));
        auto ctx = contextFor(pickerCard(props), &pressed, true, std::nullopt, {{QStringLiteral("pick"), start}});
        A2UIChoiceList list(ctx.get(), *ctx->surface().component(QStringLiteral("list")));
        QCOMPARE(list.rows().size(), 3);  // the text among the children is no option
        if (start.isString()) QVERIFY(std::none_of(list.rows().begin(), list.rows().end(), [](auto* r) { return r->isSelected(); }));
        QTest::mouseClick(find<A2UIOptionRow>(&list, QStringLiteral("card.pick.option.") + (tap == QLatin1String("c") ? QStringLiteral("c") : tap)),
                          Qt::LeftButton);
        QCOMPARE(strings(ctx->data().value(QStringLiteral("/pick"))), after);
        // This counts taps that wrote something, not selected options: it is 1 even in the row
        // that ends with an empty array, and stays 0 for a list without a binding.
        QCOMPARE(list.picked(), 1);
        QVERIFY(pressed.presses.isEmpty());  // no action: no press
        // The part after the last dot of the object name is the option's value, so
        // "card.pick.option.c" is looked up as "c". This ties what the rows show to what the model
        // holds.
        for (A2UIOptionRow* row : list.rows()) QCOMPARE(row->isSelected(), after.contains(row->objectName().section(QLatin1Char('.'), -1)));
    }

    // A pick moves what it changed (the check marks' new symbols replace the old ones, a bound title
    // and a button's state cross-fade) on the pick's spring, 0.24 s, damping 0.82 (the 0.18 s curve
    // under Reduce Motion); a write that is not a pick (the card's host) shows as it stands.
    void aPickReplacesTheChecksItChanged_data() {
        QTest::addColumn<bool>("reduce");
        QTest::newRow("springs") << false;
        QTest::newRow("reduced") << true;
    }
    void aPickReplacesTheChecksItChanged() {
        QFETCH(bool, reduce);
        DesktopSettings settings(QStringList{QStringLiteral("Quorlith")});
        // Set before the list is built and clicked, so the pick is animated under the chosen
        // setting whatever the desktop itself says.
        settings.setReduceMotionOverride(reduce);
        Pressed pressed;
        auto ctx = contextFor(pickerCard({}), &pressed, true, std::nullopt, {{QStringLiteral("pick"), QJsonArray{QStringLiteral("a")}}});
        A2UIChoiceList list(ctx.get(), *ctx->surface().component(QStringLiteral("list")));
        list.resize(320, list.sizeHint().height());
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Looks the glyph up again at each call, by option value, so the checks below read the
        // mark as it stands at that moment.
        const auto mark = [&list](const QString& value) {
            return find<A2UIOptionRow>(&list, QStringLiteral("card.pick.option.") + value)->findChild<QLGlyph*>();
        };
        QTest::mouseClick(find<A2UIOptionRow>(&list, QStringLiteral("card.pick.option.b")), Qt::LeftButton);
        // In a single choice the pick moves from "a" to "b", so two marks change: one loses its
        // check and the other gains it. "c" stays as it was and must have no run.
        for (const QString& value : {QStringLiteral("a"), QStringLiteral("b")}) {
            // The result is empty for a widget that has had no transition, so it is tested before
            // it is read.
            const std::optional<QLTransition::Run> run = QLTransition::lastRun(mark(value));
            QVERIFY2(run && run->transition == QLTransition::Transition::symbol && !run->atOnce && run->moves == !reduce, qPrintable(value));
            if (reduce) {
                // The reduced run is a timed curve, so its duration in milliseconds is compared.
                // The spring has no set duration and is described by its response and damping
                // instead.
                QCOMPARE(run->animation.durationMs, 180);
            } else {
                QCOMPARE(run->animation.response, 0.24);
                QCOMPARE(run->animation.dampingFraction, 0.82);
            }
        }
        QCOMPARE(mark(QStringLiteral("b"))->name(), SymbolName("checkmark.circle.fill"));
        QVERIFY(!QLTransition::lastRun(mark(QStringLiteral("c"))));  // unchanged
        // Called without the second argument, this is a plain write and not a pick. "c" becomes
        // selected, yet its mark still has no run.
        ctx->setData(A2UIDataModel(QJsonObject{{QStringLiteral("pick"), QJsonArray{QStringLiteral("c")}}}));
        QVERIFY(find<A2UIOptionRow>(&list, QStringLiteral("card.pick.option.c"))->isSelected());
        QVERIFY(!QLTransition::lastRun(mark(QStringLiteral("c"))));

        // What follows a pick elsewhere in the card (a button's bound title and its checks) cross-fades
        // with it; the same change written otherwise shows at once.
        auto card = contextFor(surface({part(QStringLiteral("root"), QStringLiteral("Column")),
                                        part(QStringLiteral("go"), QStringLiteral("Button"),
                                             {{QStringLiteral("child"), QStringLiteral("label")},
                                              {QStringLiteral("checks"), QJsonArray{check(QStringLiteral("required"), {{QStringLiteral("value"), bind(QStringLiteral("/pick"))}})}}}),
                                        part(QStringLiteral("label"), QStringLiteral("Text"), {{QStringLiteral("text"), bind(QStringLiteral("/title"))}})}),
                               &pressed, true, std::nullopt, {{QStringLiteral("title"), QStringLiteral("Send")}});
        // The button's check requires /pick, which the starting data does not hold, so the button
        // begins disabled. That lets the later pick change both its state and its title.
        A2UIButton button(card.get(), *card->surface().component(QStringLiteral("go")));
        button.resize(200, 60);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        // Works on a copy: the set() calls on it do not reach the button until setData() hands the
        // copy back.
        A2UIDataModel written = card->data();
        written.set(QStringLiteral("Send now"), QStringLiteral("/title"));
        card->setData(written);
        QCOMPARE(button.button()->text(), QStringLiteral("Send now"));
        // The title has already changed here, so a missing run means that it was put in place at
        // once, not that nothing happened.
        QVERIFY(!QLTransition::lastRun(button.button()));
        A2UIDataModel picked = written;
        // One write fills the required value and changes the title, so the button is enabled and
        // renamed in the same update.
        picked.set(QJsonArray{QStringLiteral("b")}, QStringLiteral("/pick"));
        picked.set(QStringLiteral("Send b"), QStringLiteral("/title"));
        // The second argument marks the write as a pick, and this is what makes the followers fade
        // instead of switching at once.
        card->setData(picked, true);
        QVERIFY(button.button()->isEnabled());
        QCOMPARE(button.button()->text(), QStringLiteral("Send b"));
        const std::optional<QLTransition::Run> faded = QLTransition::lastRun(button.button());
        QVERIFY(faded && faded->transition == QLTransition::Transition::swap && !faded->atOnce);
        // Under Reduce Motion the fade is a curve without a spring, so its response reads 0. The
        // fade still runs there; it is not skipped.
        QCOMPARE(faded->animation.response, reduce ? 0.0 : 0.24);
    }

    void optionRowsAndDividers() {
        Pressed pressed;
        auto ctx = contextFor(pickerCard({}), &pressed);
        A2UIChoiceList list(ctx.get(), *ctx->surface().component(QStringLiteral("list")));
        QCOMPARE(list.objectName(), QStringLiteral("card.pick.list"));
        // Dividers stand between options: three options give two, and the Text child adds neither
        // a row nor a divider.
        QCOMPARE(list.findChildren<QLRowDivider*>().size(), 2);  // after the first and the second only
        A2UIOptionRow* b = find<A2UIOptionRow>(&list, QStringLiteral("card.pick.option.b"));
        QVERIFY(!b->detailText());  // an empty detail shows no second line
        A2UIOptionRow* c = find<A2UIOptionRow>(&list, QStringLiteral("card.pick.option.c"));
        QCOMPARE(c->labelText()->text(), QStringLiteral("See"));  // no value: the id is the value
        // "a" has no label, so its value is shown in its place.
        QCOMPARE(find<A2UIOptionRow>(&list, QStringLiteral("card.pick.option.a"))->labelText()->text(), QStringLiteral("a"));
        // The minimum height holds for a row with a single line too, as "b" has no second line to
        // fill it.
        QVERIFY(b->sizeHint().height() >= 52);
    }

    // Guards the order of the two steps of a tap: the pick is written first and the press follows
    // with the new model. If the press came first, an action bound to /pick/0 would find nothing
    // there, since this list starts without a pick.
    void aListWithAnActionPressesWithThePick() {
        Pressed pressed;
        auto ctx = contextFor(pickerCard({{QStringLiteral("action"), action(QStringLiteral("choose.pick"),
                                                                             {{QStringLiteral("optionId"), bind(QStringLiteral("/pick/0"))}})}}),
                              &pressed);
        A2UIChoiceList list(ctx.get(), *ctx->surface().component(QStringLiteral("list")));
        QTest::mouseClick(find<A2UIOptionRow>(&list, QStringLiteral("card.pick.option.b")), Qt::LeftButton);
        QCOMPARE(pressed.presses.size(), 1);
        // The press comes from the list itself, which carries the action, and not from the option
        // that was tapped.
        QCOMPARE(pressed.presses.at(0).first, QStringLiteral("list"));
        QCOMPARE(strings(pressed.presses.at(0).second.value(QStringLiteral("/pick"))), QStringList{"b"});
    }

    void aListWithoutBindingIgnoresTaps() {
        Pressed pressed;
        // "/pick" is a plain string here and not a binding object, so the list has no place to
        // write to.
        auto ctx = contextFor(pickerCard({{QStringLiteral("value"), QStringLiteral("/pick")}}), &pressed);
        A2UIChoiceList list(ctx.get(), *ctx->surface().component(QStringLiteral("list")));
        QTest::mouseClick(list.rows().at(0), Qt::LeftButton);
        // The whole model is compared, not just /pick, so a write under any other key would fail
        // as well.
        QCOMPARE(ctx->data().root(), QJsonValue(QJsonObject()));
        QCOMPARE(list.picked(), 0);
    }

    // Walks the button from blocked to pressed with one change of the model. The required /name is
    // missing at first, so the first click must be swallowed; after the write the same control,
    // not a new one, is enabled, renamed and pressed.
    void buttonFollowsItsChecksAndBoundTitle() {
        Pressed pressed;
        auto ctx = contextFor(surface({part(QStringLiteral("root"), QStringLiteral("Column")),
                                       part(QStringLiteral("go"), QStringLiteral("Button"),
                                            {{QStringLiteral("child"), QStringLiteral("label")},
                                             {QStringLiteral("variant"), QStringLiteral("Primary")},
                                             {QStringLiteral("action"), action(QStringLiteral("confirm.yes"))},
                                             {QStringLiteral("checks"), QJsonArray{check(QStringLiteral("required"), {{QStringLiteral("value"), bind(QStringLiteral("/name"))}})}}}),
                                       part(QStringLiteral("label"), QStringLiteral("Text"), {{QStringLiteral("text"), bind(QStringLiteral("/title"))}})}),
                              &pressed, true, std::nullopt, {{QStringLiteral("title"), QStringLiteral("Send")}});
        A2UIButton button(ctx.get(), *ctx->surface().component(QStringLiteral("go")));
        QLButton* control = button.button();
        QCOMPARE(control->objectName(), QStringLiteral("card.test.go"));
        QCOMPARE(control->text(), QStringLiteral("Send"));
        QCOMPARE(control->buttonStyle().kind, QLButtonKind::secondary);  // "Primary" is not "primary"
        QVERIFY(!control->isEnabled());
        // Qt gives no mouse clicks to a disabled widget, so the callback is not reached.
        QTest::mouseClick(control, Qt::LeftButton);
        QVERIFY(pressed.presses.isEmpty());
        A2UIDataModel model = ctx->data();
        model.set(QStringLiteral("Ada"), QStringLiteral("/name"));
        model.set(QStringLiteral("Send now"), QStringLiteral("/title"));
        ctx->setData(model);
        QVERIFY(control->isEnabled());
        QCOMPARE(control->text(), QStringLiteral("Send now"));
        QTest::mouseClick(control, Qt::LeftButton);
        // Exactly one: the click made while the button was disabled was neither recorded nor kept
        // for later.
        QCOMPARE(pressed.presses.size(), 1);
    }

    // Null and empty strings mean different things in these columns. QString() is null and stands
    // for "none", while "" is empty but not null and stands for a view that exists and shows no
    // words.
    void textsAndHeadings_data() {
        QTest::addColumn<QJsonObject>("props");
        QTest::addColumn<QString>("leadIn");  // null: none
        QTest::addColumn<QString>("shown");   // null: nothing drawn
        const QJsonObject heading{{QStringLiteral("text"), QStringLiteral("Pick a time!")}, {QStringLiteral("variant"), QStringLiteral("heading")}};
        // The match ignores letter case and the closing exclamation mark, and the repeated words
        // may stand in the middle of the message.
        QTest::newRow("a heading the message repeats") << heading << "OK, pick a time that suits you." << QString();
        // Sharing the first letters is not enough: "Pickup" starts like "Pick", but the heading's
        // words are not in the message, so the heading is drawn.
        QTest::newRow("a heading the message does not repeat") << heading << "Pickup times" << "Pick a time!";
        QTest::newRow("a heading under no words") << heading << QString() << "Pick a time!";
        QTest::newRow("a number") << QJsonObject{{QStringLiteral("text"), 42}} << QString() << "42";
        // A text bound to a missing value still gets its view, with an empty string in it, whereas
        // a repeated heading gets none.
        QTest::newRow("a binding to nothing") << QJsonObject{{QStringLiteral("text"), bind(QStringLiteral("/none"))}} << QString() << "";
    }
    void textsAndHeadings() {
        QFETCH(QJsonObject, props);
        QFETCH(QString, leadIn);
        QFETCH(QString, shown);
        Pressed pressed;
        auto ctx = contextFor(surface({part(QStringLiteral("root"), QStringLiteral("Column")), part(QStringLiteral("t"), QStringLiteral("Text"), props)}),
                              &pressed, true, leadIn.isNull() ? std::nullopt : std::optional<QString>(leadIn));
        QWidget host;
        // Returns null when there is nothing to draw, so callers have to test the result. A view
        // that is made belongs to the host and is deleted with it.
        QWidget* view = A2UINodeView::make(ctx.get(), QStringLiteral("t"), 1, &host);
        QCOMPARE(view != nullptr, !shown.isNull());
        // The cast relies on a Text component being drawn by this class. Here the id "t" is always
        // such a component.
        if (view) QCOMPARE(static_cast<A2UITextView*>(view)->shownText(), shown);
    }

    // "b1" is listed both in the column and in the row, so it is built twice: two button
    // components give three buttons on the card.
    void depthAndLayout() {
        Pressed pressed;
        auto ctx = contextFor(
            surface({part(QStringLiteral("root"), QStringLiteral("Column"), {{QStringLiteral("children"), ids({QStringLiteral("t"), QStringLiteral("row"), QStringLiteral("b1")})}}),
                     part(QStringLiteral("t"), QStringLiteral("Text"), {{QStringLiteral("text"), QStringLiteral("Hello")}}),
                     part(QStringLiteral("row"), QStringLiteral("Row"), {{QStringLiteral("children"), ids({QStringLiteral("b1"), QStringLiteral("b2")})}}),
                     part(QStringLiteral("b1"), QStringLiteral("Button"), {{QStringLiteral("child"), QStringLiteral("l1")}}),
                     part(QStringLiteral("b2"), QStringLiteral("Button"), {{QStringLiteral("child"), QStringLiteral("l2")}}),
                     part(QStringLiteral("l1"), QStringLiteral("Text"), {{QStringLiteral("text"), QStringLiteral("Yes")}}),
                     part(QStringLiteral("l2"), QStringLiteral("Text"), {{QStringLiteral("text"), QStringLiteral("Not this time")}}),
                     part(QStringLiteral("only"), QStringLiteral("Column"), {{QStringLiteral("child"), QStringLiteral("t")}})}),
            &pressed);
        QWidget host;
        // Depth 6 is the deepest that is drawn, and 7 gives no view. The guard keeps deeply nested
        // cards finite.
        QVERIFY(!A2UINodeView::make(ctx.get(), QStringLiteral("t"), 7, &host));
        QVERIFY(A2UINodeView::make(ctx.get(), QStringLiteral("t"), 6, &host));
        // The column itself is made at the limit, but its children would be at 7, so it stays
        // empty.
        QWidget* deep = A2UINodeView::make(ctx.get(), QStringLiteral("root"), 6, &host);
        QVERIFY(deep && deep->findChildren<A2UITextView*>().isEmpty());  // a column at 6 draws no children
        QWidget* only = A2UINodeView::make(ctx.get(), QStringLiteral("only"), 0, &host);
        QVERIFY(only->findChildren<QWidget*>().isEmpty());  // "child" is not drawn by a column
        // An id that no component has gives no view, just as a depth past the limit does.
        QVERIFY(!A2UINodeView::make(ctx.get(), QStringLiteral("ghost"), 0, &host));

        // The column puts 12 above a button and none above a text; the row 8 between its buttons when
        // they fit, stacked with none when they do not, 12 above the row either way.
        QWidget* root = A2UINodeView::make(ctx.get(), QStringLiteral("root"), 0, nullptr);
        // The root was made without a parent so that it can be shown as a window of its own, and
        // so it has to be freed here.
        std::unique_ptr<QWidget> owner(root);
        // heightForWidth() returns -1 for a widget whose height does not depend on its width; 300
        // is used then.
        root->resize(600, root->heightForWidth(600) > 0 ? root->heightForWidth(600) : 300);
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root));
        // The children come in the order of the card: the two buttons inside the row first, then
        // the one that stands alone in the column.
        const QList<QLButton*> buttons = root->findChildren<QLButton*>();
        QCOMPARE(buttons.size(), 3);
        // The row's buttons have the row as their parent, so their own positions cannot be
        // compared with those of the column's children. Everything is mapped to the root first.
        const auto rect = [root](QWidget* w) { return QRect(w->mapTo(root, QPoint(0, 0)), w->size()); };
        QLButton* yes = buttons.at(0);
        QLButton* no = buttons.at(1);
        QLButton* lone = buttons.at(2);
        A2UITextView* text = root->findChild<A2UITextView*>();
        QCOMPARE(rect(text).top(), 0);
        // QRect::bottom() is the last pixel inside the rectangle, so 1 is added before the gap. A
        // text from 0 to 19 ends at 20, and the button then starts at 32.
        QCOMPARE(rect(yes).top(), rect(text).bottom() + 1 + 12);
        QCOMPARE(rect(yes).top(), rect(no).top());
        // The same pixel rule sideways: a right edge at 99 and a left edge at 108 leave 108 - 99 -
        // 1 = 8 between the buttons.
        QCOMPARE(rect(no).left() - rect(yes).right() - 1 >= 8, true);
        // The gap is measured from the lower of the two buttons, since a row is as high as its
        // highest child.
        QCOMPARE(rect(lone).top(), qMax(rect(yes).bottom(), rect(no).bottom()) + 1 + 12);
        root->resize(140, 400);
        // The new layout may come a moment after the resize, so the stacking is waited for before
        // exact positions are compared.
        QTRY_VERIFY(rect(no).top() > rect(yes).top());
        QCOMPARE(rect(no).top(), rect(yes).bottom() + 1);
        QCOMPARE(rect(yes).top(), rect(text).bottom() + 1 + 12);
    }

    void detailRows() {
        Pressed pressed;
        auto ctx = contextFor(surface({part(QStringLiteral("root"), QStringLiteral("Column")),
                                       part(QStringLiteral("d"), QStringLiteral("DetailRow"),
                                            {{QStringLiteral("label"), QStringLiteral("Total")}, {QStringLiteral("value"), bind(QStringLiteral("/sum"))}})}),
                              &pressed, true, std::nullopt, {{QStringLiteral("sum"), 12.5}});
        A2UIDetailRow row(ctx.get(), *ctx->surface().component(QStringLiteral("d")));
        QCOMPARE(row.objectName(), QStringLiteral("card.test.d"));
        // The bound value is a number and is shown as text without padding or rounding.
        QCOMPARE(row.valueText()->text(), QStringLiteral("12.5"));
        // Assistive technology gets label and value as one phrase, joined by a comma, even though
        // they are two texts on screen.
        QCOMPARE(row.accessibleName(), QStringLiteral("Total, 12.5"));
        row.resize(400, 60);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QVERIFY(row.sideBySide());
        QCOMPARE(row.labelText()->textFont(), QLFont::body());
        QCOMPARE(row.valueText()->textFont(), QLFont::monospacedDigits(QLFont::body()));
        // Stacked, the label is a footnote over the value, whose digits stay of equal width.
        row.resize(40, 200);
        QTRY_VERIFY(!row.sideBySide());
        QTRY_COMPARE(row.labelText()->textFont(), QLFont::footnote());
        QCOMPARE(row.valueText()->textFont(), QLFont::monospacedDigits(QLFont::body()));
        QVERIFY(row.valueText()->alignment() & Qt::AlignLeft);  // a wrapped value under the label starts at the leading edge
        // Widened again to show that stacking is undone completely: the label's font and the
        // value's alignment both return.
        row.resize(400, 60);
        QTRY_VERIFY(row.sideBySide());
        QTRY_COMPARE(row.labelText()->textFont(), QLFont::body());
        QVERIFY(row.valueText()->alignment() & Qt::AlignRight);
    }
};

// The slots share one context and one recorder. make() replaces the context, so it comes first in
// each slot, and row() then builds a view on whatever context is current.
class TestCardDateRow : public QObject {
    Q_OBJECT
    std::unique_ptr<A2UIContext> ctx;
    // Not cleared between slots. The check that it is empty holds because the date input has no
    // action, so changing it does not press anything.
    Pressed pressed;
    // The value is bound to /when unless the caller brings its own, which is how a test gets an
    // input without a binding. A row belongs to the context it was made from, so take a new one
    // after each call.
    void make(const QJsonObject& props, const QJsonObject& data = {}, bool interactive = true) {
        QJsonObject input = props;
        if (!input.contains(QStringLiteral("value"))) input.insert(QStringLiteral("value"), bind(QStringLiteral("/when")));
        ctx = contextFor(surface({part(QStringLiteral("root"), QStringLiteral("Column")), part(QStringLiteral("when"), QStringLiteral("DateTimeInput"), input)}),
                         &pressed, interactive, std::nullopt, data);
    }
    // The clock function always returns the fixed moment, so the default date of an input with
    // nothing stored can be compared exactly.
    std::unique_ptr<A2UIDateRow> row() {
        return std::make_unique<A2UIDateRow>(ctx.get(), *ctx->surface().component(QStringLiteral("when")), nullptr, [] { return fixedNow; });
    }

private Q_SLOTS:
    void labels_data() {
        QTest::addColumn<QJsonObject>("props");
        QTest::addColumn<QString>("label");
        // With neither flag given, date and time are both on.
        QTest::newRow("both") << QJsonObject() << "Date and time";
        QTest::newRow("time alone") << QJsonObject{{QStringLiteral("enableDate"), false}} << "Time";
        // With both parts switched off the input falls back to a date instead of offering nothing.
        QTest::newRow("neither") << QJsonObject{{QStringLiteral("enableDate"), false}, {QStringLiteral("enableTime"), false}} << "Date";
        // The label may be a binding, and a number found there is turned into text.
        QTest::newRow("bound to a number") << QJsonObject{{QStringLiteral("label"), bind(QStringLiteral("/n"))}} << "3";
    }
    void labels() {
        QFETCH(QJsonObject, props);
        QFETCH(QString, label);
        make(props, {{QStringLiteral("n"), 3}});
        QCOMPARE(row()->label(), label);
    }

    // What is stored depends on the mode: date and time joined by "T", or the one part alone.
    // Times are written to the minute, without seconds or a zone.
    void picksAreWrittenInTheModesForm_data() {
        QTest::addColumn<QJsonObject>("props");
        QTest::addColumn<QString>("written");
        QTest::newRow("date and time") << QJsonObject() << "2027-03-03T16:45";
        QTest::newRow("time") << QJsonObject{{QStringLiteral("enableDate"), false}} << "16:45";
        QTest::newRow("date") << QJsonObject{{QStringLiteral("enableTime"), false}} << "2027-03-03";
    }
    void picksAreWrittenInTheModesForm() {
        QFETCH(QJsonObject, props);
        QFETCH(QString, written);
        make(props);
        auto view = row();
        QCOMPARE(view->picker()->objectName(), QStringLiteral("card.test.when"));
        QCOMPARE(view->date(), fixedNow);  // nothing stored: the present moment, not written
        // Merely showing the row must leave the model alone, or a required check on the value
        // would pass before the user has chosen anything.
        QVERIFY(!ctx->data().value(QStringLiteral("/when")));
        if (view->mode() == A2UIDateMode::time)
            view->picker()->setTime(QTime(16, 45));  // a time-only picker changes the time of its day
        else
            view->picker()->setDateTime(QDateTime(QDate(2027, 3, 3), QTime(16, 45)));
        // Read straight after the change, with no wait: the picker's change is written to the
        // model before the setter returns.
        QCOMPARE(ctx->data().value(QStringLiteral("/when"))->toString(), written);
        QVERIFY(pressed.presses.isEmpty());
    }

    void storedValuesAndBounds() {
        // The bounds are the wrong way round and the stored value lies between them. With one
        // bound still in force the picker would move the value, so the unchanged date below shows
        // that both were dropped.
        make({{QStringLiteral("min"), QStringLiteral("2026-12-20T09:00")}, {QStringLiteral("max"), QStringLiteral("2026-12-10T09:00")}},
             {{QStringLiteral("when"), QStringLiteral("2026-12-18T14:00")}});
        auto view = row();
        QVERIFY(!view->range());  // min after max: no bounds at all
        QCOMPARE(view->picker()->dateTime(), QDateTime(QDate(2026, 12, 18), QTime(14, 0)));
        // The same bounds in the right order, this time with a stored text that is no date: the
        // bounds apply although the value cannot be shown.
        make({{QStringLiteral("min"), QStringLiteral("2026-12-10T09:00")}, {QStringLiteral("max"), QStringLiteral("2026-12-20T09:00")}},
             {{QStringLiteral("when"), QStringLiteral("whenever")}});
        view = row();
        QCOMPARE(view->picker()->minimumDateTime(), QDateTime(QDate(2026, 12, 10), QTime(9, 0)));
        QCOMPARE(view->picker()->maximumDateTime(), QDateTime(QDate(2026, 12, 20), QTime(9, 0)));
        QCOMPARE(ctx->data().value(QStringLiteral("/when"))->toString(), QStringLiteral("whenever"));  // unreadable, kept
    }

    void disabledWhenNotInteractive() {
        make({}, {}, false);
        QVERIFY(!row()->picker()->isEnabled());
        QCOMPARE(row()->picker()->palette().color(QPalette::Highlight), Color::ink());  // tinted with ink
    }

    void withoutBindingNothingIsWritten() {
        // A plain string in place of a binding object, so the picker can be changed but has no
        // place to write.
        make({{QStringLiteral("value"), QStringLiteral("/when")}});
        auto view = row();
        view->picker()->setDateTime(QDateTime(QDate(2027, 3, 3), QTime(16, 45)));
        // An empty root shows that the change was not stored under another key either.
        QCOMPARE(ctx->data().root(), QJsonValue(QJsonObject()));
    }
};

// The card host over the chat store and a local service.
class TestCardHost : public QObject {
    Q_OBJECT
    std::unique_ptr<ChatWorld> world;
    // The views read this through a function, so moving it moves their time as well. init() does
    // not set it back, so a slot that moves it leaves the later time to the slots after it; keep
    // that in mind when adding or reordering slots.
    QDateTime now = fixedNow;

    // With answers set to false the view gets an empty callback, and so has no way to send. The
    // callback holds the store of the current world, so a card must be gone before cleanup()
    // resets it; as a local of its slot it is.
    std::unique_ptr<A2UIView> card(const QJsonObject& json, bool answers = true,
                                   std::optional<QString> leadIn = QStringLiteral("When should we meet?")) {
        AskStore* store = world->store.get();
        A2UIView::OnAnswer onAnswer;
        if (answers) onAnswer = [store](A2UIActionRequest request) { return viaStore(store, std::move(request)); };
        return std::make_unique<A2UIView>(CardFixtures::decoded(json), QStringLiteral("m1"), onAnswer, leadIn, nullptr,
                                          [this] { return now; });
    }
    // Tests visibility relative to the card, because most cards here are not shown as windows and
    // isVisible() would be false for all their children. A missing line and a hidden one both give
    // a null string.
    static QString shownLine(A2UIView& view, const QString& id) {
        auto* line = view.findChild<A2UIQuietLine*>(id);
        return line && line->isVisibleTo(&view) ? line->text() : QString();
    }
    static void pick(A2UIView& view, const QString& value) {
        QTest::mouseClick(view.findChild<A2UIOptionRow*>(QStringLiteral("card.meeting.option.") + value), Qt::LeftButton);
    }
    static QLButton* book(A2UIView& view) { return view.findChild<QLButton*>(QStringLiteral("card.meeting.book")); }
    // Collects the bodies in the order they were sent. The tests use its size to prove that a
    // press was refused, so it counts this one path and leaves the store's other requests out.
    QList<QJsonObject> bodies() {
        QList<QJsonObject> out;
        for (const FakeService::Request& r : world->sent(QStringLiteral("POST"), actionPath)) out << bodyOf(r);
        return out;
    }

private Q_SLOTS:
    // Runs before each slot and each data row, so the count of requests starts from nothing every
    // time.
    void init() { world = std::make_unique<ChatWorld>(); }
    void cleanup() { world.reset(); }

    // Follows one press to its end: the card settles before any reply, refuses a second press
    // while the first is in flight, and later swaps its own line for the receipt of the recorded
    // surface.
    void aPressSettlesAtOnceAndSendsOneRequest() {
        // Holds the reply back until release(), so that everything checked before that happens
        // with the request still unanswered.
        const auto answering = FakeService::hold();
        world->service->on(QStringLiteral("POST"), actionPath, FakeService::Response::json(R"({"stored":true})").held(answering));
        auto view = card(meetingCard());
        QCOMPARE(view->objectName(), QStringLiteral("card.meeting"));
        // The heading repeats nothing of "When should we meet?", so it shows.
        QVERIFY(view->findChild<QWidget*>(QStringLiteral("card.meeting.title")));
        // The time already has a value in the card's data, so the day is the one thing that keeps
        // the button disabled.
        QCOMPARE(view->data().value(QStringLiteral("/when"))->toString(), QStringLiteral("2026-12-15T10:00"));
        QVERIFY(!book(*view)->isEnabled());  // the day is required
        pick(*view, QStringLiteral("tue"));
        QVERIFY(book(*view)->isEnabled());
        QTest::mouseClick(book(*view), Qt::LeftButton);
        // Checked without waiting: the line is set during the click itself, from the card's own
        // data, while the reply is still held.
        QCOMPARE(shownLine(*view, QStringLiteral("card.receipt")), QStringLiteral("You set Tue, Dec 15 at 10:00 AM."));
        QVERIFY(!view->isOpen());
        // The card melts into its line: a fade that ends by itself.
        auto* line = view->findChild<A2UIQuietLine*>(QStringLiteral("card.receipt"));
        QVERIFY(line->graphicsEffect());
        QTRY_VERIFY(!line->graphicsEffect());
        // Waits until the request has reached the service, so that the next press really meets one
        // in flight.
        QTRY_COMPARE(answering->waiting(), 1);
        view->press(*view->surface().component(QStringLiteral("book")), view->data());  // in flight: refused
        // Lets pending work finish before counting, so a second request would have shown up by
        // now.
        QVERIFY(world->settle());
        QCOMPARE(bodies().size(), 1);
        answering->release();
        QTRY_COMPARE(bodies().size(), 1);
        const QJsonObject body = bodies().at(0);
        // The six fields are the ones checked below, so a field added to the request has to be
        // added here too.
        QCOMPARE(body.size(), 6);
        QCOMPARE(body.value(QStringLiteral("messageId")).toString(), QStringLiteral("m1"));
        QCOMPARE(body.value(QStringLiteral("name")).toString(), QStringLiteral("datetime.set"));
        QCOMPARE(body.value(QStringLiteral("sourceComponentId")).toString(), QStringLiteral("book"));
        // The action's context arrives with its binding resolved: the value from /when is sent,
        // not the path.
        QCOMPARE(body.value(QStringLiteral("context")).toObject(), (QJsonObject{{QStringLiteral("value"), QStringLiteral("2026-12-15T10:00")}}));
        QCOMPARE(body.value(QStringLiteral("timestamp")).toString(), A2UIAnswerTimestamp());
        QVERIFY(body.value(QStringLiteral("clientId")).toString().startsWith(QLatin1String("ca_")));

        // ok: the line stays; the recorded surface then brings its receipt.
        QTRY_COMPARE(shownLine(*view, QStringLiteral("card.receipt")), QStringLiteral("You set Tue, Dec 15 at 10:00 AM."));
        // Stands for the same card as the service would record it, now submitted and with a
        // receipt of its own.
        QJsonObject recorded = meetingCard(QStringLiteral("submitted"));
        recorded.insert(QStringLiteral("receipt"), QStringLiteral("Booked for Tuesday 10:00."));
        view->setSurface(CardFixtures::decoded(recorded));
        QCOMPARE(shownLine(*view, QStringLiteral("card.receipt")), QStringLiteral("Booked for Tuesday 10:00."));
        // Taking in a recorded surface must not send anything.
        QCOMPARE(bodies().size(), 1);
    }

    // Stands among the slots but is not run as a test, since Qt Test runs private slots that
    // return void. It uses the fixed time and not the movable clock, so it fits a press made
    // before the clock is moved.
    static QString A2UIAnswerTimestamp() { return fixedNow.toUTC().toString(Qt::ISODateWithMs); }

    // Sets apart three ways to send again after a failure. "Try again" repeats the kept request
    // whole, a new press of the same button makes a new request under the old client id, and a
    // press from another component gets a new id.
    void aFailureReopensAndRetriesTheSameRequest() {
        // Registered once and not replaced, so all the requests in this slot fail the same way.
        world->service->on(QStringLiteral("POST"), actionPath, FakeService::Response::json("{}", 500));
        auto view = card(meetingCard());
        pick(*view, QStringLiteral("mon"));
        QTest::mouseClick(book(*view), Qt::LeftButton);
        QTRY_VERIFY(view->failure().has_value());
        QCOMPARE(view->findChild<QLText*>(QStringLiteral("card.failure"))->text(), QStringLiteral("That did not send. Try again."));
        QVERIFY(view->isOpen());
        QCOMPARE(strings(view->data().value(QStringLiteral("/day"))), QStringList{"mon"});  // the input stays

        // "Try again" sends the kept request unchanged, even after the clock moved.
        now = now.addSecs(30);
        QTest::mouseClick(view->findChild<QLButton*>(QStringLiteral("card.retry")), Qt::LeftButton);
        QTRY_COMPARE(bodies().size(), 2);
        // Whole bodies are compared. The clock has moved by 30 seconds in between, so a request
        // built anew would differ in its timestamp.
        QCOMPARE(bodies().at(1), bodies().at(0));
        // A press is refused while a request is in flight, so the retry has to fail before the
        // button is pressed again.
        QTRY_VERIFY(view->failure().has_value());

        // Pressing the same button again: a new request with the same client id.
        QTest::mouseClick(book(*view), Qt::LeftButton);
        QTRY_COMPARE(bodies().size(), 3);
        QCOMPARE(bodies().at(2).value(QStringLiteral("clientId")), bodies().at(0).value(QStringLiteral("clientId")));
        // This is how a new request is told from the kept one: the client id is the same, but the
        // time is that of the new press.
        QVERIFY(bodies().at(2).value(QStringLiteral("timestamp")) != bodies().at(0).value(QStringLiteral("timestamp")));
        QTRY_VERIFY(view->failure().has_value());

        // Another component (the choice list has no action; give it one through a direct press) gets a new id.
        A2UIComponent other = *view->surface().component(QStringLiteral("book"));
        // A copy of the button that differs in its id alone, so the new client id below can have
        // no other cause.
        other.id = QStringLiteral("other");
        view->press(other, view->data());
        QTRY_COMPARE(bodies().size(), 4);
        QVERIFY(bodies().at(3).value(QStringLiteral("clientId")) != bodies().at(0).value(QStringLiteral("clientId")));
    }

    // The failure's words and "Try again" stand on one baseline, also when the words wrap.
    void theFailureRowStandsOnOneBaseline() {
        // A reply that says it was not stored counts as a failure as well. The note is long enough
        // to wrap at the width of 320 set below.
        world->service->on(QStringLiteral("POST"), actionPath,
                           FakeService::Response::json(R"({"stored":false,"note":"The room is taken that day, so pick another day or another time of the week, please."})"));
        auto view = card(meetingCard());
        view->resize(320, 600);
        view->show();
        pick(*view, QStringLiteral("mon"));
        QTest::mouseClick(book(*view), Qt::LeftButton);
        QTRY_VERIFY(view->failure().has_value());
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        auto* words = view->findChild<QLText*>(QStringLiteral("card.failure"));
        auto* again = view->findChild<QLButton*>(QStringLiteral("card.retry"));
        // The row is made when the failure comes and shown, then laid out, by events posted after it:
        // until then it and its parts stand at a new widget's place and size.
        QWidget* row = words->parentWidget();
        QTRY_VERIFY(row->isVisible() && row->width() == view->width());
        const QFontMetricsF text(QLFont::footnote());
        // Has to name the same kind and size as the button in the failure row, or the label would
        // be measured in the wrong font.
        const QFontMetricsF label(QLButtonStyle{QLButtonKind::tertiary, QLButtonSize::regular, false}.font());
        // Finds the baseline of the first line: half of the extra line spacing, then the ascent.
        // With a line spacing of 16, a height of 14 and an ascent of 11 it lies 1 + 11 = 12 below
        // the top of the words.
        const qreal wordsBaseline = words->mapTo(view.get(), QPoint()).y() + (text.lineSpacing() - text.height()) / 2 + text.ascent();
        // The label is centred in the button, so half of the free height comes before the ascent.
        // A button 40 high with a label of 18 and an ascent of 14 has its baseline at 11 + 14 =
        // 25.
        const qreal buttonBaseline = again->mapTo(view.get(), QPoint()).y() + (again->height() - label.height()) / 2 + label.ascent();
        // One pixel is allowed, since widgets stand on whole pixels while font metrics can be
        // fractions.
        QVERIFY2(qAbs(wordsBaseline - buttonBaseline) <= 1.0, qPrintable(QStringLiteral("%1 vs %2").arg(wordsBaseline).arg(buttonBaseline)));
    }

    // A settled line is told to assistive technology when a press sets it, not when a card is first
    // shown already settled.
    void theSettledLineIsToldOnlyWhenItChanges() {
        QJsonObject recorded = meetingCard(QStringLiteral("submitted"));
        recorded.insert(QStringLiteral("receipt"), QStringLiteral("Booked."));
        auto settled = card(recorded);
        QSignalSpy quiet(settled.get(), &A2UIView::settledLineAnnounced);
        settled->show();
        QTRY_COMPARE(shownLine(*settled, QStringLiteral("card.receipt")), QStringLiteral("Booked."));
        QCOMPARE(quiet.count(), 0);

        const auto answering = FakeService::hold();
        world->service->on(QStringLiteral("POST"), actionPath, FakeService::Response::json(R"({"stored":true})").held(answering));
        auto view = card(meetingCard());
        QSignalSpy told(view.get(), &A2UIView::settledLineAnnounced);
        pick(*view, QStringLiteral("tue"));
        QTest::mouseClick(book(*view), Qt::LeftButton);
        // Counted right after the click, with the reply still held: the line is told when the
        // press sets it, not when the service confirms it.
        QCOMPARE(told.count(), 1);
        QCOMPARE(told.at(0).at(0).toString(), QStringLiteral("You set Tue, Dec 15 at 10:00 AM."));
        // The recorded surface brings the receipt in its place: told too.
        recorded.insert(QStringLiteral("receipt"), QStringLiteral("Booked for Tuesday."));
        // Arrives while the press is still waiting for its reply, and its receipt replaces the
        // line all the same.
        view->setSurface(CardFixtures::decoded(recorded));
        QCOMPARE(told.count(), 2);
        QCOMPARE(told.at(1).at(0).toString(), QStringLiteral("Booked for Tuesday."));
        // The held reply is let go and worked off before the slot ends, so no request is left open
        // when the world is torn down.
        answering->release();
        QVERIFY(world->settle());
    }

    void anExpiredAnswerTurnsTheCardTooOldForGood() {
        const auto answering = FakeService::hold();
        // A 404 means that the card can no longer be answered, so it settles as too old. A 500 in
        // the test above reopens it for another try instead.
        world->service->on(QStringLiteral("POST"), actionPath, FakeService::Response::json("{}", 404).held(answering));
        auto view = card(meetingCard());
        pick(*view, QStringLiteral("mon"));
        QTest::mouseClick(book(*view), Qt::LeftButton);
        QTRY_COMPARE(answering->waiting(), 1);
        // Set up after the press has settled the card, so the signal waited for below comes from
        // the reply and not from the click.
        QSignalSpy shown(view.get(), &A2UIView::shownChanged);
        answering->release();
        QVERIFY(shown.wait(QLTest::waitMs));
        QCOMPARE(shownLine(*view, QStringLiteral("card.expired")), QStringLiteral("This card is too old to answer."));
        // The settled line gives way with the answer's fade, which ends by itself.
        auto* expired = view->findChild<A2UIQuietLine*>(QStringLiteral("card.expired"));
        QVERIFY(expired->graphicsEffect());
        QTRY_VERIFY(!expired->graphicsEffect());
        QVERIFY(!view->findChild<A2UIQuietLine*>(QStringLiteral("card.expired"))->hasSymbol());
        // Pressed directly, past the widgets, to show that the view itself refuses. The count
        // stays at the one request that was sent before.
        view->press(*view->surface().component(QStringLiteral("book")), view->data());
        QVERIFY(world->settle());
        QCOMPARE(bodies().size(), 1);
    }

    // A null receipt or expiry means that the key is left out of the card altogether. The id
    // column names the line that must be shown, as answered and expired cards use different ones.
    void storedStates_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("receipt");
        QTest::addColumn<QString>("expiresAt");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("line");
        QTest::newRow("submitted with receipt") << "submitted" << "Booked." << QString() << "card.receipt" << "Booked.";
        // An answered card without a receipt still needs words, so a general line takes its place.
        QTest::newRow("submitted without") << "submitted" << QString() << QString() << "card.receipt" << "You answered this.";
        QTest::newRow("expired") << "expired" << QString() << QString() << "card.expired" << "This card is too old to answer.";
        // The card is stored as open, but its expiry is not later than the clock, and this
        // outweighs the stored state.
        QTest::newRow("open past its expiry") << "open" << QString() << fixedNow.toUTC().toString(Qt::ISODate) << "card.expired"
                                              << "This card is too old to answer.";
    }
    void storedStates() {
        QFETCH(QString, state);
        QFETCH(QString, receipt);
        QFETCH(QString, expiresAt);
        QFETCH(QString, id);
        QFETCH(QString, line);
        QJsonObject json = meetingCard(state);
        if (!receipt.isNull()) json.insert(QStringLiteral("receipt"), receipt);
        if (!expiresAt.isNull()) json.insert(QStringLiteral("expiresAt"), expiresAt);
        auto view = card(json);
        QCOMPARE(shownLine(*view, id), line);
        // The button is not needed for this: a direct press on a settled card must be refused by
        // the view, whatever settled it.
        view->press(*view->surface().component(QStringLiteral("book")), view->data());
        QVERIFY(world->settle());
        QCOMPARE(bodies().size(), 0);
        // The line is one element to assistive technology, named by its words, symbol or not.
        QAccessibleInterface* told = QAccessible::queryAccessibleInterface(view->findChild<A2UIQuietLine*>(id));
        QVERIFY(told);
        QCOMPARE(told->role(), QAccessible::StaticText);
        QCOMPARE(told->text(QAccessible::Name), line);
        QCOMPARE(told->childCount(), 0);
    }

    void anOpenCardTurnsTooOldAtItsNextDrawing() {
        QJsonObject json = meetingCard();
        // Still in the future when the card is built, so it opens as usual. The text is in UTC,
        // and the view compares it with a local clock.
        json.insert(QStringLiteral("expiresAt"), fixedNow.addSecs(60).toUTC().toString(Qt::ISODate));
        auto view = card(json);
        QVERIFY(view->isOpen());
        // Moving the clock tells the view nothing. It notices the time when the clicks below make
        // it look again, so the card ends as too old and sends no request.
        now = now.addSecs(60);
        pick(*view, QStringLiteral("mon"));
        QTest::mouseClick(book(*view), Qt::LeftButton);
        QCOMPARE(shownLine(*view, QStringLiteral("card.expired")), QStringLiteral("This card is too old to answer."));
        QVERIFY(world->settle());
        QCOMPARE(bodies().size(), 0);
    }

    void withoutAnswerEverythingIsDisabled() {
        auto view = card(meetingCard(), false);
        QVERIFY(!view->findChild<A2UIOptionRow*>(QStringLiteral("card.meeting.option.mon"))->isEnabled());
        QVERIFY(!view->findChild<QDateTimeEdit*>(QStringLiteral("card.meeting.when"))->isEnabled());
        QVERIFY(!book(*view)->isEnabled());
        // The model passed in has a day, so the required check would pass. What stops the press is
        // the missing answer callback alone.
        view->press(*view->surface().component(QStringLiteral("book")), A2UIDataModel(QJsonObject{{QStringLiteral("day"), QJsonArray{QStringLiteral("mon")}}}));
        QVERIFY(view->isOpen());
        QVERIFY(world->settle());
        QCOMPARE(bodies().size(), 0);
    }

    void aFailingCheckOrNoActionChangesNothing() {
        // This card can answer, unlike the one above, so the two refusals below come from the
        // pressed components themselves.
        auto view = card(meetingCard());
        view->press(*view->surface().component(QStringLiteral("book")), view->data());  // no day yet
        view->press(*view->surface().component(QStringLiteral("days")), view->data());  // no action
        QVERIFY(view->isOpen());
        // A refused press is not a failure: the card shows no error and offers no retry.
        QVERIFY(!view->failure());
        QVERIFY(world->settle());
        QCOMPARE(bodies().size(), 0);
    }
};

// The test classes use Q_OBJECT inside a .cpp file, so the code that moc generates for them is
// included at the end, after their definitions.
QL_TEST(TestCardComponents)
QL_TEST(TestCardDateRow)
QL_TEST(TestCardHost)
#include "tst_CardViews.moc"
