#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLText.h"
#include "tests/support/TestMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QTest>

namespace {

// A page that carries a heading of its own.
struct Titled {
    QString title;
};

// A route of its own type beside the plain text routes.
struct FormRoute {
    int number = 0;
};

QString textOf(QWidget* page) {
    auto* label = qobject_cast<QLabel*>(page);
    return label ? label->text() : QString();
}

QString textOf(QWidget* bar, const char* name) {
    auto* text = bar->findChild<QLText*>(QLatin1String(name));
    return text ? text->text() : QStringLiteral("(none)");
}

}

class TestNavStack : public QObject {
    Q_OBJECT

    // A stack with a text destination and a form destination whose page has a line edit.
    static std::unique_ptr<NavStack> makeStack() {
        auto stack = std::make_unique<NavStack>(new QLabel(QStringLiteral("root")));
        stack->addDestination<QString>([](const QString& id) { return new QLabel(QStringLiteral("bot ") + id); });
        stack->addDestination<FormRoute>([](const FormRoute& route) {
            auto* page = new QWidget;
            page->setObjectName(QStringLiteral("form%1").arg(route.number));
            auto* field = new QLineEdit(page);
            field->setObjectName(QStringLiteral("field"));
            (new QVBoxLayout(page))->addWidget(field);
            return page;
        });
        stack->resize(300, 200);
        return stack;
    }

private Q_SLOTS:
    void pushAndPopFollowThePath() {
        auto stack = makeStack();
        QSignalSpy changed(stack.get(), &NavStack::pathChanged);
        QVERIFY(stack->push(QStringLiteral("b1")));
        QVERIFY(stack->push(FormRoute{7}));
        QCOMPARE(stack->depth(), 2);
        QCOMPARE(stack->path().first().toString(), QStringLiteral("b1"));
        QVERIFY(stack->isTop<FormRoute>());
        QCOMPARE(stack->topRoute().value<FormRoute>().number, 7);
        QCOMPARE(stack->currentWidget(), stack->top());

        // A route type without a maker pushes nothing.
        QVERIFY(!stack->push(42));
        QCOMPARE(stack->depth(), 2);

        QPointer<QWidget> form = stack->top();
        QVERIFY(stack->pop());
        QCOMPARE(textOf(stack->currentWidget()), QStringLiteral("bot b1"));
        QTRY_VERIFY(form.isNull());  // the popped page is destroyed
        QVERIFY(stack->pop());
        QCOMPARE(stack->currentWidget(), stack->root());
        QVERIFY(!stack->pop());  // the root stays
        QCOMPARE(changed.count(), 4);
    }

    // A page's heading for standing alone hides once the page is pushed (the bar names it), so the
    // title shows once; the same page standing alone keeps it, as does a heading nobody marked.
    void aPushedPageIsNamedOnce() {
        auto stack = makeStack();
        stack->addDestination<Titled>([](const Titled& route) {
            auto* page = new QWidget;
            page->setWindowTitle(route.title);
            auto* heading = new QLText(route.title, QFont(), QLText::Tone::primary, 1, page);
            heading->setObjectName(QStringLiteral("heading"));
            heading->setProperty(NavStack::pageHeadingProperty, true);
            auto* other = new QLText(QStringLiteral("Your processes"), QFont(), QLText::Tone::primary, 1, page);
            other->setObjectName(QStringLiteral("other"));
            auto* column = new QVBoxLayout(page);
            column->addWidget(heading);
            column->addWidget(other);
            return page;
        });
        stack->show();
        QVERIFY(stack->push(Titled{QStringLiteral("Tools")}));
        QCOMPARE(textOf(stack->bar(), "nav.title"), QStringLiteral("Tools"));
        QVERIFY(stack->top()->findChild<QWidget*>(QStringLiteral("heading"))->isHidden());
        QVERIFY(!stack->top()->findChild<QWidget*>(QStringLiteral("other"))->isHidden());

        QWidget alone;
        auto* heading = new QLText(QStringLiteral("Tools"), QFont(), QLText::Tone::primary, 1, &alone);
        heading->setProperty(NavStack::pageHeadingProperty, true);
        alone.show();
        QVERIFY(heading->isVisible());
    }

    void dismissPopsOnlyTheTopPage() {
        auto stack = makeStack();
        stack->push(QStringLiteral("b1"));
        QWidget* first = stack->top();
        stack->push(QStringLiteral("b2"));
        // A late dismiss of a covered page removes nothing the user opened since.
        QVERIFY(!stack->dismiss(first));
        QVERIFY(!stack->dismiss(stack->root()));
        QCOMPARE(stack->depth(), 2);
        QVERIFY(stack->dismiss(stack->top()));
        QCOMPARE(stack->top(), first);
        stack->popToRoot();
        QCOMPARE(stack->depth(), 0);
        QCOMPARE(stack->currentWidget(), stack->root());
    }

    void aDestroyedPageLeavesThePath() {
        auto stack = makeStack();
        stack->push(QStringLiteral("b1"));
        stack->push(QStringLiteral("b2"));
        delete stack->top();
        QCOMPARE(stack->depth(), 1);
        QCOMPARE(textOf(stack->currentWidget()), QStringLiteral("bot b1"));
    }

    void escapeAndAltLeftGoBack() {
        auto stack = makeStack();
        stack->show();
        QVERIFY(QTest::qWaitForWindowExposed(stack.get()));
        stack->push(QStringLiteral("b1"));
        stack->push(FormRoute{1});
        auto* field = stack->top()->findChild<QLineEdit*>(QStringLiteral("field"));
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(stack->depth(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(stack->depth(), 0);
        // At the root the keys do nothing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(stack->currentWidget(), stack->root());
    }

    void aPagesOwnEscapeWins() {
        auto stack = makeStack();
        stack->show();
        QVERIFY(QTest::qWaitForWindowExposed(stack.get()));
        stack->push(QStringLiteral("b1"));
        stack->push(FormRoute{2});
        QWidget* form = stack->top();
        int cancels = 0;
        auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), form);
        cancel->setContext(Qt::WidgetWithChildrenShortcut);
        connect(cancel, &QShortcut::activated, form, [&cancels] { ++cancels; });
        auto* field = form->findChild<QLineEdit*>(QStringLiteral("field"));
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(cancels, 1);
        QCOMPARE(stack->depth(), 2);
    }

    // A pushed page gets the bar: back with the title of the page below (the chevron alone when that
    // page has none), its own title, and its toolbar item, which goes back into the page when covered.
    void barShowsTheWayBackAndTheTitle() {
        auto stack = makeStack();
        stack->root()->setWindowTitle(QStringLiteral("Bots"));
        stack->show();
        QVERIFY(QTest::qWaitForWindowExposed(stack.get()));
        QVERIFY(!stack->bar()->isVisible());
        QCOMPARE(stack->root()->geometry().top(), 0);

        auto* page = new QWidget;
        page->setWindowTitle(QStringLiteral("What I help with"));
        auto* save = new QPushButton(QStringLiteral("Save"), page);
        page->setProperty(NavStack::toolbarItemProperty, QVariant::fromValue<QWidget*>(save));
        stack->addDestination<FormRoute>([page](const FormRoute&) { return page; });
        stack->push(FormRoute{1});
        auto* bar = stack->bar();
        QVERIFY(bar->isVisible());
        QCOMPARE(textOf(bar, "nav.back.title"), QStringLiteral("Bots"));
        QCOMPARE(textOf(bar, "nav.title"), QStringLiteral("What I help with"));
        QCOMPARE(save->parentWidget()->parentWidget(), bar);  // in the bar's trailing slot
        QVERIFY(save->isVisible());
        QVERIFY(page->geometry().top() >= bar->height());  // the page starts under the bar

        // A later title change shows at once.
        page->setWindowTitle(QStringLiteral("Purpose"));
        QCOMPARE(textOf(bar, "nav.title"), QStringLiteral("Purpose"));

        // Covered by an untitled page: back shows the chevron alone, named "Back"; the item goes home.
        stack->addDestination<FormRoute>([](const FormRoute&) { return new QWidget; });
        stack->push(FormRoute{2});
        QCOMPARE(textOf(bar, "nav.back.title"), QStringLiteral("Purpose"));
        QCOMPARE(save->parentWidget(), page);
        QVERIFY(!save->isVisible());
        QCOMPARE(bar->findChild<QAbstractButton*>("nav.back")->accessibleName(), QStringLiteral("Purpose"));
        stack->top()->setWindowTitle(QString());
        QCOMPARE(textOf(bar, "nav.title"), QString());

        // The back button pops; at the root the bar leaves.
        bar->findChild<QAbstractButton*>("nav.back")->click();
        QCOMPARE(stack->top(), page);
        QCOMPARE(save->parentWidget()->parentWidget(), bar);
        stack->root()->setWindowTitle(QString());
        QVERIFY(!bar->findChild<QWidget*>("nav.back.title")->isVisible());
        QCOMPARE(bar->findChild<QAbstractButton*>("nav.back")->accessibleName(), QStringLiteral("Back"));
        bar->findChild<QAbstractButton*>("nav.back")->click();
        QCOMPARE(stack->depth(), 0);
        QVERIFY(!bar->isVisible());
        QTRY_VERIFY(!save->isVisible());
    }

    // A page with a stack of its own, or a stack pushed as the page itself (a library whose items
    // push on it): while that inner stack has pages pushed, only its bar shows, and its root takes
    // the title of the page that holds it.
    void nestedStacksShowOneBar_data() {
        QTest::addColumn<bool>("stackIsThePage");
        QTest::newRow("held by a page") << false;
        QTest::newRow("pushed as the page") << true;
    }
    void nestedStacksShowOneBar() {
        QFETCH(bool, stackIsThePage);
        auto outer = makeStack();
        outer->root()->setWindowTitle(QStringLiteral("Bots"));
        QPointer<NavStack> inner;
        outer->addDestination<FormRoute>([&inner, stackIsThePage](const FormRoute&) -> QWidget* {
            inner = new NavStack(new QWidget);
            inner->addDestination<QString>([](const QString& title) {
                auto* page = new QWidget;
                page->setWindowTitle(title);
                return page;
            });
            if (stackIsThePage) {
                inner->setWindowTitle(QStringLiteral("Ledger"));
                return inner;
            }
            auto* holder = new QWidget;
            holder->setWindowTitle(QStringLiteral("Ledger"));
            (new QVBoxLayout(holder))->addWidget(inner);
            return holder;
        });
        outer->show();
        QVERIFY(QTest::qWaitForWindowExposed(outer.get()));
        outer->push(FormRoute{1});
        QVERIFY(outer->bar()->isVisible());
        QCOMPARE(textOf(outer->bar(), "nav.title"), QStringLiteral("Ledger"));

        inner->push(QStringLiteral("Schedules"));
        QVERIFY(!outer->bar()->isVisible());
        QVERIFY(inner->bar()->isVisible());
        QCOMPARE(textOf(inner->bar(), "nav.back.title"), QStringLiteral("Ledger"));
        QCOMPARE(textOf(inner->bar(), "nav.title"), QStringLiteral("Schedules"));

        inner->pop();
        QVERIFY(outer->bar()->isVisible());
        QVERIFY(!inner->bar()->isVisible());
    }
};

QL_TEST(TestNavStack)
#include "tst_NavStack.moc"
