/*
 * Builds the page of connected AI apps once and then refreshes it in place from the store. Showing
 * the page or pressing F5 asks the store to load, and the store's changed signal runs render(),
 * which chooses the visible sections and hands the apps to the keyed rows. For each app
 * makeAppRow() lays out the parts and updateAppRow() finds them again by object name to fill them,
 * so the two must agree on those names. Clicks on a row go to the store as detached coroutines,
 * and the page redraws when the store next emits changed.
 */
#include "Quorlith/Business/ConnectedAppsView.h"

#include "Quorlith/BotFace/BotLoading.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLMenuButton.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Business/ConnectedAppsStore.h"
#include "Quorlith/Views/MainBotLoading.h"
#include "Quorlith/Wire/ServerText.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

namespace {
int modeSymbolSide() { return QLFont::footnote(QFont::DemiBold).pixelSize(); }


// The connector address on one line, cut in the middle when the row is too narrow (both ends of an
// address say the most); the whole of it stays in the tooltip, for a screen reader and for the copy.
class AddressLine final : public QLabel {
public:
    explicit AddressLine(QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        // An ignored width keeps a long address from forcing the row wide: the label takes what
        // the layout leaves it and fit() cuts the text to that.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setAddress(const QString& address) {
        if (address_ == address) return;
        address_ = address;
        setToolTip(address);
        setAccessibleName(address);
        fit();
    }
    [[nodiscard]] const QString& address() const { return address_; }
    // Measured from the whole address rather than text(), which holds the cut form; otherwise each
    // cut would shrink the hint.
    [[nodiscard]] QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(address_), QLabel::sizeHint().height()}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {fontMetrics().horizontalAdvance(QStringLiteral("https://…")), QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    // Cuts from address_ each time, so a widened row gets its characters back. The width is held
    // at zero or more because margins can exceed a very narrow label.
    void fit() { setText(fontMetrics().elidedText(address_, Qt::ElideMiddle, std::max(0, contentsRect().width()))); }
    QString address_;
};

}  // namespace

// Makes every part once; later changes show, hide or fill them. Nothing is loaded here, that waits
// for showEvent().
ConnectedAppsView::ConnectedAppsView(API api, UiKit& kit, AppModel& model, QWidget* parent)
    : QWidget(parent), store_(std::make_unique<ConnectedAppsStore>(std::move(api))), haptics_(&kit.haptics()) {
    setObjectName(QStringLiteral("connectedApps.page"));
    setWindowTitle(QStringLiteral("Connected apps"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new QLForm(this);
    form->setObjectName(QStringLiteral("connectedApps.list"));
    layout->addWidget(form, 1);

    apps_ = new KeyedRows(KeyedRows::Look{.spacing = 0, .dividerInset = 0});
    apps_->setObjectName(QStringLiteral("connectedApps.apps"));
    // The rows take the section's width, so each row's revoke stands at its trailing edge.
    apps_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    appsSection_ = form->addSection(std::nullopt, {apps_},
                                    QStringLiteral("A connected app starts read only. Only the owner can let it do more, and sending, spending and deleting always ask."));

    auto* explain = new QWidget;
    explain->setObjectName(QStringLiteral("connectedApps.explain"));
    auto* column = new QVBoxLayout(explain);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(12);
    column->addWidget(new QLText(QStringLiteral("Use quorlith from Claude, ChatGPT and other AI apps"), QLFont::headline(), QLText::Tone::primary, 0, explain));
    auto* address = new QHBoxLayout;
    address_ = new AddressLine(explain);
    address_->setObjectName(QStringLiteral("connectedApps.address"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    // Set before the first address arrives, since fit() measures with the font in force and runs
    // on a new address or a resize, not on a font change.
    address_->setFont(mono);
    address_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    address->addWidget(address_, 1);
    // The kit's glass capsule.
    copy_ = new QLCapsuleButton(QLCapsuleButton::Look::glass, QString(), explain);
    copy_->setObjectName(QStringLiteral("connectedApps.copy"));
    connect(copy_, &QAbstractButton::clicked, this, &ConnectedAppsView::copyAddress);
    address->addWidget(copy_);
    column->addLayout(address);
    const auto step = [&](SymbolName symbol, const QString& words) {
        auto* line = new QHBoxLayout;
        line->addWidget(new QLGlyph(symbol, QLFont::footnote().pixelSize(), false, explain), 0, Qt::AlignTop);
        line->addWidget(new QLText(words, QLFont::footnote(), QLText::Tone::primary, 0, explain), 1);
        column->addLayout(line);
    };
    step("1.circle", QStringLiteral("Claude: Settings, Connectors, Add custom connector, paste the address."));
    step("2.circle", QStringLiteral("ChatGPT: Settings, Connectors, Create, paste the address."));
    column->addWidget(new QLText(QStringLiteral("You sign in to quorlith once and choose what it may see. It starts read only."),
                                 QLFont::footnote(), QLText::Tone::secondary, 0, explain));
    explainSection_ = form->addSection(std::nullopt, {explain});

    note_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0);
    noteSection_ = form->addSection(std::nullopt, {note_});
    problem_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::primary, 0);
    problem_->setObjectName(QStringLiteral("connectedApps.problem"));
    problem_->setColor(Color::red());
    problemSection_ = form->addSection(std::nullopt, {problem_});
    // The loading face lies over the middle of the list, not in the column below it.
    loading_ = makeMainBotLoading(kit, model, 56, this);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 works while the focus is on the page or inside it, so it does not compete with the same
    // key elsewhere in the window.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &ConnectedAppsView::refresh);
    connect(store_.get(), &ConnectedAppsStore::changed, this, &ConnectedAppsView::render);
    // Comes last because render() uses the pointers set above without testing them.
    render();
}

// Defined here, where ConnectedAppsStore is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
ConnectedAppsView::~ConnectedAppsView() = default;

void ConnectedAppsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The mode menus' symbol in the ink of the appearance now in force.
    if (event->type() != QEvent::PaletteChange) return;
    // A pixmap keeps the ink it was drawn with, so the buttons already made need a new one; later
    // rows take the current ink in makeAppRow().
    for (QLMenuButton* mode : findChildren<QLMenuButton*>())
        mode->setIcon(QIcon(Glyphs::pixmap("hand.raised", modeSymbolSide(), Color::ink(), devicePixelRatioF())));
}

void ConnectedAppsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeLoading();
    refresh();
}

void ConnectedAppsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeLoading();
}

// Centres the face by hand, as it stands in no layout: in a page 400 wide, a hint 60 wide starts
// at x = 170. Raising it keeps it above the form, which fills the same area.
void ConnectedAppsView::placeLoading() {
    const QSize hint = loading_->sizeHint();
    loading_->setGeometry(QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
    loading_->raise();
}

// The lambda captures nothing and takes the store as a parameter: a coroutine copies its
// parameters into its frame, while captures would die with the temporary lambda at the end of the
// statement. The task is not kept, because a QCoro task starts at once and runs on when its handle
// is dropped. changeMode() and revoke() follow the same form.
void ConnectedAppsView::refresh() {
    [](QPointer<ConnectedAppsStore> store) -> QCoro::Task<> {
        if (store) co_await store->load();
    }(store_.get());
}

void ConnectedAppsView::copyAddress() {
    QApplication::clipboard()->clear();
    // Takes the address from the store, as the label's text may be cut in the middle.
    QApplication::clipboard()->setText(store_->serverURL());
    // The count only grows, so the button reads "Copied" from the first copy until the page is
    // destroyed.
    ++copied_;
    if (haptics_) haptics_->success();
    // Called directly, because copying goes past the store and brings no changed signal.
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

// Missing parts leave no stray comma: a person without a readable time gives just "Anna", a time
// alone "used 3 hours ago", and neither gives an empty line.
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

// A scope without words falls back to its id, so one worded "Calendar" and one with only the id
// "mail.read" give "May use: Calendar, mail.read". With no scopes the result is empty, which makes
// updateAppRow() hide the line.
QString ConnectedAppsView::scopesLine(const ConnectedAIApp& app) {
    if (!app.scopes || app.scopes->isEmpty()) return {};
    QStringList words;
    for (const ConnectedAIScope& scope : *app.scopes) words.append(scope.words.value_or(scope.id));
    return QStringLiteral("May use: ") + words.join(QStringLiteral(", "));
}

// Lays out one row with most texts still empty, so updateAppRow() must follow. Renaming an object
// here without doing so there would make findChild() return null, and that result is used
// untested.
QWidget* ConnectedAppsView::makeAppRow(const ConnectedAIApp& app) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("connectedApps.app.") + app.id);
    row->setAccessibleName(app.app);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    auto* logo = new LogoView(app.app.toLower().replace(QLatin1Char(' '), QLatin1Char('-')), 26, "puzzlepiece.extension", row);
    logo->setObjectName(QStringLiteral("app.logo"));
    head->addWidget(logo);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = new QLText(app.app, QLFont::body(QFont::Medium), QLText::Tone::primary, 1, row);
    name->setObjectName(QStringLiteral("app.name"));
    names->addWidget(name);
    auto* details = new QLText(QString(), QLFont::caption(), QLText::Tone::secondary, 1, row);
    details->setObjectName(QStringLiteral("app.details"));
    details->setMinimumHeight(int(std::ceil(QFontMetricsF(QLFont::caption()).lineSpacing())));
    names->addWidget(details);
    head->addLayout(names, 1);
    auto* spinner = new QLSpinner(row, 14);
    spinner->setObjectName(QStringLiteral("app.busy"));
    spinner->setAccessibleName(QStringLiteral("Working"));
    head->addWidget(spinner);
    column->addLayout(head);
    auto* scopes = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, row);
    scopes->setObjectName(QStringLiteral("app.scopes"));
    column->addWidget(scopes);

    auto* controls = new QHBoxLayout;
    auto* modeButton = new QLMenuButton(row);
    modeButton->setObjectName(QStringLiteral("connectedApps.mode.") + app.id);
    // The mode's symbol at the size of its footnote words.
    modeButton->setIcon(QIcon(Glyphs::pixmap("hand.raised", modeSymbolSide(), Color::ink(), devicePixelRatioF())));
    modeButton->setIconSize(QSize(modeSymbolSide(), modeSymbolSide()));
    modeButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    modeButton->setFont(QLFont::footnote(QFont::DemiBold));
    modeButton->setAutoRaise(true);
    // Starts empty, since the choices come from the service and updateAppRow() fills them in. The
    // button is the menu's parent, so the menu goes with the row.
    modeButton->setPopup(new QMenu(modeButton));
    controls->addWidget(modeButton);
    // Stands in for the button when the mode can be read but not changed; updateAppRow() shows at
    // most one of the two.
    auto* modeWords = new QLText(QString(), QLFont::footnote(QFont::DemiBold), QLText::Tone::secondary, 1, row);
    modeWords->setObjectName(QStringLiteral("app.mode"));
    controls->addWidget(modeWords);
    controls->addStretch(1);
    auto* revokeButton = new QLTextButton(QStringLiteral("Revoke"), QLTextButtonStyle{false, QLFont::footnote(QFont::DemiBold)}, row);
    revokeButton->setDestructiveRole(true);
    revokeButton->setObjectName(QStringLiteral("connectedApps.revoke.") + app.id);
    revokeButton->setAccessibleName(QStringLiteral("Revoke ") + app.app);
    // The id is captured by value, because the click comes long after the app reference has gone.
    connect(revokeButton, &QAbstractButton::clicked, this, [this, id = app.id] { revoke(id); });
    controls->addWidget(revokeButton);
    column->addLayout(controls);
    return row;
}

// Can run again and again on one row, but only with the id the row was made for: the mode and
// revoke buttons carry that id in their object names.
void ConnectedAppsView::updateAppRow(QWidget* row, const ConnectedAIApp& app, const ConnectedAIApps& data) {
    row->setAccessibleName(app.app);
    row->findChild<QLText*>(QStringLiteral("app.name"))->setText(app.app);
    auto* details = row->findChild<QLText*>(QStringLiteral("app.details"));
    // An empty details line still takes its place, so the rows keep one shape.
    details->setText(detailsLine(app));
    row->findChild<QLSpinner*>(QStringLiteral("app.busy"))->setVisible(store_->isBusy(app.id));
    auto* scopes = row->findChild<QLText*>(QStringLiteral("app.scopes"));
    scopes->setText(scopesLine(app));
    scopes->setVisible(!scopes->text().isEmpty());

    const bool menu = app.canChangeMode.value_or(false) && data.modes && !data.modes->isEmpty();
    auto* modeButton = row->findChild<QLMenuButton*>(QStringLiteral("connectedApps.mode.") + app.id);
    modeButton->setText(app.mode ? *app.mode + QStringLiteral(" mode") : QStringLiteral("Mode"));
    modeButton->setAccessibleName(modeButton->text());
    modeButton->setVisible(menu);
    if (QMenu* modes = modeButton->popup(); menu && !modes->isVisible()) {
        // The choices follow the service's modes; an open menu is left as it is until it closes.
        const QList<QAction*> actions = modes->actions();
        // Compares ids in order and stops at the first difference; equal sizes come first so that
        // both lists can be indexed. Changed words alone do not rebuild the menu, as the loop
        // below rewrites them.
        bool same = actions.size() == data.modes->size();
        for (qsizetype i = 0; same && i < actions.size(); ++i) same = actions.at(i)->data().toString() == data.modes->at(i).id;
        if (!same) {
            // Deletes the old actions and their connections with them, so no choice fires twice.
            modes->clear();
            for (const ConnectedAIMode& mode : *data.modes) {
                QAction* action = modes->addAction(mode.id + QLatin1Char('\n') + mode.words.value_or(QString()));
                action->setData(mode.id);
                action->setCheckable(true);
                connect(action, &QAction::triggered, this, [this, id = app.id, chosen = mode.id] { changeMode(id, chosen); });
            }
        }
        for (qsizetype i = 0; i < data.modes->size(); ++i) {
            QAction* action = modes->actions().at(i);
            action->setText(data.modes->at(i).id + QLatin1Char('\n') + data.modes->at(i).words.value_or(QString()));
            // Clicking a checkable action toggles its mark by itself, so the mark is set from
            // app.mode on each pass. An absent mode equals no id and leaves them all unchecked.
            action->setChecked(app.mode == data.modes->at(i).id);
        }
    }
    auto* modeWords = row->findChild<QLText*>(QStringLiteral("app.mode"));
    modeWords->setText(app.mode ? *app.mode + QStringLiteral(" mode") : QString());
    modeWords->setVisible(!menu && app.mode);
    row->findChild<QLTextButton*>(QStringLiteral("connectedApps.revoke.") + app.id)->setVisible(app.canRevoke.value_or(false));
}

void ConnectedAppsView::render() {
    const std::optional<ConnectedAIApps>& data = store_->data();
    const std::optional<QString>& problem = store_->problem();
    // The face shows while there is neither data nor a problem, so a first load that fails
    // replaces it with the problem text.
    loading_->setVisible(!data && !problem);
    const QList<ConnectedAIApp> apps = data ? data->shownApps() : QList<ConnectedAIApp>{};
    // With no data the list is empty, so there is no item for which the lambdas would read *data
    // without a value.
    apps_->setItems(
        apps, [](const ConnectedAIApp& app) { return app.id; },
        [this, &data](const ConnectedAIApp& app) {
            QWidget* row = makeAppRow(app);
            updateAppRow(row, app, *data);
            return row;
        },
        [this, &data](QWidget* row, const ConnectedAIApp& app) { updateAppRow(row, app, *data); });
    appsSection_->setVisible(!apps.isEmpty());
    // Waits for data, because before the first answer an empty list does not yet mean that no app
    // is connected.
    explainSection_->setVisible(data && apps.isEmpty());
    // The header knows address_ only as a QLabel, since AddressLine is private to this file. The
    // constructor stores an AddressLine there, which makes the cast valid.
    static_cast<AddressLine*>(address_)->setAddress(store_->serverURL());
    copy_->setText(copied_ < 1 ? QStringLiteral("Copy") : QStringLiteral("Copied"));
    copy_->setAccessibleName(copy_->text());
    noteSection_->setVisible(data && data->note);
    note_->setText(data ? data->note.value_or(QString()) : QString());
    problemSection_->setVisible(problem.has_value());
    problem_->setText(problem.value_or(QString()));
}

#include "moc_ConnectedAppsView.cpp"
