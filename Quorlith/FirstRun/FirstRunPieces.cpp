/*
 * Builds the shared widgets of the first-run screens and runs their entrances, text changes and
 * number changes. An entrance or a text change is one graphics effect: play puts it on the widget,
 * an animation moves its progress from 0 to 1, and it is taken off when the run ends, so a settled
 * widget has none. StageList keeps one row per stage id and compares each new list with what it
 * shows, using those two motions for the differences. FirstRunCount paints its own digits from a
 * progress value instead. While a widget is not visible, StageList and FirstRunCount take new
 * values at once.
 */
#include "Quorlith/FirstRun/FirstRunPieces.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QAbstractTextDocumentLayout>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

// Draws a piece on its way in (faded, lowered, shrunk about its centre) or in the middle of a text
// change (the old rendering fading out over the new one fading in).
class ArrivalEffect final : public QGraphicsEffect {
public:
    ArrivalEffect(qreal rise, qreal fromScale, QPixmap before, QObject* parent)
        : QGraphicsEffect(parent), rise_(rise), fromScale_(fromScale), before_(std::move(before)) {}
    // Written by the animation step in play and read by motionProgress. It may leave 0 to 1 when a
    // spring overshoots.
    qreal progress = 0;

protected:
    void draw(QPainter* painter) override {
        const qreal p = progress;
        // Opacity needs a value within 0 to 1, while the offset and scale below use the raw p, so
        // an overshoot still shows as movement.
        const qreal shown = qBound(0.0, p, 1.0);
        painter->save();
        // Set only for a text change. The old picture gets its own save and restore, so its
        // opacity does not multiply into the new text's: at 0.25 the old is drawn at 0.75 and the
        // new at 0.25.
        if (!before_.isNull()) {
            painter->setOpacity(painter->opacity() * (1.0 - shown));
            painter->drawPixmap(0, 0, before_);
            painter->restore();
            painter->save();
        }
        painter->setOpacity(painter->opacity() * shown);
        const QRectF box = boundingRectFor(sourceBoundingRect(Qt::LogicalCoordinates));
        // Starts rise_ below the final place and ends on it: a rise of 8 is 4 at half way.
        painter->translate(0, rise_ * (1.0 - p));
        if (fromScale_ != 1.0) {
            // From 0.6, half way gives 0.6 + 0.4 * 0.5 = 0.8. The moves to and from the centre
            // keep the piece from growing out of its top left corner.
            const qreal scale = fromScale_ + (1.0 - fromScale_) * p;
            painter->translate(box.center());
            painter->scale(scale, scale);
            painter->translate(-box.center());
        }
        drawSource(painter);
        painter->restore();
    }

private:
    qreal rise_;
    qreal fromScale_;
    QPixmap before_;
};

// The widget owns the effect, and setting a new one deletes the one before, so a second motion on
// the same widget ends the first. The pointers are guarded because either object can go before the
// animation does.
void play(QWidget* widget, ArrivalEffect* effect, const QLMotion::Animation& animation) {
    widget->setGraphicsEffect(effect);
    QPointer<QWidget> guard(widget);
    QPointer<ArrivalEffect> drawn(effect);
    // Removes only the effect this call installed; a later play may already have put another one
    // on the widget.
    auto finish = [guard, drawn] {
        // Settled: the widget draws directly again.
        if (guard && drawn && guard->graphicsEffect() == drawn) guard->setGraphicsEffect(nullptr);
    };
    QVariantAnimation* running = QLMotion::run(effect, 0.0, 1.0, animation, [drawn, guard](const QVariant& value) {
        if (!drawn) return;
        drawn->progress = value.toReal();
        if (guard) guard->update();
    });
    // Without an animation no finished signal would come, and the widget would stay at progress 0,
    // fully transparent.
    if (!running) finish();
    else QObject::connect(running, &QVariantAnimation::finished, widget, finish);
}

}

namespace FirstRunUi {

void arrive(QWidget* widget, const QLMotion::Animation& animation, qreal rise, qreal fromScale) {
    const bool reduced = QLMotion::systemReduceMotion();
    // With no rise and a scale of 1 the effect is left with its fade alone. The null picture marks
    // this as an entrance, not a text change.
    play(widget, new ArrivalEffect(reduced ? 0 : rise, reduced ? 1.0 : fromScale, {}, widget), animation);
}

void morphText(QLText* line, const QString& text, const QLMotion::Animation& animation) {
    // The same text again leaves a change already under way running.
    if (line->text() == text) return;
    if (!line->isVisible() || line->size().isEmpty()) {
        line->setText(text);
        return;
    }
    // What it shows now, without a change still under way.
    if (dynamic_cast<ArrivalEffect*>(line->graphicsEffect())) line->setGraphicsEffect(nullptr);
    // The picture must be taken before setText, or both sides of the cross-fade would show the new
    // text.
    QPixmap before = line->grab();
    line->setText(text);
    play(line, new ArrivalEffect(0, 1.0, std::move(before), line), animation);
}

std::optional<qreal> motionProgress(const QWidget* widget) {
    // The cast tells this effect from others a widget may carry, such as a plain opacity effect.
    if (auto* effect = dynamic_cast<ArrivalEffect*>(widget->graphicsEffect())) return effect->progress;
    return std::nullopt;
}

void identify(QWidget* widget, const QString& id, const QString& accessibleName) {
    widget->setObjectName(id);
    if (!accessibleName.isEmpty()) widget->setAccessibleName(accessibleName);
}

QLButton* primary(const QString& title, const QString& id, QWidget* parent) {
    auto* button = new QLButton(title, QLButtonStyle{QLButtonKind::primary, QLButtonSize::regular, true}, parent);
    identify(button, id, title);
    button->setMaximumWidth(200);
    button->setMinimumWidth(160);
    return button;
}

// `tone` must be the number of a QLText::Tone, as the cast does not check it.
QWidget* textLine(const QString& text, const QFont& font, int tone, QWidget* parent) {
    return new QLText(text, font, QLText::Tone(tone), 0, parent);
}

QFont largeTitle() { return QLFont::system(26, QFont::Bold); }
QFont title3() { return QLFont::system(15); }

QPlainTextEdit* sentenceField(QWidget* parent) {
    auto* field = new QPlainTextEdit(parent);
    identify(field, QStringLiteral("firstrun.sentence"), QStringLiteral("Say what your business does in a sentence"));
    field->setPlaceholderText(QStringLiteral("Say what your business does in a sentence"));
    field->setFont(title3());
    field->setFrameShape(QFrame::NoFrame);
    field->setTabChangesFocus(true);
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; border-bottom: 1px solid rgba(127,127,127,0.4); padding: 10px 0; }"));
    // The 10 above and below are the text's own: no document margin adds to them.
    field->document()->setDocumentMargin(0);
    // Counts lines as wrapped, not paragraphs: one long paragraph over three lines counts as 3. A
    // block not laid out yet has no lines and counts as 1.
    auto fit = [field] {
        const QFontMetrics metrics(field->font());
        int lines = 0;
        for (QTextBlock block = field->document()->begin(); block.isValid(); block = block.next())
            lines += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
        // Beyond six lines the height stays and the text scrolls inside the field, without a bar.
        lines = qBound(1, lines, 6);
        // The 2 * 10 and the 1 repeat the padding and bottom border of the style sheet above, so
        // they must change together. Three lines at a spacing of 18 give 54 + 20 + 1 = 75.
        field->setFixedHeight(lines * metrics.lineSpacing() + 2 * 10 + 1);
    };
    QObject::connect(field->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, field, fit);
    // The signal reports changes only, so the empty field needs its first height here.
    fit();
    return field;
}

}

FirstRunPage::FirstRunPage(int faceWidth, int faceSide, QWidget* parent) : QWidget(parent) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(48, 0, 48, 32);
    outer->addStretch(1);
    auto* row = new QHBoxLayout;
    row->setSpacing(56);
    auto* faceColumn = new QVBoxLayout;
    faceColumn->setContentsMargins(0, 8, 0, 0);
    // An empty widget that only keeps the room; its position and size tell the owner of the shared
    // face where to put it.
    anchor_ = new QWidget(this);
    anchor_->setObjectName(QStringLiteral("firstrun.faceAnchor"));
    anchor_->setFixedSize(faceSide, faceSide);
    faceColumn->addWidget(anchor_, 0, Qt::AlignHCenter);
    faceColumn->addStretch(1);
    auto* faceHolder = new QWidget(this);
    faceHolder->setFixedWidth(faceWidth);
    faceHolder->setLayout(faceColumn);
    row->addWidget(faceHolder, 0, Qt::AlignTop);

    auto* holder = new QWidget(this);
    holder->setMaximumWidth(440);
    holder->setMinimumWidth(320);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    content_ = new QVBoxLayout;
    content_->setSpacing(16);
    column->addLayout(content_);
    primaryRow_ = new QHBoxLayout;
    primaryRow_->setContentsMargins(0, 8, 0, 0);
    primaryRow_->addStretch(1);
    column->addLayout(primaryRow_);
    row->addWidget(holder, 1, Qt::AlignTop);
    auto* vertical = new QVBoxLayout;
    // One part of the free height goes above the row and two below, so with 300 to spare the row
    // starts 100 down.
    vertical->addStretch(1);
    vertical->addLayout(row);
    vertical->addStretch(2);
    outer->addLayout(vertical, 10);
    outer->addStretch(1);
    // Needs primaryRow_ to exist. From here on primary_ is never null: it is a button or the
    // spacer.
    setPrimary(nullptr);
}

// Takes over the new widget and deletes the old one, so the widget already set must not be passed
// again. The deletion waits for the event loop, which lets a click on the old button lead here.
void FirstRunPage::setPrimary(QWidget* primary) {
    if (primary_) {
        primaryRow_->removeWidget(primary_);
        primary_->deleteLater();
    }
    if (!primary) {
        primary = new QWidget(this);
        // Keeps the row's height while there is no button, so the content above does not move when
        // one comes.
        primary->setFixedHeight(50);
        primary->setAccessibleName(QString());
        primary->setFocusPolicy(Qt::NoFocus);
    }
    primary_ = primary;
    primaryRow_->addWidget(primary, 1);
}

StageList::StageList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("firstrun.stages"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(10);
}

QList<FirstRunStage> StageList::shown(const QList<FirstRunStage>& stages) {
    QList<FirstRunStage> result;
    for (const FirstRunStage& stage : stages) {
        result.append(stage);
        // The test follows the append so that the first unfinished stage is included: done,
        // unfinished, unfinished gives two rows. A list with all stages done is returned whole.
        if (!stage.done) break;
    }
    return result;
}

QLMotion::Animation StageList::curve() { return QLMotion::spring(0.38, 0.84); }

// The row comes without text, icon or place in the column; setStages adds all three.
StageList::Row StageList::makeRow(const FirstRunStage& stage) {
    Row row;
    row.widget = new QWidget(this);
    auto* line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    row.cell = new QWidget(row.widget);
    row.cell->setFixedSize(24, 24);
    auto* cellLayout = new QHBoxLayout(row.cell);
    cellLayout->setContentsMargins(0, 0, 0, 0);
    line->addWidget(row.cell);
    row.text = new QLText(QString(), QLFont::subheadline(), QLText::Tone::secondary, 0, row.widget);
    line->addWidget(row.text, 1);
    row.done = !stage.done.has_value();  // differs, so the icon below is made
    return row;
}

void StageList::setIcon(Row& row, bool done, bool animated) {
    // An unchanged state keeps its icon, so a spinner is not replaced on each update.
    if (row.done == done && row.icon) return;
    row.done = done;
    // The spinner and the check are pictures, never controls: the old one simply goes.
    if (row.icon) {
        row.cell->layout()->removeWidget(row.icon);
        delete row.icon;
    }
    QWidget* icon;
    if (done) {
        auto* glyph = new QLGlyph("checkmark.circle.fill", 17, true, row.cell);
        glyph->setColor(QLText::toneColor(QLText::Tone::secondary));
        icon = glyph;
    } else {
        icon = new QLSpinner(row.cell);
    }
    row.icon = icon;
    row.cell->layout()->addWidget(icon);
    row.cell->layout()->setAlignment(icon, Qt::AlignCenter);
    if (done && animated) FirstRunUi::arrive(icon, curve(), 0, 0.6);
}

void StageList::setStages(const QList<FirstRunStage>& stages) {
    // The test on rows_ lets a first call with an empty list through, so that it reaches the end
    // and hides the widget.
    if (stages == stages_ && !rows_.isEmpty()) return;
    stages_ = stages;
    const QList<FirstRunStage> drawn = shown(stages);
    QSet<int> ids;
    for (const FirstRunStage& stage : drawn) ids.insert(stage.id);
    // A row whose stage is no longer drawn (a new read) leaves at once.
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (ids.contains(it.key())) {
            ++it;
            continue;
        }
        column_->removeWidget(it->widget);
        it->widget->deleteLater();
        // erase returns the next row, so the loop must not step on as well.
        it = rows_.erase(it);
    }
    // The first rows arrive with the list; later ones on their own.
    const bool animated = isVisible() && !rows_.isEmpty();
    for (const FirstRunStage& stage : drawn) {
        const bool done = stage.done.has_value();
        const QString text = done ? *stage.done : stage.active;
        auto found = rows_.find(stage.id);
        const bool fresh = found == rows_.end();
        if (fresh) found = rows_.insert(stage.id, makeRow(stage));
        Row& row = *found;
        // Read before setIcon, which overwrites row.done.
        const bool wasDone = row.done;
        setIcon(row, done, animated && !fresh);
        // The name changes with the state, from firstrun.stage.active.2 to firstrun.stage.done.2,
        // so a lookup by name also tells whether the stage is done.
        FirstRunUi::identify(row.widget, (done ? QStringLiteral("firstrun.stage.done.") : QStringLiteral("firstrun.stage.active.")) +
                                             QString::number(stage.id),
                             text);
        row.text->setTone(done ? QLText::Tone::primary : QLText::Tone::secondary);
        if (fresh) {
            // A new row has its text set directly, because the whole row fades in and a cross-fade
            // from nothing would double it.
            row.text->setText(text);
            column_->addWidget(row.widget);
            if (animated) FirstRunUi::arrive(row.widget, curve(), 8);
        } else if (animated && (wasDone != done || row.text->text() != text)) {
            FirstRunUi::morphText(row.text, text, curve());
        } else {
            row.text->setText(text);
        }
    }
    // Goes by the list passed in; an empty one has removed every row above.
    setVisible(!stages.isEmpty());
}

// The face is also the parent, so this object is deleted with it and the reference does not
// outlive the face.
FirstRunFaceLook::FirstRunFaceLook(BotView& face) : QObject(&face), face_(face) {}

void FirstRunFaceLook::setGlideScale(double scale) {
    glide_ = scale;
    apply();
}

void FirstRunFaceLook::setEntrance(double scale, double opacity) {
    entranceScale_ = scale;
    // Only the opacity is limited; the scale may pass 1 on a spring that overshoots.
    opacity_ = qBound(0.0, opacity, 1.0);
    apply();
}

void FirstRunFaceLook::apply() {
    // The glide and the entrance can run together without overwriting each other: 0.5 and 0.8 draw
    // the face at 0.4.
    face_.setDisplayScale(glide_ * entranceScale_);
    if (opacity_ >= 1.0) {
        // Removing the effect deletes it, which clears fade_, so the next opacity below 1 makes a
        // new one. An effect set by someone else is left alone.
        if (fade_ && face_.graphicsEffect() == fade_) face_.setGraphicsEffect(nullptr);
        return;
    }
    if (!fade_) {
        fade_ = new QGraphicsOpacityEffect(&face_);
        face_.setGraphicsEffect(fade_);
    }
    fade_->setOpacity(opacity_);
}

FirstRunCount::FirstRunCount(qint64 value, QWidget* parent) : QWidget(parent), value_(value) {
    // Digits of one width, so the count does not shift sideways as it runs up.
    setFont(QLFont::monospacedDigits(QLFont::body()));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
}

int FirstRunCount::digitWidth() const {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit) widest = qMax(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    return widest;
}

QSize FirstRunCount::sizeHint() const {
    // Room for the longer of the two numbers, as both are painted during a run: 98 to 105 takes
    // three cells.
    const int characters = int(qMax(text().size(), from_.size()));
    return {characters * digitWidth(), QFontMetrics(font()).height()};
}

void FirstRunCount::countTo(qint64 value) {
    if (value == value_) return;
    // Must come before value_ changes, since text() reads it. A run cut short keeps its first
    // number: 5 to 8, then 12 before it ends, rolls from 5 to 12.
    from_ = running() ? from_ : text();
    value_ = value;
    setAccessibleName(text());
    updateGeometry();
    // Stops the earlier run from writing progress_ alongside the new one. Deleting null does
    // nothing.
    delete running_.data();
    if (!isVisible()) {
        progress_ = 1.0;
        update();
        return;
    }
    progress_ = 0;
    QPointer<FirstRunCount> self(this);
    running_ = QLMotion::run(this, 0.0, 1.0, QLMotion::spring(0.5, 1.0), [self](const QVariant& step) {
        if (!self) return;
        self->progress_ = step.toReal();
        self->update();
    });
    update();
}

// While hidden, value() and text() keep the old number, and a later call replaces the one that
// waits.
void FirstRunCount::countWhenShown(qint64 value) {
    if (isVisible()) countTo(value);
    else pending_ = value;
}

void FirstRunCount::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!pending_) return;
    const qint64 value = *pending_;
    // Cleared before counting, so showing the widget again does not repeat the count.
    pending_.reset();
    countTo(value);
}

void FirstRunCount::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    const QColor ink = QLText::toneColor(QLText::Tone::secondary);
    const int cell = digitWidth();
    const int lineHeight = height();
    const QString now = text();
    // Once settled both strings are the same, so each digit takes the plain branch below.
    const QString before = progress_ < 1.0 ? from_ : now;
    const int characters = int(qMax(now.size(), before.size()));
    const bool moves = !QLMotion::systemReduceMotion();
    // Digits line up from the right, so units roll over units.
    for (int i = 0; i < characters; ++i) {
        const int fromRight = characters - 1 - i;
        // A null character marks a place the number does not have. From 98 to 105 the places pair
        // as nothing with 1, 9 with 0 and 8 with 5.
        const QChar newDigit = fromRight < now.size() ? now.at(now.size() - 1 - fromRight) : QChar();
        const QChar oldDigit = fromRight < before.size() ? before.at(before.size() - 1 - fromRight) : QChar();
        // Measured from the right edge: with cells 8 wide in a width of 24, the units start at 16
        // and the tens at 8.
        const QRectF box(width() - (fromRight + 1) * cell, 0, cell, lineHeight);
        if (newDigit == oldDigit) {
            painter.setPen(ink);
            if (!newDigit.isNull()) painter.drawText(box, Qt::AlignCenter, QString(newDigit));
            continue;
        }
        const qreal p = qBound(0.0, progress_, 1.0);
        if (!oldDigit.isNull() && p < 1.0) {
            painter.setOpacity(1.0 - p);
            painter.setPen(ink);
            // At half way with a height of 20, the old digit is 6 above its place and the new one
            // 6 below. Under reduce motion both stay put and only cross-fade.
            painter.drawText(box.translated(0, moves ? -lineHeight * 0.6 * p : 0), Qt::AlignCenter, QString(oldDigit));
        }
        if (!newDigit.isNull()) {
            painter.setOpacity(p);
            painter.setPen(ink);
            painter.drawText(box.translated(0, moves ? lineHeight * 0.6 * (1.0 - p) : 0), Qt::AlignCenter, QString(newDigit));
        }
        // The next cell may hold an unchanged digit, which is drawn without setting an opacity of
        // its own.
        painter.setOpacity(1.0);
    }
}

#include "moc_FirstRunPieces.cpp"
