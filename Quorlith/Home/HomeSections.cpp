// Home's sections under the hero: what needs the owner, the figures, what runs now, what was done today
// and what was picked up, each keyed by record so a refresh changes rows in place.
#include "Quorlith/Home/HomeView.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Platform/LowPower.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/NumbersStrip.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Work/HomeModel.h"
#include "Quorlith/Home/HomeParts.h"
#include "Quorlith/Wire/LocaleText.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

namespace {

QString timeOf(const AgentEvent& event) { return shortDateTimeText(event.at); }

}  // namespace

// Rows are matched by task id: a new id gets a freshly built row, while a known id goes through
// the last callback, which rewrites title, meta and accessible name on the widget already there.
// Both callbacks share `runningMeta` and `faceKey`, so a new row and a kept one read the same.
// These hold references to locals of this call and must not be used once it has returned.
void HomeView::renderRunning(const QList<OpsTaskItem>& running) {
    // Running now: each task keeps its row while it runs.
    const auto runningMeta = [](const OpsTaskItem& item) {
        // A step of "Drafting" with a start time reads "Drafting, started " plus the relative
        // date; with one of the two missing, the other stands alone without a comma. With neither,
        // the text is empty.
        QStringList meta;
        if (item.step) meta.append(*item.step);
        if (item.startedAt) meta.append(QStringLiteral("started ") + relativeDateText(item.startedAt));
        return meta.join(QStringLiteral(", "));
    };
    // Each face's key names the row's place in the list, so the three faces move apart.
    const auto faceKey = [this, &running](const OpsTaskItem& item) -> QString {
        // A linear search by id, giving `.run0` for the first task. When the first of three ends,
        // the task at place 2 moves to place 1 and its key goes from `.run2` to `.run1`, which is
        // why the update callback compares keys as well as looks.
        qsizetype place = 0;
        while (place < running.size() && running.at(place).id != item.id) ++place;
        return needs_.model.mainBotKey() + QStringLiteral(".run") + QString::number(place);
    };
    runningRows_->setItems<QLRowButton>(
        running, [](const OpsTaskItem& item) -> QString { return item.id; },
        [this, &runningMeta, &faceKey](const OpsTaskItem& item) {
            BotViewInput face;
            face.look = needs_.model.mainBotLook();
            face.key = faceKey(item);
            face.size = 24;
            face.busy = true;
            // Seeded by the task rather than by its place: the key may change as tasks above it
            // end, but the update callback leaves the seed as it was made.
            face.motionSeed = item.id;
            auto* bot = new BotView(needs_.kit, face);
            bot->setFixedSize(24, 24);
            auto* row = new QLRow(item.title, runningMeta(item), 2, QFont::Normal, bot, nullptr);
            auto* button = new QLRowButton(row);
            button->setObjectName(QStringLiteral("home.running.") + item.id);
            button->setAccessibleName(item.title);
            // The push carries no task id, so the connection made here stays right for the row's
            // whole life and the update callback has nothing to rewire.
            connect(button, &QAbstractButton::clicked, this, [this] { push(HomePush{HomePush::Kind::working, {}, {}, {}, {}}); });
            return button;
        },
        [this, &runningMeta, &faceKey](QLRowButton* button, const OpsTaskItem& item) {
            // The cast holds because the callback above wraps a QLRow in every button of this
            // list. Giving the button other content there means changing this too.
            auto* row = static_cast<QLRow*>(button->content());
            row->setTitle(item.title);
            row->setMeta(runningMeta(item));
            button->setAccessibleName(item.title);
            if (auto* bot = row->findChild<BotView*>()) {
                BotViewInput face = bot->input();
                // The face is given new input only when its look or key differs, so an ordinary
                // refresh doesn't disturb it. Starting from the view's own input carries size,
                // busy state and seed over unchanged.
                if (!(face.look == needs_.model.mainBotLook()) || face.key != faceKey(item)) {
                    face.look = needs_.model.mainBotLook();
                    face.key = faceKey(item);
                    bot->setInput(face);
                }
            }
        });
    reveal(runningSlot_, !running.isEmpty(), 3);

}

// One `now` serves both the choice of the day's events and the header's wording, so the two can't
// disagree around a change of hour or day. The header, the button and the count of bots go by the
// full list, while the rows take its first five.
void HomeView::renderDone(const std::optional<WorldHome>& home, const QDateTime& now) {
    // Done today.
    const QList<AgentEvent> done = HomeRules::failedFirst(HomeRules::doneToday(home, now));
    doneHeader_->titleLabel()->setText(HomeRules::doneHeader(now.time().hour()));
    // Five rows are shown, so the button appears from the sixth event on: with 5 nothing is left
    // out, with 6 one is.
    doneHeader_->trailingButton()->setVisible(done.size() >= 6);
    // Counted over all of the day's events, not just the five shown. If the five rows belong to
    // one bot and a sixth event to another, the rows still name their bot.
    QSet<QString> bots;
    for (const AgentEvent& event : done) bots.insert(event.agentId);
    const bool oneBot = bots.size() == 1;
    const AppModel& app = needs_.model;
    const auto isFailed = [](const AgentEvent& event) { return event.outcome == QLatin1String("failed"); };
    // Failure is tested first, so a failed row carries its hint even when a single bot did
    // everything. Otherwise one bot means no meta line, since its name would repeat on each row,
    // and an event whose agent isn't found takes the main bot's name.
    const auto doneMeta = [&](const AgentEvent& event) -> std::optional<QString> {
        if (isFailed(event)) return QStringLiteral("Failed, click to see why");
        if (oneBot) return std::nullopt;
        const std::optional<Agent> bot = app.agent(event.agentId);
        return bot ? app.displayName(*bot) : app.mainDisplayName();
    };
    // An event whose agent isn't found borrows the main bot's look but keeps its own agent id as
    // the key. These faces stand still, unlike the busy ones of the running rows.
    const auto doneFace = [&app](const AgentEvent& event) {
        const std::optional<Agent> bot = app.agent(event.agentId);
        BotViewInput face;
        face.look = bot ? app.lookForKey(bot->roleKey(), event.agentId) : app.mainBotLook();
        face.key = bot ? bot->roleKey() : event.agentId;
        face.size = 24;
        face.animated = false;
        return face;
    };
    // Cut after `failedFirst` has ordered the whole list, so whatever it puts in front is kept and
    // the tail is what drops out.
    const QList<AgentEvent> shownDone = done.mid(0, 5);
    // Refilled on each render with just the shown events. The click handlers look their event up
    // here by id, so a kept row opens the newest copy rather than the one it was built from.
    doneEvents_.clear();
    for (const AgentEvent& event : shownDone) doneEvents_.insert(event.id, event);
    // A failed row leads with a red dot and a working one with the bot's face; a kept row whose event
    // fails (or is tried again) takes the other one in place.
    const auto doneLeading = [&](const AgentEvent& event) -> QWidget* {
        // Each call makes a new widget without a parent and hands it to the row, so call this only
        // when the row is to take it.
        if (isFailed(event)) {
            auto* dot = new QLDot(Color::red(), 24, false);
            dot->setObjectName(QStringLiteral("done.failed"));
            return dot;
        }
        auto* view = new BotView(needs_.kit, doneFace(event));
        view->setFixedSize(24, 24);
        return view;
    };
    doneRows_->setItems<QLRowButton>(
        shownDone, [](const AgentEvent& event) -> QString { return event.id; },
        [&](const AgentEvent& event) {
            QWidget* leading = doneLeading(event);
            auto* time = new QLText(timeOf(event), QLFont::monospacedDigits(QLFont::footnote()), QLText::Tone::tertiary, 1);
            // The update callback finds the time label by this name, as the row holds other QLText
            // candidates it must not confuse it with.
            time->setObjectName(QStringLiteral("done.time"));
            auto* row = new QLRow(event.summary, doneMeta(event), 2, QFont::Normal, leading, time);
            auto* button = new QLRowButton(row);
            button->setObjectName(QStringLiteral("home.done.") + event.id);
            button->setAccessibleName(event.summary);
            const QString id = event.id;
            connect(button, &QAbstractButton::clicked, this, [this, id] {
                // A click whose id has left the table does nothing. The event is copied out before
                // the push, so a render that clears the table meanwhile can't pull it away.
                if (!doneEvents_.contains(id)) return;
                const AgentEvent shown = doneEvents_.value(id);
                push(HomePush{HomePush::Kind::event, {}, shown.id, {}, shown});
            });
            return button;
        },
        [&](QLRowButton* button, const AgentEvent& event) {
            auto* row = static_cast<QLRow*>(button->content());
            row->setTitle(event.summary);
            row->setMeta(doneMeta(event));
            if (auto* time = row->findChild<QLText*>(QStringLiteral("done.time"))) time->setText(timeOf(event));
            button->setAccessibleName(event.summary);
            // The type of the leading widget serves as the record of what the row last showed.
            // Failed with a dot, or not failed with a face, matches and nothing is replaced;
            // failed with a face, or not failed with a dot, swaps it.
            if (isFailed(event) != (qobject_cast<QLDot*>(row->leading()) != nullptr)) row->setLeading(doneLeading(event));
            // Skipped when a dot leads. A face just put in by the swap already matches `wanted`,
            // so this step matters for a face that was kept.
            if (auto* bot = qobject_cast<BotView*>(row->leading())) {
                const BotViewInput wanted = doneFace(event);
                BotViewInput face = bot->input();
                if (!(face.look == wanted.look) || face.key != wanted.key) {
                    face.look = wanted.look;
                    face.key = wanted.key;
                    bot->setInput(face);
                }
            }
        });
    reveal(doneSlot_, !done.isEmpty(), 4);

}

// `home` must hold a value here; a missing brief, or a brief without insights, counts as an empty
// list. New and kept rows both get their content from `showInsight`, so there is one place to
// change what a row shows.
void HomeView::renderInsights(const std::optional<WorldHome>& home) {
    // Picked up for you.
    const QList<BriefInsight> insights =
        (home->brief ? home->brief->insights.value_or(QList<BriefInsight>()) : QList<BriefInsight>()).mid(0, 3);
    // Holds the prompts of the shown insights that offer an action, renewed on each render for the
    // buttons to read when clicked.
    insightPrompts_.clear();
    for (const BriefInsight& insight : insights)
        if (insight.action) insightPrompts_.insert(insight.id, insight.action->prompt);
    // Any mood other than "win" or "loss", an unknown word included, takes the caution colour.
    const auto moodOf = [](const BriefInsight& insight) {
        // The kit's green, red and orange of the appearance in force.
        return insight.mood == QLatin1String("win")    ? Color::positive()
               : insight.mood == QLatin1String("loss") ? Color::red()
                                                        : Color::caution();
    };
    const auto showInsight = [&moodOf](QWidget* row, const BriefInsight& insight) {
        const QColor mood = moodOf(insight);
        // A new row has no mood property yet, which reads as an invalid colour and so differs from
        // the wanted one. The property has to be set before the dot repaints, because the dot
        // fetches its colour from it; setting it doesn't repaint the dot by itself.
        if (row->property("mood").value<QColor>() != mood) {
            row->setProperty("mood", mood);
            if (auto* dot = row->findChild<QLDot*>(QStringLiteral("insight.dot"))) dot->update();
        }
        row->findChild<QLText*>(QStringLiteral("insight.title"))->setText(insight.title);
        row->findChild<QLText*>(QStringLiteral("insight.why"))->setText(insight.why);
        // Every row has its action button, shown while the insight offers an action.
        auto* act = row->findChild<QLTextButton*>(QStringLiteral("insight.action"));
        // Without an action the button keeps its former label, which doesn't matter while it is
        // hidden; the label is set again before it is shown.
        if (insight.action) act->setText(insight.action->label);
        act->setVisible(insight.action.has_value());
        row->setAccessibleName(insight.title);
    };
    insightRows_->setItems(
        insights, [](const BriefInsight& insight) -> QString { return insight.id; },
        [&](const BriefInsight& insight) -> QWidget* {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("insight.") + insight.id);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 4, 0, 4);
            line->setSpacing(10);
            // The dot reads its mood from the row, so a kept row takes a new mood in place.
            auto* dot = new QLDot([row] { return row->property("mood").value<QColor>(); }, 8, false, row);
            dot->setObjectName(QStringLiteral("insight.dot"));
            dot->setFixedSize(8, 8);
            // The dot stands on the title's first baseline.
            auto* dotColumn = new QVBoxLayout;
            // The margin is the baseline less the dot's height of 8: a baseline at 15.4 gives 7.4,
            // rounded to 7. A baseline above 8 can't go negative, and for a smaller one `qMax`
            // holds the margin at 0.
            dotColumn->setContentsMargins(0, qMax(0, qRound(firstBaseline(QLFont::body(QFont::DemiBold)) - 8)), 0, 0);
            dotColumn->addWidget(dot);
            dotColumn->addStretch(1);
            line->addLayout(dotColumn);
            auto* words = new QVBoxLayout;
            words->setSpacing(4);
            auto* title = new QLText(QString(), QLFont::body(QFont::DemiBold), QLText::Tone::primary, 0, row);
            title->setObjectName(QStringLiteral("insight.title"));
            words->addWidget(title);
            auto* why = new QLText(QString(), QLFont::subheadline(), QLText::Tone::secondary, 0, row);
            why->setObjectName(QStringLiteral("insight.why"));
            words->addWidget(why);
            auto* act = new QLTextButton(QString(), QLTextButtonStyle{false, QLFont::subheadline(QFont::DemiBold)}, row);
            act->setObjectName(QStringLiteral("insight.action"));
            const QString id = insight.id;
            // The prompt is read at the click, not when the row is built, so a kept row sends the
            // latest one; an insight that no longer has a prompt does nothing.
            connect(act, &QAbstractButton::clicked, this, [this, id] {
                if (insightPrompts_.contains(id)) openMainChat(insightPrompts_.value(id));
            });
            words->addWidget(act, 0, Qt::AlignLeft);
            line->addLayout(words, 1);
            // Must come after the named children exist, since `showInsight` finds them by name and
            // uses them without a check. The texts above start empty for it to fill.
            showInsight(row, insight);
            return row;
        },
        [&](QWidget* row, const BriefInsight& insight) { showInsight(row, insight); });
    reveal(insightsSlot_, !insights.isEmpty(), 4);

}

void HomeView::renderBusinessMenu() {
    // Without a list the menu still gets its settings entry, which is added outside the condition
    // below.
    const std::optional<BusinessesView>& businesses = needs_.home.businesses();
    const std::optional<BusinessCard> current = HomeRules::currentBusiness(businesses);
    // Filled again only when the list or the current business changed, so an open menu stays as it is.
    QStringList key{current ? current->id : QString()};
    if (businesses)
        for (const BusinessCard& card : businesses->businesses) key << card.id << card.name;
    // With b2 current among b1 "Ann" and b2 "Bo", the parts are b2, b1, Ann, b2, Bo. Choosing b1
    // changes just the first part, which is enough to rebuild the menu and move the checkmark. The
    // control character between parts keeps neighbouring ids and names from running together.
    const QString joined = key.join(QChar(0x1f));
    // The test for an empty menu makes the first call fill it even when there are no businesses
    // and the joined key is empty too.
    if (joined == businessKey_ && !businessMenu_->isEmpty()) return;
    businessKey_ = joined;
    businessMenu_->clear();
    if (businesses && !businesses->businesses.isEmpty()) {
        businessMenu_->addSection(QStringLiteral("Your businesses"));
        for (const BusinessCard& card : businesses->businesses) {
            // Qt reads a single ampersand in an action's text as a shortcut marker, so "Ann & Co"
            // is passed as "Ann && Co" to show as written. `replace` edits in place, hence the
            // copy.
            QAction* action = businessMenu_->addAction(QString(card.name).replace(QLatin1Char('&'), QStringLiteral("&&")));
            action->setObjectName(QStringLiteral("business.") + card.id);
            if (current && current->id == card.id) {
                action->setIcon(QIcon(Glyphs::pixmap("checkmark", 12, Color::ink(), devicePixelRatioF())));
                // Overrides an application-wide setting that hides icons in menus; without it the
                // checkmark could be missing.
                action->setIconVisibleInMenu(true);
            }
            // The handler holds the model weakly and the card by value, so it relies neither on
            // the model still being there nor on the list this loop walks.
            QPointer<HomeModel> owner(&needs_.home);
            connect(action, &QAction::triggered, this, [owner, card] {
                if (owner) owner->selectBusiness(card);
            });
        }
    }
    QAction* settings = businessMenu_->addAction(QIcon(Glyphs::pixmap("building.2", 12, Color::ink(), devicePixelRatioF())),
                                                 QStringLiteral("Business settings"));
    Navigator* navigator = &needs_.navigator;
    connect(settings, &QAction::triggered, this, [navigator] { navigator->open(Route::to(MacPlace::settings)); });
}

// With no figures the slot is told so and the rest is left untouched: the old strip and its key
// stay, and if the same figures return nothing needs to be set again.
void HomeView::renderStrip(const HomeRules::Strip& figures) {
    reveal(stripSlot_, !figures.empty(), 2);
    if (figures.empty()) return;
    // Each figure has a fixed slot, blank when missing, so a value moving from collected to MRR
    // changes the key even if its text is the same. A working count of 0 gives "0", which differs
    // from no count.
    QStringList key;
    key << figures.collected.value_or(QString()) << figures.mrr.value_or(QString())
        << (figures.working ? QString::number(*figures.working) : QString()) << figures.footnote.value_or(QString());
    const QString joined = key.join(QChar(0x1f));
    if (numbers_ && joined == stripKey_) return;
    stripKey_ = joined;
    QList<NumbersStrip::Item> items;
    if (figures.collected)
        items.append({figures.collected, QStringLiteral("Collected"), std::nullopt,
                      [this] { push(HomePush{HomePush::Kind::money, HomeRules::MoneyKind::collected, {}, {}, {}}); }});
    if (figures.mrr)
        items.append({figures.mrr, QStringLiteral("MRR"), std::nullopt,
                      [this] { push(HomePush{HomePush::Kind::money, HomeRules::MoneyKind::mrr, {}, {}, {}}); }});
    // Tests whether there is a count, not whether it is above zero, so a count of 0 gets its cell.
    if (figures.working)
        items.append({QString::number(*figures.working), QStringLiteral("Working now"), std::nullopt,
                      [this] { push(HomePush{HomePush::Kind::working, {}, {}, {}, {}}); }});
    // Made once; new values land in the cells that show them (the strip makes new cells only for other
    // figures, handing the keyboard on itself).
    if (numbers_) {
        numbers_->setItems(items, figures.footnote);
        return;
    }
    numbers_ = new NumbersStrip(items, figures.footnote, stripFrame_);
    // Needed once, when the strip is made; later renders go through `setItems` above and return
    // before this.
    numbers_->setLowPower(&needs_.kit.lowPower());
    stripFrame_->layout()->addWidget(numbers_);
}

QLMotion::Animation HomeView::cardAnimation() { return QLMotion::spring(0.3, 1.0); }

// Shows the first three approvals as cards. The keys and the section's visibility are read before
// `setItems` and `reveal` change them; read afterwards, every card would look as if it had been
// there already.
void HomeView::renderNeedsYou(const QList<Approval>& pending) {
    const QString seeAll = QStringLiteral("See all ") + QString::number(pending.size());
    needsHeader_->trailingButton()->setText(seeAll);
    needsHeader_->trailingButton()->setAccessibleName(seeAll);
    // With three approvals all are on show and the button is hidden; from the fourth it reads "See
    // all 4", counting the shown ones too.
    needsHeader_->trailingButton()->setVisible(pending.size() >= 4);
    // The cards keep their own state (a decision under way, its outcome): one card per approval, kept
    // while the approval waits.
    const QStringList before = needsCards_->keys();
    // The section's own entrance brings its first cards; later ones come in on their own.
    const bool wasShown = needsYou_->isVisible() && !before.isEmpty();
    // No update callback is given, so this code doesn't hand a kept card the newer copy of its
    // approval.
    needsCards_->setItems(
        pending.mid(0, 3), [](const Approval& approval) { return approval.id; },
        [this](const Approval& approval) -> QWidget* {
            // The card may report back long after this call, so its callback owns a copy of the
            // title and checks that the model still exists.
            QPointer<HomeModel> owner(&needs_.home);
            const QString title = approval.title;
            return new ApprovalCardView(needs_.cards, approval, [owner, title] {
                if (owner) owner->cardDone(title);
            });
        });
    // Comes before the arrivals below, which leave out cards that are already under an effect. If
    // a, b and c were shown and a is decided, d moves into the three and is the one card that
    // animates; b and c stay still.
    reveal(needsYou_, !pending.isEmpty(), 1);
    // A card that joins the shown three scales in from 0.96 about its centre as it fades in.
    for (const QString& key : needsCards_->keys())
        if (wasShown && !before.contains(key) && !insideAnEffect(needsCards_->row(key)))
            QLTransition::arrive(needsCards_->row(key), QLTransition::Far{.scale = 0.96}, cardAnimation(), &needs_.kit.lowPower());
}
