/*
 * Draws the Computer screen from several sources: the home base loader, the account's models,
 * features, desk sessions and app model, and this computer's desk. The constructor builds the
 * widgets once and keeps pointers to those that change. Change signals then go through
 * queueRebuild(), which folds a burst of them into one rebuild(), and that reads the sources again
 * and updates the kept widgets. Without an account there is no loader and build() makes one
 * section of text, so the methods that need either check first. The sheets opened from here share
 * one slot, sheet_.
 */
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Computers/ComputerView.h"

#include "Quorlith/Computers/AddYourAIPrompt.h"
#include "Quorlith/Computers/ConnectMacLinkSheet.h"
#include "Quorlith/Computers/ConnectServerSheet.h"
#include "Quorlith/Computers/ConnectSheetParts.h"
#include "Quorlith/Computers/ConnectWindowsSheet.h"
#include "Quorlith/Computers/DeskBadge.h"
#include "Quorlith/Computers/MachineSettingsView.h"
#include "Quorlith/Computers/MachinesSection.h"
#include "Quorlith/Computers/ThisMacPermissionsSection.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Computers/DeskModel.h"
#include "Quorlith/Stores/Computers/DeskSessions.h"
#include "Quorlith/Stores/Computers/HomeBaseLoader.h"
#include "Quorlith/Stores/Models/ModelStore.h"
#include "Quorlith/Views/ContextSettingsButton.h"
#include "Quorlith/Wire/ServerText.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A button row: a symbol and a title.
QLRowButton* symbolButton(SymbolName symbol, const QString& title, const QString& objectName) {
    // The title is used twice, as the visible words and as the button's accessible name. The
    // object name goes on the button itself, unlike valueRow(), which names the text inside its
    // row.
    auto* content = new QWidget;
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* glyph = new QLGlyph(symbol, 17, false, content);
    glyph->setFixedWidth(24);
    layout->addWidget(glyph);
    layout->addWidget(new QLText(title, QLFont::body(), QLText::Tone::primary, 1, content), 1);
    auto* button = new QLRowButton(content);
    // The whole row takes the click, not only its words.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    button->setObjectName(objectName);
    button->setAccessibleName(title);
    return button;
}

// "Working now  3": a label and its value.
QWidget* valueRow(const QString& label, const QString& value, const QString& objectName) {
    // The object name goes on the value's text and not on the row. build() relies on this: it
    // makes a row with an empty value, then finds the text by that name and keeps it so
    // updateStatus() can fill it.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLText(label, QLFont::body(), QLText::Tone::primary, 1, row), 1);
    auto* shown = new QLText(value, QLFont::body(), QLText::Tone::secondary, 1, row);
    shown->setObjectName(objectName);
    layout->addWidget(shown);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return row;
}

// How a run's state is drawn: which symbol, and in what colour.
struct RunLook {
    SymbolName symbol;
    QColor color;
};

// An absent state compares unequal to every string here, so it falls through to the clock, as does
// a state this function does not know. "claimed" and the clock share one blue and differ only in
// their symbol.
RunLook runLook(const std::optional<QString>& state) {
    if (state == QStringLiteral("done")) return {SymbolName("checkmark.circle.fill"), Color::positive()};
    if (state == QStringLiteral("failed")) return {SymbolName("xmark.octagon.fill"), Color::red()};
    if (state == QStringLiteral("claimed")) return {SymbolName("circle.dotted.circle"), QColor(0x0a, 0x84, 0xff)};
    return {SymbolName("clock"), QColor(0x0a, 0x84, 0xff)};
}

// A section's footer, made with the section and shown only while it has words.
void setFooter(QWidget* section, const std::optional<QString>& text) {
    // Looks only among the section's direct children, so a text of the same name deeper inside a
    // row is not taken by mistake. A section without such a text is left alone. Absent and empty
    // text both hide the footer; a text of one space would count as words and show.
    auto* note = section->findChild<QLText*>(QStringLiteral("sectionFooter"), Qt::FindDirectChildrenOnly);
    if (!note) return;
    note->setText(text.value_or(QString()));
    note->setAccessibleName(text.value_or(QString()));
    note->setVisible(text && !text->isEmpty());
}

// One job the home base ran: its state, title, error, when, and under a failed one its proposed fix.
class RunRow final : public QWidget {
public:
    // The title, error and time go into the column in this order, and set() later places a
    // proposed fix by where the time stands. All texts start empty, so a new row has to be given
    // its run through set() before it says anything.
    RunRow(Navigator& window, const QString& id) : window_(&window), id_(id) {
        setObjectName(QStringLiteral("computer.run"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        symbol_ = new QLGlyph(SymbolName("clock"), 15, false, this);
        layout->addWidget(symbol_, 0, Qt::AlignTop);
        column_ = new QVBoxLayout;
        column_->setSpacing(2);
        title_ = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 2, this);
        title_->setObjectName(QStringLiteral("run.title"));
        column_->addWidget(title_);
        error_ = new QLText(QString(), QLFont::caption(), QLText::Tone::red, 2, this);
        error_->setObjectName(QStringLiteral("run.error"));
        column_->addWidget(error_);
        when_ = new QLText(QString(), QLFont::caption2(), QLText::Tone::tertiary, 1, this);
        column_->addWidget(when_);
        layout->addLayout(column_, 1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    // Serves both a row just made and a row kept across polls, so each part is set on every call,
    // including hiding an error that is gone. The run passed in must have the id the row was made
    // with, since the fix page is opened for id_.
    void set(const HomeBaseStatus::Run& run) {
        const RunLook look = runLook(run.state);
        symbol_->setName(look.symbol);
        symbol_->setColor(look.color);
        title_->setText(run.shownTitle());
        error_->setText(run.error.value_or(QString()));
        error_->setVisible(run.error.has_value());
        // A run that has not finished has no finish time, so the row shows when it was created
        // instead.
        when_->setText(relativeDateText(run.finishedAt ? run.finishedAt : run.createdAt));
        // A failed run shows its proposed fix under it, when the service has one; it stays while the
        // run stays failed, so a fix being read or approved is not made again by a poll.
        const bool failed = run.state == QLatin1String("failed");
        // The fix is made only while there is none. If page() gives nothing, fix_ stays null and
        // the next update of a failed run asks again. Without the window there is no one to ask,
        // so the row goes without.
        if (failed && !fix_ && window_) {
            fix_ = window_->page(Route::of(Route::Kind::fixProposal, id_), this);
            // The position is looked up at the moment of inserting. With title, error and time at
            // 0, 1 and 2, the fix goes in at 2 and the time moves to 3, so the time stays the last
            // line.
            if (fix_) column_->insertWidget(column_->indexOf(when_), fix_);
        } else if (!failed && fix_) {
            // Once the run is no longer failed its fix is taken away, and the pointer is cleared
            // at once, so that a later failure of the same run gets a new one.
            retireWidget(fix_);
            fix_ = nullptr;
        }
    }

private:
    // Both this and fix_ are guarded pointers: they turn null by themselves if the window or the
    // fix page is destroyed elsewhere, and set() tests them before use.
    QPointer<Navigator> window_;
    QString id_;
    QLGlyph* symbol_;
    QVBoxLayout* column_;
    QLText* title_;
    QLText* error_;
    QLText* when_;
    QPointer<QWidget> fix_;
};

}

// The argument is moved into needs_, so from there on everything reads needs_ and not needs. The
// account is taken from needs_.window, which works because needs_ is declared before account_ in
// the class and members are initialised in that order.
ComputerView::ComputerView(DeskNeeds needs, QWidget* parent, int pollMs)
    : QWidget(parent), needs_(std::move(needs)), account_(needs_.window.account()), pollMs_(pollMs) {
    setObjectName(QStringLiteral("computer.view"));
    setWindowTitle(QStringLiteral("Computer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (account_) {
        // The loader exists only with an account and stays null otherwise. refresh(), showEvent()
        // and hideEvent() test for it; rebuild() and openMachine() test the account instead,
        // before they use the loader.
        loader_ = new HomeBaseLoader(account_->api(), this);
        // Several fields change in one breath; one update serves them all.
        connect(loader_, &HomeBaseLoader::changed, this, &ComputerView::queueRebuild);
        connect(&account_->models(), &ModelStore::changed, this, &ComputerView::queueRebuild);
        connect(&account_->features(), &ServerFeatures::changed, this, &ComputerView::queueRebuild);
        connect(&account_->desks(), &DeskSessions::changed, this, &ComputerView::queueRebuild);
        connect(&account_->model(), &AppModel::changed, this, &ComputerView::queueRebuild);
    }
    connect(&needs_.desk, &DeskModel::changed, this, &ComputerView::queueRebuild);
    // The order matters. The spinner is created after the form so that it lies above it, and
    // rebuild() comes last because it uses both the spinner and the widgets made by build(). It is
    // called directly, not queued, so the page has its words before it is first shown.
    build();
    spinner_ = new QLSpinner(this, 24);
    spinner_->setObjectName(QStringLiteral("computer.spinner"));
    rebuild();
}

ComputerView::~ComputerView() = default;

// The key is used to look up and open desk sessions, so rebuild() and openDesktop() both take it
// from here and agree on whose desk is meant. If the main bot's id is known but its agent is not
// found, the answer is the same as without an id: "ops" with the model's main bot name.
std::pair<QString, QString> ComputerView::deskBot() const {
    if (!account_) return {QStringLiteral("ops"), QString()};
    const AppModel& model = account_->model();
    if (model.mainBotID())
        if (const std::optional<Agent> agent = model.agent(*model.mainBotID())) return {agent->roleKey(), model.displayName(*agent)};
    return {QStringLiteral("ops"), model.mainBotName()};
}

// Runs on each return to view, so the status and the models are both asked for again after the
// page has been hidden. Polling is tied to being visible; hideEvent() is the other half.
void ComputerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!loader_) return;
    loader_->start(pollMs_);
    // The coroutine takes the account as a parameter and captures nothing. Parameters are copied
    // into the coroutine's frame, while captures live in the lambda object, which is gone at the
    // end of this statement though the refresh may still be waiting. refresh() does the same with
    // the loader.
    [](QPointer<AccountSession> account) -> QCoro::Task<> {
        if (!account) co_return;
        co_await account->models().refresh();
    }(account_);
}

void ComputerView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (loader_) loader_->stop();
}

void ComputerView::keyPressEvent(QKeyEvent* event) {
    // Only a bare F5 reloads. Other keys, and F5 with a modifier, go to the base class, which
    // leaves them to the parent widgets.
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) return refresh();
    QWidget::keyPressEvent(event);
}

void ComputerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The spinner is in no layout, so it is centred by hand whenever the page changes size. On a
    // page 400 wide, a spinner 24 wide stands at (400 - 24) / 2 = 188.
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

void ComputerView::refresh() {
    if (!loader_) return;
    [](QPointer<HomeBaseLoader> loader) -> QCoro::Task<> {
        if (loader) co_await loader->load();
    }(loader_);
}

void ComputerView::queueRebuild() {
    // The first change sets the flag and starts a zero timer; further changes before the timer
    // fires find the flag set and return. Five signals sent from one load thus cost one rebuild,
    // run once control is back in the event loop. The timer is bound to this page, so nothing is
    // called if the page is destroyed in between.
    if (rebuildQueued_) return;
    rebuildQueued_ = true;
    QTimer::singleShot(0, this, [this] { rebuild(); });
}

void ComputerView::build() {
    // The status colours are asked when the page is drawn from the loader: a switch of appearance
    // draws it again (rows kept), so none keeps the other appearance's colour.
    new AppearanceWatch(this, [this] { queueRebuild(); });
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 8, 20, 0);
    bar->addStretch(1);
    auto* refresh = new QLTextButton(QStringLiteral("Refresh"), QLTextButtonStyle{false, QLFont::subheadline()}, this);
    refresh->setObjectName(QStringLiteral("computer.refresh"));
    refresh->setAccessibleName(QStringLiteral("Refresh"));
    refresh->setToolTip(QStringLiteral("Refresh (F5)"));
    // Without an account there is no loader to ask, so the button is hidden.
    refresh->setVisible(account_ != nullptr);
    connect(refresh, &QAbstractButton::clicked, this, &ComputerView::refresh);
    bar->addWidget(refresh);
    // The settings that belong to this screen, in a sheet of their own; the screen carries its gear
    // wherever it is shown, its own place or pushed over another page.
    if (account_) {
        auto* gear = new ContextSettingsButton(QStringLiteral("computer.settings"), this);
        connect(gear, &QAbstractButton::clicked, this,
                [this] { needs_.window.present(Route::of(Route::Kind::screenSettings, {}, QStringLiteral("computer")), this); });
        bar->addWidget(gear);
    }
    // addLayout() belongs to the box layouts and not to QLayout, hence the cast. It holds because
    // the constructor gives the page a QVBoxLayout before it calls build().
    static_cast<QVBoxLayout*>(layout())->addLayout(bar);

    form_ = new QLForm(this);
    form_->setObjectName(QStringLiteral("computer.form"));
    // The form only scrolls: Tab goes to its rows, not to the frame around them.
    form_->setFocusPolicy(Qt::NoFocus);
    layout()->addWidget(form_);

    // With no account the page ends here with the "no session" words. Every section pointer set
    // below stays null, which is why rebuild() returns early in the same case. Anything new that
    // touches these sections has to keep behind that check.
    if (!account_) {
        form_->addSection(std::nullopt, {new QLText(APIError::noSession().text(), QLFont::body(), QLText::Tone::secondary, 0)});
        return;
    }

    // 1. Add your AI, while the model store knows of none.
    addAISection_ = form_->addSection(std::nullopt, {new AddYourAIPrompt([this] { openAddYourAI(); })});

    // 2. This computer's permissions.
    permissions_ = new ThisMacPermissionsSection(needs_, this);
    form_->addSection(std::nullopt, {permissions_});

    // 3. The screen.
    auto* watch = symbolButton(SymbolName("play.display"), QStringLiteral("Watch the live screen"), QStringLiteral("computer.watch"));
    connect(watch, &QAbstractButton::clicked, this, &ComputerView::openLiveScreen);
    watch_ = watch;
    {
        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        auto* glyph = new QLGlyph(SymbolName("macwindow"), QLScaledGlyph{20, QFont::Normal, 1.4, false}.size(), false, content);
        glyph->setFixedWidth(28);
        row->addWidget(glyph);
        auto* column = new QVBoxLayout;
        column->setSpacing(1);
        // Both texts are made empty: rebuild() writes them, because the title follows the home
        // base's status and the words follow whether a desk session is open.
        deskTitle_ = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 1, content);
        deskTitle_->setObjectName(QStringLiteral("desktop.title"));
        column->addWidget(deskTitle_);
        deskWords_ = new QLText(QString(), QLFont::caption(), QLText::Tone::secondary, 2, content);
        deskWords_->setObjectName(QStringLiteral("desktop.words"));
        column->addWidget(deskWords_);
        row->addLayout(column, 1);
        auto* desktop = new QLRowButton(content);
        desktop->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        desktop->setObjectName(QStringLiteral("computer.desktop"));
        connect(desktop, &QAbstractButton::clicked, this, &ComputerView::openDesktop);
        desktop_ = desktop;
    }
    form_->addSection(QStringLiteral("Screen"), {watch_, desktop_},
                      QStringLiteral("Your bots work on this computer too. Take the mouse any time and hand it back when you are done."));

    // 4. Connecting a computer. "This Mac" only while this computer is not connected.
    QLRowButton* thisMac = symbolButton(SymbolName("laptopcomputer"), QStringLiteral("This Mac"), QStringLiteral("connect.thisMac"));
    // This row only posts a notice and opens no sheet of its own, unlike the three rows after it.
    connect(thisMac, &QAbstractButton::clicked, this, [this] { needs_.window.context().notices().post(QStringLiteral("quorlith.connectThisMac")); });
    thisMac_ = thisMac;
    QLRowButton* mac = symbolButton(SymbolName("laptopcomputer"), QStringLiteral("Another Mac"), QStringLiteral("connect.anotherMac"));
    connect(mac, &QAbstractButton::clicked, this, &ComputerView::openMacLinkSheet);
    QLRowButton* windows = symbolButton(SymbolName("pc"), QStringLiteral("A Windows PC"), QStringLiteral("connect.windows"));
    connect(windows, &QAbstractButton::clicked, this, &ComputerView::openWindowsSheet);
    QLRowButton* server = symbolButton(SymbolName("server.rack"), QStringLiteral("Your own server"), QStringLiteral("connect.server"));
    connect(server, &QAbstractButton::clicked, this, &ComputerView::openServerSheet);
    form_->addSection(QStringLiteral("Connect a computer"), {thisMac, mac, windows, server});

    // 5. The home base: the empty state before any status, else its sections.
    {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("computer.empty"));
        auto* column = new QVBoxLayout(empty);
        column->setContentsMargins(0, 12, 0, 12);
        column->setSpacing(4);
        column->addWidget(new QLText(QStringLiteral("No computer yet"), QLFont::headline(), QLText::Tone::primary, 0, empty));
        column->addWidget(new QLText(QStringLiteral("Connect your Mac, a Windows PC or a server above and I can work on it."),
                                     QLFont::subheadline(), QLText::Tone::secondary, 0, empty));
        // The single space gives the section a footer text to begin with. setFooter() does not
        // create one, it only finds and fills it, so a section made without a footer could not
        // show the load error later.
        emptySection_ = form_->addSection(std::nullopt, {empty}, QStringLiteral(" "));
        ConnectSheetParts::tintFooter(emptySection_, Color::caution());
    }
    {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(14);
        // The symbol stands at the large title's size.
        statusSymbol_ = new QLGlyph(SymbolName("server.rack"), QLFont::largeTitle().pixelSize(), false, row);
        statusSymbol_->setObjectName(QStringLiteral("computer.symbol"));
        line->addWidget(statusSymbol_);
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        statusTitle_ = new QLText(QString(), QLFont::headline(), QLText::Tone::primary, 1, row);
        statusTitle_->setObjectName(QStringLiteral("computer.title"));
        column->addWidget(statusTitle_);
        // The label is made with empty words, and its glyph and text are looked up once here.
        // updateStatus() then changes symbol, words and colour together through the two pointers.
        QWidget* health = ConnectSheetParts::label(SymbolName("checkmark.circle.fill"), QString(), std::nullopt, QStringLiteral("computer.health"));
        healthGlyph_ = health->findChild<QLGlyph*>();
        healthWords_ = health->findChild<QLText*>(QStringLiteral("computer.health"));
        healthWords_->setFont(QLFont::subheadline());
        column->addWidget(health);
        lastSeen_ = new QLText(QString(), QLFont::caption(), QLText::Tone::secondary, 1, row);
        lastSeen_->setObjectName(QStringLiteral("computer.lastSeen"));
        column->addWidget(lastSeen_);
        line->addLayout(column, 1);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        QWidget* workingRow = valueRow(QStringLiteral("Working now"), QString(), QStringLiteral("computer.working"));
        working_ = workingRow->findChild<QLText*>(QStringLiteral("computer.working"));
        QWidget* waitingRow = valueRow(QStringLiteral("Waiting"), QString(), QStringLiteral("computer.waiting"));
        waiting_ = waitingRow->findChild<QLText*>(QStringLiteral("computer.waiting"));
        claudeRow_ = valueRow(QStringLiteral("Claude sign-in"), QString(), QStringLiteral("computer.claude"));
        claude_ = claudeRow_->findChild<QLText*>(QStringLiteral("computer.claude"));
        // A failed refresh says so in the footer: what shows is the last status that arrived.
        statusSection_ = form_->addSection(std::nullopt, {row, workingRow, waitingRow, claudeRow_}, QStringLiteral(" "));
        ConnectSheetParts::tintFooter(statusSection_, Color::caution());
        // Everything put in statusParts_ is shown and hidden as one by rebuild(), depending only
        // on whether there is a status. A section with a further condition of its own must stay
        // off this list.
        statusParts_.append(statusSection_);
    }
    {
        QLRowButton* outcome = symbolButton(SymbolName("text.bubble"), QStringLiteral("Describe an outcome"), QStringLiteral("computer.outcome"));
        connect(outcome, &QAbstractButton::clicked, this, [this] {
            // The row leads to the ops tab; when that tab is already the current one, the click
            // changes nothing.
            if (needs_.window.router().tab() != Router::TabID::ops) needs_.window.router().setTab(Router::TabID::ops);
        });
        auto* steps = new QWidget;
        auto* stepsLayout = new QVBoxLayout(steps);
        stepsLayout->setContentsMargins(0, 4, 0, 0);
        stepsLayout->setSpacing(6);
        for (QWidget* step : ConnectSheetParts::steps({QStringLiteral("Tell your bot the outcome you want."),
                                                        QStringLiteral("It splits the work into steps and runs them here in the background, "
                                                                       "with helpers you can see."),
                                                        QStringLiteral("Steer it, answer only when it asks, or start the next job.")})) {
            // They stand as the section's footer: in the footer's words.
            for (QLText* words : step->findChildren<QLText*>()) {
                words->setFont(QLFont::footnote());
                words->setColor(Color::inkSecondary());
            }
            for (QLGlyph* glyph : step->findChildren<QLGlyph*>()) {
                glyph->setGlyphSize(QLFont::footnote().pixelSize());
                glyph->setColor(Color::inkSecondary());
            }
            stepsLayout->addWidget(step);
        }
        statusParts_.append(form_->addSection(std::nullopt, {outcome, steps}));
    }
    // What runs now keeps its hidden rows and its last failure: it is made once, like the rest.
    if (needs_.runningNow) runningNow_ = needs_.runningNow(this, loader_);
    if (runningNow_) statusParts_.append(form_->addSection(std::nullopt, {runningNow_}));

    // The rows know nothing of this page: they get two functions, one that opens a machine by name
    // and one that opens the Windows sheet. Both capture this page, which holds the rows in its
    // form.
    MachinesSection::Actions actions{[this](const QString& name) { openMachine(name); }, [this] { openWindowsSheet(); }};
    machineRows_ = new MachinesSection::MachineRows(actions);
    machinesSection_ = form_->addSection(MachinesSection::header(), {machineRows_}, QStringLiteral(" "));
    statusParts_.append(machinesSection_);

    if (needs_.routines) routines_ = needs_.routines(this);
    if (routines_) statusParts_.append(form_->addSection(std::nullopt, {routines_}));

    QLRowButton* tools = symbolButton(SymbolName("wrench.and.screwdriver"), QStringLiteral("Tools your bots can use"), QStringLiteral("computer.toolBelt"));
    connect(tools, &QAbstractButton::clicked, this, [this] { needs_.window.open(Route::of(Route::Kind::toolBelt)); });
    // Kept out of statusParts_ because it needs more than a status: rebuild() also asks whether
    // the service is known to lack tools.
    toolsSection_ = form_->addSection(std::nullopt, {tools});

    runs_ = new KeyedRows({.orientation = Qt::Vertical, .spacing = 12, .dividerInset = 25});
    runs_->setObjectName(QStringLiteral("computer.runs"));
    runs_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    statusParts_.append(form_->addSection(QStringLiteral("Just did"), {runs_}));
}

void ComputerView::updateStatus(const HomeBaseStatus& status) {
    // Only a stated true counts as online. Anything else gives the caution colour and "Not
    // answering".
    const bool online = status.online == true;
    // The test is for "mac" anywhere in the machine's name, in either case, so "iMac" and
    // "MacBook" both match. A status without health, or health without a machine, gets the server
    // symbol.
    const bool mac = status.health && status.health->machine && status.health->machine->contains(QLatin1String("mac"), Qt::CaseInsensitive);
    statusSymbol_->setName(mac ? SymbolName("desktopcomputer") : SymbolName("server.rack"));
    // The object name follows the symbol. After the first status the glyph is no longer found as
    // "computer.symbol", but under the name with ".mac" or ".server" at its end.
    statusSymbol_->setObjectName(mac ? QStringLiteral("computer.symbol.mac") : QStringLiteral("computer.symbol.server"));
    statusSymbol_->setColor(online ? Color::positive() : Color::inkSecondary());
    // A missing queue, or a missing count inside it, reads as zero. With 2 running and no waiting
    // count the rows show 2 and 0 and the symbol pulses; with no queue at all they show 0 and 0
    // and it is still.
    const HomeBaseStatus::Queue queue = status.queue.value_or(HomeBaseStatus::Queue{});
    const bool running = queue.running.value_or(0) >= 1;
    // While jobs run the symbol breathes.
    setSymbolPulse(statusSymbol_, running);
    statusTitle_->setText(status.title());
    const QColor healthColor = online ? Color::positive() : Color::caution();
    healthGlyph_->setName(online ? SymbolName("checkmark.circle.fill") : SymbolName("exclamationmark.triangle.fill"));
    healthGlyph_->setColor(healthColor);
    healthWords_->setText(online ? QStringLiteral("On and passing") : QStringLiteral("Not answering"));
    healthWords_->setColor(healthColor);
    lastSeen_->setText(status.lastSeenAt ? QStringLiteral("Last seen ") + relativeDateText(status.lastSeenAt) : QString());
    lastSeen_->setVisible(status.lastSeenAt.has_value());
    working_->setText(QString::number(queue.running.value_or(0)));
    waiting_->setText(QString::number(queue.waiting.value_or(0)));
    const std::optional<QString> login = status.health ? status.health->claudeLogin : std::nullopt;
    // Without a login the old text is left in place, which does no harm since the next line hides
    // the whole row.
    if (login) claude_->setText(HomeBaseStatus::claudeLoginText(*login));
    QLForm::showRow(claudeRow_, login.has_value());
}

// Needs a status: it reads through the loader's optional without a test, and rebuild() calls it
// only after making that test itself.
void ComputerView::updateRuns() {
    const QList<HomeBaseStatus::Run> runs = loader_->status()->runs.value_or(QList<HomeBaseStatus::Run>{});
    QList<std::optional<HomeBaseStatus::Run>> items;
    // An absent list and an empty one look the same: a single empty item, which becomes the "No
    // jobs yet" row. The list of rows is therefore never blank.
    if (runs.isEmpty()) items.append(std::nullopt);
    for (const HomeBaseStatus::Run& run : runs) items.append(run);
    // The three functions give an item's key, make its row and update a row that is kept. Runs "a"
    // and "b" have the keys "run:a" and "run:b", and the placeholder has "none". The prefix keeps
    // a run whose id happened to be "none" apart from the placeholder.
    runs_->setItems<QWidget>(
        items, [](const std::optional<HomeBaseStatus::Run>& run) -> QString { return run ? QStringLiteral("run:") + run->id : QStringLiteral("none"); },
        [this](const std::optional<HomeBaseStatus::Run>& run) -> QWidget* {
            if (!run) {
                auto* none = new QLText(QStringLiteral("No jobs yet"), QLFont::body(), QLText::Tone::secondary, 1);
                none->setObjectName(QStringLiteral("computer.noRuns"));
                return none;
            }
            auto* row = new RunRow(needs_.window, run->id);
            row->set(*run);
            return row;
        },
        [](QWidget* row, const std::optional<HomeBaseStatus::Run>& run) {
            // The cast relies on the keys: an item with a run has a "run:" key, and the rows made
            // for those are RunRow. The placeholder is a plain text and has nothing to update, so
            // it is passed over.
            if (run) static_cast<RunRow*>(row)->set(*run);
        });
}

void ComputerView::rebuild() {
    // Cleared before any work, so that a change arriving while the page is being updated queues
    // another pass and is not lost.
    rebuildQueued_ = false;
    spinner_->raise();
    if (!account_) {
        spinner_->hide();
        return;
    }
    ModelStore& models = account_->models();
    // Three answers, not two: unknown until the models are loaded, then true or false. The prompt
    // below shows only on a definite false, as an unknown value does not equal false. So it does
    // not flash up while the models are still on their way.
    const std::optional<bool> hasOwnAI = models.loaded() ? std::optional<bool>(models.hasConnectedAI()) : std::nullopt;
    addAISection_->setVisible(hasOwnAI == false);

    const std::optional<HomeBaseStatus>& status = loader_->status();
    const QString baseTitle = status ? status->title() : QStringLiteral("Computer");
    // Shown unless the feature is known to be missing, so the row is there before the service has
    // been asked.
    QLForm::showRow(watch_, !account_->features().isMissing(ServerFeatures::Feature::computerScreen));
    {
        const auto [key, name] = deskBot();
        // Any machine listed under the desk bot's key counts as an open session. The same key is
        // passed on by openDesktop(), so the words and the click speak of the same desk.
        const bool open = !account_->desks().machines(key).isEmpty();
        deskTitle_->setText(baseTitle);
        deskWords_->setText(open ? QStringLiteral("Session open. Click to go back to it")
                                 : QStringLiteral("Your own desktop on the server. Only you can see it"));
        desktop_->setAccessibleName(baseTitle);
        desktop_->setAccessibleDescription(deskWords_->text());
    }
    QLForm::showRow(thisMac_, !needs_.desk.machineName());

    spinner_->setVisible(!loader_->loaded());
    // Before the first load ends the spinner shows and this section does not. If the load ends
    // with no status, this section appears, with the loader's error as its footer if there is one.
    // As soon as a status exists it gives way to the sections in statusParts_, even when a later
    // load fails.
    emptySection_->setVisible(!status && loader_->loaded());
    if (!status && loader_->loaded()) setFooter(emptySection_, loader_->error());
    for (QWidget* part : std::as_const(statusParts_)) part->setVisible(status.has_value());
    // Only the tools page behind this link (and the same page opened from a bot's tools) reads the tools
    // list, so the link shows until the service has been seen without tools: waiting for it to be seen
    // offering them would hide the link for anyone who starts here.
    toolsSection_->setVisible(status.has_value() && !account_->features().isMissing(ServerFeatures::Feature::tools));
    if (status) {
        updateStatus(*status);
        setFooter(statusSection_, loader_->error());
        machineRows_->set(loader_->machines(), hasOwnAI);
        setFooter(machinesSection_, MachinesSection::footer(loader_->machines()));
        // setFooter() sets only words and visibility, so the colour is done here. It is set on
        // each pass in both directions: caution while the list is stale, and back to none when it
        // is fresh, or the warning colour would stay.
        if (auto* note = machinesSection_->findChild<QLText*>(QStringLiteral("sectionFooter"), Qt::FindDirectChildrenOnly))
            note->setColor(loader_->machines().stale() ? std::optional<QColor>(Color::caution()) : std::nullopt);
        updateRuns();
    } else {
        // With no status the symbol's section is hidden, so a pulse left over from an earlier
        // status is stopped.
        setSymbolPulse(statusSymbol_, false);
    }
}

void ComputerView::present(QDialog* sheet) {
    // The sheet that is open is closed before the new one takes the slot. sheet_ is a guarded
    // pointer, so a dialog already destroyed reads as null and is not closed twice.
    if (sheet_) sheet_->close();
    sheet_ = sheet;
    QLSheetCard::present(*sheet, this);
}

// A sheet the window presented for this screen: one at a time, as with the screen's own.
void ComputerView::keep(QDialog* sheet) {
    // Unlike present(), this gets a dialog the window has already put up, so it only records it.
    // The comparison matters if the window returns the dialog already held here: closing it would
    // take away the very sheet just asked for.
    if (sheet_ && sheet_ != sheet) sheet_->close();
    sheet_ = sheet;
}

void ComputerView::openLiveScreen() {
    // The live screen's "Machines and runs" shows this screen again, by route.
    if (QDialog* sheet = needs_.window.present(Route::of(Route::Kind::liveScreen), this)) keep(sheet);
}

void ComputerView::openDesktop() {
    const auto [key, name] = deskBot();
    if (QDialog* sheet = needs_.window.present(Route::of(Route::Kind::deskSession, key, name), this)) {
        // The row's words follow whether a session is open.
        connect(sheet, &QDialog::finished, this, [this] { rebuild(); });
        keep(sheet);
    }
}

void ComputerView::openWindowsSheet() {
    if (!account_) return;
    auto* sheet = new ConnectWindowsSheet(account_->api(), this);
    // The haptics are handed over before present(), so the sheet has them from the moment it
    // appears.
    sheet->setHaptics(&needs_.window.kit().haptics());
    present(sheet);
}

void ComputerView::openServerSheet() {
    if (account_) present(new ConnectServerSheet(account_->api(), this));
}

void ComputerView::openMacLinkSheet() {
    if (!account_) return;
    auto* sheet = new ConnectMacLinkSheet(account_->api(), ConnectMacLinkSheet::downloadURL(), this);
    sheet->setHaptics(&needs_.window.kit().haptics());
    present(sheet);
}

void ComputerView::openMachine(const QString& name) {
    if (!account_) return;
    // The row passes only a name, and the machine is looked up again at the click. If it has left
    // the list since the row was drawn, nothing opens.
    const std::optional<KnownMachine> machine = loader_->machines().machine(name);
    if (!machine) return;
    ModelStore& models = account_->models();
    // The same three-way answer as in rebuild(), taken as it stands at the click. The settings
    // page gets it by value, so "not known yet" is passed on as such and not as false.
    const std::optional<bool> hasOwnAI = models.loaded() ? std::optional<bool>(models.hasConnectedAI()) : std::nullopt;
    // The routing editor is the models' area's; the page opens it after a first job the routing refused.
    auto routing = [window = QPointer<Navigator>(&needs_.window)](QWidget* parent) -> QWidget* {
        return window ? window->page(Route::of(Route::Kind::routing), parent) : nullptr;
    };
    auto* page = new MachineSettingsView(*machine, loader_->machines(), hasOwnAI, account_->api(), routing, this);
    page->setHaptics(&needs_.window.kit().haptics());
    present(page);
}

void ComputerView::openAddYourAI() {
    // The sheet reloads the account's models after a save; this screen follows the store.
    if (QDialog* sheet = needs_.window.present(Route::of(Route::Kind::addYourAI), this)) keep(sheet);
}

#include "moc_ComputerView.cpp"
