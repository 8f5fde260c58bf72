/*
 * Shows the business's bots as a scrolling column of rows and refreshes it whenever the app model
 * reports a change. render() takes a new MindRoster snapshot, whose listed() gives the rows and
 * their order, and hands KeyedRows an id function, a builder and a refresher. The builder makes a
 * row with empty labels and then runs the same refresher, so the texts are filled in one place.
 * The two meet through object names: a label is looked up by the name the builder gave it, so both
 * must change together.
 */
#include "Quorlith/Mind/MindBotsView.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Mind/MindRoster.h"
#include "Quorlith/Stores/AppModel.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

MindBotsView::MindBotsView(AppModel& model, UiKit& kit, std::function<void(const QString&)> open, QWidget* parent)
    : QWidget(parent), model_(model), kit_(kit), open_(std::move(open)) {
    setObjectName(QStringLiteral("mind.bots"));
    setWindowTitle(QStringLiteral("Bots"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const ScrollColumn scrolled = makeScrollColumn(this, {.margins = {20, 0, 20, 20}, .spacing = 0, .takesFocus = true});
    QScrollArea* scroll = scrolled.area;
    QWidget* content = scrolled.content;
    QVBoxLayout* column = scrolled.column;
    rows_ = new KeyedRows(content);
    column->addWidget(rows_);
    column->addStretch(1);
    outer->addWidget(scroll);
    // `changed` tells only of later changes, so the constructor also renders once itself, after
    // rows_ exists.
    connect(&model_, &AppModel::changed, this, &MindBotsView::render);
    render();
}

void MindBotsView::render() {
    const MindRoster roster = MindRoster::of(model_);
    // Fills one row from its bot, for new and kept rows alike. It holds the local roster by
    // reference, so it must not run after render() returns.
    const auto show = [this, &roster](QLRowButton* button, const Agent& agent) {
        const QString name = model_.displayName(agent);
        button->findChild<QLText*>(QStringLiteral("mind.bots.name"))->setText(name);
        auto* role = button->findChild<QLText*>(QStringLiteral("mind.bots.role"));
        role->setText(agent.role.value_or(QString()));
        // A missing role and an empty one are treated alike: the label is hidden, so the layout
        // gives it no space and the name sits centred alone.
        role->setVisible(agent.role && !agent.role->isEmpty());
        // With no main bot id known, no row shows "Leads".
        button->findChild<QLText*>(QStringLiteral("mind.bots.leads"))->setVisible(roster.mainBotID && agent.id == *roster.mainBotID);
        button->setAccessibleName(name);
        if (auto* bot = button->findChild<BotView*>()) {
            // Starting from the face's present input keeps its size and other settings; it is set
            // again only when the look or key differs, so an unrelated model change leaves the
            // face alone.
            BotViewInput face = bot->input();
            const BotLook look = model_.lookForKey(agent.roleKey(), agent.id);
            if (!(face.look == look) || face.key != agent.roleKey()) {
                face.look = look;
                face.key = agent.roleKey();
                bot->setInput(face);
            }
        }
    };
    rows_->setItems<QLRowButton>(
        roster.listed(), [](const Agent& agent) { return agent.id; },
        [this, &show](const Agent& agent) {
            // | [face 34] 12 [name / role] ... ["Leads"] |, at least 52 high.
            auto* row = new QWidget;
            row->setMinimumHeight(52);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(12);
            BotViewInput face;
            face.look = model_.lookForKey(agent.roleKey(), agent.id);
            face.key = agent.roleKey();
            face.size = 34;
            auto* bot = new BotView(kit_, face, row);
            // Clicks on the face fall through to what lies beneath it, so they count as clicks on
            // the row.
            bot->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->addWidget(bot, 0, Qt::AlignVCenter);
            auto* texts = new QWidget(row);
            auto* lines = new QVBoxLayout(texts);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(2);
            auto* name = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 1, texts);
            name->setObjectName(QStringLiteral("mind.bots.name"));
            lines->addWidget(name);
            auto* role = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 1, texts);
            role->setObjectName(QStringLiteral("mind.bots.role"));
            lines->addWidget(role);
            // The stretch of 1 gives the texts all spare width, which pushes "Leads" to the right
            // edge.
            line->addWidget(texts, 1, Qt::AlignVCenter);
            auto* leads = new QLText(QStringLiteral("Leads"), QLFont::footnote(), QLText::Tone::secondary, 1, row);
            leads->setObjectName(QStringLiteral("mind.bots.leads"));
            line->addWidget(leads, 0, Qt::AlignVCenter);
            auto* button = new QLRowButton(row);
            button->setObjectName(QStringLiteral("mind.bots.row"));
            button->setProperty("agentID", agent.id);
            // The id is copied into the handler, since the `agent` reference ends with this call
            // while the row lives on.
            connect(button, &QLRowButton::clicked, this, [this, id = agent.id]() {
                if (open_) open_(id);
            });
            show(button, agent);
            return button;
        },
        show);
}

#include "moc_MindBotsView.cpp"
