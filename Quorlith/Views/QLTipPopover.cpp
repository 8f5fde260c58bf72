#include "Quorlith/Views/QLTipPopover.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Views/QLTips.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int tipGap = 6;     // between the control and the card
constexpr int tipMargin = 8;  // the card keeps this far inside the window

// Screen readers hear the card as a help balloon named by its title.
QAccessibleInterface* popoverFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("QLTipPopover") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::HelpBalloon);
    return nullptr;
}
}  // namespace

QLTipPopover::QLTipPopover(Preferences& preferences, QList<QLTip> group, qsizetype member, QWidget* anchor)
    : QFrame(anchor), preferences_(preferences), group_(std::move(group)), member_(member), anchor_(anchor) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(popoverFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled)
    setObjectName(QStringLiteral("tip.popover.") + tip().id);
    setAccessibleName(tip().title);
    setAccessibleDescription(tip().message);
    setAttribute(Qt::WA_StyledBackground, false);
    hide();
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(14, 12, 8, 12);
    line->setSpacing(10);
    auto* words = new QVBoxLayout;
    words->setSpacing(3);
    words->addWidget(new QLText(tip().title, QLFont::headline(), QLText::Tone::primary, 0, this));
    words->addWidget(new QLText(tip().message, QLFont::subheadline(), QLText::Tone::secondary, 0, this));
    line->addLayout(words, 1);
    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("tip.popover.close"));
    close_->setAutoRaise(true);
    close_->setFocusPolicy(Qt::StrongFocus);
    close_->setAccessibleName(QStringLiteral("Close tip"));
    close_->setToolTip(QStringLiteral("Close tip"));
    close_->setIcon(QIcon(Glyphs::pixmap("xmark", 12, Color::tertiary(), devicePixelRatioF())));
    connect(close_, &QToolButton::clicked, this, &QLTipPopover::dismiss);
    line->addWidget(close_, 0, Qt::AlignTop);
    setFixedWidth(280);
    anchor->installEventFilter(this);
    // Laid over the window later, the card still goes with its control.
    connect(anchor, &QObject::destroyed, this, &QObject::deleteLater);
    // The switch turned off puts the card away at once.
    connect(&preferences_, &Preferences::changed, this, [this](const QString& key) {
        if (key == QLTips::showKey && !QLTips::on(preferences_)) dismiss();
    });
    if (anchor->isVisible()) QMetaObject::invokeMethod(this, &QLTipPopover::offer, Qt::QueuedConnection);
}

QLTipPopover::~QLTipPopover() { qApp->removeEventFilter(this); }

QList<QLTipPopover*> QLTipPopover::attachGroup(Preferences& preferences, const QList<QLTip>& group, const QList<QWidget*>& anchors) {
    QList<QLTipPopover*> made;
    auto turn = std::make_shared<Turn>();
    for (qsizetype i = 0; i < group.size() && i < anchors.size(); ++i)
        if (anchors.at(i)) {
            made.append(new QLTipPopover(preferences, group, i, anchors.at(i)));
            made.last()->turn_ = turn;
        }
    return made;
}

void QLTipPopover::offer() {
    if (done_ || !anchor_ || !anchor_->isVisible()) return;
    if (turn_ && turn_->open && turn_->open != this) return;
    const QLTip* current = QLTips::current(preferences_, group_);
    if (!current || current->id != tip().id) return;
    // Over the control's window, not inside the control: the card is wider than most controls.
    window_ = anchor_->window();
    if (parentWidget() != window_) setParent(window_);
    adjustSize();
    place();
    show();
    raise();
    QWidget::setTabOrder(anchor_, close_);
    window_->installEventFilter(this);
    qApp->installEventFilter(this);
    done_ = true;
    if (turn_) turn_->open = this;
    QLTips::markShown(preferences_, tip().id);
}

void QLTipPopover::place() {
    if (!anchor_ || !window_) return;
    const QRect at(anchor_->mapTo(window_, QPoint(0, 0)), anchor_->size());
    // The message wraps inside the card's fixed width: its height is the one for that width.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : sizeHint().height();
    const QSize size(width(), height);
    int x = at.center().x() - size.width() / 2;
    x = std::clamp(x, tipMargin, std::max(tipMargin, window_->width() - size.width() - tipMargin));
    // Below the control when there is room, else above it (a composer sits at the window's foot).
    int y = at.bottom() + 1 + tipGap;
    if (y + size.height() > window_->height() - tipMargin) y = std::max(tipMargin, at.top() - tipGap - size.height());
    setGeometry(QRect(QPoint(x, y), QSize(width(), size.height())));
}

void QLTipPopover::dismiss() {
    if (!isVisible()) return;
    qApp->removeEventFilter(this);
    if (window_) window_->removeEventFilter(this);
    const bool hadFocus = close_->hasFocus();
    hide();
    // The group's next tip may come up the next time its control shows.
    if (turn_ && turn_->open == this) turn_->open = nullptr;
    if (hadFocus && anchor_) anchor_->setFocus(Qt::OtherFocusReason);
}

bool QLTipPopover::eventFilter(QObject* watched, QEvent* event) {
    if (watched == anchor_) {
        switch (event->type()) {
        case QEvent::Show: QMetaObject::invokeMethod(this, &QLTipPopover::offer, Qt::QueuedConnection); break;
        case QEvent::Hide: dismiss(); break;
        case QEvent::Move:
        case QEvent::Resize:
            if (isVisible()) place();
            break;
        default: break;
        }
        return false;
    }
    if (!isVisible()) return false;
    if (watched == window_ && event->type() == QEvent::Resize) {
        place();
        return false;
    }
    const auto insideWindow = [this](QObject* object) {
        auto* widget = qobject_cast<QWidget*>(object);
        return widget && widget->window() == window_;
    };
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) && insideWindow(watched) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Escape puts the tip away. On the card or its control that is all it does; elsewhere the
        // key goes on to what it means there as well.
        auto* widget = static_cast<QWidget*>(watched);
        const bool ours = widget == this || isAncestorOf(widget) || widget == anchor_;
        if (!ours) {
            dismiss();
            return false;
        }
        if (event->type() == QEvent::KeyPress) dismiss();
        event->accept();
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && insideWindow(watched)) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget != this && !isAncestorOf(widget)) dismiss();
    }
    return false;
}

void QLTipPopover::paintEvent(QPaintEvent*) {
    // A raised card: the window's paper with a hairline and a soft shadow.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Color::withOpacity(Color::ink(), 0.08));
    painter.drawRoundedRect(card.translated(0, 1), 12, 12);
    painter.setBrush(Color::paper());
    painter.setPen(QPen(Color::withOpacity(Color::ink(), 0.12), 1));
    painter.drawRoundedRect(card, 12, 12);
}

#include "moc_QLTipPopover.cpp"
