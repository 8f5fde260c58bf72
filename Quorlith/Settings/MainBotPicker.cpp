#include "Quorlith/Settings/MainBotPicker.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/LayoutRefill.h"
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
    list_ = scrolled.content;
    rows_ = scrolled.column;
    outer->addWidget(scrolled.area);
    connect(&model, &AppModel::changed, this, &MainBotPicker::rebuild);
    // A new main bot, from this list or elsewhere, is felt as a selection; the same choice again is not.
    main_ = model.mainBotID();
    connect(&model, &AppModel::changed, this, [this] {
        if (!model_ || model_->mainBotID() == main_) return;
        main_ = model_->mainBotID();
        kit_.haptics().selection();
    });
    rebuild();
}

QList<std::optional<QString>> MainBotPicker::rowIDs() const { return ids_; }

std::optional<int> MainBotPicker::checkedRow() const {
    if (!model_) return std::nullopt;
    const int index = int(ids_.indexOf(model_->mainBotID()));
    if (index < 0) return std::nullopt;
    return index;
}

void MainBotPicker::pick(int index) {
    if (!model_ || index < 0 || index >= ids_.size()) return;
    model_->setMainBotID(ids_.at(index));
}

void MainBotPicker::rebuild() {
    clearForRefill(rows_);
    ids_.clear();
    if (!model_) return;
    const AppModel& model = *model_;
    const auto row = [this, &model](const BotLook& look, const QString& key, const QString& name, std::optional<QString> id) {
        const int index = int(ids_.size());
        ids_.append(id);
        const bool chosen = model.mainBotID() == id;
        auto* content = new QWidget;
        auto* line = new QHBoxLayout(content);
        line->setContentsMargins(0, 4, 0, 4);
        line->setSpacing(12);
        BotViewInput input;
        input.look = look;
        input.key = key;
        input.size = 32;
        input.animated = false;
        line->addWidget(new BotView(kit_, input, content), 0, Qt::AlignVCenter);
        line->addWidget(new QLText(name, QLFont::body(), QLText::Tone::primary, 1, content), 1, Qt::AlignVCenter);
        if (chosen) line->addWidget(new QLGlyph("checkmark", 14, false, content), 0, Qt::AlignVCenter);
        content->setMinimumHeight(44);
        if (index > 0) rows_->addWidget(new QLRowDivider(44, list_));
        auto* button = new QLRowButton(content, list_);
        button->setObjectName(QStringLiteral("settings.mainbot.row"));
        button->setAccessibleName(name);
        button->setAccessibleDescription(chosen ? QStringLiteral("Chosen") : QString());
        button->setCheckable(true);
        button->setChecked(chosen);
        connect(button, &QLRowButton::clicked, this, [this, index] { pick(index); });
        rows_->addWidget(button);
    };
    row(BotLook{BotShapeKind::squircle, QStringLiteral("#4F7FD9"), std::nullopt}, QStringLiteral("ops"), model.mainBotName(),
        std::nullopt);
    for (const Agent& agent : model.agents())
        row(model.lookForKey(agent.roleKey(), agent.id), agent.roleKey(), model.displayName(agent), agent.id);
    rows_->addStretch(1);
}

#include "moc_MainBotPicker.cpp"
