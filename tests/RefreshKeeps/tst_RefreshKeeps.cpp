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
#include "tests/RefreshKeeps/ChangedAnswers.h"
#include "tests/Standin/StandinHarness.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/RouteSamples.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace {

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

// Whether a person can put the keyboard on the widget, by Tab or by a click.
bool takesKeyboard(const QWidget* widget) { return (int(widget->focusPolicy()) & (Qt::TabFocus | Qt::ClickFocus)) != 0; }

bool inside(const QWidget* widget, const char* className) {
    for (const QWidget* up = widget; up; up = up->parentWidget())
        if (up->inherits(className)) return true;
    return false;
}

// Text a person can select without typing: answers, read-only fields and selectable labels.
bool selectable(const QWidget* widget) {
    if (auto* rich = qobject_cast<const QTextEdit*>(widget)) return rich->isReadOnly() && rich->toPlainText().size() >= 4;
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return plain->isReadOnly() && plain->toPlainText().size() >= 4;
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return (label->textInteractionFlags() & Qt::TextSelectableByMouse) && label->text().size() >= 4;
    return false;
}

QString selectionOf(const QWidget* widget) {
    if (auto* rich = qobject_cast<const QTextEdit*>(widget)) return rich->textCursor().selectedText();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return plain->textCursor().selectedText();
    if (auto* label = qobject_cast<const QLabel*>(widget)) return label->selectedText();
    if (auto* line = qobject_cast<const QLineEdit*>(widget)) return line->selectedText();
    return {};
}

// Selects the first few characters, as a drag over the start of the text would.
void selectSome(QWidget* widget) {
    if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
        QTextCursor cursor = rich->textCursor();
        cursor.setPosition(0);
        cursor.setPosition(std::min<int>(12, rich->document()->characterCount() - 1), QTextCursor::KeepAnchor);
        rich->setTextCursor(cursor);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        QTextCursor cursor = plain->textCursor();
        cursor.setPosition(0);
        cursor.setPosition(std::min<int>(12, plain->document()->characterCount() - 1), QTextCursor::KeepAnchor);
        plain->setTextCursor(cursor);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setSelection(0, std::min<int>(12, int(label->text().size())));
    }
}

// The menu a keyboard's menu key opens on the control that has the keyboard, at its middle (on a list,
// at the middle of its current row); none when no popup came.
QPointer<QWidget> openMenu(QWidget* target) {
    QPoint at = target->rect().center();
    if (auto* list = qobject_cast<QAbstractItemView*>(target); list && list->currentIndex().isValid())
        at = list->viewport()->mapTo(list, list->visualRect(list->currentIndex()).center());
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    waitUntil([] { return QApplication::activePopupWidget() != nullptr; }, 3000);
    return QApplication::activePopupWidget();
}

QByteArray serverEvent(const QString& name, const QJsonObject& data) {
    return "event: " + name.toUtf8() + "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact) + "\n\n";
}

// The main chat's history with a plan card in the newest of its replies without a card (its questions are
// fields a person types into) and, with `liveReply`, a reply still being written after everything else.
// The newest: the chat gives a widget only to the rows within a screen's height of the view, and a
// person at work in the card holds the chat's place, so the card and the reply being written must both
// lie near the end whatever the heights of the rows before them.
const QString liveReplyId = QStringLiteral("msg-live");
const QString planQuestion = QStringLiteral("Which day suits the tasting?");
QByteArray withPlan(const QString& path, const QByteArray& body, bool liveReply) {
    if (!path.startsWith(QLatin1String("/api/world/ask/thread")) || (path.contains(QLatin1String("since=")) && !path.contains(QLatin1String("since=0"))))
        return body;
    QJsonObject answer = QJsonDocument::fromJson(body).object();
    QJsonArray messages = answer.value(QStringLiteral("messages")).toArray();
    if (messages.isEmpty()) return body;
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        QJsonObject message = messages.at(i).toObject();
        if (message.value(QStringLiteral("role")).toString() == u"user" || message.contains(QStringLiteral("ui")) ||
            message.contains(QStringLiteral("cards")) || message.contains(QStringLiteral("approvalId")))
            continue;
        message.insert(QStringLiteral("ui"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("plan")},
                                                                    {QStringLiteral("title"), QStringLiteral("The tasting")},
                                                                    {QStringLiteral("questions"), QJsonArray{planQuestion}},
                                                                    {QStringLiteral("steps"), QJsonArray{QStringLiteral("Book the room")}}}});
        messages.replace(i, message);
        break;
    }
    if (!liveReply) {
        answer.insert(QStringLiteral("messages"), messages);
        return QJsonDocument(answer).toJson(QJsonDocument::Compact);
    }
    QJsonObject live = messages.last().toObject();
    live.insert(QStringLiteral("id"), liveReplyId);
    live.insert(QStringLiteral("seq"), live.value(QStringLiteral("seq")).toInteger() + 1);
    live.insert(QStringLiteral("role"), QStringLiteral("assistant"));
    live.insert(QStringLiteral("kind"), QStringLiteral("reply"));
    live.insert(QStringLiteral("state"), QStringLiteral("working"));
    live.insert(QStringLiteral("body"), QString());
    for (const char* key : {"ui", "cards", "surfaces", "approvalId", "approvalStatus", "clientId", "replyTo"}) live.remove(QString::fromLatin1(key));
    messages.append(live);
    answer.insert(QStringLiteral("messages"), messages);
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

// How many controls have the keyboard put on them in turn: on the screen, in the sidebar beside it.
struct Sample {
    int screen = 20;
    int sidebar = 4;
    // Only the controls inside this widget (a pushed page) take the keyboard; none: all of them.
    QPointer<QWidget> within;
};

}  // namespace

// Every screen of the route table, opened in a real main window over the stand-in's demo workspace on
// records it has: a person types into its fields, selects text, puts the keyboard on its controls, picks
// a row of its lists and scrolls; then the screen's stores change (a reload with F5, every store
// announcing a change, and a reload whose answers add, remove, reorder and settle records).
// Whatever the person held must still be there: every control that takes the keyboard (the same widget,
// still shown), the one with the keyboard, the typed text, the selection, the current row, the scroll and
// an open menu. Beside the routes: a reply streamed into the chat, menus over a poll, and pushed pages.
class TestRefreshKeeps : public QObject {
    Q_OBJECT
    TestPreferences preferences;
    StandinHarness::Session standin;
    std::unique_ptr<AppWorld> world;
    std::unique_ptr<WindowController> window;
    std::unique_ptr<MacMainView> view;

    // Runs events until the screen stops making or taking widgets and its answers came: the same widget
    // count for a tenth of a second with no answer of the service awaited (the event streams, which stay
    // open, aside), at most five seconds in all. A change made in place changes no count, so the answers
    // are what tells it landed.
    void settle(const QPointer<QWidget>& top, int stillMs = 100) {
        const QNetworkAccessManager& network = world->context().network();
        qsizetype last = -1;
        QElapsedTimer still;
        waitUntil(
            [&] {
                if (!top) return true;
                const qsizetype now = top->findChildren<QWidget*>().size();
                bool awaited = false;
                for (const QNetworkReply* reply : network.findChildren<QNetworkReply*>())
                    awaited = awaited || (reply->isRunning() && reply->request().rawHeader("Accept") != "text/event-stream");
                if (now != last || awaited) {
                    last = now;
                    still.start();
                }
                return still.elapsed() >= stillMs;
            },
            5000 + stillMs);
    }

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

    // The polls of the account's stores landing, as their timers would make them.
    void pollsLand() {
        AccountSession* account = world->account();
        if (!account) return;
        account->model().refresh();
        account->inbox().load();
        account->tasks().load();
        account->ask().refreshThread();
        account->home().refresh();
    }

    // Where the answers are in the cycle of ChangedAnswers, and an edit made before it (the chat's own).
    int variant = 0;
    std::function<QByteArray(const QString&, const QByteArray&)> baseEdit;
    void answerVariant(int next) {
        variant = next;
        world->service().editForwarded([next, base = baseEdit](const QString& path, const QByteArray& body) {
            return ChangedAnswers::answer(base ? base(path, body) : body, next);
        });
    }

    // Every control a person could put the keyboard on when the screen settled: each must stay (the same
    // widget) and stay shown through every refresh.
    struct Kept {
        QPointer<QWidget> widget;
        QString name;
        // Its parents up to the screen, nearest first, with their names: which of them went too.
        QList<std::pair<QPointer<QWidget>, QString>> parents;
        // In a virtual column: the column and the name of the row the control sits in.
        QPointer<QWidget> column;
        QString row;
        Kept(QWidget* control, const QWidget* top) : widget(control), name(describe(control)) {
            for (QWidget* up = control->parentWidget(), *below = control; up && up != top; below = up, up = up->parentWidget()) {
                parents.append({up, QString::fromLatin1(up->metaObject()->className()) +
                                        (up->objectName().isEmpty() ? QString() : QLatin1Char('#') + up->objectName())});
                if (!column && up->inherits("VirtualColumn")) {
                    column = up;
                    row = below->objectName();
                }
            }
        }
        // A virtual column lets go of the rows that move well out of its viewport (an added record
        // above them pushes them out) and makes them again when they come near: a row that went and is
        // not made again, or made again out of the viewport's sight, is such a row. One made again in
        // sight is a row remade, which is a fault like any other.
        [[nodiscard]] bool leftTheColumn() const {
            if (widget || !column || row.isEmpty()) return false;
            const QWidget* again = column->findChild<QWidget*>(row, Qt::FindDirectChildrenOnly);
            if (!again) return true;
            for (QWidget* up = column->parentWidget(); up; up = up->parentWidget())
                if (auto* area = qobject_cast<QAbstractScrollArea*>(up); area && area->viewport()->isAncestorOf(column))
                    return !QRect(again->mapTo(area->viewport(), QPoint(0, 0)), again->size()).intersects(area->viewport()->rect());
            return false;
        }
        // The farthest parent that went with it, when one did.
        [[nodiscard]] QString goneWith() const {
            QString farthest;
            for (const auto& [parent, parentName] : parents)
                if (!parent) farthest = parentName;
            return farthest.isEmpty() ? QString() : QStringLiteral(" (its %1 went)").arg(farthest);
        }
    };
    QList<Kept> kept;

    // One change of the screen's state, then the checks: every kept control, and `check`.
    bool step(const QPointer<QWidget>& top, const QString& how, const std::function<void()>& change,
              const std::function<QString(const QString&)>& check, QStringList& problems) {
        QList<bool> before;
        for (const Kept& entry : std::as_const(kept)) before << (entry.widget && shown(entry.widget, top));
        change();
        settle(top);
        if (!top) {
            problems << QStringLiteral("the screen closed itself after %1").arg(how);
            return false;
        }
        for (qsizetype i = 0; i < kept.size(); ++i) {
            if (kept.at(i).leftTheColumn()) continue;
            if (!kept.at(i).widget) problems << QStringLiteral("a control was deleted by %1: %2%3").arg(how, kept.at(i).name, kept.at(i).goneWith());
            else if (before.at(i) && !shown(kept.at(i).widget, top)) problems << QStringLiteral("a control was hidden by %1: %2").arg(how, kept.at(i).name);
        }
        // A control that went is reported once, by the change that took it.
        kept.removeIf([](const Kept& entry) { return !entry.widget; });
        problems << check(how);
        return true;
    }

    void pressF5(const QPointer<QWidget>& top) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : top.data(), Qt::Key_F5);
    }

    // The three ways a screen's state changes under a person, each followed by the checks: a reload that
    // brings the same answers, the stores announcing a change, and a reload that brings the next answers
    // of the cycle.
    QStringList refreshes(const QPointer<QWidget>& top, const std::function<QString(const QString&)>& check) {
        QStringList problems;
        if (!top) return problems;
        if (!step(top, QStringLiteral("F5"), [&] { pressF5(top); }, check, problems)) return problems;
        if (!step(top, QStringLiteral("a store change"), [&] { storesChange(); }, check, problems)) return problems;
        const int next = (variant + 1) % ChangedAnswers::variants;
        step(top, QStringLiteral("answers of change %1").arg(next), [&] {
            answerVariant(next);
            pressF5(top);
        }, check, problems);
        return problems;
    }

    QStringList problemsOf(QWidget* shownTop, Sample sample = {}) {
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
        QList<Typed> typed, selected;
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
        QList<QPointer<QWidget>> controls, fields, texts;
        kept.clear();
        for (QWidget* widget : top->findChildren<QWidget*>()) {
            if (!shown(widget, top)) continue;
            if (editable(widget)) fields.append(widget);
            else if (selectable(widget)) texts.append(widget);
            if (takesKeyboard(widget)) {
                kept.append(Kept(widget, top));
                if (widget->focusPolicy() & Qt::TabFocus) controls.append(widget);
            }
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
        qInfo().noquote() << QStringLiteral("%1 controls kept, %2 take Tab, %3 fields, %4 texts, %5 lists with a current row, %6 scrolled")
                                 .arg(kept.size()).arg(controls.size()).arg(fields.size()).arg(texts.size()).arg(picked.size()).arg(scrolled.size());
        // A picture of the screen as the person left it, to look at when a problem needs explaining.
        if (const QString shots = qEnvironmentVariable("QL_REFRESH_SHOTS"); !shots.isEmpty())
            top->grab().save(QDir(shots).filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png")));

        // 2. Every control, the current rows and the scroll, with the keyboard nowhere in particular.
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

        // 3. The keyboard, on each control of a spread sample in turn, across the refreshes.
        // The sidebar beside a place is sampled too, but the place's own screen most.
        QList<QPointer<QWidget>> inSidebar, onScreen;
        for (const QPointer<QWidget>& control : controls) {
            if (sample.within && !sample.within->isAncestorOf(control)) continue;
            (inside(control, "MacSidebar") ? inSidebar : onScreen).append(control);
        }
        for (const QPointer<QWidget>& control : spread(onScreen, sample.screen) + spread(inSidebar, sample.sidebar)) {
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

        // 4. Text typed into every field (a search narrows its list, as it would for a person), some of
        // every text selected, then once more: the text and the selections.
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
        for (const QPointer<QWidget>& text : texts) {
            if (!text || !shown(text, top)) continue;
            selectSome(text);
            if (const QString chosen = selectionOf(text); !chosen.isEmpty()) selected.append({text, chosen, describe(text)});
        }

        problems << refreshes(top, [&](const QString& how) -> QString {
            QStringList lost;
            for (const Typed& entry : typed) {
                if (!entry.field) lost << QStringLiteral("a field with typed text was deleted by %1: %2").arg(how, entry.name);
                else if (textOf(entry.field) != entry.text)
                    lost << QStringLiteral("typed text changed by %1 (\"%2\" -> \"%3\"): %4").arg(how, entry.text, textOf(entry.field), entry.name);
            }
            for (const Typed& entry : selected) {
                if (!entry.field) lost << QStringLiteral("a text with a selection was deleted by %1: %2").arg(how, entry.name);
                else if (selectionOf(entry.field) != entry.text)
                    lost << QStringLiteral("the selection changed by %1 (\"%2\" -> \"%3\"): %4").arg(how, entry.text, selectionOf(entry.field), entry.name);
            }
            return lost.join(QStringLiteral("\n"));
        });
        kept.clear();
        problems.removeAll(QString());
        problems.removeDuplicates();
        return problems;
    }

    static QStringList report(QStringList problems) {
        for (const QString& problem : problems) qWarning().noquote() << problem;
        return problems;
    }

    // The shown widgets of `className` under `top`, in the order they were made.
    static QList<QWidget*> shownOf(QWidget* top, const char* className) {
        QList<QWidget*> found;
        for (QWidget* widget : top->findChildren<QWidget*>())
            if (widget->inherits(className) && shown(widget, top)) found.append(widget);
        return found;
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
        variant = 0;
        baseEdit = nullptr;
        kept.clear();
        // The demo workspace answers whatever the test does not script, as the signed-in demo person.
        world->service().forwardUnscripted(QUrl(standin.standin->base), {{"Authorization", "Bearer " + standin.token.toUtf8()}});
        // The chat's cases have a plan card in the history; the streaming one a reply being written too.
        if (QByteArray(QTest::currentTestFunction()) == "streamsIntoAChat") {
            baseEdit = [](const QString& path, const QByteArray& body) { return withPlan(path, body, true); };
            answerVariant(0);
        } else if (QByteArray(QTest::currentTestFunction()) == "menusStayOpen") {
            baseEdit = [](const QString& path, const QByteArray& body) { return withPlan(path, body, false); };
            answerVariant(0);
        }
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
        kept.clear();
        view.reset();
        window.reset();
        world.reset();
    }

    void holdsWhatAPersonHolds_data() {
        addDemoRouteRows();
    }

    void holdsWhatAPersonHolds() {
        QFETCH(Route, route);
        QStringList problems;
        if (route.kind == Route::Kind::place) {
            window->open(route);
            problems = report(problemsOf(view.get()));
        } else {
            QPointer<QDialog> sheet = window->present(route, view.get());
            if (!sheet) QSKIP("the route shows no sheet over the demo workspace");
            problems = report(problemsOf(sheet));
            if (sheet) sheet->done(QDialog::Rejected);
        }
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 problems").arg(problems.size())));
    }

    // A reply streams into the main chat while a person has some of an earlier reply selected and types
    // into a plan card's question: the selection, the typed words, the keyboard and every control stay.
    void streamsIntoAChat() {
        auto feed = world->service().stream(QStringLiteral("GET"), QStringLiteral("/api/world/ask/stream"));
        window->open(Route::to(MacPlace::chat));
        const QPointer<QWidget> top(view.get());
        top->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(top));
        settle(top, 1000);

        QLineEdit* answer = nullptr;
        for (auto* field : top->findChildren<QLineEdit*>())
            if (field->accessibleName() == planQuestion && shown(field, top)) answer = field;
        QVERIFY2(answer, "the plan card's question shows no field");
        // What the person sees: the rows of the chat a screen's height away from the view are only
        // painted (their widgets go by design), so the earlier reply is one in view.
        QTextEdit* earlier = nullptr;
        for (QWidget* widget : shownOf(top, "MarkdownView"))
            if (!static_cast<QTextEdit*>(widget)->toPlainText().isEmpty() && !widget->visibleRegion().isEmpty()) earlier = static_cast<QTextEdit*>(widget);
        QVERIFY2(earlier, "no reply in view shows its words");
        kept.clear();
        for (QWidget* widget : top->findChildren<QWidget*>())
            if (takesKeyboard(widget) && shown(widget, top) && !widget->visibleRegion().isEmpty()) kept.append(Kept(widget, top));

        selectSome(earlier);
        const QString selection = selectionOf(earlier);
        QVERIFY(!selection.isEmpty());
        answer->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(answer, QStringLiteral("Thursday"));
        const QPointer<QWidget> field(answer), reply(earlier);

        // The chat opens a reply's stream when the feed or its own send tells it of the reply, not for one
        // read in the thread: the feed's part, done here. The words come a few at a time.
        world->account()->ask().streamReply(liveReplyId);
        QVERIFY2(waitUntil([&] { return feed->opened(); }), "the live reply's stream never opened");
        QStringList problems;
        QString written;
        const QStringList words = {QStringLiteral("The "), QStringLiteral("tasting "), QStringLiteral("is "), QStringLiteral("booked "),
                                   QStringLiteral("for "), QStringLiteral("Thursday, "), QStringLiteral("with "), QStringLiteral("three "),
                                   QStringLiteral("new "), QStringLiteral("lots.")};
        const auto showing = [&](const QString& text) {
            for (QWidget* widget : shownOf(top, "MarkdownView"))
                if (static_cast<QTextEdit*>(widget)->toPlainText().contains(text)) return true;
            return false;
        };
        for (const QString& piece : words) {
            written += piece;
            step(top, QStringLiteral("the words \"%1\" streamed in").arg(piece.trimmed()),
                 [&] {
                     feed->push(serverEvent(QStringLiteral("delta"), {{QStringLiteral("text"), piece}}));
                     waitUntil([&] { return showing(written.trimmed()); }, 5000);
                 },
                 [&](const QString& how) -> QString {
                     QStringList lost;
                     if (!showing(written.trimmed())) lost << QStringLiteral("the streamed words do not show after %1").arg(how);
                     if (!field) return QStringLiteral("the card's field was deleted by %1").arg(how);
                     if (QApplication::focusWidget() != field) lost << QStringLiteral("the card's field lost the keyboard after %1").arg(how);
                     if (answer->text() != QStringLiteral("Thursday")) lost << QStringLiteral("the typed answer changed by %1: \"%2\"").arg(how, answer->text());
                     if (!reply) return QStringLiteral("the earlier reply was deleted by %1").arg(how);
                     if (selectionOf(reply) != selection) lost << QStringLiteral("the selection changed by %1: \"%2\"").arg(how, selectionOf(reply));
                     return lost.join(QStringLiteral("\n"));
                 },
                 problems);
        }
        // Stop shows only while a reply is being written: the reply's end hides it, by design.
        kept.removeIf([](const Kept& entry) { return entry.widget && entry.widget->objectName() == QLatin1String("composer.stop"); });
        step(top, QStringLiteral("the reply's end"), [&] {
            feed->push(serverEvent(QStringLiteral("done"), {{QStringLiteral("state"), QStringLiteral("done")}, {QStringLiteral("body"), written}}));
            feed->finish();
            waitUntil([&] { return !world->account()->ask().streaming().contains(liveReplyId); }, 5000);
        }, [&](const QString& how) -> QString {
            if (!field || !reply) return QStringLiteral("the card or the earlier reply was deleted by %1").arg(how);
            QStringList lost;
            if (QApplication::focusWidget() != field) lost << QStringLiteral("the card's field lost the keyboard after %1").arg(how);
            if (answer->text() != QStringLiteral("Thursday")) lost << QStringLiteral("the typed answer changed by %1").arg(how);
            if (selectionOf(reply) != selection) lost << QStringLiteral("the selection changed by %1").arg(how);
            return lost.join(QStringLiteral("\n"));
        }, problems);
        problems.removeAll(QString());
        problems.removeDuplicates();
        kept.clear();
        report(problems);
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 problems").arg(problems.size())));
    }

    // A menu opened from the keyboard on a row and on a card stays open while the stores' polls land
    // with answers that change, and the screen under it keeps every control.
    void menusStayOpen_data() {
        QTest::addColumn<Route>("place");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("a task row in the Inbox") << Route::to(MacPlace::inbox) << QByteArray("InboxTaskList");
        QTest::newRow("a card in the chat") << Route::to(MacPlace::chat) << QByteArray("GenUIView");
        QTest::newRow("a chat row in the sidebar") << Route::to(MacPlace::chat) << QByteArray("MacSidebar");
    }

    void menusStayOpen() {
        QFETCH(Route, place);
        QFETCH(QByteArray, target);
        window->open(place);
        const QPointer<QWidget> top(view.get());
        top->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(top));
        settle(top, 1000);

        QWidget* on = nullptr;
        if (target == "GenUIView") {
            // The reply the card belongs to opens the menu.
            const QList<QWidget*> cards = shownOf(top, "GenUIView");
            for (QWidget* card : cards)
                for (QWidget* up = card; up && !on; up = up->parentWidget())
                    if (up->inherits("MessageRow")) on = up;
        } else if (target == "MacSidebar") {
            // A named chat's row of the sidebar's list (the main chat's has no menu).
            if (auto* list = top->findChild<QAbstractItemView*>(QStringLiteral("sidebar.list")); list && list->model()) {
                for (int i = 0; i < list->model()->rowCount() && !on; ++i) {
                    const QWidget* row = list->indexWidget(list->model()->index(i, 0));
                    if (row && row->objectName().startsWith(QLatin1String("sidebar.serverchat."))) {
                        // The keyboard first: the list's focus brings its current row to the place shown.
                        list->setFocus(Qt::TabFocusReason);
                        list->setCurrentIndex(list->model()->index(i, 0));
                        on = list;
                    }
                }
            }
        } else {
            const QList<QWidget*> lists = shownOf(top, target.constData());
            if (!lists.isEmpty()) {
                auto* list = static_cast<QAbstractItemView*>(lists.first());
                QVERIFY(list->model() && list->model()->rowCount() >= 2);
                list->setCurrentIndex(list->model()->index(1, 0));
                on = list;
            }
        }
        QVERIFY2(on, qPrintable(QStringLiteral("nothing of %1 shows").arg(QString::fromLatin1(target))));
        if (!on->hasFocus()) on->setFocus(Qt::TabFocusReason);
        kept.clear();
        for (QWidget* widget : top->findChildren<QWidget*>())
            if (takesKeyboard(widget) && shown(widget, top)) kept.append(Kept(widget, top));
        const QPointer<QWidget> menu = openMenu(on);
        QVERIFY2(menu, qPrintable(QStringLiteral("no menu opened on ") + describe(on)));

        QStringList problems;
        const auto menuStays = [&](const QString& how) -> QString {
            if (!menu) return QStringLiteral("the menu was deleted by %1").arg(how);
            if (!menu->isVisible()) return QStringLiteral("the menu closed after %1").arg(how);
            return {};
        };
        step(top, QStringLiteral("a store change"), [&] { storesChange(); }, menuStays, problems);
        for (int next : {1, 2, 0})
            step(top, QStringLiteral("polls with answers of change %1").arg(next), [&] {
                answerVariant(next);
                pollsLand();
            }, menuStays, problems);
        if (menu) menu->close();
        kept.clear();
        problems.removeAll(QString());
        problems.removeDuplicates();
        report(problems);
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 problems").arg(problems.size())));
    }

    // The pages a screen pushes on its own stack: each of a bot's rows opens its page, a task row its
    // task's page; the page holds what a person holds as a route's screen does.
    void pushedPagesHold_data() {
        QTest::addColumn<QString>("row");
        // (A learned item's row opens its note, a page of the notes, not of the bot's page.)
        for (const char* row : {"botpage.schedules", "botpage.tools", "botpage.learned.all", "botpage.work.0"})
            QTest::newRow(row) << QString::fromLatin1(row);
        QTest::newRow("a task's page") << QString();
    }

    void pushedPagesHold() {
        QFETCH(QString, row);
        QStringList problems;
        if (row.isEmpty()) {
            window->open(Route::to(MacPlace::inbox));
            settle(view.get(), 1000);
            const QList<QWidget*> lists = shownOf(view.get(), "InboxTaskList");
            QVERIFY2(!lists.isEmpty(), "the Inbox shows no tasks");
            auto* list = static_cast<QAbstractItemView*>(lists.first());
            QVERIFY(list->model() && list->model()->rowCount() >= 1);
            list->setCurrentIndex(list->model()->index(0, 0));
            list->setFocus(Qt::TabFocusReason);
            QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier);
            QVERIFY2(waitUntil([&] { return !shownOf(view.get(), "TaskDetailView").isEmpty(); }), "Ctrl+Return on a task row pushed no page");
            problems = report(problemsOf(view.get(), {8, 0, shownOf(view.get(), "TaskDetailView").first()}));
        } else {
            QPointer<QDialog> sheet = window->present(demoRoute(Route::Kind::botPage), view.get());
            QVERIFY(sheet);
            settle(QPointer<QWidget>(sheet.data()), 1000);
            QAbstractButton* button = sheet ? sheet->findChild<QAbstractButton*>(row) : nullptr;
            if (!button || !shown(button, sheet)) QSKIP("the bot's page shows no such row over the demo workspace");
            const QList<QWidget*> before = sheet->findChildren<QWidget*>();
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key_Space);
            settle(QPointer<QWidget>(sheet.data()));
            // The page is what the row's click made.
            QWidget* page = nullptr;
            for (QWidget* widget : sheet->findChildren<QWidget*>())
                if (!page && !before.contains(widget) && shown(widget, sheet) && widget->parentWidget() && before.contains(widget->parentWidget()))
                    page = widget;
            QVERIFY2(page, "the row opened no page");
            problems = report(problemsOf(sheet, {8, 0, page}));
            if (sheet) sheet->done(QDialog::Rejected);
        }
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 problems").arg(problems.size())));
    }
};

QL_TEST(TestRefreshKeeps)
#include "tst_RefreshKeeps.moc"
