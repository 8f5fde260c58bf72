#include "Quorlith/Design/NavStack.h"
#include "tests/support/TestMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A route of its own type beside the plain text routes.
struct FormRoute {
    int number = 0;
};

QString textOf(QWidget* page) {
    auto* label = qobject_cast<QLabel*>(page);
    return label ? label->text() : QString();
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
};

QL_TEST(TestNavStack)
#include "tst_NavStack.moc"
