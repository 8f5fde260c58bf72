#include "Quorlith/Settings/ContextSettingsView.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppModel.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A row's page on the sheet's stack: the route it opens.
struct ContextSettingsPage {
    Route route;
};

constexpr int sectionGap = 20;

}  // namespace

ContextSettingsView* ContextSettingsView::chat(Navigator& navigator, QString botID, QWidget* parent) {
    return new ContextSettingsView(navigator, std::move(botID), parent);
}

QDialog* ContextSettingsView::chatSheet(Navigator& navigator, QString botID, QWidget* parent) {
    auto* sheet = new QDialog(parent);
    sheet->setObjectName(QStringLiteral("contextSettingsSheet"));
    sheet->resize(480, 560);
    sheet->setMinimumSize(420, 420);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new ContextSettingsView(navigator, std::move(botID), sheet);
    layout->addWidget(view);
    sheet->setWindowTitle(view->windowTitle());
    connect(view, &QWidget::windowTitleChanged, sheet, &QWidget::setWindowTitle);
    connect(view, &ContextSettingsView::closeRequested, sheet, &QDialog::accept);
    return sheet;
}

QString ContextSettingsView::chatTitle(const AppModel& model, const QString& botID) {
    if (!botID.isEmpty())
        if (const std::optional<Agent> bot = model.agent(botID)) return model.displayName(*bot);
    return model.mainDisplayName();
}

std::optional<QString> ContextSettingsView::chatBot(const AppModel& model, const QString& botID) {
    const QString id = botID.isEmpty() ? model.mainBotID().value_or(QString()) : botID;
    if (id.isEmpty()) return std::nullopt;
    for (const Agent& agent : model.agents())
        if (agent.id == id) return id;
    return std::nullopt;
}

ContextSettingsView::ContextSettingsView(Navigator& navigator, QString botID, QWidget* parent)
    : QWidget(parent), navigator_(&navigator), botID_(std::move(botID)) {
    setObjectName(QStringLiteral("contextSettings"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The root: the title with "Done", over the list of sections.
    auto* root = new QWidget;
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(root);
    auto* barLine = new QHBoxLayout(bar);
    barLine->setContentsMargins(20, 14, 14, 10);
    auto* title = new QLText(QString(), QLFont::headline(), QLText::Tone::primary, 1, bar);
    title->setObjectName(QStringLiteral("contextSettings.title"));
    barLine->addWidget(title, 1);
    auto* done = new QLTextButton(QStringLiteral("Done"), QLTextButtonStyle{false, QLFont::body(QFont::DemiBold)}, bar);
    done->setObjectName(QStringLiteral("contextSettings.done"));
    barLine->addWidget(done);
    connect(done, &QAbstractButton::clicked, this, &ContextSettingsView::closeRequested);
    column->addWidget(bar);
    auto* scroll = new QScrollArea(root);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The rows take the keyboard; the list around them only scrolls.
    scroll->setFocusPolicy(Qt::NoFocus);
    list_ = new QWidget;
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(20, 4, 20, 20);
    rows_->setSpacing(0);
    scroll->setWidget(list_);
    column->addWidget(scroll, 1);

    stack_ = new NavStack(root, this);
    stack_->setObjectName(QStringLiteral("contextSettings.stack"));
    stack_->addDestination<ContextSettingsPage>([this](const ContextSettingsPage& page) -> QWidget* {
        return navigator_ ? navigator_->page(page.route, stack_) : nullptr;
    });
    outer->addWidget(stack_);

    // The list follows what it reads: the bots and their names, the main bot, the service's features.
    if (AccountSession* account = navigator.account()) {
        const auto update = [this, title, account] {
            title->setText(chatTitle(account->model(), botID_));
            setWindowTitle(title->text());
            rebuild();
        };
        connect(&account->model(), &AppModel::changed, this, update);
        connect(&account->features(), &ServerFeatures::changed, this, update);
        update();
    }
}

void ContextSettingsView::rebuild() {
    while (QLayoutItem* item = rows_->takeAt(0)) {
        // Out of the list at once, deleted later: a row may be what is being clicked.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    AccountSession* account = navigator_ ? navigator_->account() : nullptr;
    if (!account) return;

    bool firstInSection = true;
    const auto section = [this, &firstInSection] {
        if (rows_->count() > 0) rows_->addSpacing(sectionGap);
        firstInSection = true;
    };
    const auto row = [this, &firstInSection](const QString& name, const QString& title, QWidget* icon, Route route) {
        if (!firstInSection) rows_->addWidget(new QLRowDivider(36, list_));
        firstInSection = false;
        auto* content = new QWidget;
        auto* line = new QHBoxLayout(content);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        icon->setParent(content);
        icon->setFixedSize(20, 20);
        line->addWidget(icon, 0, Qt::AlignVCenter);
        line->addWidget(new QLText(title, QLFont::body(), QLText::Tone::primary, 1, content), 1, Qt::AlignVCenter);
        auto* chevron = new QLGlyph("chevron.right", 10, false, content);
        chevron->setColor(Color::tertiary());
        line->addWidget(chevron);
        content->setMinimumHeight(44);
        auto* button = new QLRowButton(content, list_);
        button->setObjectName(QStringLiteral("contextSettings.") + name);
        button->setAccessibleName(title);
        connect(button, &QLRowButton::clicked, this, [this, route = std::move(route)] { stack_->push(ContextSettingsPage{route}); });
        rows_->addWidget(button);
    };

    // The bot's own pages, only for a bot that is among the bots.
    if (const std::optional<QString> bot = chatBot(account->model(), botID_)) {
        section();
        row(QStringLiteral("bot"), QStringLiteral("Everything about this bot"), new QLGlyph("ql.bot", 18, false),
            Route::of(Route::Kind::botPage, *bot));
        row(QStringLiteral("logs"), QStringLiteral("Logs"), new QLGlyph("clock", 18, false),
            Route::of(Route::Kind::botDetail, *bot, QStringLiteral("logs")));
        row(QStringLiteral("approvals"), QStringLiteral("Approval history"), new QLGlyph("checkmark.seal", 18, false),
            Route::of(Route::Kind::botDetail, *bot, QStringLiteral("approvals")));
    }
    // The spirit and the tools, each while the service has said it has them.
    const ServerFeatures& features = account->features();
    const bool spirit = features.isOffered(ServerFeatures::Feature::spirit);
    const bool tools = features.isOffered(ServerFeatures::Feature::tools);
    if (spirit || tools) {
        section();
        if (spirit)
            row(QStringLiteral("spirit"), QStringLiteral("Spirit and memory"), new QLGlyph("text.quote", 18, false),
                Route::of(Route::Kind::mainSpirit));
        if (tools)
            row(QStringLiteral("tools"), QStringLiteral("Tools it can use"), new QLGlyph("wrench.and.screwdriver", 18, false),
                Route::of(Route::Kind::toolBelt));
    }
    section();
    row(QStringLiteral("allSettings"), QStringLiteral("All settings"), new QLGlyph("gearshape", 18, false),
        Route::to(MacPlace::settings));
    rows_->addStretch(1);
}

#include "moc_ContextSettingsView.cpp"
