/*
 * Builds the settings page as one scrolled column of rows inside a navigation stack and sends each
 * press, by the row's string id, through a single dispatcher. That id ties the parts together: it
 * names the widget, keys the row map and picks the page, link or question that opens. The values
 * at the rows' ends are made empty with the root and filled by one refresh, which the account's
 * stores trigger when they change. Code that runs later looks the account up again through a
 * guarded navigator, since either may be gone by then.
 */
#include "Quorlith/Settings/SettingsView.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/BuildSettings.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLConfirmSheet.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Platform/ExternalLink.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Service/YourNameStore.h"
#include "Quorlith/Settings/ProfileHeader.h"
#include "Quorlith/Settings/MainBotPicker.h"
#include "Quorlith/Settings/SupportContact.h"
#include "Quorlith/Settings/TipsSettingsRows.h"
#include "Quorlith/Settings/YourNamePage.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Approvals/ApprovalDevice.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A page pushed from a row: one of the settings' own pages (`own`), or another area's by route.
struct SettingsPage {
    // open() fills one of the two and leaves the other at its default. The destination tests `own`
    // first and uses the route only when none of its names match.
    QString own;
    Route route;
};

constexpr int rowInset = 54;  // 16 of padding, the 24 of the icon column and 14 between
constexpr int columnWidth = 640;

// The mark at a row's right end. It is a sign only: what a press does is decided by open(), so the
// two must be kept in agreement by hand.
enum class Trailing { chevron, link, none };

// The page's paper, edge to edge behind the scrolled column, read as it paints so it follows a change
// of appearance.
class PaperPage final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Color::paper());
    }
};

}  // namespace

SettingsView::SettingsView(Navigator& navigator, QWidget* parent) : QWidget(parent), navigator_(&navigator) {
    setObjectName(QStringLiteral("settings.page"));
    setWindowTitle(QStringLiteral("Settings"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // makeRoot() also sets the label pointers and the row map, so it has to run before the refresh
    // at the end of this constructor.
    stack_ = new NavStack(makeRoot(), this);
    stack_->setObjectName(QStringLiteral("settings.stack"));
    stack_->addDestination<SettingsPage>([this](const SettingsPage& page) -> QWidget* {
        // Looked up when the page is asked for, so it is built on the account of that moment and
        // not on the one this view started with. No account gives no page.
        AccountSession* account = navigator_ ? navigator_->account() : nullptr;
        if (!account) return nullptr;
        if (page.own == QLatin1String("yourName")) return new YourNamePage(account->context().yourName(), account->names(), stack_);
        if (page.own == QLatin1String("mainbot")) return new MainBotPicker(navigator_->kit(), account->model(), stack_);
        if (page.own == QLatin1String("tips")) {
            // The tips rows are no page by themselves: this plain widget gives them a title and
            // margins, and the stretch keeps them at the top.
            auto* tips = new QWidget(stack_);
            tips->setWindowTitle(QStringLiteral("Tips"));
            auto* column = new QVBoxLayout(tips);
            column->setContentsMargins(20, 16, 20, 16);
            column->addWidget(new TipsSettingsRows(account->context().preferences(), tips));
            column->addStretch(1);
            return tips;
        }
        // `own` named none of the settings' own pages, so the page is another area's and the
        // navigator makes it.
        return navigator_->page(page.route, stack_);
    });
    outer->addWidget(stack_);

    // All four sources lead to the same full refresh, so it does not matter which of them changed.
    // Qt drops each connection when either end is destroyed.
    if (AccountSession* account = navigator.account()) {
        connect(&account->context().yourName(), &YourNameStore::changed, this, &SettingsView::refreshTrailing);
        connect(&account->model(), &AppModel::changed, this, &SettingsView::refreshTrailing);
        connect(&account->features(), &ServerFeatures::changed, this, &SettingsView::refreshTrailing);
        connect(&account->approvalDevice(), &ApprovalDevice::changed, this, &SettingsView::refreshTrailing);
    }
    // Fills the rows once now, as no store need signal before the page is first shown.
    refreshTrailing();
}

QWidget* SettingsView::makeRoot() {
    auto* root = new PaperPage;
    root->setObjectName(QStringLiteral("settings.root"));
    root->setWindowTitle(QStringLiteral("Settings"));
    auto* rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(root);
    scroll->setObjectName(QStringLiteral("settings.scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    rootLayout->addWidget(scroll);
    auto* page = new QWidget;
    scroll->setWidget(page);
    // The scroll area fills the page it is given; the paper behind shows through instead.
    page->setAutoFillBackground(false);
    auto* centred = new QHBoxLayout(page);
    centred->setContentsMargins(16, 0, 16, 0);
    auto* content = new QWidget(page);
    content->setMaximumWidth(columnWidth);
    centred->addStretch(1);
    // The weight of 100 against 1 and 1 gives the column nearly all the width while the window is
    // narrow. Once it reaches its 640 the side stretches share the rest: a page 1000 wide leaves
    // 968 between the margins, and about 164 goes to each side.
    centred->addWidget(content, 100);
    centred->addStretch(1);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(22);

    AccountSession* account = navigator_ ? navigator_->account() : nullptr;
    // Without an account the rows are still built; only the header is left out.
    if (account) {
        AppContext& context = account->context();
        // The page's avatars (the header's, the name page's) load together: one read of the people list.
        UserAvatarNeeds avatar{account->api(), &context.tokens(), &context.notices(), context.session().email(),
                               new OfficeProfilesReader(account->api(), this)};
        column->addWidget(new ProfileHeader(context.session(), context.yourName(), account->names(), avatar, &navigator_->kit().haptics(), content));
    }

    // The lambdas below share these three, so the order of their calls is the order on the page.
    // startBlock() must come before the first addRow(), which writes into `block` without a test.
    QVBoxLayout* block = nullptr;
    QWidget* blockWidget = nullptr;
    bool firstInBlock = true;
    const auto startBlock = [&] {
        // A new block first closes the one before it with a full-width line. On the first call
        // there is none to close.
        if (blockWidget) block->addWidget(new QLRowDivider(0, blockWidget));
        blockWidget = new QWidget(content);
        block = new QVBoxLayout(blockWidget);
        block->setContentsMargins(0, 0, 0, 0);
        block->setSpacing(0);
        block->addWidget(new QLRowDivider(0, blockWidget));
        column->addWidget(blockWidget);
        firstInBlock = true;
    };
    // A row: icon, title, spacer, what trails. `trailing` may add widgets before the chevron or arrow.
    const auto addRow = [&](const QString& id, SymbolName symbol, const QString& title, Trailing end,
                            const std::function<void(QHBoxLayout*, QWidget*)>& trailing, bool pressable) -> QWidget* {
        QWidget* divider = nullptr;
        // The inset line belongs to the row beneath it, and a block's first row has none: three
        // rows get two such lines. That first row leaves `divider` null.
        if (!firstInBlock) {
            divider = new QLRowDivider(rowInset, blockWidget);
            block->addWidget(divider);
        }
        firstInBlock = false;
        // Made without a parent, because its place depends on `pressable`: it is handed to a row
        // button, or put into the block directly.
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        // The margin of 16, the spacing of 14 and the 24 of the icon column add up to rowInset.
        // Change one of them and the constant must follow, or the divider no longer starts under
        // the title.
        layout->setContentsMargins(16, 0, 16, 0);
        layout->setSpacing(14);
        auto* iconColumn = new QWidget(line);
        iconColumn->setFixedSize(24, 20);
        auto* icon = new QLGlyph(symbol, 20, false, iconColumn);
        icon->setGeometry(2, 0, 20, 20);
        layout->addWidget(iconColumn, 0, Qt::AlignVCenter);
        layout->addWidget(new QLText(title, QLFont::body(), QLText::Tone::primary, 1, line), 0, Qt::AlignVCenter);
        layout->addStretch(1);
        if (trailing) trailing(layout, line);
        if (end != Trailing::none) {
            // The chevron (or a link's arrow) at the footnote size.
            auto* mark = new QLGlyph(end == Trailing::chevron ? SymbolName("chevron.right") : SymbolName("arrow.up.right"),
                                     QLFont::footnote(QFont::DemiBold).pixelSize(), false, line);
            mark->setColor(Color::secondary());
            layout->addWidget(mark, 0, Qt::AlignVCenter);
        }
        line->setMinimumHeight(52);
        QWidget* row = line;
        if (pressable) {
            auto* button = new QLRowButton(line, blockWidget);
            button->setAccessibleName(title);
            // The id is captured as a copy: `id` is a reference here, and the string behind it is
            // gone by the time of a click.
            connect(button, &QLRowButton::clicked, this, [this, id] { open(id); });
            row = button;
        } else {
            // Parented by hand, as no button takes this line over. It gets its accessible name
            // directly for the same reason.
            line->setParent(blockWidget);
            line->setAccessibleName(title);
        }
        row->setObjectName(QStringLiteral("settings.") + id);
        block->addWidget(row);
        rows_.insert(id, row);
        // Kept so the line above "Sharing" can be hidden along with the row; left behind, it would
        // meet the next row's line. It is not null, because the row is not the first of its block.
        if (id == QLatin1String("sharing")) sharingDivider_ = divider;
        return row;
    };
    // Gives addRow() a filler that makes the label and stores it through `into`. The pointers
    // passed are to members, so the refresh finds the labels later.
    const auto detail = [](QLText** into) {
        return [into](QHBoxLayout* layout, QWidget* line) {
            *into = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 1, line);
            layout->addWidget(*into, 0, Qt::AlignVCenter);
        };
    };

    startBlock();
    addRow(QStringLiteral("yourName"), "person", QStringLiteral("Your name"), Trailing::chevron, detail(&nameDetail_), true);
    // Only shows a state, so it is a plain line with nothing to press.
    addRow(QStringLiteral("approvals"), "touchid", QStringLiteral("Your password for approvals"), Trailing::none, detail(&approvalStatus_), false);

    startBlock();
    addRow(QStringLiteral("mainbot"), "ql.bot", QStringLiteral("Main bot"), Trailing::chevron,
           [this](QHBoxLayout* layout, QWidget* line) {
               // The face needs the navigator's kit, while the name below does not. Without a
               // navigator the row has a name and no face, which is why later readers test
               // mainBotFace_.
               if (navigator_) {
                   BotViewInput input;
                   input.size = 26;
                   input.animated = false;
                   mainBotFace_ = new BotView(navigator_->kit(), input, line);
                   layout->addWidget(mainBotFace_, 0, Qt::AlignVCenter);
               }
               mainBotName_ = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 1, line);
               layout->addWidget(mainBotName_, 0, Qt::AlignVCenter);
           },
           true);
    addRow(QStringLiteral("business"), "building.2", QStringLiteral("Business"), Trailing::chevron, {}, true);

    startBlock();
    addRow(QStringLiteral("integrations"), "square.grid.2x2", QStringLiteral("Integrations"), Trailing::chevron, {}, true);
    addRow(QStringLiteral("routing"), "arrow.triangle.branch", QStringLiteral("Routing"), Trailing::chevron, {}, true);
    addRow(QStringLiteral("connectedApps"), "app.connected.to.app.below.fill", QStringLiteral("Connected apps"), Trailing::chevron, {}, true);
    addRow(QStringLiteral("computer"), "desktopcomputer", QStringLiteral("Computer"), Trailing::chevron, {}, true);
    addRow(QStringLiteral("sessions"), "apple.terminal", QStringLiteral("Sessions"), Trailing::chevron, {}, true);
    addRow(QStringLiteral("automations"), "repeat", QStringLiteral("Automations"), Trailing::chevron, {}, true);
    addRow(QStringLiteral("leads"), "person.crop.rectangle.stack", QStringLiteral("Leads"), Trailing::chevron, {}, true);
    addRow(QStringLiteral("sharing"), "person.2", QStringLiteral("Sharing"), Trailing::chevron, {}, true);
    addRow(QStringLiteral("tips"), "lightbulb.max", QStringLiteral("Tips"), Trailing::chevron, {}, true);

    startBlock();
    addRow(QStringLiteral("support"), "envelope", QStringLiteral("Contact support"), Trailing::none,
           [](QHBoxLayout* layout, QWidget* line) {
               layout->addWidget(new QLText(SupportContact::address(), QLFont::body(), QLText::Tone::secondary, 1, line), 0,
                                 Qt::AlignVCenter);
           },
           true);

    startBlock();
    addRow(QStringLiteral("account"), "person.text.rectangle", QStringLiteral("Account"), Trailing::chevron, {}, true);
    addRow(QStringLiteral("terms"), "doc.text", QStringLiteral("Terms of Use"), Trailing::link, {}, true);
    addRow(QStringLiteral("privacy"), "hand.raised", QStringLiteral("Privacy Policy"), Trailing::link, {}, true);

    startBlock();
    {
        // Sign-out: red words centred over the whole row.
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(16, 0, 16, 0);
        auto* words = new QLText(QStringLiteral("Sign out"), QLFont::body(), QLText::Tone::red, 1, line);
        words->setAlignment(Qt::AlignHCenter);
        layout->addWidget(words, 1, Qt::AlignVCenter);
        line->setMinimumHeight(52);
        auto* button = new QLRowButton(line, blockWidget);
        button->setObjectName(QStringLiteral("settings.signOut"));
        button->setAccessibleName(QStringLiteral("Sign out"));
        connect(button, &QLRowButton::clicked, this, [this] { open(QStringLiteral("signOut")); });
        block->addWidget(button);
        // This row goes round addRow() and has to enter the map by hand, or row("signOut") would
        // find nothing.
        rows_.insert(QStringLiteral("signOut"), button);
    }
    // No startBlock() follows to close the last block, so its bottom line is drawn here.
    block->addWidget(new QLRowDivider(0, blockWidget));

    auto* footer = new QWidget(content);
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(2);
    auto* product = new QLText(QStringLiteral("quorlith for Linux"), QLFont::footnote(), QLText::Tone::secondary, 1, footer);
    product->setAlignment(Qt::AlignHCenter);
    footerColumn->addWidget(product);
    version_ = new QLText(QStringLiteral("Version ") + QString::fromUtf8(QL::Build::Version), QLFont::footnote(),
                          QLText::Tone::secondary, 1, footer);
    version_->setObjectName(QStringLiteral("settings.version"));
    version_->setAlignment(Qt::AlignHCenter);
    version_->setAccessibleName(version_->text());
    footerColumn->addWidget(version_);
    column->addWidget(footer);
    // Takes up the spare height of a tall window, so the blocks keep together at the top.
    column->addStretch(1);
    return root;
}

// A hidden row counts as absent, the same as an unknown id. isHidden() is the row's own flag, so a
// row on a page that is not on screen yet is still found.
QWidget* SettingsView::row(const QString& id) const {
    QWidget* found = rows_.value(id);
    return found && !found->isHidden() ? found : nullptr;
}

QStringList SettingsView::shownRows() const {
    QStringList shown;
    // The order comes from rowOrder and not from the map, so a new row must be entered there as
    // well to be listed.
    for (const QString& id : rowOrder)
        if (row(id)) shown.append(id);
    return shown;
}

QLConfirmSheet* SettingsView::signOutQuestion() const { return signOut_; }

// These readers ask the widgets and not the stores, so they tell what the page shows. Each gives
// an empty string when its widget was not made.
QString SettingsView::nameDetail() const { return nameDetail_ && !nameDetail_->isHidden() ? nameDetail_->text() : QString(); }
QString SettingsView::approvalStatus() const { return approvalStatus_ ? approvalStatus_->text() : QString(); }
QString SettingsView::mainBotName() const { return mainBotName_ ? mainBotName_->text() : QString(); }
QString SettingsView::mainBotKey() const { return mainBotFace_ ? mainBotFace_->input().key : QString(); }
QString SettingsView::versionLine() const { return version_ ? version_->text() : QString(); }

// Rereads every value on each call. It uses the labels and looks up its rows without a null test,
// so it must not run before makeRoot() has built them.
void SettingsView::refreshTrailing() {
    AccountSession* account = navigator_ ? navigator_->account() : nullptr;
    if (!account) return;
    // A name of spaces is still a name: shown as stored.
    const QString name = account->context().yourName().name();
    nameDetail_->setText(name);
    nameDetail_->setVisible(!name.isEmpty());
    // Has three answers. With no value the label gets a single space instead of a claim either
    // way, and trimming then leaves the row's description empty.
    const std::optional<bool> hasKey = account->approvalDevice().hasKey();
    approvalStatus_->setText(!hasKey ? QStringLiteral(" ") : *hasKey ? QStringLiteral("On") : QStringLiteral("Not set up"));
    rows_.value(QStringLiteral("approvals"))->setAccessibleDescription(approvalStatus_->text().trimmed());

    const AppModel& model = account->model();
    const std::optional<Agent> bot = model.mainBotID() ? model.agent(*model.mainBotID()) : std::nullopt;
    // With no bot found, the name is the model's own for the main bot, and the face further down
    // gets the key "ops".
    mainBotName_->setText(bot ? model.displayName(*bot) : model.mainBotName());
    rows_.value(QStringLiteral("mainbot"))->setAccessibleDescription(mainBotName_->text());
    if (mainBotFace_) {
        // Starts from the face's present input so that the size of 26 and the still picture set in
        // makeRoot() last; only the look and the key are replaced.
        BotViewInput input = mainBotFace_->input();
        input.look = model.mainBotLook();
        input.key = bot ? bot->roleKey() : QStringLiteral("ops");
        mainBotFace_->setInput(input);
    }
    // Sharing shows unless the service is known to lack it.
    const bool sharing = !account->features().isMissing(ServerFeatures::Feature::shares);
    rows_.value(QStringLiteral("sharing"))->setVisible(sharing);
    if (sharingDivider_) sharingDivider_->setVisible(sharing);
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The approval key is read once per run; the row follows the device's state afterwards.
    if (AccountSession* account = navigator_ ? navigator_->account() : nullptr) account->approvalDevice().refresh();
}

// Takes the id of any row. The view's own pages, support, the links and the sign-out are told
// apart by name; the rest is looked up in the table, and an id found in neither, such as
// "approvals", does nothing.
void SettingsView::open(const QString& id) {
    if (!navigator_) return;
    if (id == QLatin1String("yourName") || id == QLatin1String("mainbot") || id == QLatin1String("tips")) {
        stack_->push(SettingsPage{id, {}});
    } else if (id == QLatin1String("support")) {
        contactSupport();
    } else if (id == QLatin1String("terms")) {
        // A link the desktop does not open leaves the page as it was.
        openExternalLink(SupportContact::siteUrl(QStringLiteral("/terms")));
    } else if (id == QLatin1String("privacy")) {
        openExternalLink(SupportContact::siteUrl(QStringLiteral("/privacy")));
    } else if (id == QLatin1String("signOut")) {
        askSignOut();
    } else {
        // Built at the first use and kept, as no route here depends on the account. Each key must
        // match the id given to addRow(): a misspelt one still compiles, and the press then does
        // nothing.
        static const QHash<QString, Route> routes = {
            {QStringLiteral("business"), Route::of(Route::Kind::business)},
            {QStringLiteral("integrations"), Route::to(MacPlace::connectors)},
            {QStringLiteral("routing"), Route::of(Route::Kind::routing)},
            {QStringLiteral("connectedApps"), Route::of(Route::Kind::connectedApps)},
            {QStringLiteral("computer"), Route::of(Route::Kind::computerPage)},
            {QStringLiteral("sessions"), Route::of(Route::Kind::sessions)},
            {QStringLiteral("automations"), Route::to(MacPlace::automations)},
            {QStringLiteral("leads"), Route::to(MacPlace::leads)},
            {QStringLiteral("sharing"), Route::of(Route::Kind::sharing)},
            {QStringLiteral("account"), Route::of(Route::Kind::account)},
        };
        const auto found = routes.constFind(id);
        if (found != routes.constEnd()) stack_->push(SettingsPage{{}, *found});
    }
}

void SettingsView::contactSupport() {
    AccountSession* account = navigator_ ? navigator_->account() : nullptr;
    if (!account) return;
    // The desktop is asked for its mail app without holding the window; the answer comes back here
    // while this page lives.
    SupportContact::askMailHandler(this, [this](bool mailApp) {
        // Asked for anew, because the account may have gone between the question and the answer.
        AccountSession* current = navigator_ ? navigator_->account() : nullptr;
        if (!current) return;
        Preferences& preferences = current->context().preferences();
        // The link is made at the answer, so a workspace chosen meanwhile is in it.
        if (mailApp && openExternalLink(SupportContact::mailUrl(SupportContact::Facts::current(preferences)))) return;
        // Reached when there is no mail app, or when the link did not open. The sheet is given a
        // function instead of a text, so the facts are gathered when it asks for them.
        auto* sheet = new SupportFallbackSheet([&preferences] { return SupportContact::copyText(SupportContact::Facts::current(preferences)); },
                                               nullptr, &navigator_->kit().haptics());
        navigator_->presentSheet(sheet, this);
    });
}

void SettingsView::askSignOut() {
    // A second press while the question stands brings it forward and does not stack another on
    // top.
    if (signOut_) {
        signOut_->raise();
        return;
    }
    auto* box = new QLConfirmSheet(QStringLiteral("Sign out of quorlith on this computer?"), QString(), this);
    box->setObjectName(QStringLiteral("settings.signOutQuestion"));
    QLButton* cancel = box->addButton(QStringLiteral("Cancel"), QLConfirmSheet::Role::cancel);
    cancel->setObjectName(QStringLiteral("settings.signOutQuestion.cancel"));
    QLButton* confirm = box->addButton(QStringLiteral("Sign out"), QLConfirmSheet::Role::destructive);
    confirm->setObjectName(QStringLiteral("settings.signOutQuestion.confirm"));
    // Cancel is the default, so signing out takes a deliberate choice of the other button.
    box->setDefaultButton(cancel);
    signOut_ = box;
    AccountSession* account = navigator_ ? navigator_->account() : nullptr;
    // The guard turns null when the session is destroyed, and the click then does nothing.
    QPointer<Session> session = account ? &account->context().session() : nullptr;
    // The sheet is the connection's context and the session is captured by value, so the handler
    // does not touch this page at all.
    connect(confirm, &QAbstractButton::clicked, box, [session] {
        // The sign-out belongs to the session: closing this page does not stop it.
        if (session) session->signOut();
    });
    // The navigator may have gone since the page was built; the sheet can then still be shown over
    // this view.
    if (navigator_) navigator_->presentSheet(box, this);
    else QLSheetCard::present(*box, this);
}

#include "moc_SettingsView.cpp"
