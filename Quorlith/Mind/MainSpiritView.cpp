/*
 * Wraps the spirit pane of the main bot in a scrolling page and keeps the bot's name in it current
 * when the model reports a change.
 */
#include "Quorlith/Mind/MainSpiritView.h"

#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Views/SpiritPane.h"

#include <QScrollArea>
#include <QVBoxLayout>

// Empty while the model has no main agent; the page then uses "Your main bot".
std::optional<QString> MainSpiritView::botName(const AppModel& model) {
    const std::optional<Agent> main = model.mainAgent();
    if (!main) return std::nullopt;
    return model.displayName(*main);
}

MainSpiritView::MainSpiritView(API api, AppModel& model, Preferences& preferences, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("spirit.main"));
    setWindowTitle(QStringLiteral("Spirit and memory"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The page only scrolls: Tab goes to the pane's controls, not to the frame around them.
    const ScrollColumn scrolled = makeScrollColumn(this, {.margins = {16, 16, 16, 16}});
    QScrollArea* scroll = scrolled.area;
    QWidget* content = scrolled.content;
    QVBoxLayout* inset = scrolled.column;
    // Holds the model by reference. The copy in the connection below runs only on the model's own
    // signal, so the model still exists then.
    const auto name = [&model]() { return botName(model).value_or(QStringLiteral("Your main bot")); };
    pane_ = new SpiritPane(std::move(api), QStringLiteral("main"), name(), preferences, content);
    inset->addWidget(pane_);
    outer->addWidget(scroll);
    // Only the name is updated; the pane itself stays.
    connect(&model, &AppModel::changed, this, [this, name]() { pane_->setBotName(name()); });
}

#include "moc_MainSpiritView.cpp"
