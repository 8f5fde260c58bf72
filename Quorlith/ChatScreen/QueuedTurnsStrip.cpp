/*
 * Turns a list of waiting turns into a column of capsule rows with a caption under it. setTurns
 * compares the new list with the one held, reuses the rows of unchanged turns, builds the rest
 * with makeRow and lets rows whose turn went fade out. A row's widget sits in rowWidgets_ while
 * its turn is listed and in leaving_ while it fades, and the strip stays visible until both the
 * turns and the fading rows are gone. A click looks its turn up by id in turns_ and passes a copy
 * to the action given through setActions.
 */
#include "Quorlith/ChatScreen/QueuedTurnsStrip.h"
#include "Quorlith/ChatScreen/ChatButton.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ContinuousShapes.h"
#include "Quorlith/Design/FocusRing.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const char* const stripName = "chat.queue";

// The row's turn text as a plain button: clock, photo when it has files, and up to two lines of words.
class TurnTextButton final : public ChatButton {
public:
    TurnTextButton(const QueuedTurn& turn, QWidget* parent) : ChatButton(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto* clock = new QLGlyph("clock", QLFont::caption().pixelSize(), false, this);
        clock->setColor(Color::inkSecondary());
        row->addWidget(clock, 0, Qt::AlignVCenter);
        if (!turn.files.isEmpty()) {
            auto* photo = new QLGlyph("photo", QLFont::caption().pixelSize(), false, this);
            photo->setColor(Color::inkSecondary());
            row->addWidget(photo, 0, Qt::AlignVCenter);
        }
        words_ = new QLText(QueuedTurnsStrip::shownWords(turn), QLFont::subheadline(), QLText::Tone::primary, 2, this);
        row->addWidget(words_, 1, Qt::AlignVCenter);
        setAccessibleName(QueuedTurnsStrip::accessibleLabel(turn));
        setCursor(Qt::PointingHandCursor);
    }
    [[nodiscard]] QLText* words() const { return words_; }

protected:
    // Draws the focus ring and nothing else: the glyphs and the words are child widgets that paint
    // themselves.
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus()) return;
        QPainter painter(this);
        FocusRing::paint(painter, QRectF(rect()), 8, palette());
    }

private:
    QLText* words_;
};

// One capsule of the kit's glass (a faint wash of ink in a hairline ring), with continuous corners.
class GlassRow final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the 1-wide ring inside the widget: on a 100-wide row the path
        // runs from 0.5 to 99.5, so the stroke covers 0 to 100 and isn't clipped.
        const QPainterPath capsule = continuousCapsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.fillPath(capsule, Color::withOpacity(Color::ink(), 0.06));
        painter.setPen(QPen(Color::separator(), 1));
        painter.drawPath(capsule);
    }
};

}

QueuedTurnsStrip::QueuedTurnsStrip(const LowPower* power, QWidget* parent) : QWidget(parent), power_(power) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 0, 16, 6);
    outer->setSpacing(6);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(6);
    rows_->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(rows_);
    caption_ = new QLText(QString(), QLFont::caption2(QFont::Medium), QLText::Tone::secondary, 0, this);
    caption_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    caption_->setContentsMargins(0, 0, 6, 0);
    outer->addWidget(caption_);
    // Hidden until setTurns brings the first turn, so an empty strip takes no room in its parent's
    // layout.
    setVisible(false);
}

// The rows read these members at the moment of a click, so new actions also apply to rows already
// built; an empty action makes its button do nothing.
void QueuedTurnsStrip::setActions(Action edit, Action remove, Action sendNow) {
    edit_ = std::move(edit);
    remove_ = std::move(remove);
    sendNow_ = std::move(sendNow);
}

// One turn for Zev gives "Will reach Zev next"; other counts take the plural form. Zero isn't
// treated specially here, because setTurns uses an empty caption for an empty list.
QString QueuedTurnsStrip::captionFor(qsizetype count, const QString& botName) {
    if (count == 1) return QStringLiteral("Will reach ") + botName + QStringLiteral(" next");
    return QString::number(count) + QStringLiteral(" messages will reach ") + botName + QStringLiteral(" next, as one");
}

QString QueuedTurnsStrip::shownWords(const QueuedTurn& turn) {
    return turn.words.isEmpty() ? QStringLiteral("Photo") : turn.words;
}

QString QueuedTurnsStrip::accessibleLabel(const QueuedTurn& turn) {
    return QStringLiteral("Waiting: ") + turn.words + QStringLiteral(". Edit");
}

QString QueuedTurnsStrip::caption() const { return caption_->text(); }

// Builds the row but doesn't place it: setTurns inserts it into rows_ and starts its arrival.
QWidget* QueuedTurnsStrip::makeRow(const QueuedTurn& turn) {
    auto* row = new GlassRow(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 4, 4, 4);
    layout->setSpacing(6);
    // The actions hand over the turn as it is now: a turn may be replaced by an equal one whose files differ.
    const QUuid id = turn.id;
    auto current = [this, id]() -> std::optional<QueuedTurn> {
        // The turn is returned by value, so an action that calls setTurns and so replaces turns_
        // still works on an intact turn.
        for (const QueuedTurn& listed : std::as_const(turns_))
            if (listed.id == id) return listed;
        // Reached when a row that is still fading is clicked after its turn left the list; the
        // handlers then call no action.
        return std::nullopt;
    };
    auto* text = new TurnTextButton(turn, row);
    connect(text, &QAbstractButton::clicked, this, [this, current] {
        if (const auto turn = current(); turn && edit_) edit_(*turn);
    });
    layout->addWidget(text, 1);
    auto* send = new QLButton(QStringLiteral("Send now"), QLButtonStyle{QLButtonKind::secondary, QLButtonSize::compact, false}, row);
    send->setObjectName(QStringLiteral("chat.queue.sendNow"));
    connect(send, &QAbstractButton::clicked, this, [this, current] {
        if (const auto turn = current(); turn && sendNow_) sendNow_(*turn);
    });
    layout->addWidget(send, 0, Qt::AlignVCenter);
    auto* remove = new QLIconButton("xmark", QStringLiteral("Remove"), QLIconSize::small, false, QLButtonPhase::idle(),
                                    Color::inkSecondary(), [this, current] {
                                        if (const auto turn = current(); turn && remove_) remove_(*turn);
                                    },
                                    row);
    remove->setFixedSize(28, 28);
    layout->addWidget(remove, 0, Qt::AlignVCenter);
    // setTurns reads this id back to match an existing row with its turn, so a row without it
    // could not be reused.
    row->setProperty("turnId", turn.id);
    return row;
}

void QueuedTurnsStrip::setTurns(const QList<QueuedTurn>& turns, const QString& botName) {
    const bool sameTurns = turns == turns_;
    botName_ = botName;
    QList<QWidget*> arrived;
    QList<QWidget*> gone;
    if (sameTurns) {
        // Lists that compare equal may still differ in their files, so the new one is stored for
        // the click handlers although the rows stay as they are.
        turns_ = turns;
    } else {
        // Rows of turns that stay keep their widgets; a new row is made, a row whose turn went leaves.
        QHash<QUuid, QWidget*> kept;
        for (QWidget* row : std::as_const(rowWidgets_)) kept.insert(row->property("turnId").toUuid(), row);
        QList<QWidget*> rows;
        for (const QueuedTurn& turn : turns) {
            // A row is reused only if an equal turn was listed before. A turn with a known id but
            // other content gets a new row, and its old one stays in kept. take() also removes the
            // row, so a row can't be handed out twice.
            QWidget* row = turns_.contains(turn) ? kept.take(turn.id) : nullptr;
            if (!row) {
                row = makeRow(turn);
                arrived.append(row);
            }
            rows.append(row);
        }
        // What nobody took has no turn any more. The hash has no useful order, which is why the
        // positions below come from rowWidgets_.
        gone = kept.values();
        // The rows in turn order, each leaving row where it stood among them; only a row that is not at
        // its place moves in the layout.
        QList<QWidget*> laidOut = rows;
        // With old rows A, B, C and new turns A, C, the list starts as A, C; B is put back at
        // index 1, giving A, B, C, so no widget moves while B fades. The index is capped for when
        // the list has become shorter.
        for (qsizetype i = 0; i < rowWidgets_.size(); ++i)
            if (gone.contains(rowWidgets_.at(i))) laidOut.insert(std::min(i, laidOut.size()), rowWidgets_.at(i));
        // Rows still fading from an earlier change have no place in rowWidgets_ any more, so they
        // go after the others.
        for (QWidget* row : std::as_const(leaving_))
            if (!laidOut.contains(row)) laidOut.append(row);
        for (qsizetype i = 0; i < laidOut.size(); ++i) {
            QWidget* row = laidOut.at(i);
            // Working upwards from 0 means that the places before i are already right when row i
            // is inserted.
            if (rows_->indexOf(row) == i) continue;
            rows_->removeWidget(row);
            rows_->insertWidget(int(i), row, 0, Qt::AlignRight);
        }
        rowWidgets_ = rows;
        turns_ = turns;
    }
    caption_->setText(turns.isEmpty() ? QString() : captionFor(turns.size(), botName));
    caption_->setVisible(!turns.isEmpty());
    // No turns: nothing carries the strip's name, and once the last row has left nothing is drawn.
    setObjectName(turns.isEmpty() ? QString() : QString::fromLatin1(stripName));
    // This must come before showIfAnything: with the last turn gone, an empty leaving_ would hide
    // the strip at once and cut off the fade.
    for (QWidget* row : std::as_const(gone)) leaving_.append(row);
    showIfAnything();

    // A new row comes in from its bottom trailing corner, faded and at 0.85 of its size; a row whose turn
    // went fades out where it stood and is taken out once it has.
    const QLMotion::Animation animation = QLMotion::spring(0.24, 0.82);
    // The borrowed motion serves one arrival. It is taken and cleared only when a row comes in, so
    // a change that merely removes turns leaves it for the next one.
    const QLMotion::Animation arrival = arrived.isEmpty() ? animation : std::exchange(nextArrival_, std::nullopt).value_or(animation);
    for (QWidget* row : std::as_const(arrived))
        QLTransition::arrive(row, {.scale = 0.85, .anchor = Qt::AlignBottom | Qt::AlignRight}, arrival, power_);
    for (QWidget* row : std::as_const(gone)) {
        QLTransition::leave(row, {}, animation, power_, [this, row, alive = QPointer<QWidget>(row)] {
            // The pointer is only compared here, so the entry is cleared even if the widget was
            // destroyed during its fade; the guarded pointer decides whether the widget may still
            // be touched.
            leaving_.removeAll(row);
            if (alive) {
                rows_->removeWidget(row);
                row->deleteLater();
            }
            showIfAnything();
        });
    }
}

void QueuedTurnsStrip::showIfAnything() { setVisible(!turns_.isEmpty() || !leaving_.isEmpty()); }

#include "moc_QueuedTurnsStrip.cpp"
