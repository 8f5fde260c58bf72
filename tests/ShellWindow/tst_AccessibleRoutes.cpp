#include "Quorlith/Navigation/Route.h"
#include "Quorlith/Shell/MacMainView.h"
#include "Quorlith/Shell/RouteTable.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AppContext.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/MainWindowWorld.h"
#include "tests/support/RouteSamples.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QTest>

#include <algorithm>

namespace {

// Roles a person acts on: each must be reachable with Tab and say what it is.
bool isControl(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonMenu:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::PageTab:
    case QAccessible::Link: return true;
    default: return false;
    }
}

QString accessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name).trimmed() : QString();
}

QAccessible::Role roleOf(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->role() : QAccessible::NoRole;
}

// Enough to find a widget in the code: its class, its name if any, and the named screen it sits in.
QString describe(QWidget* widget) {
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty()) text += QLatin1Char('#') + widget->objectName();
    const QString tip = widget->toolTip();
    if (!tip.isEmpty()) text += QStringLiteral(" (tooltip \"%1\")").arg(tip);
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        const QString name = QString::fromLatin1(up->metaObject()->className());
        if (!name.startsWith(QLatin1Char('Q'))) {
            text += QStringLiteral(" in ") + name;
            break;
        }
    }
    return text;
}

bool shown(QWidget* widget, QWidget* top) {
    return widget->isVisibleTo(top) && widget->isEnabled() && widget->window() == top->window();
}

// Runs events until the screen stops adding widgets (its stores answered): the same widget count over
// a quarter of a second of events, at most a few seconds in all.
void settle(QWidget* top) {
    qsizetype last = -1;
    QElapsedTimer still;
    waitUntil(
        [&] {
            const qsizetype now = top->findChildren<QWidget*>().size();
            if (now != last) {
                last = now;
                still.start();
            }
            return still.elapsed() >= 250;
        }, QLTest::waitMs);
}

// What a keyboard or screen-reader user cannot do on the window `top` shows now: controls Tab never
// reaches, focusable controls and list rows without a name, and a control that keeps Tab for itself.
QStringList problemsOf(QWidget* top) {
    QStringList problems;
    top->activateWindow();
    if (!QTest::qWaitForWindowActive(top)) return {QStringLiteral("the window never became active")};
    settle(top);

    // Tab from the window's first control round the chain, as a person would.
    QSet<QWidget*> reached;
    QWidget* first = nullptr;
    top->setFocus(Qt::TabFocusReason);
    QTest::keyClick(top, Qt::Key_Tab);
    for (int step = 0; step < 600; ++step) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus) break;
        if (focus == first) break;
        if (!first) first = focus;
        if (reached.contains(focus)) {
            // Back at a control met before but not at the first: the chain loops inside a part.
            problems << QStringLiteral("Tab goes round in circles after %1").arg(describe(focus));
            break;
        }
        reached.insert(focus);
        QTest::keyClick(focus, Qt::Key_Tab);
        // Focus that stays put is a control keeping Tab for itself, unless there is nowhere else to
        // go: a window whose only stop is one control (or the window itself).
        const auto elsewhere = [&](QWidget* widget) {
            return widget != focus && shown(widget, top) && (widget->focusPolicy() & Qt::TabFocus);
        };
        const QList<QWidget*> all = top->findChildren<QWidget*>();
        if (QApplication::focusWidget() == focus && focus != top && std::any_of(all.begin(), all.end(), elsewhere)) {
            problems << QStringLiteral("keeps Tab for itself: %1").arg(describe(focus));
            break;
        }
    }

    const QList<QWidget*> widgets = top->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if (!shown(widget, top)) continue;
        const QAccessible::Role role = roleOf(widget);
        // A hand over it says it is pressed with the mouse; it is pressed from the keyboard too.
        const bool clickable = widget->testAttribute(Qt::WA_SetCursor) && widget->cursor().shape() == Qt::PointingHandCursor;
        const bool control = isControl(role) || clickable || reached.contains(widget);
        if (!control) continue;
        if ((isControl(role) || clickable) && !reached.contains(widget))
            problems << QStringLiteral("not reached with Tab: %1").arg(describe(widget));
        if (accessibleName(widget).isEmpty() && !qobject_cast<QAbstractItemView*>(widget))
            problems << QStringLiteral("no accessible name: %1").arg(describe(widget));
    }
    for (auto* list : top->findChildren<QAbstractItemView*>()) {
        if (!shown(list, top) || !list->model()) continue;
        if (accessibleName(list).isEmpty()) problems << QStringLiteral("list without a name: %1").arg(describe(list));
        QAbstractItemModel* model = list->model();
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, list->rootIndex());
            if (index.data(Qt::AccessibleTextRole).toString().trimmed().isEmpty() &&
                index.data(Qt::DisplayRole).toString().trimmed().isEmpty()) {
                problems << QStringLiteral("row %1 says nothing: %2").arg(row).arg(describe(list));
                break;
            }
        }
    }
    problems.removeDuplicates();
    return problems;
}

}

// Every screen of the route table, opened in a real main window over the test world: each control is
// reached with Tab and has an accessible name, each list row has a text.
class TestAccessibleRoutes : public QObject, MainWindowWorld {
    Q_OBJECT
    TestPreferences preferences;

private Q_SLOTS:
    void init() {
        make();
        world->service().on("GET", "/api/world/state",
                            FakeService::Response::json(R"({"enabled":true,"agents":[{"id":"agent-ledger","name":"Ledger"}]})"));
        QVERIFY(open());
    }
    void cleanup() { close(); }

    void everyControlIsReachedAndNamed_data() {
        addBuiltRouteRows();
    }

    void everyControlIsReachedAndNamed() {
        QFETCH(Route, route);
        QStringList problems;
        if (route.kind == Route::Kind::place) {
            window->open(route);
            problems = problemsOf(view.get());
        } else {
            QPointer<QDialog> sheet = window->present(route, view.get());
            QVERIFY(sheet);
            problems = problemsOf(sheet);
            if (sheet) sheet->done(QDialog::Rejected);
        }
        for (const QString& problem : problems) qWarning().noquote() << problem;
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 problems").arg(problems.size())));
    }
};

QL_TEST(TestAccessibleRoutes)
#include "tst_AccessibleRoutes.moc"
