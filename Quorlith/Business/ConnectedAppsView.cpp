#include "Quorlith/Business/ConnectedAppsView.h"

#include "Quorlith/BotFace/BotLoading.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Business/ConnectedAppsStore.h"
#include "Quorlith/Wire/ServerText.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

ConnectedAppsView::ConnectedAppsView(API api, UiKit& kit, AppModel& model, QWidget* parent)
    : QWidget(parent), store_(std::make_unique<ConnectedAppsStore>(std::move(api))) {
    setObjectName(QStringLiteral("connectedApps.page"));
    setWindowTitle(QStringLiteral("Connected apps"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(this);
    contentLayout_ = new QVBoxLayout(content);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content, 1);
    loading_ = new BotLoading(kit, model.mainBotLook(), model.mainBotKey(), 56, std::nullopt, this);
    layout->addWidget(loading_, 0, Qt::AlignCenter);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &ConnectedAppsView::refresh);
    connect(store_.get(), &ConnectedAppsStore::changed, this, &ConnectedAppsView::render);
    render();
}

ConnectedAppsView::~ConnectedAppsView() = default;

void ConnectedAppsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void ConnectedAppsView::refresh() {
    [](QPointer<ConnectedAppsStore> store) -> QCoro::Task<> {
        if (store) co_await store->load();
    }(store_.get());
}

void ConnectedAppsView::copyAddress() {
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(store_->serverURL());
    ++copied_;
    render();
}

void ConnectedAppsView::changeMode(const QString& appId, const QString& mode) {
    [](QPointer<ConnectedAppsStore> store, QString id, QString chosen) -> QCoro::Task<> {
        if (store) co_await store->changeMode(id, chosen);
    }(store_.get(), appId, mode);
}

void ConnectedAppsView::revoke(const QString& appId) {
    [](QPointer<ConnectedAppsStore> store, QString id) -> QCoro::Task<> {
        if (store) co_await store->revoke(id);
    }(store_.get(), appId);
}

QString ConnectedAppsView::detailsLine(const ConnectedAIApp& app, const QDateTime& now) {
    QStringList parts;
    if (app.person) parts.append(*app.person);
    if (app.lastUsedAt) {
        // An unreadable time says nothing rather than a bare "used".
        const QString when = relativeDateText(app.lastUsedAt, now);
        if (!when.isEmpty()) parts.append(QStringLiteral("used ") + when);
    }
    return parts.join(QStringLiteral(", "));
}

QString ConnectedAppsView::scopesLine(const ConnectedAIApp& app) {
    if (!app.scopes || app.scopes->isEmpty()) return {};
    QStringList words;
    for (const ConnectedAIScope& scope : *app.scopes) words.append(scope.words.value_or(scope.id));
    return QStringLiteral("May use: ") + words.join(QStringLiteral(", "));
}

QWidget* ConnectedAppsView::appRow(const ConnectedAIApp& app, const ConnectedAIApps& data) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("connectedApps.app.") + app.id);
    row->setAccessibleName(app.app);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new LogoView(app.app.toLower().replace(QLatin1Char(' '), QLatin1Char('-')), 26, "puzzlepiece.extension", row));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(new QLText(app.app, QLFont::body(QFont::Medium), QLText::Tone::primary, 1, row));
    names->addWidget(new QLText(detailsLine(app), QLFont::caption(), QLText::Tone::secondary, 1, row));
    head->addLayout(names, 1);
    if (store_->isBusy(app.id)) {
        auto* spinner = new QLSpinner(row, 14);
        spinner->setAccessibleName(QStringLiteral("Working"));
        head->addWidget(spinner);
    }
    column->addLayout(head);
    if (const QString scopes = scopesLine(app); !scopes.isEmpty())
        column->addWidget(new QLText(scopes, QLFont::footnote(), QLText::Tone::secondary, 0, row));
    auto* controls = new QHBoxLayout;
    const bool menu = app.canChangeMode.value_or(false) && data.modes && !data.modes->isEmpty();
    if (menu) {
        auto* button = new QToolButton(row);
        button->setObjectName(QStringLiteral("connectedApps.mode.") + app.id);
        button->setText(app.mode ? *app.mode + QStringLiteral(" mode") : QStringLiteral("Mode"));
        button->setAccessibleName(button->text());
        button->setIcon(QIcon(Glyphs::pixmap("hand.raised", 14, Color::ink(), devicePixelRatioF())));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setFont(QLFont::footnote(QFont::DemiBold));
        button->setPopupMode(QToolButton::InstantPopup);
        button->setAutoRaise(true);
        auto* modes = new QMenu(button);
        for (const ConnectedAIMode& mode : *data.modes) {
            QAction* action = modes->addAction(mode.id + QLatin1Char('\n') + mode.words.value_or(QString()));
            action->setCheckable(true);
            action->setChecked(app.mode == mode.id);
            connect(action, &QAction::triggered, this, [this, id = app.id, chosen = mode.id] { changeMode(id, chosen); });
        }
        button->setMenu(modes);
        controls->addWidget(button);
    } else if (app.mode) {
        controls->addWidget(new QLText(*app.mode + QStringLiteral(" mode"), QLFont::footnote(QFont::DemiBold), QLText::Tone::secondary, 1, row));
    }
    controls->addStretch(1);
    if (app.canRevoke.value_or(false)) {
        auto* revokeButton = new QLTextButton(QStringLiteral("Revoke"), QLTextButtonStyle{false, QLFont::footnote(QFont::DemiBold)}, row);
        revokeButton->setDestructiveRole(true);
        revokeButton->setObjectName(QStringLiteral("connectedApps.revoke.") + app.id);
        revokeButton->setAccessibleName(QStringLiteral("Revoke ") + app.app);
        connect(revokeButton, &QAbstractButton::clicked, this, [this, id = app.id] { revoke(id); });
        controls->addWidget(revokeButton);
    }
    column->addLayout(controls);
    return row;
}

void ConnectedAppsView::render() {
    while (QLayoutItem* item = contentLayout_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    const std::optional<ConnectedAIApps>& data = store_->data();
    const std::optional<QString>& problem = store_->problem();
    loading_->setVisible(!data && !problem);
    auto* form = new QLForm;
    form->setObjectName(QStringLiteral("connectedApps.list"));
    contentLayout_->addWidget(form, 1);
    if (data) {
        const QList<ConnectedAIApp> apps = data->shownApps();
        if (!apps.isEmpty()) {
            QList<QWidget*> rows;
            for (const ConnectedAIApp& app : apps) rows.append(appRow(app, *data));
            form->addSection(std::nullopt, rows,
                             QStringLiteral("A connected app starts read only. Only the owner can let it do more, and sending, spending and deleting always ask."));
        } else {
            auto* explain = new QWidget;
            explain->setObjectName(QStringLiteral("connectedApps.explain"));
            auto* column = new QVBoxLayout(explain);
            column->setContentsMargins(0, 6, 0, 6);
            column->setSpacing(12);
            column->addWidget(new QLText(QStringLiteral("Use quorlith from Claude, ChatGPT and other AI apps"), QLFont::headline(),
                                         QLText::Tone::primary, 0, explain));
            auto* address = new QHBoxLayout;
            auto* url = new QLabel(store_->serverURL(), explain);
            url->setObjectName(QStringLiteral("connectedApps.address"));
            QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            mono.setPixelSize(12);
            url->setFont(mono);
            url->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            url->setAccessibleName(store_->serverURL());
            address->addWidget(url, 1);
            auto* copy = new QPushButton(copied_ < 1 ? QStringLiteral("Copy") : QStringLiteral("Copied"), explain);
            copy->setObjectName(QStringLiteral("connectedApps.copy"));
            copy->setAccessibleName(copy->text());
            connect(copy, &QPushButton::clicked, this, &ConnectedAppsView::copyAddress);
            address->addWidget(copy);
            column->addLayout(address);
            const auto step = [&](SymbolName symbol, const QString& words) {
                auto* line = new QHBoxLayout;
                auto* icon = new QLabel(explain);
                icon->setPixmap(Glyphs::pixmap(symbol, 14, Color::ink(), devicePixelRatioF()));
                line->addWidget(icon, 0, Qt::AlignTop);
                line->addWidget(new QLText(words, QLFont::footnote(), QLText::Tone::primary, 0, explain), 1);
                column->addLayout(line);
            };
            step("1.circle", QStringLiteral("Claude: Settings, Connectors, Add custom connector, paste the address."));
            step("2.circle", QStringLiteral("ChatGPT: Settings, Connectors, Create, paste the address."));
            column->addWidget(new QLText(QStringLiteral("You sign in to quorlith once and choose what it may see. It starts read only."),
                                         QLFont::footnote(), QLText::Tone::secondary, 0, explain));
            form->addSection(std::nullopt, {explain});
        }
        if (data->note) form->addSection(std::nullopt, {new QLText(*data->note, QLFont::footnote(), QLText::Tone::secondary, 0)});
    }
    if (problem) {
        auto* line = new QLText(*problem, QLFont::footnote(), QLText::Tone::primary, 0);
        line->setObjectName(QStringLiteral("connectedApps.problem"));
        line->setColor(Color::red());
        form->addSection(std::nullopt, {line});
    }
}

#include "moc_ConnectedAppsView.cpp"
