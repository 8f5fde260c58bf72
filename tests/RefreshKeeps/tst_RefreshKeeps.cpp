#include "Quorlith/Navigation/Route.h"
#include "Quorlith/Shell/MacMainView.h"
#include "Quorlith/Shell/RouteTable.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Approvals/ApprovalActions.h"
#include "Quorlith/Stores/Automations/RepeatJobsStore.h"
#include "Quorlith/Stores/Business/BusinessStore.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/ServerChats.h"
#include "Quorlith/Stores/Inbox/InboxModel.h"
#include "Quorlith/Stores/Inbox/TaskStore.h"
#include "Quorlith/Stores/Models/ModelStore.h"
#include "Quorlith/Stores/Notes/NotesStore.h"
#include "Quorlith/Stores/Work/HomeModel.h"
#include "Quorlith/Stores/Work/LiveJobs.h"
#include "tests/Standin/StandinHarness.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/RouteSamples.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <algorithm>

namespace {

// A second, different answer of the same workspace: every record keeps its id, and every title and
// name gains a mark (or loses it again on the next answer), so each row's record changed.
QJsonValue marked(const QJsonValue& value, bool mark) {
    static const QString suffix = QStringLiteral(" again");
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& item : value.toArray()) out.append(marked(item, mark));
        return out;
    }
    if (!value.isObject()) return value;
    QJsonObject out = value.toObject();
    for (auto it = out.begin(); it != out.end(); ++it) {
        if ((it.key() == u"title" || it.key() == u"name") && it.value().isString()) {
            QString text = it.value().toString();
            if (text.endsWith(suffix)) text.chop(suffix.size());
            *it = mark ? text + suffix : text;
        } else if (it.value().isObject() || it.value().isArray()) {
            *it = marked(it.value(), mark);
        }
    }
    return out;
}

QByteArray markedAnswer(const QByteArray& body, bool mark) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) return body;
    const QJsonValue root = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    const QJsonValue out = marked(root, mark);
    return out.isArray() ? QJsonDocument(out.toArray()).toJson(QJsonDocument::Compact)
                         : QJsonDocument(out.toObject()).toJson(QJsonDocument::Compact);
}

// Enough to find a widget in the code: its class, its name if any, and the screen class it sits in.
QString describe(const QWidget* widget) {
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty()) text += QLatin1Char('#') + widget->objectName();
    if (!widget->accessibleName().isEmpty()) text += QStringLiteral(" \"%1\"").arg(widget->accessibleName());
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        const QString name = QString::fromLatin1(up->metaObject()->className());
        if (!name.startsWith(QLatin1Char('Q'))) {
            text += QStringLiteral(" in ") + name;
            break;
        }
    }
    return text;
}

bool shown(const QWidget* widget, const QWidget* top) {
    return widget->isVisibleTo(top) && widget->isEnabled() && widget->window() == top->window();
}

// Runs events until the screen stops making or taking widgets (its stores answered): the same widget
// count for a tenth of a second, at most three seconds in all.
void settle(const QPointer<QWidget>& top, int stillMs = 100) {
    qsizetype last = -1;
    QElapsedTimer still;
    waitUntil(
        [&] {
            if (!top) return true;
            const qsizetype now = top->findChildren<QWidget*>().size();
            if (now != last) {
                last = now;
                still.start();
            }
            return still.elapsed() >= stillMs;
        },
        3000 + stillMs);
}

QString textOf(const QWidget* widget) {
    if (auto* line = qobject_cast<const QLineEdit*>(widget)) return line->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return plain->toPlainText();
    if (auto* rich = qobject_cast<const QTextEdit*>(widget)) return rich->toPlainText();
    return {};
}

bool editable(const QWidget* widget) {
    if (auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
    if (auto* rich = qobject_cast<const QTextEdit*>(widget)) return !rich->isReadOnly();
    return false;
}

// At most `limit` of `all`, spread evenly, so a long list costs no more than a short one.
template <class T>
QList<T> spread(const QList<T>& all, qsizetype limit) {
    if (all.size() <= limit) return all;
    QList<T> some;
    for (qsizetype i = 0; i < limit; ++i) some.append(all.at(i * all.size() / limit));
    return some;
}

}  // namespace

// Every screen of the route table, opened in a real main window over the stand-in's demo workspace:
// a person types into its fields, puts the keyboard on its controls, picks a row of its lists and
// scrolls; then the screen's stores change (a reload with F5, every store announcing a change, and a
// reload whose answers differ).
// Whatever the person held must still be there: the same widget with the keyboard, the typed text,
// the current row and the scroll.
class TestRefreshKeeps : public QObject {
    Q_OBJECT
    TestPreferences preferences;
    StandinHarness::Session standin;
    std::unique_ptr<AppWorld> world;
    std::unique_ptr<WindowController> window;
    std::unique_ptr<MacMainView> view;

    // Asks every store of the account to tell its readers it changed, as a load landing does.
    void storesChange() {
        AccountSession* account = world->account();
        if (!account) return;
        const QList<QObject*> stores = {&account->model(), &account->ask(),   &account->chats(),      &account->inbox(),
                                        &account->tasks(), &account->home(),  &account->notes(),      &account->repeatJobs(),
                                        &account->liveJobs(), &account->models(), &account->approvals(),
                                        &account->businessProfile()};
        for (QObject* store : stores)
            if (store->metaObject()->indexOfSignal("changed()") >= 0) QMetaObject::invokeMethod(store, "changed", Qt::DirectConnection);
    }

    // Whether the workspace's answers carry the mark now; each different answer flips it.
    bool markedAnswers = false;

    // The three ways a screen's state changes under a person, each followed by a check: a reload that
    // brings the same answers, the stores announcing a change, and a reload that brings different ones.
    QStringList refreshes(const QPointer<QWidget>& top, const std::function<QString(const QString&)>& check) {
        QStringList problems;
        if (!top) return problems;
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : top.data(), Qt::Key_F5);
        settle(top);
        if (!top) return {QStringLiteral("the screen closed itself after F5")};
        if (const QString problem = check(QStringLiteral("F5")); !problem.isEmpty()) problems << problem;
        storesChange();
        settle(top);
        if (!top) return {QStringLiteral("the screen closed itself after a store change")};
        if (const QString problem = check(QStringLiteral("a store change")); !problem.isEmpty()) problems << problem;
        markedAnswers = !markedAnswers;
        world->service().editForwarded([mark = markedAnswers](const QString&, const QByteArray& body) { return markedAnswer(body, mark); });
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : top.data(), Qt::Key_F5);
        settle(top);
        if (!top) return {QStringLiteral("the screen closed itself after a different answer")};
        if (const QString problem = check(QStringLiteral("a different answer")); !problem.isEmpty()) problems << problem;
        return problems;
    }

    QStringList problemsOf(QWidget* shownTop) {
        QStringList problems;
        const QPointer<QWidget> top(shownTop);
        top->activateWindow();
        if (!QTest::qWaitForWindowActive(top)) return {QStringLiteral("the window never became active")};
        // The first answers take a moment longer than a refresh's.
        settle(top, 1000);
        // A sheet may close itself once its answers came (a route that needs what this workspace lacks).
        if (!top || !top->isVisible()) return {};

        // 1. What a person holds: the controls and fields, a current row in each list, the scroll.
        struct Typed {
            QPointer<QWidget> field;
            QString text;
            QString name;
        };
        QList<Typed> typed;
        struct Picked {
            QPointer<QAbstractItemView> list;
            QPersistentModelIndex row;
            QString name;
        };
        QList<Picked> picked;
        struct Scrolled {
            QPointer<QAbstractScrollArea> area;
            int value;
            QString name;
        };
        QList<Scrolled> scrolled;
        QList<QPointer<QWidget>> controls;
        QList<QPointer<QWidget>> fields;
        for (QWidget* widget : top->findChildren<QWidget*>()) {
            if (!shown(widget, top)) continue;
            if (editable(widget)) fields.append(widget);
            if (widget->focusPolicy() & Qt::TabFocus) controls.append(widget);
        }
        for (auto* list : top->findChildren<QAbstractItemView*>()) {
            if (!shown(list, top) || !list->model() || list->model()->rowCount(list->rootIndex()) < 2) continue;
            const QModelIndex second = list->model()->index(1, 0, list->rootIndex());
            list->setCurrentIndex(second);
            if (list->currentIndex() == second) picked.append({list, QPersistentModelIndex(second), describe(list)});
        }
        for (auto* area : top->findChildren<QAbstractScrollArea*>()) {
            if (!shown(area, top) || area->verticalScrollBar()->maximum() <= 0) continue;
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
            scrolled.append({area, area->verticalScrollBar()->value(), describe(area)});
        }
        qInfo().noquote() << QStringLiteral("%1 controls, %2 fields, %3 lists with a current row, %4 scrolled")
                                 .arg(controls.size()).arg(fields.size()).arg(picked.size()).arg(scrolled.size());
        // A picture of the screen as the person left it, to look at when a problem needs explaining.
        if (const QString shots = qEnvironmentVariable("QL_REFRESH_SHOTS"); !shots.isEmpty())
            top->grab().save(QDir(shots).filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png")));

        // 2. The current rows and the scroll, with the keyboard nowhere in particular.
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        problems << refreshes(top, [&](const QString& how) -> QString {
            QStringList lost;
            for (const Picked& entry : picked) {
                if (!entry.list) lost << QStringLiteral("a list with a current row was deleted by %1: %2").arg(how, entry.name);
                else if (!entry.row.isValid() || entry.list->currentIndex() != QModelIndex(entry.row))
                    lost << QStringLiteral("the current row moved after %1: %2").arg(how, entry.name);
            }
            for (const Scrolled& entry : scrolled) {
                if (!entry.area) lost << QStringLiteral("a scrolled area was deleted by %1: %2").arg(how, entry.name);
                else if (entry.area->verticalScrollBar()->value() != entry.value)
                    lost << QStringLiteral("the scroll moved from %1 to %2 after %3: %4")
                                .arg(entry.value)
                                .arg(entry.area->verticalScrollBar()->value())
                                .arg(how, entry.name);
            }
            return lost.join(QStringLiteral("\n"));
        });

        // 3. The keyboard, on each control in turn, across both refreshes.
        // The sidebar beside a place is sampled too, but the place's own screen most.
        QList<QPointer<QWidget>> inSidebar, onScreen;
        for (const QPointer<QWidget>& control : controls) {
            bool sidebar = false;
            for (const QWidget* up = control; up && !sidebar; up = up->parentWidget()) sidebar = up->inherits("MacSidebar");
            (sidebar ? inSidebar : onScreen).append(control);
        }
        for (const QPointer<QWidget>& control : spread(onScreen, 20) + spread(inSidebar, 4)) {
            if (!top) break;
            if (!control || !shown(control, top)) continue;
            const QString name = describe(control);
            control->setFocus(Qt::TabFocusReason);
            if (QApplication::focusWidget() != control) continue;
            problems << refreshes(top, [&](const QString& how) -> QString {
                if (!control) return QStringLiteral("deleted by %1 while it had the keyboard: %2").arg(how, name);
                if (QApplication::focusWidget() != control)
                    return QStringLiteral("lost the keyboard to %1 after %2: %3")
                        .arg(QApplication::focusWidget() ? describe(QApplication::focusWidget()) : QStringLiteral("nothing"), how, name);
                return {};
            });
            // A control that went is reported once, not again for every other control.
            if (!control) break;
        }

        // 4. Text typed into every field (a search narrows its list, as it would for a person), then once
        // more: the text.
        for (const QPointer<QWidget>& field : fields) {
            if (!top) break;
            if (!field || !shown(field, top)) continue;
            field->setFocus(Qt::TabFocusReason);
            if (QApplication::focusWidget() != field) continue;
            QTest::keyClicks(field, QStringLiteral("Kept"));
            typed.append({field, textOf(field), describe(field)});
        }
        if (top) settle(top);
        // What was typed is what the fields must keep (typing into one may have changed another).
        for (Typed& entry : typed)
            if (entry.field) entry.text = textOf(entry.field);

        problems << refreshes(top, [&](const QString& how) -> QString {
            QStringList lost;
            for (const Typed& entry : typed) {
                if (!entry.field) lost << QStringLiteral("a field with typed text was deleted by %1: %2").arg(how, entry.name);
                else if (textOf(entry.field) != entry.text)
                    lost << QStringLiteral("typed text changed by %1 (\"%2\" -> \"%3\"): %4").arg(how, entry.text, textOf(entry.field), entry.name);
            }
            return lost.join(QStringLiteral("\n"));
        });
        problems.removeAll(QString());
        problems.removeDuplicates();
        return problems;
    }

private Q_SLOTS:
    void initTestCase() {
        // Its token lasts the whole run: every screen's answers come with it.
        const QString trouble = standin.open({QStringLiteral("--token-ttl"), QStringLiteral("7200")});
        QVERIFY2(trouble.isEmpty(), qPrintable(trouble));
    }
    void cleanupTestCase() { standin.close(); }

    void init() {
        world = std::make_unique<AppWorld>();
        markedAnswers = false;
        // The demo workspace answers whatever the test does not script, as the signed-in demo person.
        world->service().forwardUnscripted(QUrl(standin.standin->base), {{"Authorization", "Bearer " + standin.token.toUtf8()}});
        registerScreens(world->screens());
        QVERIFY(world->signIn());
        window = std::make_unique<WindowController>(world->context(), world->screenParts());
        view = std::make_unique<MacMainView>(*window, *world->account());
        window->setHost(view.get());
        view->resize(1240, 820);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    void cleanup() {
        view.reset();
        window.reset();
        world.reset();
    }

    void holdsWhatAPersonHolds_data() {
        addBuiltRouteRows();
    }

    void holdsWhatAPersonHolds() {
        QFETCH(Route, route);
        QStringList problems;
        if (route.kind == Route::Kind::place) {
            window->open(route);
            problems = problemsOf(view.get());
        } else {
            QPointer<QDialog> sheet = window->present(route, view.get());
            if (!sheet) QSKIP("the route shows no sheet over the demo workspace");
            problems = problemsOf(sheet);
            if (sheet) sheet->done(QDialog::Rejected);
        }
        for (const QString& problem : problems) qWarning().noquote() << problem;
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 problems").arg(problems.size())));
    }
};

QL_TEST(TestRefreshKeeps)
#include "tst_RefreshKeeps.moc"
