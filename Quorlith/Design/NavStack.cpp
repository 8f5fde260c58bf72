#include "Quorlith/Design/NavStack.h"

#include <QApplication>
#include <QKeyEvent>

NavStack::NavStack(QWidget* root, QWidget* parent) : QStackedWidget(parent), root_(root) {
    // The stack takes the focus when a click lands on a page without controls, so its keys still work.
    setFocusPolicy(Qt::ClickFocus);
    addWidget(root_);
    setCurrentWidget(root_);
}

NavStack::~NavStack() {
    // The pages die with the stack's children, after its own members: they must not call back.
    for (const Entry& entry : pages_) {
        if (entry.page) entry.page->disconnect(this);
    }
}

void NavStack::keepFocusInside() {
    QWidget* focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused)) return;
    setFocus(Qt::OtherFocusReason);
}

bool NavStack::push(const QVariant& route) {
    const auto maker = makers_.find(route.metaType().id());
    if (maker == makers_.end()) return false;
    QWidget* page = maker->second(route);
    if (!page) return false;
    pages_.append(Entry{route, page});
    addWidget(page);
    setCurrentWidget(page);
    // A page destroyed by someone else leaves the path with it.
    // (A widget announces its end before its guards are cleared, so the pointer is compared as well.)
    connect(page, &QObject::destroyed, this, [this, page] {
        const qsizetype before = pages_.size();
        pages_.removeIf([page](const Entry& entry) { return entry.page.isNull() || entry.page.data() == page; });
        if (pages_.size() != before) Q_EMIT pathChanged();
    });
    keepFocusInside();
    Q_EMIT pathChanged();
    return true;
}

bool NavStack::pop() {
    if (pages_.isEmpty()) return false;
    removeTop();
    keepFocusInside();
    Q_EMIT pathChanged();
    return true;
}

bool NavStack::dismiss(QWidget* page) {
    if (!page || pages_.isEmpty() || pages_.last().page != page) return false;
    return pop();
}

void NavStack::popToRoot() {
    if (pages_.isEmpty()) return;
    while (!pages_.isEmpty()) removeTop();
    keepFocusInside();
    Q_EMIT pathChanged();
}

void NavStack::removeTop() {
    const Entry entry = pages_.takeLast();
    setCurrentWidget(top());
    if (entry.page) {
        entry.page->disconnect(this);
        removeWidget(entry.page);
        // Later: the page may be the sender of the signal that asked for the pop.
        entry.page->deleteLater();
    }
}

QList<QVariant> NavStack::path() const {
    QList<QVariant> routes;
    routes.reserve(pages_.size());
    for (const Entry& entry : pages_) routes.append(entry.route);
    return routes;
}

QWidget* NavStack::top() const {
    for (auto entry = pages_.crbegin(); entry != pages_.crend(); ++entry) {
        if (entry->page) return entry->page;
    }
    return root_;
}

QVariant NavStack::topRoute() const {
    return pages_.isEmpty() ? QVariant() : pages_.last().route;
}

void NavStack::keyPressEvent(QKeyEvent* event) {
    const bool escape = event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
    const bool altLeft = event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier;
    if ((escape || altLeft) && pop()) {
        event->accept();
        return;
    }
    QStackedWidget::keyPressEvent(event);
}

#include "moc_NavStack.cpp"
