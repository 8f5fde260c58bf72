/*
 * Shows the bot's schedules as kept rows that mirror the store's page, and turns switch clicks and
 * menu picks into saves or into text for the chat. Control runs in a loop: an action calls send,
 * send redraws and starts an asynchronous save, and finish stores the answer's problem text and
 * redraws again. The store's changed signal leads to the same rebuild, the one place that fills
 * the rows. Schedules are not edited locally, so what is drawn comes from store_.page(). busy_
 * holds the id of the schedule whose switch is being saved.
 */
#include "Quorlith/Bots/rows/BotSchedulesPage.h"

#include "Quorlith/Bots/rows/BotRowPageFrame.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSwitch.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/Bots/BotPageStore.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

namespace {
const QString helpSome = QStringLiteral("I work on my own at these times. Pause one to skip it.");
const QString helpNone = QStringLiteral("I work when asked. Tell me when to work on my own and I will set it up.");
// Each row carries its schedule's id under this property name; contextMenuEvent reads it to learn
// which row was hit, as the object name holds only the position.
const char* scheduleProperty = "scheduleID";

// A symbol in a colour of the appearance in force, also after a switch.
void followAppearance(QLGlyph* glyph, QColor (*color)()) {
    glyph->setColor(color());
    new AppearanceWatch(glyph, [glyph, color] { glyph->setColor(color()); });
}
}  // namespace

BotSchedulesPage::BotSchedulesPage(BotPageStore& store, BotChatHandOver handOver, QWidget* parent)
    : QWidget(parent), store_(store), handOver_(handOver) {
    setWindowTitle(QStringLiteral("When I work"));
    // Passing helpNone makes the frame build its help label; rebuild finds that label and swaps
    // the text when schedules arrive.
    frame_ = new BotRowPageFrame(QStringLiteral("When I work"), helpNone, std::nullopt, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame_);
    rows_ = new KeyedRows({.orientation = Qt::Vertical, .spacing = 0});
    rows_->setObjectName(QStringLiteral("botschedule.rows"));
    frame_->content()->addWidget(rows_);
    makeAddRow();
    connect(&store_, &BotPageStore::changed, this, &BotSchedulesPage::rebuild);
    rebuild();
}

namespace {

// A schedule: its words, its task, and its switch; the divider under it.
class ScheduleRow final : public QWidget {
public:
    explicit ScheduleRow(std::function<void(bool)> toggled) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 12, 0, 12);
        line->setSpacing(12);
        auto* mark = new QLGlyph(SymbolName("calendar"), 15, false, this);
        followAppearance(mark, &Color::secondary);
        mark->setFixedWidth(24);
        mark->setContentsMargins(0, 2, 0, 0);
        line->addWidget(mark, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        words_ = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 0, this);
        words_->setObjectName(QStringLiteral("botschedule.words"));
        texts->addWidget(words_);
        task_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 2, this);
        task_->setObjectName(QStringLiteral("botschedule.task"));
        texts->addWidget(task_);
        line->addLayout(texts, 1);
        line->addSpacing(8);
        // Its tint is the ink, read at each paint so that it follows the appearance.
        toggle_ = new QLSwitch(this);
        // clicked comes from a use of the switch, not from setChecked, so set() can move it back
        // without starting another save.
        QObject::connect(toggle_, &QAbstractButton::clicked, this, std::move(toggled));
        line->addWidget(toggle_, 0, Qt::AlignTop);
        column->addLayout(line);
        // 36 is the glyph's width of 24 plus the line's spacing of 12, so the divider starts under
        // the words.
        column->addWidget(new QLRowDivider(36, this));
    }

    void set(const BotPageView::Schedule& schedule, qsizetype index, bool busy) {
        // A schedule that does not say whether it is enabled counts as on, here as in the menu and
        // in flip.
        const bool on = schedule.enabled.value_or(true);
        setObjectName(QStringLiteral("botschedule.row.") + QString::number(index));
        setProperty(scheduleProperty, schedule.id);
        words_->setText(schedule.words);
        words_->setTone(on ? QLText::Tone::primary : QLText::Tone::secondary);
        const auto task = schedule.task ? BotPageView::plainPurpose(*schedule.task) : std::nullopt;
        task_->setVisible(task.has_value());
        task_->setText(task.value_or(QString()));
        toggle_->setObjectName(QStringLiteral("botschedule.toggle.") + QString::number(index));
        toggle_->setChecked(on);
        toggle_->setEnabled(!busy);
        toggle_->setAccessibleName(on ? QStringLiteral("On") : QStringLiteral("Paused"));
    }

private:
    QLText* words_;
    QLText* task_;
    QLSwitch* toggle_;
};

}  // namespace

void BotSchedulesPage::rebuild() {
    // One kept row per schedule: a save's answer updates them in place, so the switch just used keeps
    // the keyboard.
    const auto& page = store_.page();
    const QList<BotPageView::Schedule> schedules = page ? page->schedules : QList<BotPageView::Schedule>();
    if (auto* help = frame_->findChild<QLText*>(QStringLiteral("botrow.help")))
        help->setText(schedules.isEmpty() ? helpNone : helpSome);
    QStringList keys;
    for (const BotPageView::Schedule& schedule : schedules) keys.append(schedule.id);
    rows_->sync(
        keys,
        [this, &schedules](qsizetype i) -> QWidget* {
            // The id is copied into the callback: schedules is a local list and is gone by the
            // time the switch is clicked.
            return new ScheduleRow([this, id = schedules.at(i).id](bool checked) { setEnabled(id, checked); });
        },
        [](QWidget*, qsizetype) {});
    // Kept and new rows are filled by the same loop, hence the empty update callback above. The
    // cast and the shared index rely on rows() holding only ScheduleRow widgets in the order of
    // the keys.
    const QList<QWidget*> rows = rows_->rows();
    for (qsizetype i = 0; i < rows.size(); ++i) static_cast<ScheduleRow*>(rows.at(i))->set(schedules.at(i), i, busy_.has_value());
    frame_->setProblem(problem_);
}

void BotSchedulesPage::makeAddRow() {
    auto* label = new QWidget;
    label->setMinimumHeight(52);
    auto* addLine = new QHBoxLayout(label);
    addLine->setContentsMargins(0, 0, 0, 0);
    addLine->setSpacing(12);
    auto* bubble = new QLGlyph(SymbolName("text.bubble"), 15, false);
    followAppearance(bubble, &Color::secondary);
    bubble->setFixedWidth(24);
    addLine->addWidget(bubble, 0, Qt::AlignVCenter);
    addLine->addWidget(new QLText(QStringLiteral("Add by talking"), QLFont::body(), QLText::Tone::primary, 1), 1,
                       Qt::AlignVCenter);
    auto* chevron = new QLGlyph(SymbolName("chevron.right"), 10, false);
    followAppearance(chevron, &Color::tertiary);
    addLine->addWidget(chevron, 0, Qt::AlignVCenter);
    auto* add = new QLRowButton(label);
    add->setObjectName(QStringLiteral("botschedule.addByTalking"));
    add->setAccessibleName(QStringLiteral("Add by talking"));
    connect(add, &QAbstractButton::clicked, this, [this] { talk(QStringLiteral("Every ")); });
    frame_->content()->addWidget(add);
}

void BotSchedulesPage::contextMenuEvent(QContextMenuEvent* event) {
    // childAt gives the innermost widget, often a label, so the loop climbs until a parent carries
    // the schedule's id. Over the add row or a gap it ends at the page, and no menu opens.
    QWidget* under = childAt(event->pos());
    while (under && under != this && !under->property(scheduleProperty).isValid()) under = under->parentWidget();
    if (!under || under == this) return;
    const QString id = under->property(scheduleProperty).toString();
    const auto& page = store_.page();
    if (!page) return;
    std::optional<BotPageView::Schedule> schedule;
    for (const auto& each : page->schedules)
        if (each.id == id) schedule = each;
    if (!schedule) return;
    auto* menu = new QMenu(this);
    // popup returns at once, so the menu lives on the heap and deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("botschedule.menu"));
    const bool on = schedule->enabled.value_or(true);
    menu->addAction(QIcon(Glyphs::pixmap(SymbolName("pause.circle"), 16, Color::ink(), devicePixelRatioF())),
                   on ? QStringLiteral("Pause") : QStringLiteral("Turn on"), this, [this, id] { flip(id); });
    const QString words = schedule->words;
    // For a schedule worded "Monday morning" the chat is handed "Move the Monday morning work to
    // ".
    menu->addAction(QIcon(Glyphs::pixmap(SymbolName("text.bubble"), 16, Color::ink(), devicePixelRatioF())),
                   QStringLiteral("Change by talking"), this,
                   [this, words] { talk(QStringLiteral("Move the ") + words + QStringLiteral(" work to ")); });
    menu->addAction(QIcon(Glyphs::pixmap(SymbolName("trash"), 16, Color::red(), devicePixelRatioF())),
                   QStringLiteral("Delete"), this, [this, id] { remove(id); });
    menu->popup(event->globalPos());
}

// This name hides QWidget::setEnabled(bool) for calls made through this class; disabling the whole
// page needs the qualified name. A call while a switch is being saved does nothing, and neither
// counts nor gives feedback.
void BotSchedulesPage::setEnabled(const QString& scheduleID, bool enabled) {
    if (busy_) return;
    ++toggles_;
    if (haptics_) haptics_->selection();
    busy_ = scheduleID;
    send(BotChange::scheduleEnabled(scheduleID, enabled), true);
}

void BotSchedulesPage::flip(const QString& scheduleID) {
    const auto& page = store_.page();
    if (!page) return;
    for (const auto& schedule : page->schedules)
        if (schedule.id == scheduleID) {
            // Unguarded, like remove: busy_ is neither checked nor set, so the answer leaves it to
            // a switch save that may still be running.
            send(BotChange::scheduleEnabled(scheduleID, !schedule.enabled.value_or(true)), false);
            return;
        }
}

void BotSchedulesPage::remove(const QString& scheduleID) { send(BotChange::removeSchedule(scheduleID), false); }

void BotSchedulesPage::setHaptics(Haptics* haptics) { haptics_ = haptics; }

void BotSchedulesPage::talk(const QString& text) { handOver_.talk(store_.botID(), text); }

void BotSchedulesPage::send(BotChange change, bool guarded) {
    // Shown at once: the switch goes back to what the page says until the answer brings a new page.
    rebuild();
    // The coroutine takes all it needs as parameters, which live in its frame; captures would be
    // gone with the temporary lambda while it still waits. Both QPointers turn null if the page or
    // the store goes away meanwhile.
    [](QPointer<BotSchedulesPage> self, QPointer<BotPageStore> store, BotChange change, bool guarded) -> QCoro::Task<> {
        // Starts as the failure text, so a throw or a store that is gone reports a failed save;
        // the answer replaces it, and nullopt clears the problem.
        std::optional<QString> words = BotPageStore::saveFailed;
        try {
            QList<BotChange> changes{std::move(change)};
            if (store) words = co_await store->save(std::move(changes));
        } catch (...) {
        }
        if (self) self->finish(std::move(words), guarded);
    }(this, &store_, std::move(change), guarded);
}

void BotSchedulesPage::finish(std::optional<QString> words, bool guarded) {
    problem_ = std::move(words);
    // Before rebuild, or the switches would be drawn disabled and stay so until the next redraw.
    if (guarded) busy_.reset();
    rebuild();
}
