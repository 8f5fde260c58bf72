#include "Quorlith/Settings/ContextSettingsView.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Settings/TipsSettingsRows.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/Approvals/ApprovalDevice.h"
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
    return new ContextSettingsView(navigator, Context::chat, std::move(botID), parent);
}

ContextSettingsView* ContextSettingsView::make(Navigator& navigator, Context context, QString botID, QWidget* parent) {
    return new ContextSettingsView(navigator, context, std::move(botID), parent);
}

std::optional<ContextSettingsView::Context> ContextSettingsView::contextNamed(const QString& name) {
    if (name == QLatin1String("computer")) return Context::computer;
    if (name == QLatin1String("approvals")) return Context::approvals;
    if (name == QLatin1String("leads")) return Context::leads;
    return std::nullopt;
}

QDialog* ContextSettingsView::chatSheet(Navigator& navigator, QString botID, QWidget* parent) {
    return sheet(navigator, Context::chat, std::move(botID), parent);
}

QDialog* ContextSettingsView::sheet(Navigator& navigator, Context context, QString botID, QWidget* parent) {
    auto* sheet = new QDialog(parent);
    sheet->setObjectName(QStringLiteral("contextSettingsSheet"));
    sheet->resize(480, 560);
    sheet->setMinimumSize(420, 420);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new ContextSettingsView(navigator, context, std::move(botID), sheet);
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

QString ContextSettingsView::title() const {
    switch (context_) {
    case Context::computer: return QStringLiteral("Computer settings");
    case Context::approvals: return QStringLiteral("Approval settings");
    case Context::leads: return QStringLiteral("Lead settings");
    case Context::chat: break;
    }
    AccountSession* account = navigator_ ? navigator_->account() : nullptr;
    return account ? chatTitle(account->model(), botID_) : QString();
}

ContextSettingsView::ContextSettingsView(Navigator& navigator, Context context, QString botID, QWidget* parent)
    : QWidget(parent), navigator_(&navigator), context_(context), botID_(std::move(botID)) {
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
    // The rows take the keyboard; the list around them only scrolls.
    const ScrollColumn scrolled = makeScrollColumn(root, {.margins = {20, 4, 20, 20}, .spacing = 0});
    list_ = scrolled.content;
    rows_ = scrolled.column;
    column->addWidget(scrolled.area, 1);

    stack_ = new NavStack(root, this);
    stack_->setObjectName(QStringLiteral("contextSettings.stack"));
    stack_->addDestination<ContextSettingsPage>([this](const ContextSettingsPage& page) -> QWidget* {
        return navigator_ ? navigator_->page(page.route, stack_) : nullptr;
    });
    outer->addWidget(stack_);

    // The list follows what it reads: the bots and their names, the main bot, the service's features.
    if (AccountSession* account = navigator.account()) {
        const auto update = [this, title] {
            title->setText(this->title());
            setWindowTitle(title->text());
            rebuild();
        };
        connect(&account->model(), &AppModel::changed, this, update);
        connect(&account->features(), &ServerFeatures::changed, this, update);
        connect(&account->approvalDevice(), &ApprovalDevice::changed, this, update);
        // The approval key is read once; the row follows it afterwards.
        if (context_ == Context::approvals) account->approvalDevice().refresh();
        update();
    }
}

void ContextSettingsView::rebuild() {
    while (QLayoutItem* item = rows_->takeAt(0)) {
        // Out of the list at once, deleted later: a row may be what is being clicked.
        if (QWidget* widget = item->widget(); widget && widget != computers_) {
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

    const ServerFeatures& features = account->features();
    // Optional parts of the service show unless the service is known to lack them.
    const bool tools = !features.isMissing(ServerFeatures::Feature::tools);
    const auto note = [this](const QString& text, QLText::Tone tone, const QFont& font) {
        auto* words = new QLText(text, font, tone, 0, list_);
        words->setAccessibleName(text);
        rows_->addWidget(words);
        return words;
    };
    switch (context_) {
    case Context::chat: {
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
        const bool spirit = !features.isMissing(ServerFeatures::Feature::spirit);
        if (spirit || tools) {
            section();
            if (spirit)
                row(QStringLiteral("spirit"), QStringLiteral("Spirit and memory"), new QLGlyph("text.quote", 18, false),
                    Route::of(Route::Kind::mainSpirit));
            if (tools)
                row(QStringLiteral("tools"), QStringLiteral("Tools it can use"), new QLGlyph("wrench.and.screwdriver", 18, false),
                    Route::of(Route::Kind::toolBelt));
        }
        break;
    }
    case Context::computer:
        section();
        // The computers, read again for this sheet each time it shows.
        // Kept over rebuilds: its lists load when it comes on screen, not on every change of the bots.
        if (!computers_) computers_ = navigator_->page(Route::of(Route::Kind::computersList), list_);
        if (computers_) rows_->addWidget(computers_);
        section();
        if (tools)
            row(QStringLiteral("tools"), QStringLiteral("Tools your bots can use"), new QLGlyph("wrench.and.screwdriver", 18, false),
                Route::of(Route::Kind::toolBelt));
        row(QStringLiteral("integrations"), QStringLiteral("Integrations"), new QLGlyph("square.grid.2x2", 18, false),
            Route::to(MacPlace::connectors));
        break;
    case Context::approvals: {
        section();
        // A value, not a link: whether this computer signs the risky approvals.
        auto* line = new QWidget(list_);
        line->setObjectName(QStringLiteral("contextSettings.faceId"));
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new QLText(QStringLiteral("Face ID"), QLFont::body(), QLText::Tone::primary, 1, line), 1);
        const QString value = account->approvalDevice().hasKey().value_or(false) ? QStringLiteral("On for this computer")
                                                                                 : QStringLiteral("Not set up on this computer");
        auto* shown = new QLText(value, QLFont::body(), QLText::Tone::secondary, 1, line);
        shown->setObjectName(QStringLiteral("contextSettings.faceId.value"));
        layout->addWidget(shown);
        line->setMinimumHeight(44);
        line->setAccessibleName(QStringLiteral("Face ID: ") + value);
        rows_->addWidget(line);
        note(QStringLiteral("Risky requests ask for Face ID on this computer before anything happens."), QLText::Tone::secondary,
             QLFont::footnote());
        section();
        note(QStringLiteral("Tips"), QLText::Tone::primary, QLFont::headline());
        rows_->addSpacing(6);
        rows_->addWidget(new TipsSettingsRows(account->context().preferences(), list_));
        break;
    }
    case Context::leads: {
        section();
        const bool enrich = !features.isMissing(ServerFeatures::Feature::enrich);
        if (enrich)
            row(QStringLiteral("enrich"), QStringLiteral("Enrich a company"), new QLGlyph("magnifyingglass", 18, false),
                Route::of(Route::Kind::enrichCompany));
        row(QStringLiteral("sources"), QStringLiteral("Where leads come from"), new QLGlyph("square.grid.2x2", 18, false),
            Route::to(MacPlace::connectors));
        if (enrich)
            note(QStringLiteral("Enrichment reads public sources and uses your own AI. It is free."), QLText::Tone::secondary,
                 QLFont::footnote());
        break;
    }
    }
    section();
    row(QStringLiteral("allSettings"), QStringLiteral("All settings"), new QLGlyph("gearshape", 18, false),
        Route::to(MacPlace::settings));
    rows_->addStretch(1);
}

#include "moc_ContextSettingsView.cpp"
