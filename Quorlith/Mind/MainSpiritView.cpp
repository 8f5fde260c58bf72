#include "Quorlith/Mind/MainSpiritView.h"

#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Views/SpiritPane.h"

#include <QScrollArea>
#include <QVBoxLayout>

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
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page only scrolls: Tab goes to the pane's controls, not to the frame around them.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(scroll);
    auto* inset = new QVBoxLayout(content);
    inset->setContentsMargins(16, 16, 16, 16);
    const auto name = [&model]() { return botName(model).value_or(QStringLiteral("Your main bot")); };
    pane_ = new SpiritPane(std::move(api), QStringLiteral("main"), name(), preferences, content);
    inset->addWidget(pane_);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    connect(&model, &AppModel::changed, this, [this, name]() { pane_->setBotName(name()); });
}

#include "moc_MainSpiritView.cpp"
