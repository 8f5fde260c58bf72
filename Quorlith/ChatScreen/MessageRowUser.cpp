// The user's side of a chat row: the bubble, its reaction, "Show more", the sending state and the
// failed note, made once and set from each record.
#include "Quorlith/ChatScreen/MessageRow.h"

#include "Quorlith/ChatScreen/MessageRowParts.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ColorHelpers.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/AppModel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

using namespace MessageRowRules;
using namespace MessageRowParts;

namespace {

// The user's bubble: the words on the main bot's darkened colour, in a rounded rectangle of radius
// 20 (a capsule when the bubble is lower than 40), padded 14 at the sides and 10 above and below.
// Folded, it shows as many of the words as fill 12 lines as they wrap at its width, the last line
// ending in an ellipsis.
class UserBubble final : public QLabel {
public:
    explicit UserBubble(QWidget* parent) : QLabel(parent) {
        setContentsMargins(14, 10, 14, 10);
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
    }

    void setColors(const QColor& fill, const QColor& ink) {
        if (fill == fill_ && palette().color(QPalette::WindowText) == ink) return;
        fill_ = fill;
        QPalette colors = palette();
        colors.setColor(QPalette::WindowText, ink);
        colors.setColor(QPalette::Text, ink);
        setPalette(colors);
        update();
    }

    // The whole words, folded to 12 wrapped lines or not; true when what shows changed.
    bool setWords(const QString& words, bool folded) {
        const bool changed = words != words_ || folded != folded_;
        words_ = words;
        folded_ = folded;
        return refold() || changed;
    }

    [[nodiscard]] qreal cornerRadius() const { return std::min<qreal>({20.0, height() / 2.0, width() / 2.0}); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        if (event->size().width() != event->oldSize().width()) refold();
    }

    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            const qreal radius = cornerRadius();
            shape.addRoundedRect(QRectF(rect()), radius, radius);
            painter.fillPath(shape, fill_);
        }
        // The selectable words are drawn from the label's own text document, whose lines let go of
        // their shaped glyphs after every paint unless told to keep them: the bubble would shape its
        // words again at each frame of a row's arrival and whenever the list moves.
        if (auto* words = findChild<QTextDocument*>())
            for (QTextBlock block = words->begin(); block.isValid(); block = block.next())
                if (QTextLayout* layout = block.layout(); layout && !layout->cacheEnabled()) layout->setCacheEnabled(true);
        QLabel::paintEvent(event);
    }

private:
    // Shows the words for the present width; true when the text shown changed.
    bool refold() {
        const QString shown = folded_ ? foldedAt(textWidth()) : words_;
        if (text() == shown) return false;
        setText(shown);
        return true;
    }

    [[nodiscard]] qreal textWidth() const {
        // Before its first layout the bubble is taken at the widest it may be.
        const int outer = width() > 0 && testAttribute(Qt::WA_Resized) ? width() : maximumWidth();
        return std::max(1, outer - contentsMargins().left() - contentsMargins().right());
    }

    // The words cut where the 13th wrapped line would begin, the 12th ending in "…".
    [[nodiscard]] QString foldedAt(qreal width) const {
        const QFontMetricsF metrics(font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        int lines = 0;
        qsizetype offset = 0;
        const QStringList paragraphs = words_.split(QLatin1Char('\n'));
        for (qsizetype p = 0; p < paragraphs.size(); ++p) {
            const QString& paragraph = paragraphs.at(p);
            QList<std::pair<int, int>> broken;  // start and length of each wrapped line
            if (paragraph.isEmpty()) {
                broken.append({0, 0});
            } else {
                QTextLayout layout(paragraph, font());
                layout.setTextOption(option);
                layout.beginLayout();
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                    line.setLineWidth(width);
                    broken.append({line.textStart(), line.textLength()});
                }
                layout.endLayout();
            }
            for (qsizetype l = 0; l < broken.size(); ++l) {
                if (++lines < foldedLines) continue;
                const bool more = l + 1 < broken.size() || p + 1 < paragraphs.size();
                if (!more) return words_;
                QString last = paragraph.mid(broken.at(l).first, broken.at(l).second);
                while (last.endsWith(QLatin1Char(' '))) last.chop(1);
                QString ended = last + QStringLiteral("…");
                while (!last.isEmpty() && metrics.horizontalAdvance(ended) > width) {
                    last.chop(1);
                    ended = last + QStringLiteral("…");
                }
                return words_.left(offset + broken.at(l).first) + ended;
            }
            offset += paragraph.size() + 1;
        }
        return words_;
    }

    QString words_;
    bool folded_ = false;
    QColor fill_;
};

// The user's turn: the bubble's line, then what stands under it, 4 apart. The reaction badge lies
// over the bubble and takes no line of its own; while it shows, the turn keeps `hang` below the
// bubble, so the part of the badge that hangs past the bubble's foot is not cut off by the row's edge
// where nothing under the bubble already gives it that room.
class UserTurnStack final : public QVBoxLayout {
public:
    explicit UserTurnStack(QWidget* parent) : QVBoxLayout(parent) {}

    void setHang(int hang) {
        if (hang == hang_) return;
        hang_ = hang;
        invalidate();
    }

    [[nodiscard]] QSize sizeHint() const override { return grown(QVBoxLayout::sizeHint(), bubbleLine() ? bubbleLine()->sizeHint().height() : 0); }
    [[nodiscard]] QSize minimumSize() const override {
        return grown(QVBoxLayout::minimumSize(), bubbleLine() ? bubbleLine()->minimumSize().height() : 0);
    }
    [[nodiscard]] QSize maximumSize() const override {
        QSize size = QVBoxLayout::maximumSize();
        size.setHeight(std::min(QLAYOUTSIZE_MAX, size.height() + hang_));
        return size;
    }
    [[nodiscard]] int heightForWidth(int width) const override {
        const int height = QVBoxLayout::heightForWidth(width);
        if (height < 0 || !bubbleLine()) return height;
        return height + extra(height, lineHeight(width));
    }
    void setGeometry(const QRect& rect) override {
        // The room kept for the badge lies under everything else.
        const int height = hasHeightForWidth() ? QVBoxLayout::heightForWidth(rect.width()) : QVBoxLayout::sizeHint().height();
        const int room = bubbleLine() ? extra(height, lineHeight(rect.width())) : 0;
        QVBoxLayout::setGeometry(rect.adjusted(0, 0, 0, -std::min(room, std::max(0, rect.height() - height))));
    }

private:
    [[nodiscard]] QLayoutItem* bubbleLine() const { return count() > 0 ? itemAt(0) : nullptr; }
    [[nodiscard]] int lineHeight(int width) const {
        QLayoutItem* line = bubbleLine();
        return line->hasHeightForWidth() ? line->heightForWidth(width) : line->sizeHint().height();
    }
    // What must be added under the stack of `height` for `hang` to be free below its bubble line.
    [[nodiscard]] int extra(int height, int line) const { return std::max(0, hang_ - (height - line)); }
    [[nodiscard]] QSize grown(QSize size, int line) const {
        size.setHeight(size.height() + extra(size.height(), line));
        return size;
    }

    int hang_ = 0;
};

}  // namespace

void MessageRow::styleUserBubble() {
    // The main bot's colour, darkened until white words on it read.
    const auto [fill, ink] = ColorHelpers::readableFill(cast().mainLook.hex);
    static_cast<UserBubble*>(userText_)->setColors(QColor(fill), QColor(ink));
}

void MessageRow::placeReaction() {
    // Laid over the bubble's bottom-leading corner, then moved 10 to the left and 12 down: the badge's
    // foot 12 under the bubble's, its leading edge 10 before the bubble's.
    if (!reaction_) return;
    const QRect bubble = userText_->geometry();
    const QPoint at(bubble.left() - 10, bubble.top() + bubble.height() - reactionSide + 12);
    if (reaction_->pos() != at) reaction_->move(at);
    reaction_->raise();
}

void MessageRow::makeUser() {
    auto* stack = new UserTurnStack(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);

    bubbleLine_ = new QHBoxLayout;
    bubbleLine_->setSpacing(0);
    bubbleLine_->addSpacing(48);
    bubbleLine_->addStretch(1);
    auto* bubble = new UserBubble(content_);
    bubble->setObjectName(QStringLiteral("chat.user.bubble"));
    bubble->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bubble->setMaximumWidth(bubbleMaxWidth);
    // A click on a failed bubble sends it again (the label would keep the click for selecting).
    bubble->installEventFilter(this);
    userText_ = bubble;
    bubbleLine_->addWidget(bubble);
    stack->addLayout(bubbleLine_);

    auto* status = new QLabel(content_);
    status->setObjectName(QStringLiteral("chat.user.status"));
    sentStatus_ = status;
    stack->addWidget(status, 0, Qt::AlignRight);

}

void MessageRow::updateUser() {
    const AskThreadMessage& message = inputs_.message;
    auto* stack = static_cast<QVBoxLayout*>(content_->layout());
    styleUserBubble();
    // A failed message's bubble, words and all, fades to 0.6 (and back when it is sent again).
    const qreal opacity = failed() ? 0.6 : 1.0;
    if (QLTransition::opacity(userText_) != opacity) QLTransition::fadeTo(userText_, opacity, QLMotion::spring(0.2, 1.0), lowPower());
    const bool longText = isLongUserMessage(message.body);
    auto* bubble = static_cast<UserBubble*>(userText_);
    // The bubble's width follows the widest of all the words, folded or not.
    if (bubble->property("measured").toString() != message.body) {
        bubble->setText(message.body);
        fitBubble(bubble, bubbleLine_, bubbleMaxWidth);
        bubble->setProperty("measured", message.body);
    }
    bubble->setWords(message.body, longText && !expanded_);

    // The pieces a message may never need are made the first time it does, in their place:
    // bubble, reaction, "Show more", the sending state, the failed note.
    auto place = [stack](QWidget* widget, int index, Qt::Alignment alignment = {}) {
        stack->insertWidget(index, widget, 0, alignment);
        widget->show();
    };
    const std::optional<QString> symbol = reactionSymbol(message.reaction);
    const bool badgeWasShown = reaction_ && !reaction_->isHidden() && !reactionLeaving_;
    if (symbol && !reaction_) {
        // The reaction hangs off the bubble's bottom-leading corner: 10 left, 12 down, over the bubble
        // and whatever stands under it, in no line of the turn.
        reaction_ = new QWidget(content_);
        reaction_->setFixedSize(reactionSide, reactionSide);
        // A click on it is the bubble's, or what lies under it.
        reaction_->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* badge = new QLabel(reaction_);
        badge->setObjectName(QStringLiteral("message.reaction"));
        badge->setFixedSize(reactionSide, reactionSide);
        badge->setAlignment(Qt::AlignCenter);
        reaction_->show();
    }
    // The reaction's bouncy spring: one that arrives pops in from its centre as it fades in, another
    // key swaps the symbol inside the same badge, one taken away shrinks out as it fades.
    const QLMotion::Animation pop = QLMotion::spring(0.35, 0.6);
    if (!symbol && badgeWasShown && shownOnce_) {
        reactionLeaving_ = true;
        QLTransition::leave(reaction_->findChild<QLabel*>(QStringLiteral("message.reaction")), {0.01, Qt::AlignCenter, {}, std::nullopt},
                            pop, lowPower(), [self = QPointer<MessageRow>(this)] {
                                if (!self || !self->reactionLeaving_) return;
                                self->reactionLeaving_ = false;
                                self->reaction_->hide();
                                static_cast<UserTurnStack*>(self->content_->layout())->setHang(0);
                            });
    } else if (!symbol && !reactionLeaving_) {
        if (reaction_) reaction_->hide();
        static_cast<UserTurnStack*>(stack)->setHang(0);
    }
    if (symbol) {
        reactionLeaving_ = false;
        reaction_->show();
        static_cast<UserTurnStack*>(stack)->setHang(12);
        auto* badge = reaction_->findChild<QLabel*>(QStringLiteral("message.reaction"));
        badge->setAccessibleName(QStringLiteral("Reacted: ") + *message.reaction);
        // The kit's glass, frosted: the bubble under it would show through the kit's faint wash alone, so
        // the wash of ink lies on paper at 90 % inside the glass's hairline ring.
        QColor glass = Color::paper();
        const QColor ink = Color::ink();
        glass.setRgbF(glass.redF() * 0.94f + ink.redF() * 0.06f, glass.greenF() * 0.94f + ink.greenF() * 0.06f,
                      glass.blueF() * 0.94f + ink.blueF() * 0.06f);
        const QString look = QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 14px; }")
                                 .arg(rgba(glass, 0.9), rgba(Color::separator(), Color::separator().alphaF()));
        if (badge->styleSheet() != look) badge->setStyleSheet(look);
        const QString before = badge->property("symbol").toString();
        const auto draw = [this, badge, symbol = *symbol] {
            badge->setProperty("symbol", symbol);
            if (const auto name = SymbolName::find(symbol))
                badge->setPixmap(Glyphs::pixmap(*name, QLFont::caption(QFont::DemiBold).pixelSize(), Color::ink(), devicePixelRatioF()));
        };
        if (!badgeWasShown) {
            draw();
            if (shownOnce_) QLTransition::arrive(badge, {0.01, Qt::AlignCenter, {}, std::nullopt}, pop, lowPower());
        } else if (before != *symbol) {
            QLTransition::replaceSymbol(badge, draw, pop, lowPower());
        }
        placeReaction();
    }

    if (longText && !more_) {
        auto* more = new QLTextButton(QStringLiteral("Show more"), QLTextButtonStyle{true, QLFont::footnote(QFont::DemiBold)}, content_);
        more->setObjectName(QStringLiteral("chat.user.more"));
        // Folds and unfolds the bubble it stands under; the button itself stays, with the keyboard on it.
        // The bubble unfolds with a cross-fade from the folded text, on the row's spring (0.25).
        connect(more, &QAbstractButton::clicked, this, [this] {
            QLTransition::swap(userText_, [this] {
                expanded_ = !expanded_;
                updateUser();
            }, QLMotion::spring(0.25, 1.0), lowPower());
        });
        more_ = more;
        place(more, 1, Qt::AlignRight);
    }
    if (more_) {
        more_->setVisible(longText);
        static_cast<QAbstractButton*>(more_)->setText(expanded_ ? QStringLiteral("Show less") : QStringLiteral("Show more"));
    }

    const bool sending = isNotYetSent(message);
    auto* status = static_cast<QLabel*>(sentStatus_);
    const QString statusSymbol = sending ? QStringLiteral("clock") : QStringLiteral("checkmark");
    if (status->property("symbol").toString() != statusSymbol) {
        const bool hadSymbol = !status->property("symbol").toString().isEmpty();
        const auto draw = [this, status, statusSymbol, sending] {
            status->setProperty("symbol", statusSymbol);
            status->setAccessibleName(sending ? QStringLiteral("Sending") : QStringLiteral("Sent"));
            status->setToolTip(status->accessibleName());
            status->setPixmap(Glyphs::pixmap(sending ? SymbolName("clock") : SymbolName("checkmark"), 10, Color::tertiary(),
                                             devicePixelRatioF()));
        };
        // Sent: the clock gives way to the checkmark with the symbol's replace.
        if (hadSymbol) QLTransition::replaceSymbol(status, draw, QLMotion::spring(0.25, 1.0), lowPower());
        else draw();
    }
    // The sending mark comes and goes with a fade as the message fails or is sent again; as another
    // message becomes the newest it goes as it stands.
    const bool statusWanted = !failed() && inputs_.isLatest;
    const std::optional<QLTransition::Run> statusRun = QLTransition::lastRun(status);
    const bool statusShown = !status->isHidden() && !(statusRun && statusRun->transition == QLTransition::Transition::leave);
    const bool failing = shownOnce_ && failed() != failedShown_;
    if (statusWanted && !statusShown) {
        status->show();
        QLTransition::arrive(status, {}, failing ? QLMotion::spring(0.2, 1.0) : QLMotion::Animation{}, lowPower());
    } else if (!statusWanted && statusShown) {
        if (failing)
            QLTransition::leave(status, {}, QLMotion::spring(0.2, 1.0), lowPower(), [self = QPointer<MessageRow>(this), status] {
                if (self && (self->failed() || !self->inputs_.isLatest)) status->hide();
            });
        else
            status->hide();
    }
    failedShown_ = failed();
    const std::optional<QLTransition::Run> noteRun = notSent_ ? QLTransition::lastRun(notSent_) : std::nullopt;
    const bool noteWasShown = notSent_ && !notSent_->isHidden() && !(noteRun && noteRun->transition == QLTransition::Transition::leave);
    if (failed() && !notSent_) {
        auto* note = new QLTextButton(QStringLiteral("Not sent. Click to try again."), QLTextButtonStyle{false, QLFont::footnote()}, content_);
        note->setObjectName(QStringLiteral("chat.user.notSent"));
        note->setDestructiveRole(true);
        connect(note, &QAbstractButton::clicked, this, [this] {
            if (actions_.onRetrySend) actions_.onRetrySend();
        });
        notSent_ = note;
        place(note, stack->count(), Qt::AlignRight);
    }
    if (notSent_) {
        // The note fades in as the message turns failed (not for a row made failed), and out as it
        // is sent again.
        const QLMotion::Animation fade = QLMotion::spring(0.2, 1.0);
        if (failed()) {
            notSent_->setVisible(true);
            if (!noteWasShown && shownOnce_) QLTransition::arrive(notSent_, {}, fade, lowPower());
        } else if (noteWasShown) {
            QLTransition::leave(notSent_, {}, fade, lowPower(), [self = QPointer<MessageRow>(this)] {
                if (self && !self->failed()) self->notSent_->hide();
            });
        }
    }
    // Above whatever was made under the bubble since.
    placeReaction();
    shownOnce_ = true;
}
