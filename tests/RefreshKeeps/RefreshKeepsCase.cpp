#include "tests/RefreshKeeps/RefreshKeepsCase.h"

#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Shell/MacMainView.h"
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
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/RouteSamples.h"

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
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <optional>

namespace RefreshKeeps {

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

// Whether a person can put the keyboard on the widget, by Tab or by a click.
bool takesKeyboard(const QWidget* widget) { return (int(widget->focusPolicy()) & (Qt::TabFocus | Qt::ClickFocus)) != 0; }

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

QString caretOf(const QWidget* widget) {
    if (auto* line = qobject_cast<const QLineEdit*>(widget))
        return QStringLiteral("caret %1, selected from %2: \"%3\"").arg(line->cursorPosition()).arg(line->selectionStart()).arg(line->selectedText());
    QTextCursor cursor;
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) cursor = plain->textCursor();
    else if (auto* rich = qobject_cast<const QTextEdit*>(widget)) cursor = rich->textCursor();
    else return {};
    return QStringLiteral("caret %1, selected from %2: \"%3\"").arg(cursor.position()).arg(cursor.anchor()).arg(cursor.selectedText());
}

void placeCaret(QWidget* widget) {
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        // Two characters selected leftwards: the caret ends after the first one, the anchor after the third.
        line->setCursorPosition(std::min<int>(3, int(line->text().size())));
        line->cursorBackward(true, 2);
        return;
    }
    QTextCursor cursor;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) cursor = plain->textCursor();
    else if (auto* rich = qobject_cast<QTextEdit*>(widget)) cursor = rich->textCursor();
    else return;
    const int end = cursor.document()->characterCount() - 1;
    cursor.setPosition(std::min(3, end));
    cursor.setPosition(std::min(1, end), QTextCursor::KeepAnchor);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) plain->setTextCursor(cursor);
    else static_cast<QTextEdit*>(widget)->setTextCursor(cursor);
}

QPointer<QWidget> openMenu(QWidget* target) {
    QPoint at = target->rect().center();
    if (auto* list = qobject_cast<QAbstractItemView*>(target); list && list->currentIndex().isValid())
        at = list->viewport()->mapTo(list, list->visualRect(list->currentIndex()).center());
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    // A screen's menu pops up as the event is handled: no wait for one that never comes.
    QCoreApplication::processEvents();
    return QApplication::activePopupWidget();
}

QByteArray serverEvent(const QString& name, const QByteArray& data) { return "event: " + name.toUtf8() + "\ndata: " + data + "\n\n"; }

}  // namespace RefreshKeeps

using namespace RefreshKeeps;

namespace {

// The widget's parent chain up to `top`, nearest first, with their names: which of them went too.
QString nameOf(const QWidget* widget) {
    return QString::fromLatin1(widget->metaObject()->className()) + (widget->objectName().isEmpty() ? QString() : QLatin1Char('#') + widget->objectName());
}

// A record the stand-in must have for a route, and where to read it: the route is opened on it.
struct Record {
    QString path;
    QString needle;  // text the answer holds when the record is there; empty: a 200 answer is enough
};

std::optional<Record> recordOf(const Route& route) {
    switch (route.kind) {
    case Route::Kind::botPage:
    case Route::Kind::botDetail:
    case Route::Kind::botChatSettings:
    case Route::Kind::deskSession: return Record{QStringLiteral("/api/world/bots/") + route.id, {}};
    case Route::Kind::notePage: return Record{QStringLiteral("/api/world/brain/") + route.id, {}};
    case Route::Kind::approvalPage: return Record{QStringLiteral("/api/world/approvals"), QStringLiteral("\"%1\"").arg(route.id)};
    case Route::Kind::knew: return Record{QStringLiteral("/api/world/ask/thread?since=0"), QStringLiteral("\"%1\"").arg(route.id)};
    case Route::Kind::makerModels: return Record{QStringLiteral("/api/world/models/providers"), QStringLiteral("\"%1\"").arg(route.id)};
    case Route::Kind::jobSteps:
    case Route::Kind::jobTasks:
    case Route::Kind::fixProposal:
    case Route::Kind::run: return Record{QStringLiteral("/api/world/home-jobs/") + route.id, {}};
    default: return std::nullopt;
    }
}

}  // namespace

RefreshKeepsCase::RefreshKeepsCase() = default;
RefreshKeepsCase::~RefreshKeepsCase() = default;

RefreshKeepsCase::Edit RefreshKeepsCase::editFor(const QByteArray&) { return nullptr; }

void RefreshKeepsCase::initTestCase() {
    // Its token lasts the whole run: every screen's answers come with it.
    const QString trouble = standin.open({QStringLiteral("--token-ttl"), QStringLiteral("7200")});
    QVERIFY2(trouble.isEmpty(), qPrintable(trouble));
}

void RefreshKeepsCase::cleanupTestCase() { standin.close(); }

void RefreshKeepsCase::init() {
    make();
    variant = 0;
    kept.clear();
    // The demo workspace answers whatever the test does not script, as the signed-in demo person.
    world->service().forwardUnscripted(QUrl(standin.standin->base), {{"Authorization", "Bearer " + standin.token.toUtf8()}});
    baseEdit = editFor(QByteArray(QTest::currentTestFunction()));
    answerVariant(0);
    QVERIFY(open());
}

void RefreshKeepsCase::cleanup() {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    kept.clear();
    close();
}

RefreshKeepsCase::Part RefreshKeepsCase::partOf(const Route& route) {
    using K = Route::Kind;
    switch (route.kind) {
    case K::place:
        switch (route.place) {
        case MacPlace::chat:
        case MacPlace::inbox: return Part::chatAndInbox;
        case MacPlace::home:
        case MacPlace::mind:
        case MacPlace::leads:
        case MacPlace::agents:
        case MacPlace::automations: return Part::places;
        default: return Part::morePlaces;
        }
    case K::botPage:
    case K::botDetail:
    case K::botChatSettings:
    case K::newBot:
    case K::mainSpirit: return Part::bots;
    case K::knew:
    case K::notes:
    case K::notePage:
    case K::orbit:
    case K::toolBelt:
    case K::library: return Part::notes;
    case K::computerPage:
    case K::liveScreen:
    case K::deskSession:
    case K::connectThisMac:
    case K::sessions:
    case K::computersList: return Part::computers;
    case K::routing:
    case K::addYourAI:
    case K::makerModels:
    case K::modelCatalog: return Part::models;
    case K::event:
    case K::approvalPage:
    case K::jobSteps:
    case K::jobTasks:
    case K::answerSteps:
    case K::fixProposal:
    case K::automations:
    case K::run: return Part::work;
    // Every other route, those made after these lists too.
    default: return Part::business;
    }
}

void RefreshKeepsCase::addRouteRows(Part part) {
    QTest::addColumn<Route>("route");
    for (const Route& sample : everySampleRoute()) {
        const Route route = sample.kind == Route::Kind::place ? sample : demoRoute(sample.kind);
        if (partOf(route) != part) continue;
        const QString name = route.kind == Route::Kind::place ? QStringLiteral("place ") + MacPlaces::rawValue(route.place)
                                                               : Route::kindName(route.kind);
        QTest::newRow(qPrintable(name)) << route;
    }
}

Route RefreshKeepsCase::withStandinRecords(Route route) {
    const std::optional<Record> record = recordOf(route);
    if (!record) return route;
    const StandinHarness::Answer answer = standin.client->send("GET", record->path, standin.token);
    if (answer.status != 200 || (!record->needle.isEmpty() && !answer.body.contains(record->needle.toUtf8())))
        QTest::qFail(qPrintable(QStringLiteral("the stand-in has no record %1 for the route (%2 answered %3)")
                                    .arg(route.id, record->path)
                                    .arg(answer.status)),
                     __FILE__, __LINE__);
    return route;
}

void RefreshKeepsCase::routeHolds(const Route& given) {
    const Route route = withStandinRecords(given);
    if (QTest::currentTestFailed()) return;
    QStringList problems;
    if (route.kind == Route::Kind::place) {
        window->open(route);
        problems = report(problemsOf(view.get()));
    } else {
        QPointer<QDialog> sheet = window->present(route, view.get());
        QVERIFY2(sheet, "the route shows no sheet over the demo workspace");
        problems = report(problemsOf(sheet));
        if (sheet) sheet->done(QDialog::Rejected);
    }
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 problems").arg(problems.size())));
}

// The same widget count for a tenth of a second with no answer of the service awaited (the event
// streams, which stay open, aside) and no motion of the kit under way, bounded by the tests' common wait.
// A change made in place changes no count, so the answers are what tells it landed; and a change's
// motion is part of it: a row or section that goes is hidden or taken away once its motion ends, and
// one motion can start the next (a list's last rows fade, then its section closes). A roll is no
// change's part (a held approval's count rolls every second, and would never let the screen settle).
// Widgets a change let go of later are gone after it.
void RefreshKeepsCase::settle(const QPointer<QWidget>& top, int stillMs) {
    const auto moving = [](const QWidget* widget) {
        const std::optional<QLTransition::Run> run = QLTransition::lastRun(widget);
        return run && run->transition != QLTransition::Transition::roll && QLTransition::running(widget);
    };
    const QNetworkAccessManager& network = world->context().network();
    qsizetype last = -1;
    QElapsedTimer still;
    const bool settled = waitUntil(
        [&] {
            if (!top) return true;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const QList<QWidget*> widgets = top->findChildren<QWidget*>();
            const qsizetype now = widgets.size();
            bool awaited = std::any_of(widgets.begin(), widgets.end(), moving);
            for (const QNetworkReply* reply : network.findChildren<QNetworkReply*>())
                awaited = awaited || (reply->isRunning() && reply->request().rawHeader("Accept") != "text/event-stream");
            if (now != last || awaited) {
                last = now;
                still.start();
            }
            return still.elapsed() >= stillMs;
        },
        QLTest::waitMs + stillMs);
    // Not a failure of its own: the checks that follow tell what an unsettled screen lost.
    if (!settled) qWarning().noquote() << "the screen did not settle within the tests' wait";
}

void RefreshKeepsCase::answersLand() {
    const QNetworkAccessManager& network = world->context().network();
    waitUntil(
        [&] {
            for (const QNetworkReply* reply : network.findChildren<QNetworkReply*>())
                if (reply->isRunning() && reply->request().rawHeader("Accept") != "text/event-stream") return false;
            return true;
        }, QLTest::waitMs);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Asks every store of the account to tell its readers it changed, as a load landing does.
void RefreshKeepsCase::storesChange() {
    AccountSession* account = world->account();
    if (!account) return;
    const QList<QObject*> stores = {&account->model(),      &account->ask(),    &account->chats(),     &account->inbox(),
                                    &account->tasks(),      &account->home(),   &account->notes(),     &account->repeatJobs(),
                                    &account->liveJobs(),   &account->models(), &account->approvals(), &account->businessProfile()};
    for (QObject* store : stores)
        if (store->metaObject()->indexOfSignal("changed()") >= 0) QMetaObject::invokeMethod(store, "changed", Qt::DirectConnection);
}

// The polls of the account's stores landing, as their timers would make them.
void RefreshKeepsCase::pollsLand() {
    AccountSession* account = world->account();
    if (!account) return;
    account->model().refresh();
    account->inbox().load();
    account->tasks().load();
    account->ask().refreshThread();
    account->home().refresh();
}

void RefreshKeepsCase::answerVariant(int next) {
    variant = next;
    world->service().editForwarded([next, base = baseEdit](const QString& path, const QByteArray& body) {
        return ChangedAnswers::answer(base ? base(path, body) : body, next);
    });
}

void RefreshKeepsCase::pressF5(const QPointer<QWidget>& top) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : top.data(), Qt::Key_F5);
}

RefreshKeepsCase::Kept::Kept(QWidget* control, const QWidget* top) : widget(control), name(describe(control)) {
    for (QWidget *up = control->parentWidget(), *below = control; up && up != top; below = up, up = up->parentWidget()) {
        parents.append({up, nameOf(up)});
        if (!column && up->inherits("VirtualColumn")) {
            column = up;
            row = below->objectName();
        }
    }
}

// A virtual column lets go of the rows that move well out of its viewport (an added record above them
// pushes them out) and makes them again when they come near: a row that went and is not made again, or
// made again out of the viewport's sight, is such a row. One made again in sight is a row remade, which
// is a fault like any other.
bool RefreshKeepsCase::Kept::leftTheColumn() const {
    if (widget || !column || row.isEmpty()) return false;
    const QWidget* again = column->findChild<QWidget*>(row, Qt::FindDirectChildrenOnly);
    if (!again) return true;
    for (QWidget* up = column->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up); area && area->viewport()->isAncestorOf(column))
            return !QRect(again->mapTo(area->viewport(), QPoint(0, 0)), again->size()).intersects(area->viewport()->rect());
    return false;
}

QString RefreshKeepsCase::Kept::goneWith() const {
    QString farthest;
    for (const auto& [parent, parentName] : parents)
        if (!parent) farthest = parentName;
    return farthest.isEmpty() ? QString() : QStringLiteral(" (its %1 went)").arg(farthest);
}

void RefreshKeepsCase::keepControls(QWidget* top) {
    kept.clear();
    for (QWidget* widget : top->findChildren<QWidget*>())
        if (takesKeyboard(widget) && shown(widget, top)) kept.append(Kept(widget, top));
}

bool RefreshKeepsCase::step(const QPointer<QWidget>& top, const QString& how, const std::function<void()>& change, const Check& check,
                            QStringList& problems) {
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

QStringList RefreshKeepsCase::refreshes(const QPointer<QWidget>& top, const Check& check) {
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

QStringList RefreshKeepsCase::problemsOf(QWidget* shownTop, QWidget* within) {
    QStringList problems;
    const QPointer<QWidget> top(shownTop);
    top->activateWindow();
    if (!QTest::qWaitForWindowActive(top)) return {QStringLiteral("the window never became active")};
    // The first answers take a moment longer than a refresh's.
    settle(top, 1000);
    // A sheet that closes itself once its answers came was opened on what this workspace lacks.
    if (!top || !top->isVisible()) return {QStringLiteral("the screen closed itself once its first answers came")};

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
    QList<QPointer<QWidget>> fields, texts;
    keepControls(top);
    for (QWidget* widget : top->findChildren<QWidget*>()) {
        if (!shown(widget, top)) continue;
        if (editable(widget)) fields.append(widget);
        else if (selectable(widget)) texts.append(widget);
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
    // Every control that takes the keyboard, the fields last (what is typed into a search narrows what
    // the others show).
    QList<QPointer<QWidget>> controls;
    for (const Kept& entry : std::as_const(kept))
        if (!within || within->isAncestorOf(entry.widget)) controls.append(entry.widget);
    std::stable_partition(controls.begin(), controls.end(), [](const QPointer<QWidget>& control) { return !editable(control); });
    qInfo().noquote() << QStringLiteral("%1 controls kept, %2 take the keyboard in turn, %3 fields, %4 texts, %5 lists with a current row, %6 scrolled")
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

    // 3. The keyboard on each control in turn, across the refreshes; a field is typed into first and
    // keeps its words, its caret and its selection too.
    for (const QPointer<QWidget>& control : controls) {
        if (!top) break;
        if (!control || !shown(control, top)) continue;
        const QString name = describe(control);
        control->setFocus((control->focusPolicy() & Qt::TabFocus) ? Qt::TabFocusReason : Qt::MouseFocusReason);
        // A control may hand the keyboard to its focus proxy: the one that has it is what must keep it.
        const QPointer<QWidget> holder = QApplication::focusWidget();
        if (!holder || (holder != control && holder != control->focusProxy())) continue;
        QString text, caret;
        if (editable(control)) {
            QTest::keyClicks(control, QStringLiteral("Kept"));
            settle(top);
            if (!control) {
                problems << QStringLiteral("a field was deleted by typing into it: %1").arg(name);
                continue;
            }
            // A search narrows what the screen shows, by design: what its words took away is no loss.
            const qsizetype before = kept.size();
            kept.removeIf([&](const Kept& entry) { return !entry.widget || !shown(entry.widget, top); });
            if (kept.size() != before) qInfo().noquote() << QStringLiteral("typing into %1 narrowed the screen by %2 controls").arg(name).arg(before - kept.size());
            placeCaret(control);
            typed.append({control, textOf(control), name});
            text = textOf(control);
            caret = caretOf(control);
        }
        problems << refreshes(top, [&](const QString& how) -> QString {
            if (!control) return QStringLiteral("deleted by %1 while it had the keyboard: %2").arg(how, name);
            if (QApplication::focusWidget() != holder)
                return QStringLiteral("lost the keyboard to %1 after %2: %3")
                    .arg(QApplication::focusWidget() ? describe(QApplication::focusWidget()) : QStringLiteral("nothing"), how, name);
            if (!caret.isEmpty() && textOf(control) != text)
                return QStringLiteral("typed text changed by %1 (\"%2\" -> \"%3\"): %4").arg(how, text, textOf(control), name);
            if (!caret.isEmpty() && caretOf(control) != caret)
                return QStringLiteral("the caret moved after %1 (%2 -> %3): %4").arg(how, caret, caretOf(control), name);
            return {};
        });
    }

    // 4. The route's popup, if it has one, open through the refreshes.
    if (top) problems << popupHolds(top, within);

    // 5. Every field as typed into, some of every text selected, with the keyboard elsewhere: the words,
    // the carets and the selections.
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    QStringList carets;
    for (Typed& entry : typed) {
        if (entry.field) entry.text = textOf(entry.field);
        // Out of the keyboard a line keeps its caret, not its selection (Qt drops it by design).
        carets << (entry.field ? caretOf(entry.field).section(QLatin1Char(','), 0, 0) : QString());
    }
    for (const QPointer<QWidget>& text : texts) {
        if (!text || !top || !shown(text, top)) continue;
        selectSome(text);
        if (const QString chosen = selectionOf(text); !chosen.isEmpty()) selected.append({text, chosen, describe(text)});
    }
    problems << refreshes(top, [&](const QString& how) -> QString {
        QStringList lost;
        for (qsizetype i = 0; i < typed.size(); ++i) {
            const Typed& entry = typed.at(i);
            if (!entry.field) lost << QStringLiteral("a field with typed text was deleted by %1: %2").arg(how, entry.name);
            else if (textOf(entry.field) != entry.text)
                lost << QStringLiteral("typed text changed by %1 (\"%2\" -> \"%3\"): %4").arg(how, entry.text, textOf(entry.field), entry.name);
            else if (caretOf(entry.field).section(QLatin1Char(','), 0, 0) != carets.at(i))
                lost << QStringLiteral("the caret moved after %1 (%2 -> %3): %4").arg(how, carets.at(i), caretOf(entry.field), entry.name);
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

QStringList RefreshKeepsCase::popupHolds(const QPointer<QWidget>& top, QWidget* within) {
    // The controls kept since the screen settled (the records of the workspace; not the ones the
    // changed answers added, which come and go by design).
    QList<QPointer<QWidget>> candidates;
    for (const Kept& entry : std::as_const(kept))
        if (!within || within->isAncestorOf(entry.widget)) candidates.append(entry.widget);
    // The buttons that open a menu first (the kit's menu buttons, an approval card's "More choices", a
    // card's own menu), then the menu key on every other control but the text fields (Qt's own edit menu).
    const auto opensMenu = [](const QWidget* control) {
        return control->inherits("QLMenuButton") || control->objectName() == u"approval.more" || control->objectName() == u"chat.card.actions";
    };
    std::stable_partition(candidates.begin(), candidates.end(), [&](const QPointer<QWidget>& control) { return opensMenu(control); });
    QPointer<QWidget> popup;
    QString on;
    for (const QPointer<QWidget>& control : candidates) {
        if (!control || !shown(control, top)) continue;
        if (opensMenu(control)) {
            control->setFocus(Qt::TabFocusReason);
            QTest::keyClick(control, Qt::Key_Space);
            QCoreApplication::processEvents();
            popup = QApplication::activePopupWidget();
        } else if (!editable(control) && !selectable(control) && !qobject_cast<QLineEdit*>(control.data())) {
            control->setFocus(Qt::TabFocusReason);
            popup = openMenu(control);
        }
        if (popup) {
            on = describe(control);
            break;
        }
    }
    if (!popup) {
        qInfo().noquote() << "no popup opens on this screen";
        return {};
    }
    qInfo().noquote() << QStringLiteral("a popup opened on %1").arg(on);
    QStringList problems = refreshes(top, [&](const QString& how) -> QString {
        if (!popup) return QStringLiteral("the popup opened on %1 was deleted by %2").arg(on, how);
        if (!popup->isVisible()) return QStringLiteral("the popup opened on %1 closed after %2").arg(on, how);
        return {};
    });
    if (popup) popup->close();
    return problems;
}

QStringList RefreshKeepsCase::report(QStringList problems) {
    problems.removeAll(QString());
    for (const QString& problem : problems) qWarning().noquote() << problem;
    return problems;
}

QList<QWidget*> RefreshKeepsCase::shownOf(QWidget* top, const char* className) {
    QList<QWidget*> found;
    for (QWidget* widget : top->findChildren<QWidget*>())
        if (widget->inherits(className) && shown(widget, top)) found.append(widget);
    return found;
}
