/*
 * Shows a checkable list with the built-in main bot first and the model's agents after it, and
 * writes the pressed choice to the model. The model holds the choice; the list keeps `ids_`, one
 * id per row in row order, where no id stands for the built-in bot. Each change of the model runs
 * `rebuild`, which fills `ids_` again and updates the rows by key. A second listener compares the
 * main bot's id with the last one seen and plays the haptic when it differs.
 */
#include "Quorlith/Settings/MainBotPicker.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/AppModel.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

MainBotPicker::MainBotPicker(UiKit& kit, AppModel& model, QWidget* parent) : QWidget(parent), kit_(kit), model_(&model) {
    setObjectName(QStringLiteral("settings.mainBotPicker"));
    setWindowTitle(QStringLiteral("Main bot"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const ScrollColumn scrolled = makeScrollColumn(this, {.margins = {16, 8, 16, 16}, .spacing = 0});
    rows_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 0, 44}, scrolled.content);
    scrolled.column->addWidget(rows_);
    scrolled.column->addStretch(1);
    outer->addWidget(scrolled.area);
    connect(&model, &AppModel::changed, this, &MainBotPicker::rebuild);
    // A new main bot, from this list or elsewhere, is felt as a selection; the same choice again is not.
    main_ = model.mainBotID();
    connect(&model, &AppModel::changed, this, [this] {
        // The model's signal covers changes of many kinds, so the id is compared with the
        // remembered one. Storing the new id before the haptic makes each switch felt once.
        if (!model_ || model_->mainBotID() == main_) return;
        main_ = model_->mainBotID();
        kit_.haptics().selection();
    });
    rebuild();
}

QList<std::optional<QString>> MainBotPicker::rowIDs() const { return ids_; }

// With agents a and b, `ids_` is {none, a, b}, so a main bot b gives row 2 and no chosen id gives
// row 0. An id that is not in the list gives none.
std::optional<int> MainBotPicker::checkedRow() const {
    if (!model_) return std::nullopt;
    const int index = int(ids_.indexOf(model_->mainBotID()));
    if (index < 0) return std::nullopt;
    return index;
}

// Takes a row position as in `rowIDs`; one outside the list is ignored. The marks are not touched
// here: they follow when the model reports the change.
void MainBotPicker::pick(int index) {
    if (!model_ || index < 0 || index >= ids_.size()) return;
    model_->setMainBotID(ids_.at(index));
}

void MainBotPicker::rebuild() {
    // Emptied before the model check, so once the model is gone `ids_` and the rows are both empty
    // and `checkedRow` gives none.
    ids_.clear();
    if (!model_) return rows_->clear();
    const AppModel& model = *model_;
    struct Choice {
        std::optional<QString> id;
        BotLook look;
        QString key;
        QString name;
    };
    // The built-in bot is not taken from the agents: it has a fixed look and key, no id, and the
    // name the model gives it.
    QList<Choice> choices{{std::nullopt, BotLook{BotShapeKind::squircle, QStringLiteral("#4F7FD9"), std::nullopt}, QStringLiteral("ops"),
                           model.mainBotName()}};
    for (const Agent& agent : model.agents())
        choices.append({agent.id, model.lookForKey(agent.roleKey(), agent.id), agent.roleKey(), model.displayName(agent)});
    // Filled from the same list as the rows, which keeps positions in `ids_` equal to positions on
    // screen.
    for (const Choice& choice : choices) ids_.append(choice.id);
    // Used both for a new row and to update a kept one, so everything that can change must be set
    // here. It finds the parts by type, so a second `QLText` or `QLGlyph` in the row could be
    // taken for the wrong one. It refers to locals of this call and must not outlive it.
    const auto show = [&model](QLRowButton* button, const Choice& choice) {
        const bool chosen = model.mainBotID() == choice.id;
        button->findChild<QLText*>()->setText(choice.name);
        button->findChild<QLGlyph*>()->setVisible(chosen);
        button->setAccessibleName(choice.name);
        button->setAccessibleDescription(chosen ? QStringLiteral("Chosen") : QString());
        button->setChecked(chosen);
        if (auto* bot = button->findChild<BotView*>()) {
            BotViewInput input = bot->input();
            // The face gets new input only when its look or key differs, so a change of the model
            // that does not concern it leaves it alone. Size and animation carry over from its
            // current input.
            if (!(input.look == choice.look) || input.key != choice.key) {
                input.look = choice.look;
                input.key = choice.key;
                bot->setInput(input);
            }
        }
    };
    rows_->setItems<QLRowButton>(
        choices, [](const Choice& choice) -> QString { return choice.id ? QStringLiteral("bot.") + *choice.id : QStringLiteral("main"); },
        [this, &show](const Choice& choice) {
            auto* content = new QWidget;
            auto* line = new QHBoxLayout(content);
            // With the name's minimum height of 36 this makes the content at least 4 + 36 + 4 = 44
            // high, which leaves room for the 32-point face.
            line->setContentsMargins(0, 4, 0, 4);
            line->setSpacing(12);
            BotViewInput input;
            input.look = choice.look;
            input.key = choice.key;
            input.size = 32;
            input.animated = false;
            line->addWidget(new BotView(kit_, input, content), 0, Qt::AlignVCenter);
            // The 36 is the label's own height; the row's 4-point margins come on top of it.
            auto* name = new QLText(choice.name, QLFont::body(), QLText::Tone::primary, 1, content);
            name->setMinimumHeight(36);
            line->addWidget(name, 1, Qt::AlignVCenter);
            // The chosen row's checkmark at the size of the row's words.
            line->addWidget(new QLGlyph("checkmark", QLFont::body(QFont::DemiBold).pixelSize(), false, content), 0, Qt::AlignVCenter);
            auto* button = new QLRowButton(content);
            // A plain button: the press shows no highlight behind the row.
            QObject::disconnect(button, &QAbstractButton::pressed, button->highlight(), nullptr);
            QObject::disconnect(button, &QAbstractButton::released, button->highlight(), nullptr);
            button->setObjectName(QStringLiteral("settings.mainbot.row"));
            button->setCheckable(true);
            // Copied for the click handler, because `choice` belongs to a list that ends with this
            // call while the button lives on.
            const std::optional<QString> id = choice.id;
            connect(button, &QLRowButton::clicked, this, [this, id] {
                if (model_) model_->setMainBotID(id);
                // The press toggled the row; the marks follow the model again (the same choice changes nothing).
                rebuild();
            });
            // A new row needs this at once: its checkmark is built without regard to the choice,
            // and `show` hides it unless the row is the chosen one.
            show(button, choice);
            return button;
        },
        show);
}

#include "moc_MainBotPicker.cpp"
