/*
 * Draws two parts of the home screen: a sideways row of team faces, and a getting-started card
 * whose rows come from the setup snapshot. Both turn their data into a list and hand it to a
 * KeyedRows with a key function, a maker and an updater, so one path builds a row and another
 * refreshes a kept one. Makers give child widgets object names and updaters find them again by
 * those names, which ties the two together. A tap on a face plays a trick and opens the chat a
 * moment later. The card reads its snapshot when shown, keeps it, and draws again from it when the
 * model changes, without a new request.
 */
#include "Quorlith/Home/HomeParts.h"
#include "Quorlith/Wire/LocaleText.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ContinuousShapes.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Platform/LowPower.h"
#include "Quorlith/Design/QLEntrance.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Shimmer.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/FirstRun/FirstRunStore.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using HomeRules::TeamMember;

// Gives the face both for a new cell and for the comparison in showMember. A field added here that
// depends on the pose must also be compared and copied there, or a kept cell goes on showing its
// old value.
BotViewInput faceInput(const TeamMember& member) {
    BotViewInput input;
    input.look = member.look;
    input.key = member.key;
    // Matches the fixed 52 by 52 that setMembers gives the face widget; the badge position in
    // showMember is worked out from the same size.
    input.size = 52;
    input.animated = true;
    input.motionSeed = member.key + QStringLiteral(".home");
    input.tierOverride = BotMotionTier::row;
    // Busy is for work alone, while lively holds for any pose but resting: a waiting bot is lively
    // and not busy, a resting one is neither.
    input.busy = member.pose == TeamMember::Pose::working;
    input.lively = member.pose != TeamMember::Pose::resting;
    if (member.pose == TeamMember::Pose::waiting || member.pose == TeamMember::Pose::trouble)
        input.restEyes = BotEyes{BotEyeKind::wide, BotEyeKind::wide};
    else if (member.pose == TeamMember::Pose::done)
        input.restEyes = BotEyes{BotEyeKind::happy, BotEyeKind::happy};
    return input;
}

// The count over a face: white on a black capsule (black on white in the dark) for what waits, plain
// secondary digits for what is done. A new count rolls its digits in, counting up.
class TeamBadge final : public QWidget {
public:
    // The object name is what showMember looks the badge up by. Mouse events pass through, so a
    // click on the badge still reaches the cell's button beneath it.
    explicit TeamBadge(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("team.badge"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFont(QLFont::monospacedDigits(QLFont::caption2(QFont::Bold)));
    }
    [[nodiscard]] const QString& text() const { return text_; }
    // On its way out: it shows until its leave ends.
    bool leaving = false;
    // Sizes the badge to its new text at once, 12 wider and 4 higher than the digits, even while
    // the old digits still roll. Going from 9 to 12, the width is that of "12" from the first
    // frame. Callers must place the badge after this call, since its width may have changed.
    void set(int count, bool capsule, const LowPower* power, bool rolls) {
        // Taken before text_ is overwritten, because the roll needs the old digits as well as the
        // new.
        const QString from = text_;
        text_ = QString::number(count);
        capsule_ = capsule;
        const QFontMetrics metrics(font());
        setFixedSize(metrics.horizontalAdvance(text_) + 12, metrics.height() + 4);
        if (rolls) roll_.start(this, from, text_, HomeTeam::poseAnimation(), power);
        // Asked for explicitly: a change from 3 to 4, or from capsule to plain digits, can leave
        // the size as it was, and then no resize would bring a repaint.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = Color::ink();
        if (capsule_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            painter.drawPath(continuousCapsule(QRectF(rect())));
            painter.setPen(Color::paper());
        } else {
            painter.setPen(Color::secondary());
        }
        // Painted last, over the capsule and with the pen chosen above: paper on the ink capsule,
        // secondary without one.
        roll_.paint(painter, QRectF(rect()), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    bool capsule_ = false;
    QLTransition::PaintedRoll roll_;
};

// A face's cell stands on the kit's stand-in for glass, a faint ink fill and a hairline, in a rounded
// rectangle of radius 24 with continuous corners; read as it paints, so it follows a change of appearance.
class GlassCell final : public QWidget {
public:
    GlassCell() = default;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Color::withOpacity(Color::ink(), 0.06));
        painter.setPen(QPen(Color::separator(), 1));
        painter.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24));
    }
};

}  // namespace

// The distance from the top of a line to its baseline, with the font's leading split evenly above
// and below. With ascent 12, descent 3 and leading 2, the height is 15 and the line spacing 17, so
// the result is (17 - 15) / 2 + 12 = 13.
qreal firstBaseline(const QFont& font) {
    const QFontMetricsF metrics(font);
    return (metrics.lineSpacing() - metrics.height()) / 2 + metrics.ascent();
}

// Starts at the parent, so an effect on the widget itself does not count; a null widget gives
// false. showMember asks this to choose between moving a change and setting it at once.
bool insideAnEffect(const QWidget* widget) {
    for (const QWidget* at = widget ? widget->parentWidget() : nullptr; at; at = at->parentWidget())
        if (at->graphicsEffect()) return true;
    return false;
}

namespace {

// The purple dot of a running job: it breathes, its opacity going from 1 to 0.55 and back while it
// shows (the kit's pulse of placeholder shapes).
class BreathingDot final : public QWidget {
public:
    // The fixed square size makes the ellipse below a circle. The pulse is handed the widget
    // itself, and painting just reads its current opacity.
    explicit BreathingDot(QWidget* parent) : QWidget(parent), pulse_(new Shimmer(*this, true)) { setFixedSize(7, 7); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(pulse_->opacity());
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xAF, 0x52, 0xDE));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    Shimmer* pulse_;
};

// Brings a team cell to a member's pose: the face, the badge, the words and the names it is read by.
void showMember(QWidget* cell, const TeamMember& member, const LowPower* power) {
    // One word serves both the line under the name and the accessible name, so what is seen and
    // what is read aloud agree.
    const QString word = HomeRules::poseLabel(member.pose, member.count);
    if (auto* face = cell->findChild<BotView*>(QStringLiteral("team.face"))) {
        const BotViewInput wanted = faceInput(member);
        // Begins from the input the face already holds and changes just the five fields compared
        // below, so the rest, such as a trick set by a tap, is carried over.
        BotViewInput input = face->input();
        // Handed over only when the pose changed, so the face's own motion is not restarted.
        if (!(input.look == wanted.look) || input.key != wanted.key || input.busy != wanted.busy || input.lively != wanted.lively ||
            input.restEyes != wanted.restEyes) {
            input.look = wanted.look;
            input.key = wanted.key;
            input.busy = wanted.busy;
            input.lively = wanted.lively;
            input.restEyes = wanted.restEyes;
            face->setInput(input);
        }
    }
    // The badge has no meta-object of its own: it is found by its name.
    if (auto* badge = static_cast<TeamBadge*>(cell->findChild<QWidget*>(QStringLiteral("team.badge")))) {
        // Waiting shows the badge whatever its count, done needs a count above zero: done with 3
        // shows "3", done with 0 shows nothing, and the other poses have no badge.
        const bool shows = member.pose == TeamMember::Pose::waiting || (member.pose == TeamMember::Pose::done && member.count > 0);
        // isHidden reads the badge's own flag, where isVisible would also be false whenever a
        // parent is off screen. A badge on its way out counts as not shown, so a new count makes
        // it arrive again instead of rolling.
        const bool wasShown = !badge->isHidden() && !badge->leaving;
        // Inside a cell still drawn through its entrance nothing of the badge can move: it takes its
        // end at once.
        const QLMotion::Animation animation = insideAnEffect(badge) ? QLMotion::Animation{} : HomeTeam::poseAnimation();
        const QLTransition::Far nearlyNothing{.scale = 0.05};
        if (shows) {
            // A new count rolls in over the old one; a badge that comes grows from nearly nothing about
            // its centre as it fades in (turning back one on its way out).
            badge->set(member.count, member.pose == TeamMember::Pose::waiting, power, wasShown && animation.durationMs > 0);
            // Its top trailing corner on the face's (62, 6), moved 8 right and 4 up for what waits, 10
            // right and 6 up for what is done.
            const bool waits = member.pose == TeamMember::Pose::waiting;
            // Placed by its right edge, so more digits grow leftwards. A waiting badge 20 wide
            // lands at x 62 + 8 - 20 = 50 and y 2, ending at 70. A done one lands at x 52 and y 0,
            // ending at 72, exactly the width of the face's box; anything further out would be
            // clipped by that box.
            badge->move(62 + (waits ? 8 : 10) - badge->width(), 6 - (waits ? 4 : 6));
            const bool comes = !wasShown;
            // Cleared before the arrival, so that the end of an earlier leave, should it still
            // come, finds the flag down and does not hide the badge that has just returned.
            badge->leaving = false;
            badge->setVisible(true);
            // A badge that was already up does not arrive again; its change is shown by the roll
            // alone.
            if (comes) QLTransition::arrive(badge, nearlyNothing, animation, power);
        } else if (wasShown) {
            // A badge that goes shrinks back to nearly nothing as it fades out.
            badge->leaving = true;
            // The cell, and the badge with it, may be destroyed before the leave ends; the guarded
            // pointer is then null and the callback does nothing.
            QPointer<QWidget> held(badge);
            QLTransition::leave(badge, nearlyNothing, animation, power, [held] {
                auto* gone = static_cast<TeamBadge*>(held.data());
                if (!gone || !gone->leaving) return;
                gone->leaving = false;
                gone->hide();
            });
        } else if (!badge->leaving) {
            // Hidden explicitly, because Qt shows a child that was never hidden by call together
            // with its parent. A badge still leaving is left alone, or its fade would be cut
            // short.
            badge->hide();
        }
    }
    if (auto* name = cell->findChild<QLText*>(QStringLiteral("team.name"))) name->setText(member.name);
    // A new pose word cross-fades in on the pose's spring.
    if (auto* pose = cell->findChild<QLText*>(QStringLiteral("team.pose"))) {
        // The first word of a new cell is set directly, as there is nothing to fade from, and an
        // unchanged word starts no fade. The swap is kept for a real change in a cell that has no
        // effect above it.
        if (pose->text().isEmpty() || pose->text() == word || insideAnEffect(pose)) pose->setText(word);
        else QLTransition::swap(pose, [pose, word] { pose->setText(word); }, HomeTeam::poseAnimation(), power);
    }
    cell->setAccessibleName(member.name + QStringLiteral(", ") + word);
    cell->setAccessibleDescription(QStringLiteral("Opens the chat with ") + member.name);
}

// One row of the setup card, by kind; its texts are named "t0", "t1", ... in the order `setTexts`
// takes them, so a kept row takes a newer read's words in place.
struct StartRow {
    // The kind picks the layout in render and also the type of the row widget: a header is a bare
    // QLText, the others are a QLRowButton around their content. The updater casts on the strength
    // of this.
    enum class Kind { header, running, page, ready, finish };
    Kind kind = Kind::header;
    QString key;
    QString name;
    QStringList texts;
    std::optional<double> progress;
    std::function<void()> action;
};

// Position in the list is the link to the label: texts[2] goes to "t2". An index without a label
// is skipped, and an empty text hides its label so that it takes no room in the layout. Labels
// beyond the end of the list keep their old words, so each kind should pass its full set every
// time.
void setTexts(QWidget* row, const QStringList& texts) {
    for (qsizetype i = 0; i < texts.size(); ++i)
        if (auto* text = row->findChild<QLText*>(QStringLiteral("t") + QString::number(i))) {
            text->setText(texts.at(i));
            text->setVisible(!texts.at(i).isEmpty());
        }
}

// The label starts empty and is filled by the updater. Its index must match the place of its words
// in the StartRow texts, or a row shows the right words in the wrong style.
QLText* namedText(int index, const QFont& font, QLText::Tone tone, int lines, QWidget* parent) {
    auto* text = new QLText(QString(), font, tone, lines, parent);
    text->setObjectName(QStringLiteral("t") + QString::number(index));
    return text;
}

// A thin bar filled in the primary colour over a faint track, read as it paints so it follows a
// change of appearance.
class StartProgressBar final : public QProgressBar {
public:
    using QProgressBar::QProgressBar;

protected:
    // Replaces the style's own drawing altogether. The share is the value's place in the range:
    // 250 in 0 to 1000 on a bar 200 wide fills 50. An empty range counts as no share, which avoids
    // a division by zero, and no share leaves the bare track.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF track(rect());
        const qreal radius = track.height() / 2;
        painter.setBrush(Color::withOpacity(Color::primary(), 0.12));
        painter.drawRoundedRect(track, radius, radius);
        const int span = maximum() - minimum();
        const qreal share = span > 0 ? qBound(0.0, double(value() - minimum()) / span, 1.0) : 0.0;
        if (share <= 0) return;
        painter.setBrush(Color::primary());
        painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * share, track.height())), radius, radius);
    }
};

QProgressBar* progressBar(QWidget* parent) {
    auto* bar = new StartProgressBar(parent);
    // Steps of a thousandth; setProgress multiplies by the same 1000, so the two must change
    // together.
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    return bar;
}

// Takes a fraction, held to 0 to 1 and then cut to a whole step: 0.25 becomes 250, and 1.7 becomes
// 1000. The bar is found by type, so a row should hold one at most; a row without one is passed
// over.
void setProgress(QWidget* row, double value) {
    if (auto* bar = row->findChild<QProgressBar*>()) bar->setValue(int(qBound(0.0, value, 1.0) * 1000));
}

}  // namespace

// Builds the frame without any cells and starts hidden; setMembers fills it and shows it once
// there is someone to show. longLived is what the delayed open in tap hangs on, so that it can
// outlast this widget.
HomeTeam::HomeTeam(UiKit& kit, QObject* longLived, std::function<void(const QString&)> open, QWidget* parent)
    : QWidget(parent), kit_(kit), longLived_(longLived), open_(std::move(open)) {
    setObjectName(QStringLiteral("home.team"));
    setAccessibleName(QStringLiteral("Your team"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps the keyboard focus from stopping on the scroll area itself.
    scroll->setFocusPolicy(Qt::NoFocus);
    row_ = new QWidget(scroll);
    auto* line = new QHBoxLayout(row_);
    // The badges stand inside their cells (past the face's corner, not the cell's), so 4 above and
    // below is all the row needs.
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(0);
    cells_ = new KeyedRows(KeyedRows::Look{Qt::Horizontal, 12, -1}, row_);
    cells_->setObjectName(QStringLiteral("home.team.cells"));
    line->addWidget(cells_);
    // The scroll area stretches the row to its own width, and this takes up what is left over, so
    // a few cells stay together at the leading edge.
    line->addStretch(1);
    scroll->setWidget(row_);
    outer->addWidget(scroll);
    hide();
}

QWidget* HomeTeam::cell(const QString& id) const { return cells_->row(id); }

// An unchanged list returns early, before any cell is touched or the height measured, unless no
// cell has been built yet. Otherwise cells are matched by member id: new ids go to the first
// lambda below, known ones to the second.
void HomeTeam::setMembers(const QList<TeamMember>& members) {
    if (members == members_ && !cells_->isEmpty()) return;
    members_ = members;
    // Every new cell arrives, one after another by its place (a bot that joins later too); a bot keeps
    // its cell afterwards.
    setVisible(!members_.isEmpty());
    // Counts the members handled so far, kept cells included, so it gives a new cell its place in
    // the row. Both lambdas hold it by reference, so they may run only during the setItems call.
    qsizetype index = 0;
    cells_->setItems<QLRowButton>(
        members_, [](const TeamMember& member) { return member.id; },
        [this, &index](const TeamMember& member) {
            auto* content = new GlassCell;
            content->setObjectName(QStringLiteral("team.glass"));
            content->setFixedWidth(92);
            auto* column = new QVBoxLayout(content);
            column->setContentsMargins(0, 14, 0, 14);
            column->setSpacing(8);
            auto* faceBox = new QWidget(content);
            // Larger than the face to leave room for the badge: with the face at (10, 6) and 52
            // across, 10 remain on either side, 6 above and 2 below.
            faceBox->setFixedSize(72, 60);
            auto* face = new BotView(kit_, faceInput(member), faceBox);
            face->setObjectName(QStringLiteral("team.face"));
            face->move(10, 6);
            face->setFixedSize(52, 52);
            // Owned by the box, and found later by its name. Made after the face, it stands above
            // it, as Qt stacks a new child on top of its siblings.
            new TeamBadge(faceBox);
            column->addWidget(faceBox, 0, Qt::AlignHCenter);
            auto* name = new QLText(member.name, QLFont::subheadline(QFont::DemiBold), QLText::Tone::primary, 1, content);
            name->setObjectName(QStringLiteral("team.name"));
            name->setAlignment(Qt::AlignHCenter);
            column->addWidget(name);
            auto* pose = new QLText(QString(), QLFont::caption(), QLText::Tone::secondary, 1, content);
            pose->setObjectName(QStringLiteral("team.pose"));
            pose->setAlignment(Qt::AlignHCenter);
            column->addWidget(pose);
            auto* button = new QLRowButton(content, row_);
            button->setObjectName(QStringLiteral("team.") + member.id);
            // Copied, because the click comes long after the member reference has gone.
            const QString id = member.id;
            connect(button, &QAbstractButton::clicked, this, [this, id] { tap(id); });
            // Comes after the face, badge and labels are in place, since showMember finds them
            // under the button by name and silently skips what it cannot find.
            showMember(button, member, &kit_.lowPower());
            // The place sets the step of the entrance, held at 5. A fourth bot joining three kept
            // ones enters at step 3, and the ninth of a new team at step 5, like the sixth, so a
            // long row does not keep its last faces waiting.
            QLEntrance::apply(button, int(qMin<qsizetype>(index++, 5)), true);
            return button;
        },
        [this, &index](QLRowButton* cell, const TeamMember& member) {
            ++index;
            showMember(cell, member, &kit_.lowPower());
        });
    // The scroll area takes the row's whole height (it scrolls sideways only), so no face is cut.
    auto* scroll = findChild<QScrollArea*>();
    row_->adjustSize();
    // Adds the height of the horizontal bar, so that the bar does not cover the cells when the row
    // is too wide and it appears.
    scroll->setFixedHeight(row_->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height());
}

// Shared by the badge's roll, arrival and leave and by the pose word's fade, so the parts of one
// change move in step.
QLMotion::Animation HomeTeam::poseAnimation() { return QLMotion::spring(0.24, 0.82); }

// Plays a trick on the face, then opens the chat after openDelayMs so the hop can be seen. With
// reduced motion it is a blink and no delay, though the open still waits for the event loop and so
// runs after the click has been handled. A cell that is gone loses its trick, but the chat opens
// all the same.
void HomeTeam::tap(const QString& id) {
    const bool reduce = kit_.desktop().reduceMotion();
    QWidget* cell = cells_->row(id);
    if (BotView* face = cell ? cell->findChild<BotView*>(QStringLiteral("team.face")) : nullptr) {
        BotViewInput input = face->input();
        input.trick = BotTrickTrigger::make(reduce ? BotTrick::blink : BotTrick::hop);
        face->setInput(input);
    }
    // Copied so that the timer's callback touches no member of this widget, which may be gone by
    // then. The timer is tied to longLived_ where there is one; without it, destroying the team
    // cancels the open.
    std::function<void(const QString&)> open = open_;
    QTimer::singleShot(reduce ? 0 : openDelayMs, longLived_ ? longLived_ : this, [open, id] {
        if (open) open(id);
    });
}

// --- Getting started ----------------------------------------------------------------------------------------

HomeStart::HomeStart(Needs needs, QWidget* parent) : QWidget(parent), needs_(std::move(needs)) {
    setObjectName(QStringLiteral("home.start"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 24, 0, 0);
    rows_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 12, -1}, this);
    outer->addWidget(rows_);
    // Empty until a read brings rows: it takes no space but stays "shown", so coming on screen reads.
    setMaximumHeight(0);
    // The summary counts the bots and the report's header names the main bot: both follow the model.
    connect(&needs_.model, &AppModel::changed, this, &HomeStart::render);
}


void HomeStart::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; those do not start a read.
    if (!event->spontaneous()) load();
}

void HomeStart::load() {
    // Everything the coroutine needs comes in as a parameter, which is copied into its frame. The
    // lambda object is gone after this statement, so a capture would dangle once the first
    // co_await suspends.
    [](QPointer<HomeStart> self, API api, quint64 read) -> QCoro::Task<> {
        std::optional<SetupSnapshot> answer;
        try {
            answer = co_await api.get<SetupSnapshot>(QStringLiteral("/api/world/setup"), 20);
        } catch (...) {
        }
        // The widget is tested first, because the read order lives inside it. An answer that
        // arrives out of turn is dropped here without a redraw or a loaded signal.
        if (!self || !self->reads_.land(read)) co_return;
        // A failed read arrives here as an empty answer and replaces the snapshot held before;
        // loaded is then emitted just as after a success.
        self->setSetup(std::move(answer));
        Q_EMIT self->loaded();
    }(this, needs_.api, reads_.leave());
}

void HomeStart::setSetup(std::optional<SetupSnapshot> setup) {
    setup_ = std::move(setup);
    render();
}

// Runs after each read that lands and whenever the model changes, so it must work from what is
// held. It goes in three steps: rows from the snapshot and the present time, then the actions by
// key, then the widgets. The order of the appends is the order on screen.
void HomeStart::render() {
    const HomeRules::SetupRows rows = HomeRules::setupRows(setup_, QDateTime::currentDateTimeUtc());
    setMaximumHeight(rows.empty() ? 0 : QWIDGETSIZE_MAX);
    using Kind = StartRow::Kind;
    QList<StartRow> items;
    if (rows.header()) items.append({Kind::header, QStringLiteral("header"), {}, {QStringLiteral("Getting started")}, std::nullopt, {}});
    if (rows.running) {
        const SetupSnapshot::Quick::Job& job = *rows.running;
        const QString percent = job.progress ? LocaleText::percent(*job.progress) : QString();
        Router* router = &needs_.router;
        // A job that reports no progress gets a bar at 0.1, so it still shows a short fill, and an
        // empty percent text, which setTexts hides. One at 0.25 fills a quarter and shows its
        // percentage.
        items.append({Kind::running, QStringLiteral("running"), job.title,
                      {job.agent + QStringLiteral(" is working"), percent, job.title, HomeRules::stepFootnote(job.step)},
                      job.progress.value_or(0.1), [router] {
                          if (router->tab() != Router::TabID::ops) router->setTab(Router::TabID::ops);
                      }});
    }
    if (rows.page) {
        const SetupSnapshot::Quick::Page page = *rows.page;
        // Dereferences the snapshot and its quickStart without a test, relying on setupRows to
        // give a page only when both are there.
        const SetupSnapshot::Quick& quick = *setup_->quickStart;
        const bool website = quick.website && !quick.website->isEmpty();
        auto open = needs_.openPage;
        // The eight texts follow the label numbers of the page layout below: 0 and 1 are the first
        // figure and its caption, 2 and 3 the second, 4 and 5 the line beside the bot's face, 6
        // and 7 the title and summary.
        items.append({Kind::page, QStringLiteral("page"), page.title,
                      {quick.read, website ? QStringLiteral("From your website") : QStringLiteral("From your links"),
                       HomeRules::botCount(needs_.model.agents().size()), QStringLiteral("Your team"), needs_.model.mainDisplayName(),
                       QStringLiteral("Report"), page.title, page.summary},
                      std::nullopt, [open, page] {
                          if (open) open(page.id, page.title);
                      }});
    }
    for (const SetupSnapshot::Quick::Job& job : rows.ready) {
        Router* router = &needs_.router;
        const QString draft = job.title + QStringLiteral(". ") + job.gets;
        // The prefix keeps a job's key apart from the fixed ones: a job with the id "page" becomes
        // "ready.page" and cannot take over the page row.
        items.append({Kind::ready, QStringLiteral("ready.") + job.id, job.title, {job.title, job.gets, QStringLiteral("Start")}, std::nullopt,
                      [router, draft] {
                          if (router->tab() != Router::TabID::ops) router->setTab(Router::TabID::ops);
                          router->setAskDraft(draft);
                      }});
    }
    if (rows.finish) {
        const std::optional<SetupSnapshot::Playbook>& playbook = setup_->playbook;
        FirstRunStore* firstRun = needs_.firstRun;
        // The playbook's percent runs to 100 and the bar wants a fraction, so 40 becomes 0.4.
        // Without a percent the bar shows just its track.
        items.append({Kind::finish, QStringLiteral("finish"), *rows.finish, {*rows.finish, HomeRules::finishFootnote(playbook)},
                      playbook && playbook->percent ? *playbook->percent / 100.0 : 0.0, [firstRun] {
                          if (firstRun) firstRun->reopen(FirstRunStore::Mode::signedIn);
                      }});
    }
    // Rebuilt at every render, since a click looks its action up by key. A kept row thereby runs
    // the action of the latest read, not the one it was made with.
    actions_.clear();
    for (const StartRow& item : items)
        if (item.action) actions_.insert(item.key, item.action);

    // Brings a row to its item, whether just made or kept. The header is dealt with first because
    // it is the label itself and has no children to search.
    const auto update = [this](QWidget* row, const StartRow& item) {
        if (item.kind == Kind::header) return static_cast<QLText*>(row)->setText(item.texts.value(0));
        setTexts(row, item.texts);
        if (item.progress) setProgress(row, *item.progress);
        row->setAccessibleName(item.name);
        if (item.kind != Kind::page) return;
        if (auto* bot = row->findChild<BotView*>()) {
            BotViewInput face = bot->input();
            // Like the team's faces, the bot gets a new input only when its look or key differs,
            // so a render for some other change in the model leaves it alone.
            if (!(face.look == needs_.model.mainBotLook()) || face.key != needs_.model.mainBotKey()) {
                face.look = needs_.model.mainBotLook();
                face.key = needs_.model.mainBotKey();
                bot->setInput(face);
            }
        }
    };
    // Builds the empty layout for a kind and leaves the words and progress to update. It borrows
    // update by reference, which holds because setItems is given both within this render.
    const auto make = [this, &update](const StartRow& item) -> QWidget* {
        if (item.kind == Kind::header) {
            auto* header = namedText(0, QLFont::headline(), QLText::Tone::primary, 1, nullptr);
            header->setContentsMargins(0, 0, 0, 2);
            update(header, item);
            return header;
        }
        auto* content = new QWidget;
        switch (item.kind) {
        // Headers have already returned above; the case is there to complete the switch.
        case Kind::header: break;
        case Kind::running: {
            auto* stack = new QVBoxLayout(content);
            stack->setContentsMargins(0, 12, 0, 12);
            stack->setSpacing(10);
            auto* line = new QHBoxLayout;
            line->setSpacing(6);
            auto* dot = new BreathingDot(content);
            dot->setObjectName(QStringLiteral("start.dot"));
            line->addWidget(dot);
            line->addWidget(namedText(0, QLFont::subheadline(QFont::Medium), QLText::Tone::secondary, 1, content));
            line->addStretch(1);
            line->addWidget(namedText(1, QLFont::subheadline(), QLText::Tone::secondary, 1, content));
            stack->addLayout(line);
            stack->addWidget(namedText(2, QLFont::headline(), QLText::Tone::primary, 0, content));
            stack->addWidget(progressBar(content));
            auto* foot = namedText(3, QLFont::footnote(), QLText::Tone::secondary, 0, content);
            stack->addWidget(foot);
            break;
        }
        case Kind::page: {
            auto* stack = new QVBoxLayout(content);
            stack->setContentsMargins(0, 12, 0, 12);
            stack->setSpacing(12);
            auto* box = new QWidget(content);
            box->setObjectName(QStringLiteral("start.summary"));
            auto* boxLine = new QHBoxLayout(box);
            boxLine->setContentsMargins(14, 14, 14, 14);
            // Stacks a value over its caption, given their two label numbers. Both figures are
            // added with a stretch of 1, so they share the width left beside the divider.
            const auto figure = [box](int value, int caption) {
                auto* cell = new QWidget(box);
                auto* cellColumn = new QVBoxLayout(cell);
                cellColumn->setContentsMargins(0, 0, 0, 0);
                cellColumn->setSpacing(3);
                cellColumn->addWidget(namedText(value, QLFont::headline(), QLText::Tone::primary, 0, cell));
                cellColumn->addWidget(namedText(caption, QLFont::caption(), QLText::Tone::secondary, 1, cell));
                return cell;
            };
            boxLine->addWidget(figure(0, 1), 1);
            auto* divider = new QFrame(box);
            divider->setFrameShape(QFrame::VLine);
            divider->setFixedHeight(36);
            boxLine->addSpacing(12);
            boxLine->addWidget(divider);
            boxLine->addSpacing(12);
            boxLine->addWidget(figure(2, 3), 1);
            // Outlined in the ink of the appearance in force at 6 %, also after a switch.
            const auto outline = [box] {
                const QColor line = Color::withOpacity(Color::ink(), 0.06);
                // The dot in the object name is escaped, as a bare one would begin a class
                // selector in a style sheet. Selecting by name keeps the border on the box and off
                // the labels inside it.
                box->setStyleSheet(QStringLiteral("#start\\.summary { border: 1px solid rgba(%1,%2,%3,%4); border-radius: 14px; }")
                                       .arg(line.red())
                                       .arg(line.green())
                                       .arg(line.blue())
                                       .arg(line.alpha()));
            };
            // Called once for the appearance now in force, then handed to the watch for later
            // changes.
            outline();
            new AppearanceWatch(box, outline);
            stack->addWidget(box);
            auto* header = new QHBoxLayout;
            header->setSpacing(6);
            BotViewInput face;
            face.look = needs_.model.mainBotLook();
            face.key = needs_.model.mainBotKey();
            face.size = 18;
            // A still portrait, unlike the team's faces; its look and key are the two fields
            // update refreshes.
            face.animated = false;
            auto* bot = new BotView(needs_.kit, face, content);
            bot->setFixedSize(18, 18);
            header->addWidget(bot);
            header->addWidget(namedText(4, QLFont::subheadline(QFont::Medium), QLText::Tone::primary, 1, content));
            header->addWidget(namedText(5, QLFont::subheadline(), QLText::Tone::secondary, 1, content));
            header->addStretch(1);
            stack->addLayout(header);
            stack->addWidget(namedText(6, QLFont::headline(), QLText::Tone::primary, 0, content));
            stack->addWidget(namedText(7, QLFont::subheadline(), QLText::Tone::secondary, 3, content));
            break;
        }
        case Kind::ready: {
            auto* line = new QHBoxLayout(content);
            line->setContentsMargins(0, 12, 0, 12);
            line->setSpacing(12);
            auto* icon = new QLabel(content);
            // The pixel ratio is asked of the card, since the content has no parent yet and so
            // does not know which screen it will be on.
            icon->setPixmap(Glyphs::pixmap("play.circle", QLFont::title2().pixelSize(), Color::ink(), devicePixelRatioF()));
            line->addWidget(icon);
            auto* words = new QVBoxLayout;
            words->setSpacing(3);
            words->addWidget(namedText(0, QLFont::subheadline(QFont::DemiBold), QLText::Tone::primary, 0, content));
            words->addWidget(namedText(1, QLFont::footnote(), QLText::Tone::secondary, 0, content));
            line->addLayout(words, 1);
            line->addSpacing(8);
            // A label, not a button of its own: the whole row is the button.
            line->addWidget(namedText(2, QLFont::subheadline(QFont::DemiBold), QLText::Tone::primary, 1, content));
            break;
        }
        case Kind::finish: {
            auto* stack = new QVBoxLayout(content);
            stack->setContentsMargins(0, 12, 0, 12);
            stack->setSpacing(12);
            auto* line = new QHBoxLayout;
            auto* words = new QVBoxLayout;
            words->setSpacing(4);
            words->addWidget(namedText(0, QLFont::headline(), QLText::Tone::primary, 0, content));
            words->addWidget(namedText(1, QLFont::footnote(), QLText::Tone::secondary, 0, content));
            line->addLayout(words, 1);
            auto* chevron = new QLabel(content);
            chevron->setPixmap(Glyphs::pixmap("chevron.right", 10, Color::tertiary(), devicePixelRatioF()));
            line->addWidget(chevron);
            stack->addLayout(line);
            stack->addWidget(progressBar(content));
            break;
        }
        }
        auto* button = new QLRowButton(content);
        button->setObjectName(QStringLiteral("start.") + item.key);
        const QString key = item.key;
        connect(button, &QAbstractButton::clicked, this, [this, key] {
            // The action is copied out before it runs, so a render it sets off may clear actions_
            // without destroying the function being run. A key that is no longer listed gives an
            // empty function, and the click does nothing.
            if (const std::function<void()> action = actions_.value(key)) action();
        });
        // Comes after the content is inside the button, because update searches for the labels
        // beneath the row it is given.
        update(button, item);
        return button;
    };
    rows_->setItems(items, [](const StartRow& item) { return item.key; }, make, update);
}
