#include "Quorlith/Design/NavStack.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace {
constexpr int barHeight = 44;
}  // namespace

// The bar above a pushed page:  [ < previous title ]  title  [ toolbar item ]
// The back button and the trailing slot take equal widths, so the title stays centred.
class NavStack::Bar final : public QWidget {
public:
    explicit Bar(NavStack* stack) : QWidget(stack) {
        setObjectName(QStringLiteral("nav.bar"));
        setFixedHeight(barHeight);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 16, 0);
        row->setSpacing(8);

        back = makeBackButton(QString(), QLFont::body(), 14, this, &backText);
        backText->setObjectName(QStringLiteral("nav.back.title"));
        back->setObjectName(QStringLiteral("nav.back"));
        connect(back, &QAbstractButton::clicked, stack, &NavStack::pop);

        leading = new QWidget(this);
        auto* leadingRow = new QHBoxLayout(leading);
        leadingRow->setContentsMargins(0, 0, 0, 0);
        leadingRow->addWidget(back);
        leadingRow->addStretch(1);
        row->addWidget(leading, 1);

        title = new QLText(QString(), QLFont::headline(), QLText::Tone::primary, 1, this);
        title->setObjectName(QStringLiteral("nav.title"));
        row->addWidget(title, 0, Qt::AlignCenter);

        trailingBox = new QWidget(this);
        trailing = new QHBoxLayout(trailingBox);
        trailing->setContentsMargins(0, 0, 0, 0);
        trailing->addStretch(1);
        row->addWidget(trailingBox, 1);
    }

    QLRowButton* back;
    QLText* backText;
    QLText* title;
    QWidget* leading;
    QWidget* trailingBox;
    QHBoxLayout* trailing;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Color::paper());
        painter.fillRect(QRect(0, height() - 1, width(), 1), Color::separator());
    }
};

NavStack::NavStack(QWidget* root, QWidget* parent) : QStackedWidget(parent), root_(root) {
    // The stack takes the focus when a click lands on a page without controls, so its keys still work.
    setFocusPolicy(Qt::ClickFocus);
    addWidget(root_);
    setCurrentWidget(root_);
    bar_ = new Bar(this);
    bar_->hide();
    root_->installEventFilter(this);
    if (parent) parent->installEventFilter(this);
}

NavStack::~NavStack() {
    // The pages die with the stack's children, after its own members: they must not call back.
    for (const Entry& entry : pages_) {
        if (entry.page) entry.page->disconnect(this);
    }
}

void NavStack::setBarShown(bool shown) {
    if (barShown_ == shown) return;
    barShown_ = shown;
    updateBar();
}

QWidget* NavStack::bar() const { return barShown_ ? bar_ : nullptr; }

void NavStack::hideHeadings(QWidget& page) {
    const auto mark = [](const QWidget* widget) { return widget->property(pageHeadingProperty).toBool(); };
    if (mark(&page)) page.hide();
    for (QWidget* widget : page.findChildren<QWidget*>())
        if (mark(widget)) widget->hide();
}

QWidget* NavStack::toolbarItem(const QWidget* page) {
    return page ? page->property(toolbarItemProperty).value<QWidget*>() : nullptr;
}

QLRowButton* NavStack::makeBackButton(const QString& text, const QFont& font, int chevronSize, QWidget* parent,
                                      QLText** words) {
    auto* label = new QWidget;
    auto* line = new QHBoxLayout(label);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(4);
    line->addWidget(new QLGlyph(SymbolName("chevron.left"), chevronSize, false, label), 0, Qt::AlignVCenter);
    auto* shown = new QLText(text, font, QLText::Tone::primary, 1, label);
    line->addWidget(shown, 0, Qt::AlignVCenter);
    if (words) *words = shown;
    return new QLRowButton(label, parent);
}

QString NavStack::titleOf(const QWidget* page) const {
    if (!page) return {};
    if (!page->windowTitle().isEmpty() || page != root_) return page->windowTitle();
    // A root without a title of its own stands for the stack's own title, else the page that holds the
    // stack (a bot's page holds the stack of its row pages); the search ends at the window.
    for (const QWidget* above = this; above; above = above->isWindow() ? nullptr : above->parentWidget())
        if (!above->windowTitle().isEmpty()) return above->windowTitle();
    return {};
}

bool NavStack::innerStackShowsBar() const {
    const QWidget* shown = top();
    if (!shown) return false;
    // The shown page may hold a stack, or be one (a list whose items push on their own stack).
    if (const auto* itself = qobject_cast<const NavStack*>(shown); itself && itself != this && itself->barShown_ && itself->depth() > 0)
        return true;
    const auto inner = shown->findChildren<NavStack*>();
    return std::any_of(inner.begin(), inner.end(), [](const NavStack* stack) {
        return stack->barShown_ && stack->depth() > 0;
    });
}

void NavStack::updateBar() {
    const bool show = barShown_ && !pages_.isEmpty() && !innerStackShowsBar();
    takeBackToolbarItem();
    if (show) {
        const QWidget* below = pages_.size() > 1 ? pages_.at(pages_.size() - 2).page.data() : root_;
        const QString backTitle = titleOf(below);
        bar_->backText->setText(backTitle);
        bar_->backText->setVisible(!backTitle.isEmpty());
        bar_->back->setAccessibleName(backTitle.isEmpty() ? QStringLiteral("Back") : backTitle);
        bar_->back->setToolTip(QStringLiteral("Back"));
        bar_->title->setText(titleOf(top()));
        lendToolbarItem(top());
        bar_->setGeometry(0, 0, width(), barHeight);
        bar_->raise();
    }
    bar_->setVisible(show);
    setContentsMargins(0, show ? barHeight : 0, 0, 0);
    // An outer stack shows its own bar only while this one shows none.
    for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
        if (auto* outer = qobject_cast<NavStack*>(above)) {
            outer->updateBar();
            break;
        }
    }
}

void NavStack::lendToolbarItem(QWidget* page) {
    QWidget* item = toolbarItem(page);
    if (!item) return;
    lent_ = item;
    lender_ = page;
    bar_->trailing->addWidget(item, 0, Qt::AlignVCenter);
    item->show();
}

void NavStack::takeBackToolbarItem() {
    if (!lent_) return;
    QWidget* item = lent_;
    lent_ = nullptr;
    bar_->trailing->removeWidget(item);
    // Back with its page, hidden until the page is on top again; it dies with the page.
    if (lender_) {
        item->hide();
        item->setParent(lender_);
    } else {
        item->deleteLater();
    }
    lender_ = nullptr;
}

void NavStack::resizeEvent(QResizeEvent* event) {
    QStackedWidget::resizeEvent(event);
    bar_->setGeometry(0, 0, width(), barHeight);
}

bool NavStack::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowTitleChange) updateBar();
    return QStackedWidget::eventFilter(watched, event);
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
    // Whatever bar stands over the stack (its own, or its host's) names the pushed page.
    hideHeadings(*page);
    addWidget(page);
    setCurrentWidget(page);
    // A page destroyed by someone else leaves the path with it.
    // (A widget announces its end before its guards are cleared, so the pointer is compared as well.)
    connect(page, &QObject::destroyed, this, [this, page] {
        const qsizetype before = pages_.size();
        pages_.removeIf([page](const Entry& entry) { return entry.page.isNull() || entry.page.data() == page; });
        if (pages_.size() != before) {
            updateBar();
            Q_EMIT pathChanged();
        }
    });
    page->installEventFilter(this);
    updateBar();
    keepFocusInside();
    Q_EMIT pathChanged();
    return true;
}

bool NavStack::pop() {
    if (pages_.isEmpty()) return false;
    removeTop();
    updateBar();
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
    updateBar();
    keepFocusInside();
    Q_EMIT pathChanged();
}

void NavStack::removeTop() {
    if (lender_ == pages_.last().page) takeBackToolbarItem();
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
