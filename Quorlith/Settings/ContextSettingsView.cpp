#include "Quorlith/Settings/ContextSettingsView.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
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
    // The title and "Done" centred on the one line.
    barLine->addWidget(title, 1, Qt::AlignVCenter);
    auto* done = new QLTextButton(QStringLiteral("Done"), QLTextButtonStyle{false, QLFont::body(QFont::DemiBold)}, bar);
    done->setObjectName(QStringLiteral("contextSettings.done"));
    barLine->addWidget(done, 0, Qt::AlignVCenter);
    connect(done, &QAbstractButton::clicked, this, &ContextSettingsView::closeRequested);
    column->addWidget(bar);
    // The rows take the keyboard; the list around them only scrolls.
    const ScrollColumn scrolled = makeScrollColumn(root, {.margins = {20, 4, 20, 20}, .spacing = 0});
    list_ = scrolled.content;
    rows_ = new KeyedRows(list_);
    scrolled.column->addWidget(rows_);
    scrolled.column->addStretch(1);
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

namespace {

// One entry of the list: a row that opens a page, a note, a hairline, a gap between sections, or a
// piece made once (the computers, the approval key's value, the tips).
struct Entry {
    enum class Kind { gap, divider, row, note, computers, approvalKey, tips };
    Kind kind = Kind::gap;
    QString key;
    QString text;
    std::optional<SymbolName> glyph;
    QLText::Tone tone = QLText::Tone::secondary;
    QFont font;
};

}  // namespace

void ContextSettingsView::rebuild() {
    AccountSession* account = navigator_ ? navigator_->account() : nullptr;
    if (!account) return rows_->clear();

    QList<Entry> entries;
    routes_.clear();
    int gaps = 0;
    int notes = 0;
    bool firstInSection = true;
    const auto section = [&] {
        if (!entries.isEmpty()) entries.append({Entry::Kind::gap, QStringLiteral("gap.") + QString::number(gaps++)});
        firstInSection = true;
    };
    const auto row = [&](const QString& name, const QString& title, SymbolName glyph, Route route) {
        if (!firstInSection) entries.append({Entry::Kind::divider, QStringLiteral("divider.") + name});
        firstInSection = false;
        entries.append({Entry::Kind::row, QStringLiteral("row.") + name, title, glyph});
        routes_.insert(QStringLiteral("row.") + name, std::move(route));
    };
    const auto note = [&](const QString& text, QLText::Tone tone, const QFont& font) {
        entries.append({Entry::Kind::note, QStringLiteral("note.") + QString::number(notes++), text, std::nullopt, tone, font});
    };

    const ServerFeatures& features = account->features();
    // Optional parts of the service show only once the service has been found to offer them (an
    // answer from their own pages, reached elsewhere first, records it).
    const bool tools = features.isOffered(ServerFeatures::Feature::tools);
    switch (context_) {
    case Context::chat: {
        // The bot's own pages, only for a bot that is among the bots.
        if (const std::optional<QString> bot = chatBot(account->model(), botID_)) {
            section();
            row(QStringLiteral("bot"), QStringLiteral("Everything about this bot"), "ql.bot", Route::of(Route::Kind::botPage, *bot));
            row(QStringLiteral("logs"), QStringLiteral("Logs"), "clock", Route::of(Route::Kind::botDetail, *bot, QStringLiteral("logs")));
            row(QStringLiteral("approvals"), QStringLiteral("Approval history"), "checkmark.seal",
                Route::of(Route::Kind::botDetail, *bot, QStringLiteral("approvals")));
        }
        const bool spirit = features.isOffered(ServerFeatures::Feature::spirit);
        if (spirit || tools) {
            section();
            if (spirit) row(QStringLiteral("spirit"), QStringLiteral("Spirit and memory"), "text.quote", Route::of(Route::Kind::mainSpirit));
            if (tools) row(QStringLiteral("tools"), QStringLiteral("Tools it can use"), "wrench.and.screwdriver", Route::of(Route::Kind::toolBelt));
        }
        break;
    }
    case Context::computer:
        section();
        // The computers, read again for this sheet each time it shows; made once, so its lists load
        // when it comes on screen, not on every change of the bots.
        entries.append({Entry::Kind::computers, QStringLiteral("computers")});
        section();
        if (tools)
            row(QStringLiteral("tools"), QStringLiteral("Tools your bots can use"), "wrench.and.screwdriver", Route::of(Route::Kind::toolBelt));
        row(QStringLiteral("integrations"), QStringLiteral("Integrations"), "square.grid.2x2", Route::to(MacPlace::connectors));
        break;
    case Context::approvals: {
        section();
        // A value, not a link: whether this computer signs the risky approvals.
        entries.append({Entry::Kind::approvalKey, QStringLiteral("approvalKey"),
                        account->approvalDevice().hasKey().value_or(false) ? QStringLiteral("On for this computer")
                                                                           : QStringLiteral("Not set up on this computer")});
        note(QStringLiteral("Risky requests ask for your password on this computer before anything happens."), QLText::Tone::secondary,
             QLFont::footnote());
        section();
        note(QStringLiteral("Tips"), QLText::Tone::primary, QLFont::headline());
        entries.append({Entry::Kind::tips, QStringLiteral("tips")});
        break;
    }
    case Context::leads: {
        section();
        const bool enrich = features.isOffered(ServerFeatures::Feature::enrich);
        if (enrich) row(QStringLiteral("enrich"), QStringLiteral("Enrich a company"), "magnifyingglass", Route::of(Route::Kind::enrichCompany));
        row(QStringLiteral("sources"), QStringLiteral("Where leads come from"), "square.grid.2x2", Route::to(MacPlace::connectors));
        if (enrich)
            note(QStringLiteral("Enrichment reads public sources and uses your own AI. It is free."), QLText::Tone::secondary, QLFont::footnote());
        break;
    }
    }
    section();
    row(QStringLiteral("allSettings"), QStringLiteral("All settings"), "gearshape", Route::to(MacPlace::settings));

    const auto update = [](QWidget* widget, const Entry& entry) {
        switch (entry.kind) {
        case Entry::Kind::row:
            widget->findChild<QLText*>()->setText(entry.text);
            widget->setAccessibleName(entry.text);
            break;
        case Entry::Kind::note:
            static_cast<QLText*>(widget)->setText(entry.text);
            widget->setAccessibleName(entry.text);
            break;
        case Entry::Kind::approvalKey:
            widget->findChild<QLText*>(QStringLiteral("contextSettings.faceId.value"))->setText(entry.text);
            widget->setAccessibleName(QStringLiteral("Your password: ") + entry.text);
            break;
        default: break;
        }
    };
    const auto make = [this, account, &update](const Entry& entry) -> QWidget* {
        QWidget* made = nullptr;
        switch (entry.kind) {
        case Entry::Kind::gap: {
            made = new QWidget;
            made->setFixedHeight(sectionGap);
            made->setFocusPolicy(Qt::NoFocus);
            break;
        }
        case Entry::Kind::divider: made = new QLRowDivider(36); break;
        case Entry::Kind::row: {
            auto* content = new QWidget;
            auto* line = new QHBoxLayout(content);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(12);
            auto* icon = new QLGlyph(*entry.glyph, 18, false, content);
            icon->setFixedSize(20, 20);
            line->addWidget(icon, 0, Qt::AlignVCenter);
            line->addWidget(new QLText(QString(), QLFont::body(), QLText::Tone::primary, 1, content), 1, Qt::AlignVCenter);
            auto* chevron = new QLGlyph("chevron.right", 10, false, content);
            chevron->setColor(Color::tertiary());
            line->addWidget(chevron);
            content->setMinimumHeight(44);
            auto* button = new QLRowButton(content);
            button->setObjectName(QStringLiteral("contextSettings.") + entry.key.mid(4));
            const QString key = entry.key;
            connect(button, &QLRowButton::clicked, this, [this, key] {
                if (routes_.contains(key)) stack_->push(ContextSettingsPage{routes_.value(key)});
            });
            made = button;
            break;
        }
        case Entry::Kind::note: made = new QLText(QString(), entry.font, entry.tone, 0); break;
        case Entry::Kind::computers: made = navigator_->page(Route::of(Route::Kind::computersList), list_); break;
        case Entry::Kind::approvalKey: {
            made = new QWidget;
            made->setObjectName(QStringLiteral("contextSettings.faceId"));
            auto* layout = new QHBoxLayout(made);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new QLText(QStringLiteral("Your password"), QLFont::body(), QLText::Tone::primary, 1, made), 1);
            auto* shown = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 1, made);
            shown->setObjectName(QStringLiteral("contextSettings.faceId.value"));
            layout->addWidget(shown);
            made->setMinimumHeight(44);
            break;
        }
        case Entry::Kind::tips: {
            made = new QWidget;
            auto* layout = new QVBoxLayout(made);
            layout->setContentsMargins(0, 6, 0, 0);
            layout->addWidget(new TipsSettingsRows(account->context().preferences(), made));
            break;
        }
        }
        if (made) update(made, entry);
        return made;
    };
    rows_->setItems(entries, [](const Entry& entry) { return entry.key; }, make, update);
}

#include "moc_ContextSettingsView.cpp"
