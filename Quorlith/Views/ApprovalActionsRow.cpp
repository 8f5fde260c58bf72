#include "Quorlith/Views/ApprovalActionsRow.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLShake.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Chat/ChatClock.h"

#include <QIcon>
#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// A colour with `amount` (0 ... 1) added to each of its channels, its opacity kept.
QColor brightened(const QColor& color, qreal amount) {
    QColor lit = color.toRgb();
    lit.setRgbF(std::min(1.0f, float(lit.redF() + amount)), std::min(1.0f, float(lit.greenF() + amount)),
                std::min(1.0f, float(lit.blueF() + amount)), lit.alphaF());
    return lit;
}
}

// One choice as a capsule button. Its whole rectangle, with the 4-point margin above and below the
// capsule, takes the click:
//
//   +------------------------------+  <- 4
//   (  [symbol] Button word        )  <- capsule, 28 high
//   +------------------------------+  <- 4
//
// While its choice runs the label gives way to a spinner and then to a checkmark.
class ApprovalChoiceButton final : public QAbstractButton {
public:
    ApprovalChoiceButton(ApprovalActionsRow* row, const ApprovalChoice& choice)
        : QAbstractButton(row), row_(row), id_(choice.id), primary_(choice.rank == ApprovalChoice::Rank::primary),
          destructive_(choice.isDestructive()), symbol_(choice.systemImage), word_(ApprovalChoice::buttonWord(choice.label)),
          shake_(new QLShake(this)), spinner_(new QLSpinner(this)) {
        setObjectName(QStringLiteral("approval-") + choice.id);
        setAccessibleName(choice.label);
        setText(word_);
        setFont(QLFont::footnote(QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        spinner_->setColor(primary_ ? Color::paper() : Color::ink());
        spinner_->hide();
        connect(shake_, &QLShake::changed, this, qOverload<>(&QWidget::update));
        connect(this, &QAbstractButton::clicked, this, [this] { row_->press(id_); });
    }

    [[nodiscard]] const QString& id() const { return id_; }
    [[nodiscard]] QLShake* shake() const { return shake_; }

    // A newer form of the same choice (the same id): its rank, word and symbol.
    void setChoice(const ApprovalChoice& choice) {
        primary_ = choice.rank == ApprovalChoice::Rank::primary;
        destructive_ = choice.isDestructive();
        symbol_ = choice.systemImage;
        word_ = ApprovalChoice::buttonWord(choice.label);
        setAccessibleName(choice.label);
        setText(word_);
        spinner_->setColor(primary_ ? Color::paper() : Color::ink());
        updateGeometry();
        update();
    }

    // Whether a choice runs (`busy`) and whether it is this one.
    void setState(bool busy, bool mine, bool spinner, bool succeeded) {
        busy_ = busy;
        mine_ = mine;
        const bool check = mine && succeeded;
        if (check && !check_) animate(checkAnimation_, checkGrow_, 1.0, QLMotion::spring(0.3, 0.7));
        if (!check) checkGrow_ = 0;
        check_ = check;
        // Another choice runs: this one dims and shrinks a little.
        animate(dimAnimation_, dim_, busy && !mine ? 1.0 : 0.0, QLMotion::spring(0.3, 1.0));
        if (busy && hovering_) animate(hoverAnimation_, hover_, 0.0, QLMotion::spring(0.12, 1.0));
        // Keyboard focus only while a press is possible.
        setFocusPolicy(busy ? Qt::NoFocus : Qt::StrongFocus);
        spinner_->setVisible(mine && spinner && !succeeded);
        update();
    }

    // How the button is drawn now: its opacity and its scale about the centre.
    [[nodiscard]] double drawnOpacity() const {
        const double rest = isDown() ? (primary_ ? 0.82 : 0.7) : 1.0;
        return rest + (0.35 - rest) * dim_;
    }
    [[nodiscard]] double drawnScale() const {
        // The desktop's own reduce-motion setting (not the launch argument) stops the shrink.
        if (QLMotion::systemReduceMotion()) return 1.0;
        return (1.0 - 0.03 * dim_) * (1.0 + 0.02 * hover_);
    }

    [[nodiscard]] QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        qreal width = metrics.horizontalAdvance(word_) + 28;
        if (symbol_) width += metrics.height() + 6;
        return {int(std::ceil(width)), 36};
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return {44, 36}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(drawnOpacity());
        painter.translate(shake_->offset(), 0);
        const double scale = drawnScale();
        if (scale != 1.0) {
            const QPointF centre = QRectF(rect()).center();
            painter.translate(centre);
            painter.scale(scale, scale);
            painter.translate(-centre);
        }
        const bool lifted = hover_ > 0;
        const QRectF capsule = QRectF(rect()).adjusted(0.5, 4.5, -0.5, -4.5);
        QPainterPath path;
        path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        // Under the pointer the whole button is a little brighter (0.04 added to each channel).
        const auto lit = [this, lifted](const QColor& color) { return lifted ? brightened(color, 0.04 * hover_) : color; };
        if (primary_) {
            painter.fillPath(path, lit(Color::ink()));
        } else {
            painter.strokePath(path, QPen(lit(Color::separator()), 1));
        }
        if (FocusRing::shows(this)) FocusRing::paint(painter, path, palette());
        const QColor color = lit(primary_ ? Color::paper() : destructive_ ? Color::red() : Color::ink());
        if (check_) {
            // The checkmark grows into place (a spring that overshoots a little).
            const qreal side = QFontMetricsF(QLFont::body()).height() * std::max(0.0, checkGrow_);
            Glyphs::paint(painter, QRectF(capsule.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                          SymbolName("checkmark"), color);
            return;
        }
        if (spinner_->isVisible()) return;
        painter.setPen(color);
        const QFontMetricsF metrics(font());
        // The word shrinks to 0.85 of its size before it is cut.
        QFont shrunk = font();
        qreal labelWidth = metrics.horizontalAdvance(word_) + (symbol_ ? metrics.height() + 6 : 0);
        if (labelWidth > capsule.width() - 16) {
            shrunk = QLFont::resized(font(), 0.85);
            painter.setFont(shrunk);
            const QFontMetricsF small(shrunk);
            labelWidth = small.horizontalAdvance(word_) + (symbol_ ? small.height() + 6 : 0);
        }
        qreal x = std::max(capsule.left() + 8, capsule.center().x() - labelWidth / 2);
        if (symbol_) {
            const qreal side = metrics.height();
            Glyphs::paint(painter, QRectF(x, capsule.center().y() - side / 2, side, side), *symbol_, color);
            x += side + 6;
        }
        const QString shown = QFontMetricsF(painter.font()).elidedText(word_, Qt::ElideRight, capsule.right() - 8 - x);
        painter.drawText(QRectF(x, capsule.top(), capsule.right() - x, capsule.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
    // Under the pointer, while a press is possible, the button stands out a little.
    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        hovering_ = true;
        if (!busy_) animate(hoverAnimation_, hover_, 1.0, QLMotion::spring(0.12, 1.0));
    }
    void leaveEvent(QEvent* event) override {
        QAbstractButton::leaveEvent(event);
        hovering_ = false;
        animate(hoverAnimation_, hover_, 0.0, QLMotion::spring(0.12, 1.0));
    }
    void resizeEvent(QResizeEvent* event) override {
        QAbstractButton::resizeEvent(event);
        const QSize side = spinner_->sizeHint();
        spinner_->setGeometry(QRect(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2), side));
    }
    // Return and Enter press a focused choice while none runs; otherwise the key passes on.
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !busy_) {
            row_->press(id_);
            event->accept();
            return;
        }
        event->ignore();
    }
    // A click lands only while no choice runs.
    [[nodiscard]] bool hitButton(const QPoint& position) const override { return !busy_ && rect().contains(position); }

private:
    ApprovalActionsRow* row_;
    QString id_;
    bool primary_;
    bool destructive_;
    std::optional<SymbolName> symbol_;
    QString word_;
    QLShake* shake_;
    QLSpinner* spinner_;
    bool busy_ = false;
    bool mine_ = false;
    bool check_ = false;
    bool hovering_ = false;
    // Each look's progress from 0 to 1, animated: dimmed by another press, lifted by the pointer, the
    // checkmark grown.
    double dim_ = 0;
    double hover_ = 0;
    double checkGrow_ = 0;
    QPointer<QVariantAnimation> dimAnimation_;
    QPointer<QVariantAnimation> hoverAnimation_;
    QPointer<QVariantAnimation> checkAnimation_;

    // Moves one look toward `target` from where it is now; a running animation of it gives way, unless
    // it already heads there.
    void animate(QPointer<QVariantAnimation>& slot, double& value, double target, const QLMotion::Animation& curve) {
        if (slot && slot->state() == QAbstractAnimation::Running && slot->endValue().toDouble() == target) return;
        if (slot) slot->stop();
        if (value == target) return;
        double* look = &value;
        slot = QLMotion::run(this, value, target, curve, [this, look](const QVariant& v) {
            *look = v.toDouble();
            update();
        });
    }
};

// The "More choices" button: an ellipsis in a 32-point circle with a hairline border, in a 44-point
// frame; half transparent and disabled while a choice runs.
class ApprovalMoreButton final : public QAbstractButton {
public:
    explicit ApprovalMoreButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("approval.more"));
        setAccessibleName(QStringLiteral("More choices"));
        setToolTip(QStringLiteral("More choices"));
        setFixedSize(44, 44);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.4);
        const QRectF circle(QPointF(6, 6), QSizeF(32, 32));
        painter.setPen(QPen(Color::separator(), 1));
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        Glyphs::paint(painter, QRectF(QPointF(14, 14), QSizeF(16, 16)), SymbolName("ellipsis"), Color::ink());
        if (FocusRing::shows(this)) {
            QPainterPath ring;
            ring.addEllipse(circle);
            FocusRing::paint(painter, ring, palette());
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (!FocusRing::pressOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
    }
    [[nodiscard]] bool hitButton(const QPoint& position) const override {
        const QPointF offset = QPointF(position) - QPointF(22, 22);
        return offset.x() * offset.x() + offset.y() * offset.y() <= 16 * 16;
    }
};

// The settled line: the outcome's symbol, its word and the time (or "Nothing was done." for a run-out).
class ApprovalSettledLine final : public QWidget {
public:
    explicit ApprovalSettledLine(QWidget* parent)
        : QWidget(parent), symbol_(new QLGlyph(SymbolName("checkmark.circle.fill"), symbolSize(), false, this)),
          word_(new QLabel(this)), detail_(new QLabel(this)) {
        // Room for the bounce to swell into, so the line does not move while it runs.
        symbol_->setFixedSize(QSize(int(std::ceil(symbolSize() * (1 + bounceDepth))), int(std::ceil(symbolSize() * (1 + bounceDepth)))));
        static const bool factoryInstalled = [] {
            QAccessible::installFactory(settledLineFactory);
            return true;
        }();
        Q_UNUSED(factoryInstalled)
        setObjectName(QStringLiteral("approval.decided"));
        setMinimumHeight(32);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(symbol_, 0, Qt::AlignVCenter);
        line->addWidget(word_, 0, Qt::AlignVCenter);
        line->addWidget(detail_, 0, Qt::AlignVCenter);
        line->addStretch(1);
        const QFont font = QLFont::subheadline(QFont::Medium);
        word_->setFont(font);
        word_->setObjectName(QStringLiteral("approval.decided.word"));
        detail_->setFont(QLFont::monospacedDigits(font));
        detail_->setObjectName(QStringLiteral("approval.decided.detail"));
        QPalette secondary = detail_->palette();
        secondary.setColor(QPalette::WindowText, Color::secondary());
        detail_->setPalette(secondary);
    }

    void present(const ApprovalOutcome& outcome, const std::optional<QDateTime>& at) {
        using Kind = ApprovalOutcome::Kind;
        switch (outcome.kind()) {
        case Kind::approved:
            symbol_->setName(SymbolName("checkmark.circle.fill"));
            symbol_->setColor(Color::positive());
            break;
        case Kind::skipped: symbol_->setName(SymbolName("minus.circle")); break;
        case Kind::deferred: symbol_->setName(SymbolName("moon.zzz")); break;
        case Kind::expired: symbol_->setName(SymbolName("clock")); break;
        case Kind::answered: symbol_->setName(SymbolName("checkmark.circle")); break;
        }
        if (outcome.kind() != Kind::approved) symbol_->setColor(Color::secondary());
        word_->setText(outcome.word());
        if (outcome.kind() == Kind::expired) detail_->setText(QStringLiteral("Nothing was done."));
        else detail_->setText(at ? decisionTimeText(*at) : QString());
        detail_->setVisible(!detail_->text().isEmpty());
        setAccessibleName(word_->text() + (detail_->text().isEmpty() ? QString() : QStringLiteral(" ") + detail_->text()));
    }

    // The symbol swells once and settles: an outcome reached by a press here (one the row was given
    // as decided stands still). No bounce under reduced motion.
    void bounce() {
        if (QLMotion::reduceMotion()) return;
        if (bouncing_) bouncing_->stop();
        QLGlyph* symbol = symbol_;
        bouncing_ = QLMotion::run(symbol_, 0.0, 1.0, QLMotion::easeInOut(0.35), [symbol](const QVariant& v) {
            symbol->setGlyphSize(symbolSize() * (1 + bounceDepth * std::sin(M_PI * std::clamp(v.toDouble(), 0.0, 1.0))));
        });
    }
    [[nodiscard]] bool bouncing() const { return bouncing_ && bouncing_->state() == QAbstractAnimation::Running; }
    [[nodiscard]] QLGlyph* symbol() const { return symbol_; }

    // The line is one piece of text to assistive technology, named by its word and its time; the
    // symbol and the labels inside it are not told apart.
    static QAccessibleInterface* settledLineFactory(const QString& className, QObject* object) {
        if (className != QLatin1String("QWidget") || !dynamic_cast<ApprovalSettledLine*>(object)) return nullptr;
        struct Accessible final : QAccessibleWidget {
            explicit Accessible(QWidget* line) : QAccessibleWidget(line, QAccessible::StaticText) {}
            int childCount() const override { return 0; }
            QAccessibleInterface* child(int) const override { return nullptr; }
            int indexOfChild(const QAccessibleInterface*) const override { return -1; }
        };
        return new Accessible(static_cast<QWidget*>(object));
    }

private:
    static constexpr qreal bounceDepth = 0.2;
    // The symbol at the line's text size.
    static qreal symbolSize() { return QLFont::subheadline(QFont::Medium).pixelSize(); }
    QLGlyph* symbol_;
    QLabel* word_;
    QLabel* detail_;
    QPointer<QVariantAnimation> bouncing_;
};

namespace {

// The action of one press, awaited on the GUI thread; a row that is gone by then hears nothing.
QCoro::Task<> runChoice(QPointer<ApprovalActionsRow> row, ApprovalChoice::Run run, quint64 press,
                        std::function<void(ApprovalActionsRow*, quint64, ApprovalChoice::Result)> finish) {
    ApprovalChoice::Result result;
    try {
        result = co_await run();
    } catch (const std::exception&) {
        result.problem = QStringLiteral("That did not go through. Try again.");
    }
    if (row) finish(row, press, result);
}

}

ApprovalActionsRow::ApprovalActionsRow(ChatClock& clock, QList<ApprovalChoice> choices, std::optional<ApprovalOutcome> decided,
                                       std::optional<QDateTime> decidedAt, bool inlineRow,
                                       std::function<void(ApprovalOutcome)> onResolved, QWidget* parent)
    : QWidget(parent),
      clock_(clock),
      choices_(std::move(choices)),
      decided_(std::move(decided)),
      decidedAt_(std::move(decidedAt)),
      inline_(inlineRow),
      onResolved_(std::move(onResolved)) {
    setupContent();
    refresh();
}

ApprovalActionsRow::~ApprovalActionsRow() = default;

void ApprovalActionsRow::setupContent() {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);

    settled_ = new ApprovalSettledLine(this);
    stack->addWidget(settled_);

    bar_ = new QWidget(this);
    bar_->setObjectName(QStringLiteral("chat.card.actions"));
    auto* buttons = new QHBoxLayout(bar_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    const ApprovalChoice::Split split = ApprovalChoice::split(choices_);
    for (const ApprovalChoice& choice : split.buttons) {
        auto* button = new ApprovalChoiceButton(this, choice);
        button->setParent(bar_);
        buttons_.append(button);
        buttons->addWidget(button, 1, Qt::AlignVCenter);
    }
    addMenuChoices(split.menu);
    stack->addWidget(bar_);

    slowLabel_ = new QLabel(slowText, this);
    slowLabel_->setObjectName(QStringLiteral("approval.slow"));
    slowLabel_->setFont(QLFont::footnote());
    slowLabel_->setWordWrap(true);
    QPalette secondary = slowLabel_->palette();
    secondary.setColor(QPalette::WindowText, Color::secondary());
    slowLabel_->setPalette(secondary);
    slowLabel_->hide();
    stack->addWidget(slowLabel_);

    problemLabel_ = new QLabel(this);
    problemLabel_->setObjectName(QStringLiteral("approval.problem"));
    problemLabel_->setFont(QLFont::footnote());
    problemLabel_->setWordWrap(true);
    QPalette red = problemLabel_->palette();
    red.setColor(QPalette::WindowText, Color::red());
    problemLabel_->setPalette(red);
    problemLabel_->hide();
    stack->addWidget(problemLabel_);
}

void ApprovalActionsRow::addMenuChoices(const QList<ApprovalChoice>& choices) {
    if (choices.isEmpty()) return;
    makeMore();
    for (const ApprovalChoice& choice : choices) {
        QAction* entry = menu_->addAction(
            QIcon(Glyphs::pixmap(choice.systemImage.value_or(SymbolName("circle")), 16, Color::ink(), devicePixelRatioF())),
            choice.label);
        entry->setObjectName(QStringLiteral("approval-") + choice.id);
        connect(entry, &QAction::triggered, this, [this, id = choice.id] { press(id); });
    }
}

void ApprovalActionsRow::setChoices(QList<ApprovalChoice> choices, const QList<ApprovalMenuEntry>& entries) {
    choices_ = std::move(choices);
    const ApprovalChoice::Split split = ApprovalChoice::split(choices_);
    QList<ApprovalChoiceButton*> next;
    for (const ApprovalChoice& choice : split.buttons) {
        const auto kept = std::find_if(buttons_.cbegin(), buttons_.cend(), [&](const ApprovalChoiceButton* button) {
            return button->id() == choice.id;
        });
        ApprovalChoiceButton* button = kept != buttons_.cend() ? *kept : nullptr;
        if (button) {
            button->setChoice(choice);
        } else {
            button = new ApprovalChoiceButton(this, choice);
            button->setParent(bar_);
        }
        next.append(button);
    }
    for (ApprovalChoiceButton* gone : std::as_const(buttons_))
        if (!next.contains(gone)) retireWidget(gone, next.isEmpty() ? nullptr : next.first());
    // In their order, before "More choices"; the keyboard walks them in it.
    auto* buttons = static_cast<QHBoxLayout*>(bar_->layout());
    for (qsizetype i = 0; i < next.size(); ++i) {
        if (buttons->indexOf(next.at(i)) != int(i)) {
            buttons->removeWidget(next.at(i));
            buttons->insertWidget(int(i), next.at(i), 1, Qt::AlignVCenter);
        }
        next.at(i)->show();
        if (i > 0) setTabOrder(next.at(i - 1), next.at(i));
    }
    if (more_ && !next.isEmpty()) setTabOrder(next.last(), more_);
    buttons_ = next;
    // The menu's choices again, and the screen's entries after them.
    if (menu_) {
        for (QAction* action : menu_->actions()) {
            menu_->removeAction(action);
            action->deleteLater();
        }
        entries_.clear();
    }
    addMenuChoices(split.menu);
    setMenuEntries(entries);
    refresh();
}

// The "More choices" button at the end of the bar and its menu, made once: for choices that do not fit
// or for the screen's own entries, whichever comes first.
void ApprovalActionsRow::makeMore() {
    if (more_) return;
    more_ = new ApprovalMoreButton(bar_);
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("approval.more.menu"));
    connect(more_, &QAbstractButton::clicked, this, [this] { menu_->popup(more_->mapToGlobal(QPoint(0, more_->height()))); });
    static_cast<QHBoxLayout*>(bar_->layout())->addWidget(more_, 0, Qt::AlignVCenter);
}

void ApprovalActionsRow::setMenuEntries(const QList<ApprovalMenuEntry>& entries) {
    if (entries.isEmpty() && !menu_) return;
    makeMore();
    for (QAction* old : std::as_const(entries_)) {
        menu_->removeAction(old);
        old->deleteLater();
    }
    entries_.clear();
    // The choices first, then a line, then the screen's entries.
    if (!entries.isEmpty() && !menu_->actions().isEmpty()) entries_.append(menu_->addSeparator());
    for (const ApprovalMenuEntry& entry : entries) {
        QAction* action = menu_->addAction(entry.label);
        action->setObjectName(entry.objectName);
        if (entry.symbol) action->setIcon(QIcon(Glyphs::pixmap(*entry.symbol, 14, Color::ink(), devicePixelRatioF())));
        connect(action, &QAction::triggered, this, entry.run);
        entries_.append(action);
    }
    more_->setVisible(!menu_->actions().isEmpty());
}

std::optional<std::pair<double, double>> ApprovalActionsRow::buttonLook(const QString& choiceId) const {
    for (const ApprovalChoiceButton* button : buttons_)
        if (button->id() == choiceId) return std::pair(button->drawnOpacity(), button->drawnScale());
    return std::nullopt;
}

bool ApprovalActionsRow::settledSymbolBounces() const { return settled_->bouncing(); }

const ApprovalChoice* ApprovalActionsRow::choice(const QString& id) const {
    for (const ApprovalChoice& choice : choices_)
        if (choice.id == id) return &choice;
    return nullptr;
}

void ApprovalActionsRow::refresh() {
    const std::optional<ApprovalOutcome> outcome = shownOutcome();
    settled_->setVisible(outcome.has_value());
    if (outcome) settled_->present(*outcome, resolved_ ? resolvedAt_ : decidedAt_);
    bar_->setVisible(!outcome);
    const bool busy = pressed_.has_value();
    for (ApprovalChoiceButton* button : std::as_const(buttons_))
        button->setState(busy, pressed_ == button->id(), spinner_, succeeded_);
    if (more_) more_->setEnabled(!busy);
    // The notices come and go with a fade: the problem on its spring (the short ease when reduced),
    // the slow notice on the kit's default ease.
    const QLMotion::Animation problemCurve = QLMotion::spring(0.2, 1.0);
    showNote(slowLabel_, !outcome && slow_ && !problem_, QLMotion::easeInOut(0.35));
    if (problem_) problemLabel_->setText(*problem_);
    showNote(problemLabel_, !outcome && problem_.has_value(), problemCurve);
    Q_EMIT stateChanged();
}

void ApprovalActionsRow::showNote(QLabel* note, bool wanted, const QLMotion::Animation& curve) {
    const bool shownNow = note->property("noteWanted").toBool();
    if (wanted == shownNow) {
        if (wanted) note->show();
        return;
    }
    note->setProperty("noteWanted", wanted);
    if (wanted) {
        note->show();
        QLTransition::fadeTo(note, 0.0, QLMotion::Animation{}, nullptr);
        QLTransition::fadeTo(note, 1.0, curve, nullptr);
        return;
    }
    QLTransition::fadeTo(note, 0.0, curve, nullptr);
    // Out of the layout once it has faded, unless it was wanted again meanwhile.
    QPointer<QLabel> guarded(note);
    QTimer::singleShot(curve.delayMs + curve.durationMs, note, [guarded] {
        if (guarded && !guarded->property("noteWanted").toBool()) guarded->hide();
    });
}

QWidget* ApprovalActionsRow::confirmedCard() {
    // The approval's whole card when the row stands in one, else what holds the row.
    for (QWidget* above = parentWidget(); above && !above->isWindow(); above = above->parentWidget())
        if (above->objectName().startsWith(QLatin1String("approval-card-"))) return above;
    return parentWidget() && !parentWidget()->isWindow() ? parentWidget() : this;
}

void ApprovalActionsRow::press(const QString& choiceId) {
    if (pressed_ || resolved_) return;
    const ApprovalChoice* pressedChoice = choice(choiceId);
    if (!pressedChoice || !pressedChoice->run) return;
    pressed_ = choiceId;
    // A prompt the choice opens to confirm it (the owner's password) leaves the card in view.
    QLSheetCard::keepInView(*confirmedCard());
    problem_.reset();
    slow_ = spinner_ = succeeded_ = false;
    const quint64 press = ++run_;
    refresh();

    // The watcher: the spinner from 0.15 s, the slow notice 8 s later, each only while this press runs.
    clock_.after(150, this, [this, press] {
        if (run_ != press || !pressed_ || succeeded_ || resolved_) return;
        spinner_ = true;
        refresh();
        clock_.after(8000, this, [this, press] {
            if (run_ != press || !pressed_ || succeeded_ || resolved_) return;
            slow_ = true;
            refresh();
        });
    });

    runChoice(this, pressedChoice->run, press,
              [](ApprovalActionsRow* row, quint64 run, ApprovalChoice::Result result) { row->finish(run, std::move(result)); });
}

void ApprovalActionsRow::finish(quint64 run, ApprovalChoice::Result result) {
    if (run != run_ || !pressed_) return;
    const ApprovalChoice* done = choice(*pressed_);
    ++run_;  // the watcher of this press is stale from here on
    QLSheetCard::stopKeepingInView(*confirmedCard());
    if (result.problem || !done) {
        lastFailed_ = pressed_;
        pressed_.reset();
        spinner_ = slow_ = false;
        problem_ = result.problem.value_or(QStringLiteral("That did not go through. Try again."));
        ++failures_;
        for (ApprovalChoiceButton* button : std::as_const(buttons_))
            if (button->id() == *lastFailed_) button->shake()->trigger();
        refresh();
        return;
    }
    if (!done->resolves) {
        pressed_.reset();
        spinner_ = slow_ = false;
        refresh();
        return;
    }
    const ApprovalOutcome outcome = result.settledAs.value_or(done->outcome);
    using Kind = ApprovalOutcome::Kind;
    if (outcome.kind() == Kind::approved || outcome.kind() == Kind::answered || outcome.kind() == Kind::expired) {
        succeeded_ = true;
        spinner_ = slow_ = false;
        ++successes_;
        refresh();
        clock_.after(500, this, [this, outcome] { settle(outcome); });
        return;
    }
    ++selections_;
    spinner_ = slow_ = false;
    settle(outcome);
}

void ApprovalActionsRow::settle(ApprovalOutcome outcome) {
    if (resolved_) return;
    resolvedAt_ = clock_.now();
    resolved_ = outcome;
    refresh();
    settled_->bounce();
    // The settled line fades in where the buttons were.
    auto* fade = new QGraphicsOpacityEffect(settled_);
    fade->setOpacity(0);
    settled_->setGraphicsEffect(fade);
    // The outcome comes in on the desktop's own reduce-motion setting (the launch argument does not count here).
    const QLMotion::Animation curve =
        QLMotion::systemReduceMotion() ? QLMotion::easeInOut(0.2) : QLMotion::springAnimation(0.4, 0.85);
    // At opacity 1 the effect draws the line directly.
    QLMotion::run(fade, 0.0, 1.0, curve, [fade](const QVariant& v) { fade->setOpacity(std::clamp(v.toDouble(), 0.0, 1.0)); });
    if (told_) return;
    told_ = true;
    if (onResolved_) onResolved_(outcome);
}

#include "moc_ApprovalActionsRow.cpp"
