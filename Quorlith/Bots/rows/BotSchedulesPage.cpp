#include "Quorlith/Bots/rows/BotSchedulesPage.h"

#include "Quorlith/Bots/rows/BotRowPageFrame.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSwitch.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Bots/BotPageStore.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

namespace {
const QString helpSome = QStringLiteral("I work on my own at these times. Pause one to skip it.");
const QString helpNone = QStringLiteral("I work when asked. Tell me when to work on my own and I will set it up.");
const char* scheduleProperty = "scheduleID";
}  // namespace

BotSchedulesPage::BotSchedulesPage(BotPageStore& store, BotChatHandOver handOver, QWidget* parent)
    : QWidget(parent), store_(store), handOver_(handOver) {
    setWindowTitle(QStringLiteral("When I work"));
    frame_ = new BotRowPageFrame(QStringLiteral("When I work"), helpNone, std::nullopt, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame_);
    connect(&store_, &BotPageStore::changed, this, &BotSchedulesPage::rebuild);
    rebuild();
}

void BotSchedulesPage::rebuild() {
    QVBoxLayout* list = frame_->freshRows();
    const auto& page = store_.page();
    const QList<BotPageView::Schedule> schedules = page ? page->schedules : QList<BotPageView::Schedule>();
    if (auto* help = frame_->findChild<QLText*>(QStringLiteral("botrow.help")))
        help->setText(schedules.isEmpty() ? helpNone : helpSome);
    for (qsizetype index = 0; index < schedules.size(); ++index) {
        const BotPageView::Schedule& schedule = schedules[index];
        const bool on = schedule.enabled.value_or(true);
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("botschedule.row.") + QString::number(index));
        row->setProperty(scheduleProperty, schedule.id);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 12, 0, 12);
        line->setSpacing(12);
        auto* mark = new QLGlyph(SymbolName("calendar"), 15, false);
        mark->setColor(Color::secondary());
        mark->setFixedWidth(24);
        mark->setContentsMargins(0, 2, 0, 0);
        line->addWidget(mark, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* words = new QLText(schedule.words, QLFont::body(), on ? QLText::Tone::primary : QLText::Tone::secondary, 0);
        words->setObjectName(QStringLiteral("botschedule.words"));
        texts->addWidget(words);
        if (schedule.task) {
            if (const auto task = BotPageView::plainPurpose(*schedule.task)) {
                auto* taskText = new QLText(*task, QLFont::footnote(), QLText::Tone::secondary, 2);
                taskText->setObjectName(QStringLiteral("botschedule.task"));
                texts->addWidget(taskText);
            }
        }
        line->addLayout(texts, 1);
        line->addSpacing(8);
        auto* toggle = new QLSwitch;
        toggle->setTint(Color::ink());
        toggle->setObjectName(QStringLiteral("botschedule.toggle.") + QString::number(index));
        toggle->setChecked(on);
        toggle->setEnabled(!busy_);
        toggle->setAccessibleName(on ? QStringLiteral("On") : QStringLiteral("Paused"));
        connect(toggle, &QAbstractButton::clicked, this, [this, id = schedule.id](bool checked) { setEnabled(id, checked); });
        line->addWidget(toggle, 0, Qt::AlignTop);
        list->addWidget(row);
        list->addWidget(new QLRowDivider(36));
    }

    auto* label = new QWidget;
    label->setMinimumHeight(52);
    auto* addLine = new QHBoxLayout(label);
    addLine->setContentsMargins(0, 0, 0, 0);
    addLine->setSpacing(12);
    auto* bubble = new QLGlyph(SymbolName("text.bubble"), 15, false);
    bubble->setColor(Color::secondary());
    bubble->setFixedWidth(24);
    addLine->addWidget(bubble, 0, Qt::AlignVCenter);
    addLine->addWidget(new QLText(QStringLiteral("Add by talking"), QLFont::body(), QLText::Tone::primary, 1), 1,
                       Qt::AlignVCenter);
    auto* chevron = new QLGlyph(SymbolName("chevron.right"), 10, false);
    chevron->setColor(Color::tertiary());
    addLine->addWidget(chevron, 0, Qt::AlignVCenter);
    auto* add = new QLRowButton(label);
    add->setObjectName(QStringLiteral("botschedule.addByTalking"));
    add->setAccessibleName(QStringLiteral("Add by talking"));
    connect(add, &QAbstractButton::clicked, this, [this] { talk(QStringLiteral("Every ")); });
    list->addWidget(add);

    frame_->setProblem(problem_);
}

void BotSchedulesPage::contextMenuEvent(QContextMenuEvent* event) {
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
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("botschedule.menu"));
    const bool on = schedule->enabled.value_or(true);
    menu->addAction(QIcon(Glyphs::pixmap(SymbolName("pause.circle"), 16, Color::ink(), devicePixelRatioF())),
                   on ? QStringLiteral("Pause") : QStringLiteral("Turn on"), this, [this, id] { flip(id); });
    const QString words = schedule->words;
    menu->addAction(QIcon(Glyphs::pixmap(SymbolName("text.bubble"), 16, Color::ink(), devicePixelRatioF())),
                   QStringLiteral("Change by talking"), this,
                   [this, words] { talk(QStringLiteral("Move the ") + words + QStringLiteral(" work to ")); });
    menu->addAction(QIcon(Glyphs::pixmap(SymbolName("trash"), 16, Color::red(), devicePixelRatioF())),
                   QStringLiteral("Delete"), this, [this, id] { remove(id); });
    menu->popup(event->globalPos());
}

void BotSchedulesPage::setEnabled(const QString& scheduleID, bool enabled) {
    if (busy_) return;
    ++toggles_;
    busy_ = scheduleID;
    send(BotChange::scheduleEnabled(scheduleID, enabled), true);
}

void BotSchedulesPage::flip(const QString& scheduleID) {
    const auto& page = store_.page();
    if (!page) return;
    for (const auto& schedule : page->schedules)
        if (schedule.id == scheduleID) {
            send(BotChange::scheduleEnabled(scheduleID, !schedule.enabled.value_or(true)), false);
            return;
        }
}

void BotSchedulesPage::remove(const QString& scheduleID) { send(BotChange::removeSchedule(scheduleID), false); }

void BotSchedulesPage::talk(const QString& text) { handOver_.talk(store_.botID(), text); }

void BotSchedulesPage::send(BotChange change, bool guarded) {
    // Shown at once: the switch goes back to what the page says until the answer brings a new page.
    rebuild();
    [](QPointer<BotSchedulesPage> self, QPointer<BotPageStore> store, BotChange change, bool guarded) -> QCoro::Task<> {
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
    if (guarded) busy_.reset();
    rebuild();
}
