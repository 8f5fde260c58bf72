#include "Quorlith/Cards/A2UIView.h"

#include "Quorlith/Cards/A2UIAnswer.h"
#include "Quorlith/Cards/A2UIContext.h"
#include "Quorlith/Cards/A2UINodeView.h"
#include "Quorlith/Cards/A2UIQuietLine.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

namespace {
const QString notSent = QStringLiteral("That did not send. Try again.");

// Where the first baseline of the kit's text lies below its top (a line is centred in a box of the
// font's line spacing).
qreal textBaseline(const QFont& font) {
    const QFontMetricsF metrics(font);
    return (metrics.lineSpacing() - metrics.height()) / 2 + metrics.ascent();
}
}

A2UIView::A2UIView(A2UISurface surface, QString messageId, OnAnswer onAnswer, std::optional<QString> leadIn,
                   QWidget* parent, Clock now)
    : QWidget(parent), surface_(std::move(surface)), messageId_(std::move(messageId)), onAnswer_(std::move(onAnswer)),
      now_(std::move(now)) {
    const A2UIDataModel start = A2UIDataModel(surface_.dataModel).fillingDateDefaults(surface_, now_());
    ctx_ = new A2UIContext(surface_, start, bool(onAnswer_), std::move(leadIn),
                           [this](const A2UIComponent& component, const A2UIDataModel& model) { press(component, model); },
                           this);
    setObjectName(ctx_->prefix());
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    render();
}

A2UIView::~A2UIView() = default;

const A2UIDataModel& A2UIView::data() const { return ctx_->data(); }

void A2UIView::keepDraftIn(std::shared_ptr<CardDraft> draft) {
    if (!draft || draft_) return;
    draft_ = std::move(draft);
    if (!draft_->data.isNull()) ctx_->setData(A2UIDataModel(draft_->data));
    connect(ctx_, &A2UIContext::dataChanged, this, [this] { draft_->data = ctx_->data().root(); });
}

void A2UIView::setSurface(A2UISurface surface) {
    // The chat hands the card on every change of its message, nearly always with the same components:
    // then the drawing stays as it is, and with it the keyboard, a field's caret and what was entered.
    // Only the state, receipt and expiry can move it to its line. When components changed, only they
    // are drawn anew, where they stand; the rest keep their widgets.
    const bool sameComponents = surface.components == surface_.components;
    const bool sameCard = surface.card == surface_.card;
    A2UISurface before = std::exchange(surface_, std::move(surface));
    ctx_->setSurface(surface_);
    if (!sameCard) shownOpen_ = false;
    else if (!sameComponents && shownOpen_) refreshOpen(before);
    render();
}

void A2UIView::refreshOpen(const A2UISurface& before) {
    auto* stack = qobject_cast<QVBoxLayout*>(shown_ ? shown_->layout() : nullptr);
    QWidget* root = stack && stack->count() > 0 ? stack->itemAt(0)->widget() : nullptr;
    if (!root || root->property("failureRow").toBool()) {
        shownOpen_ = false;  // nothing of the components was drawn: drawn whole
        return;
    }
    const QString focused = focusedControl();
    QWidget* now = A2UINodeView::refresh(ctx_, before, root, shown_);
    if (now == root) {
        restoreFocus(focused);
        return;
    }
    if (now) delete stack->replaceWidget(root, now);
    else stack->removeWidget(root);
    root->hide();
    root->setParent(nullptr);
    root->deleteLater();
    restoreFocus(focused);
}

// The control of the card that holds the keyboard (controls are named after their component).
QString A2UIView::focusedControl() const {
    for (QWidget* at = QApplication::focusWidget(); shown_ && at && at != shown_; at = at->parentWidget())
        if (shown_->isAncestorOf(at) && at->objectName().startsWith(ctx_->prefix() + QLatin1Char('.'))) return at->objectName();
    return {};
}

// A control drawn anew while the keyboard was in it hands the keyboard to the new control of the same
// component.
void A2UIView::restoreFocus(const QString& control) {
    if (control.isEmpty() || !shown_) return;
    if (auto* found = shown_->findChild<QWidget*>(control)) found->setFocus(Qt::OtherFocusReason);
}

std::optional<QString> A2UIView::settledLine() const {
    if (surface_.state == A2UISurface::State::submitted)
        return surface_.receipt ? surface_.receipt : settledAt_ ? settledAt_ : QStringLiteral("You answered this.");
    return settledAt_;
}

bool A2UIView::isTooOld() const {
    if (settledLine()) return false;
    return tooOld_ || surface_.effectiveState(now_()) != A2UISurface::State::open;
}

void A2UIView::press(const A2UIComponent& component, const A2UIDataModel& model) {
    if (!onAnswer_ || surface_.effectiveState(now_()) != A2UISurface::State::open || tooOld_ || settledAt_) {
        render();  // an expiry passed since the last drawing shows now
        return;
    }
    const QString clientId = failed_ && failed_->request.sourceComponentId == component.id
                                 ? failed_->request.clientId
                                 : A2UIAnswer::newClientId();
    const QDateTime pressedAt = now_();
    const std::optional<A2UIAction> action = component.action();
    if (!action) return;
    for (const A2UICheck& check : component.checks())
        if (!model.passes(check)) return;
    send({messageId_, action->name, component.id, A2UIAnswer::timestamp(pressedAt),
          model.resolveObject(action->context), clientId, surface_.surfaceId});
}

void A2UIView::send(const A2UIActionRequest& request) {
    if (!onAnswer_) return;
    failed_.reset();
    settledAt_ = A2UIAnswer::answerLine(request, surface_);
    render();
    answer(this, onAnswer_, request);
}

void A2UIView::retry() {
    if (!failed_) return;
    const A2UIActionRequest kept = failed_->request;  // send() clears the failure it came from
    send(kept);
}

QCoro::Task<> A2UIView::answer(QPointer<A2UIView> self, OnAnswer onAnswer, A2UIActionRequest request) {
    A2UIActionResult result = A2UIActionResult::failed(notSent);
    try {
        result = co_await onAnswer(request);
    } catch (...) {
    }
    if (self) self->handle(result, request);
}

void A2UIView::handle(const A2UIActionResult& result, const A2UIActionRequest& request) {
    switch (result.kind) {
    case A2UIActionResult::Kind::ok:
    case A2UIActionResult::Kind::answeredElsewhere: return;
    case A2UIActionResult::Kind::expired:
        settledAt_.reset();
        tooOld_ = true;
        break;
    case A2UIActionResult::Kind::failed:
        settledAt_.reset();
        failed_ = Failure{request, result.words};
        break;
    }
    // What the answer brought back is shown with the answer's motion, the settled line giving way to
    // "too old" as much as to the open card.
    answerChange_ = true;
    render();
}

void A2UIView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    render();  // the expiry is checked when the card is drawn; no timer watches it
}

void A2UIView::melt(QWidget* shown) {
    // The card melts into its line (and back): the new state fades in on the card's spring, or the
    // short ease under reduced motion. The effect goes once the fade is done.
    auto* fade = new QGraphicsOpacityEffect(shown);
    fade->setOpacity(0);
    shown->setGraphicsEffect(fade);
    QVariantAnimation* running = QLMotion::motion(fade, "opacity", 1.0, QLMotion::Kind::cardMelt);
    QPointer<QWidget> target(shown);
    connect(running, &QAbstractAnimation::finished, shown, [target] {
        if (target) target->setGraphicsEffect(nullptr);
    });
}

void A2UIView::render() {
    const bool answerChange = std::exchange(answerChange_, false);
    const std::optional<QString> line = settledLine();
    const bool open = !line && !isTooOld();
    // An open card keeps its components (and what the user is editing) unless the failure row changes.
    if (open && shownOpen_ && shown_ && shown_->property("failureShown").toBool() == bool(failed_)) return;
    const QString previousLine = shown_ ? shown_->property("settledLine").toString() : QString();
    // A drawing made anew while the keyboard is in it hands the keyboard to the control of the same
    // component in the new one.
    const QString focused = focusedControl();
    if (shown_) {
        // Out of the tree at once (a click inside it may still be on the stack, so it is deleted later).
        shown_->hide();
        shown_->setParent(nullptr);
        shown_->deleteLater();
    }
    if (line) {
        shown_ = new A2UIQuietLine(SymbolName("checkmark"), *line, QStringLiteral("card.receipt"), this);
        shown_->setProperty("settledLine", *line);
        // Told when it changes after the card was first shown; a card first shown settled is quiet.
        if (shownOnce_ && previousLine != *line) {
            if (QAccessible::isActive()) {
                QAccessibleEvent announce(shown_, QAccessible::NameChanged);
                QAccessible::updateAccessibility(&announce);
            }
            Q_EMIT settledLineAnnounced(*line);
        }
    } else if (!open) {
        shown_ = new A2UIQuietLine(std::nullopt, QStringLiteral("This card is too old to answer."),
                                   QStringLiteral("card.expired"), this);
    } else {
        shown_ = new QWidget(this);
        auto* stack = new QVBoxLayout(shown_);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        if (QWidget* root = A2UINodeView::make(ctx_, QStringLiteral("root"), 0, shown_)) stack->addWidget(root);
        if (failed_) {
            auto* row = new QWidget(shown_);
            row->setProperty("failureRow", true);
            auto* failure = new QHBoxLayout(row);
            failure->setContentsMargins(0, 4, 0, 0);
            failure->setSpacing(8);
            auto* words = new QLText(failed_->words, QLFont::footnote(), QLText::Tone::secondary, 0, row);
            words->setObjectName(QStringLiteral("card.failure"));
            const QLButtonStyle style{QLButtonKind::tertiary, QLButtonSize::regular, false};
            auto* again = new QLButton(QStringLiteral("Try again"), style, row);
            again->setObjectName(QStringLiteral("card.retry"));
            connect(again, &QAbstractButton::clicked, this, &A2UIView::retry);
            // The words' first line and the button's label stand on one baseline (the label is
            // centred in the button), however many lines the words wrap onto.
            const QFontMetricsF label(style.font());
            const qreal buttonBaseline = (again->sizeHint().height() - label.height()) / 2 + label.ascent();
            const int drop = qRound(buttonBaseline - textBaseline(QLFont::footnote()));
            auto* wordsColumn = new QVBoxLayout;
            wordsColumn->setContentsMargins(0, qMax(0, drop), 0, 0);
            wordsColumn->addWidget(words);
            auto* buttonColumn = new QVBoxLayout;
            buttonColumn->setContentsMargins(0, qMax(0, -drop), 0, 0);
            buttonColumn->addWidget(again);
            buttonColumn->addStretch(1);
            failure->addLayout(wordsColumn);
            failure->addLayout(buttonColumn);
            failure->addStretch(1);
            stack->addWidget(row);
        }
        shown_->setProperty("failureShown", bool(failed_));
    }
    const bool melts = shownOnce_ && (open != shownOpen_ || answerChange);
    shownOpen_ = open;
    shownOnce_ = true;
    layout_->addWidget(shown_);
    restoreFocus(focused);
    if (melts) melt(shown_);
    Q_EMIT shownChanged();
}

#include "moc_A2UIView.cpp"
