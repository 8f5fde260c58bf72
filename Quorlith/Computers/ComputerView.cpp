#include "Quorlith/Computers/ComputerView.h"

#include "Quorlith/Computers/AddYourAIPrompt.h"
#include "Quorlith/Computers/ConnectMacLinkSheet.h"
#include "Quorlith/Computers/ConnectServerSheet.h"
#include "Quorlith/Computers/ConnectSheetParts.h"
#include "Quorlith/Computers/ConnectWindowsSheet.h"
#include "Quorlith/Computers/MachineSettingsView.h"
#include "Quorlith/Computers/MachinesSection.h"
#include "Quorlith/Computers/ThisMacPermissionsSection.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLForm.h"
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
#include "Quorlith/Wire/ServerText.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace {

// A button row: a symbol and a title.
QLRowButton* symbolButton(SymbolName symbol, const QString& title, const QString& objectName) {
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

struct RunLook {
    SymbolName symbol;
    QColor color;
};

RunLook runLook(const std::optional<QString>& state) {
    if (state == QStringLiteral("done")) return {SymbolName("checkmark.circle.fill"), Color::positive()};
    if (state == QStringLiteral("failed")) return {SymbolName("xmark.octagon.fill"), Color::red()};
    if (state == QStringLiteral("claimed")) return {SymbolName("circle.dotted.circle"), QColor(0x0a, 0x84, 0xff)};
    return {SymbolName("clock"), QColor(0x0a, 0x84, 0xff)};
}

}

ComputerView::ComputerView(DeskNeeds needs, QWidget* parent, int pollMs)
    : QWidget(parent), needs_(std::move(needs)), account_(needs_.window.account()), pollMs_(pollMs) {
    setObjectName(QStringLiteral("computer.view"));
    setWindowTitle(QStringLiteral("Computer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (account_) {
        loader_ = new HomeBaseLoader(account_->api(), this);
        connect(loader_, &HomeBaseLoader::changed, this, [this] {
            // Several fields change in one breath; one rebuild serves them all.
            if (rebuildQueued_) return;
            rebuildQueued_ = true;
            QTimer::singleShot(0, this, [this] { rebuild(); });
        });
        connect(&account_->models(), &ModelStore::changed, this, [this] {
            if (rebuildQueued_) return;
            rebuildQueued_ = true;
            QTimer::singleShot(0, this, [this] { rebuild(); });
        });
    }
    connect(&needs_.desk, &DeskModel::changed, this, [this] {
        if (rebuildQueued_) return;
        rebuildQueued_ = true;
        QTimer::singleShot(0, this, [this] { rebuild(); });
    });
    permissions_ = new ThisMacPermissionsSection(needs_, this);
    // What runs now keeps its hidden rows and its last failure across the page's rebuilds.
    if (needs_.runningNow) runningNow_ = needs_.runningNow(this);
    spinner_ = new QLSpinner(this, 24);
    spinner_->setObjectName(QStringLiteral("computer.spinner"));
    rebuild();
}

ComputerView::~ComputerView() = default;

std::pair<QString, QString> ComputerView::deskBot() const {
    if (!account_) return {QStringLiteral("ops"), QString()};
    const AppModel& model = account_->model();
    if (model.mainBotID())
        if (const std::optional<Agent> agent = model.agent(*model.mainBotID())) return {agent->roleKey(), model.displayName(*agent)};
    return {QStringLiteral("ops"), model.mainBotName()};
}

void ComputerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!loader_) return;
    loader_->start(pollMs_);
    [](QPointer<AccountSession> account) -> QCoro::Task<> {
        if (!account) co_return;
        co_await account->models().refresh();
    }(account_);
}

void ComputerView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (loader_) loader_->stop();
}

QWidget* ComputerView::statusRow() const {
    const HomeBaseStatus& status = *loader_->status();
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    const bool online = status.online == true;
    const bool mac = status.health && status.health->machine && status.health->machine->contains(QLatin1String("mac"), Qt::CaseInsensitive);
    auto* symbol = new QLGlyph(mac ? SymbolName("desktopcomputer") : SymbolName("server.rack"), 30, false, row);
    symbol->setObjectName(mac ? QStringLiteral("computer.symbol.mac") : QStringLiteral("computer.symbol.server"));
    symbol->setColor(online ? Color::positive() : Color::inkSecondary());
    layout->addWidget(symbol);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* title = new QLText(status.title(), QLFont::headline(), QLText::Tone::primary, 1, row);
    title->setObjectName(QStringLiteral("computer.title"));
    column->addWidget(title);
    column->addWidget(online ? ConnectSheetParts::label(SymbolName("checkmark.circle.fill"), QStringLiteral("On and passing"),
                                                        Color::positive(), QStringLiteral("computer.health"))
                             : ConnectSheetParts::label(SymbolName("exclamationmark.triangle.fill"), QStringLiteral("Not answering"),
                                                        Color::caution(), QStringLiteral("computer.health")));
    if (status.lastSeenAt) {
        auto* seen = new QLText(QStringLiteral("Last seen ") + relativeDateText(status.lastSeenAt), QLFont::caption(),
                                QLText::Tone::secondary, 1, row);
        seen->setObjectName(QStringLiteral("computer.lastSeen"));
        column->addWidget(seen);
    }
    layout->addLayout(column, 1);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return row;
}

QList<QWidget*> ComputerView::runRows() const {
    const QList<HomeBaseStatus::Run> runs = loader_->status()->runs.value_or(QList<HomeBaseStatus::Run>{});
    QList<QWidget*> rows;
    if (runs.isEmpty()) {
        auto* none = new QLText(QStringLiteral("No jobs yet"), QLFont::body(), QLText::Tone::secondary, 1);
        none->setObjectName(QStringLiteral("computer.noRuns"));
        rows.append(none);
    }
    for (const HomeBaseStatus::Run& run : runs) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("computer.run"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        const RunLook look = runLook(run.state);
        auto* symbol = new QLGlyph(look.symbol, 15, false, row);
        symbol->setColor(look.color);
        layout->addWidget(symbol, 0, Qt::AlignTop);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        auto* title = new QLText(run.shownTitle(), QLFont::body(), QLText::Tone::primary, 2, row);
        title->setObjectName(QStringLiteral("run.title"));
        column->addWidget(title);
        if (run.error) {
            auto* error = new QLText(*run.error, QLFont::caption(), QLText::Tone::red, 2, row);
            error->setObjectName(QStringLiteral("run.error"));
            column->addWidget(error);
        }
        auto* when = new QLText(relativeDateText(run.finishedAt ? run.finishedAt : run.createdAt), QLFont::caption2(),
                                QLText::Tone::tertiary, 1, row);
        column->addWidget(when);
        // A failed run shows its proposed fix under it, when the service has one.
        if (run.state == QLatin1String("failed"))
            column->addWidget(needs_.window.page(Route::of(Route::Kind::fixProposal, run.id), row));
        layout->addLayout(column, 1);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        rows.append(row);
    }
    return rows;
}

void ComputerView::rebuild() {
    rebuildQueued_ = false;
    int scroll = 0;
    // The control that had the keys gets them back in the new form: a poll rebuilds the screen every
    // 10 seconds, and the keyboard's place must not be lost each time. Rows of one kind share a name,
    // so the place is the name and which of them it was.
    std::optional<std::pair<QString, qsizetype>> focused;
    if (QWidget* had = QApplication::focusWidget(); form_ && had && form_->isAncestorOf(had) && !had->objectName().isEmpty())
        focused = std::pair(had->objectName(), form_->findChildren<QWidget*>(had->objectName()).indexOf(had));
    if (form_) {
        // A place still being restored (the previous rebuild's form never grew to it) wins over the
        // value the unfinished form shows.
        scroll = keepScroll_.value_or(form_->verticalScrollBar()->value());
        // The permissions section lives across rebuilds (it keeps its own timer and sheet).
        if (permissions_) {
            permissions_->setParent(this);
            permissions_->hide();
        }
        if (runningNow_) {
            runningNow_->setParent(this);
            runningNow_->hide();
        }
        layout()->removeWidget(form_);
        form_->hide();
        form_->setParent(nullptr);
        form_->deleteLater();
    }
    form_ = new QLForm(this);
    form_->setObjectName(QStringLiteral("computer.form"));
    // The form only scrolls: Tab goes to its rows, not to the frame around them.
    form_->setFocusPolicy(Qt::NoFocus);
    layout()->addWidget(form_);

    if (!account_) {
        form_->addSection(std::nullopt, {new QLText(APIError::noSession().text(), QLFont::body(), QLText::Tone::secondary, 0)});
        spinner_->hide();
        return;
    }
    ModelStore& models = account_->models();
    const std::optional<bool> hasOwnAI = models.loaded() ? std::optional<bool>(models.hasConnectedAI()) : std::nullopt;

    // 1. Add your AI, while the model store knows of none.
    if (hasOwnAI == false) form_->addSection(std::nullopt, {new AddYourAIPrompt([this] { openAddYourAI(); })});

    // 2. This computer's permissions.
    if (permissions_) {
        permissions_->show();
        form_->addSection(std::nullopt, {permissions_});
    }

    // 3. The screen.
    const std::optional<HomeBaseStatus>& status = loader_->status();
    const QString baseTitle = status ? status->title() : QStringLiteral("Computer");
    QList<QWidget*> screenRows;
    if (!account_->features().isMissing(ServerFeatures::Feature::computerScreen)) {
        QLRowButton* watch = symbolButton(SymbolName("play.display"), QStringLiteral("Watch the live screen"), QStringLiteral("computer.watch"));
        connect(watch, &QAbstractButton::clicked, this, &ComputerView::openLiveScreen);
        screenRows.append(watch);
    }
    {
        const auto [key, name] = deskBot();
        const bool open = !account_->desks().machines(key).isEmpty();
        auto* content = new QWidget;
        auto* layout = new QHBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        auto* glyph = new QLGlyph(SymbolName("macwindow"), QLScaledGlyph{20, QFont::Normal, 1.4, false}.size(), false, content);
        glyph->setFixedWidth(28);
        layout->addWidget(glyph);
        auto* column = new QVBoxLayout;
        column->setSpacing(1);
        auto* title = new QLText(baseTitle, QLFont::body(), QLText::Tone::primary, 1, content);
        title->setObjectName(QStringLiteral("desktop.title"));
        column->addWidget(title);
        auto* sub = new QLText(open ? QStringLiteral("Session open. Tap to go back to it")
                                    : QStringLiteral("Your own desktop on the server. Only you can see it"),
                               QLFont::caption(), QLText::Tone::secondary, 2, content);
        sub->setObjectName(QStringLiteral("desktop.words"));
        column->addWidget(sub);
        layout->addLayout(column, 1);
        auto* desktop = new QLRowButton(content);
        desktop->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        desktop->setObjectName(QStringLiteral("computer.desktop"));
        desktop->setAccessibleName(baseTitle);
        desktop->setAccessibleDescription(sub->text());
        connect(desktop, &QAbstractButton::clicked, this, &ComputerView::openDesktop);
        screenRows.append(desktop);
    }
    form_->addSection(QStringLiteral("Screen"), screenRows,
                      QStringLiteral("Your bots work on this computer too. Take the mouse any time and hand it back when you are done."));

    // 4. Connecting a computer. "This Mac" only while this computer is not connected.
    QList<QWidget*> connectRows;
    if (!needs_.desk.machineName()) {
        QLRowButton* thisMac = symbolButton(SymbolName("laptopcomputer"), QStringLiteral("This Mac"), QStringLiteral("connect.thisMac"));
        connect(thisMac, &QAbstractButton::clicked, this, [this] { needs_.window.context().notices().post(QStringLiteral("quorlith.connectThisMac")); });
        connectRows.append(thisMac);
    }
    QLRowButton* mac = symbolButton(SymbolName("laptopcomputer"), QStringLiteral("Another Mac"), QStringLiteral("connect.anotherMac"));
    connect(mac, &QAbstractButton::clicked, this, &ComputerView::openMacLinkSheet);
    QLRowButton* windows = symbolButton(SymbolName("pc"), QStringLiteral("A Windows PC"), QStringLiteral("connect.windows"));
    connect(windows, &QAbstractButton::clicked, this, &ComputerView::openWindowsSheet);
    QLRowButton* server = symbolButton(SymbolName("server.rack"), QStringLiteral("Your own server"), QStringLiteral("connect.server"));
    connect(server, &QAbstractButton::clicked, this, &ComputerView::openServerSheet);
    connectRows << mac << windows << server;
    form_->addSection(QStringLiteral("Connect a computer"), connectRows);
    QLRowButton* tools = symbolButton(SymbolName("wrench.and.screwdriver"), QStringLiteral("Tools your bots can use"), QStringLiteral("computer.toolBelt"));
    connect(tools, &QAbstractButton::clicked, this, [this] { needs_.window.open(Route::of(Route::Kind::toolBelt)); });
    form_->addSection(std::nullopt, {tools});

    // 5. The home base.
    spinner_->setVisible(!loader_->loaded());
    if (!status) {
        if (loader_->loaded()) {
            auto* empty = new QWidget;
            empty->setObjectName(QStringLiteral("computer.empty"));
            auto* column = new QVBoxLayout(empty);
            column->setContentsMargins(0, 12, 0, 12);
            column->setSpacing(4);
            column->addWidget(new QLText(QStringLiteral("No computer yet"), QLFont::headline(), QLText::Tone::primary, 0, empty));
            column->addWidget(new QLText(QStringLiteral("Connect your Mac, a Windows PC or a server above and I can work on it."),
                                         QLFont::subheadline(), QLText::Tone::secondary, 0, empty));
            QWidget* section = form_->addSection(std::nullopt, {empty}, loader_->error());
            ConnectSheetParts::tintFooter(section, Color::caution());
        }
    } else {
        const HomeBaseStatus::Queue queue = status->queue.value_or(HomeBaseStatus::Queue{});
        QList<QWidget*> rows{statusRow(), valueRow(QStringLiteral("Working now"), QString::number(queue.running.value_or(0)),
                                                   QStringLiteral("computer.working")),
                             valueRow(QStringLiteral("Waiting"), QString::number(queue.waiting.value_or(0)), QStringLiteral("computer.waiting"))};
        if (status->health && status->health->claudeLogin)
            rows.append(valueRow(QStringLiteral("Claude sign-in"), HomeBaseStatus::claudeLoginText(*status->health->claudeLogin),
                                 QStringLiteral("computer.claude")));
        // A failed refresh says so: what shows is the last status that arrived.
        QWidget* section = form_->addSection(std::nullopt, rows, loader_->error());
        ConnectSheetParts::tintFooter(section, Color::caution());

        QLRowButton* outcome = symbolButton(SymbolName("text.bubble"), QStringLiteral("Describe an outcome"), QStringLiteral("computer.outcome"));
        connect(outcome, &QAbstractButton::clicked, this, [this] {
            if (needs_.window.router().tab() != Router::TabID::ops) needs_.window.router().setTab(Router::TabID::ops);
        });
        auto* steps = new QWidget;
        auto* stepsLayout = new QVBoxLayout(steps);
        stepsLayout->setContentsMargins(0, 4, 0, 0);
        stepsLayout->setSpacing(6);
        for (QWidget* step : ConnectSheetParts::steps({QStringLiteral("Tell your bot the outcome you want."),
                                                        QStringLiteral("It splits the work into steps and runs them here in the background, "
                                                                       "with helpers you can see."),
                                                        QStringLiteral("Steer it, answer only when it asks, or start the next job.")}))
            stepsLayout->addWidget(step);
        form_->addSection(std::nullopt, {outcome, steps});

        MachinesSection::Actions actions{[this](const QString& name) { openMachine(name); }, [this] { openWindowsSheet(); }};
        QWidget* machines = form_->addSection(MachinesSection::header(), MachinesSection::rows(loader_->machines(), hasOwnAI, actions),
                                              MachinesSection::footer(loader_->machines()));
        if (loader_->machines().stale()) ConnectSheetParts::tintFooter(machines, Color::caution());

        if (runningNow_) {
            runningNow_->show();
            form_->addSection(std::nullopt, {runningNow_});
        }
        form_->addSection(QStringLiteral("Just did"), runRows());
    }
    if (focused) {
        const QList<QWidget*> same = form_->findChildren<QWidget*>(focused->first);
        if (!same.isEmpty()) same.at(std::clamp<qsizetype>(focused->second, 0, same.size() - 1))->setFocus(Qt::OtherFocusReason);
    }
    // The fresh form has no height yet, so its scroll range is still empty: the place the reader was
    // at is set again as the range grows to hold it (a poll rebuilds the screen every 10 seconds).
    QScrollBar* bar = form_->verticalScrollBar();
    bar->setValue(scroll);
    keepScroll_.reset();
    if (bar->value() != scroll) {
        keepScroll_ = scroll;
        auto grown = std::make_shared<QMetaObject::Connection>();
        auto moved = std::make_shared<QMetaObject::Connection>();
        *grown = connect(bar, &QScrollBar::rangeChanged, this, [this, bar, scroll, grown, moved](int, int maximum) {
            bar->setValue(scroll);
            if (maximum < scroll) return;
            keepScroll_.reset();
            QObject::disconnect(*grown);
            QObject::disconnect(*moved);
        });
        // The reader scrolling meanwhile chooses the place themselves.
        *moved = connect(bar, &QScrollBar::actionTriggered, this, [this, grown, moved] {
            keepScroll_.reset();
            QObject::disconnect(*grown);
            QObject::disconnect(*moved);
        });
    }
    spinner_->raise();
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

void ComputerView::present(QDialog* sheet) {
    if (sheet_) sheet_->close();
    sheet_ = sheet;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
}

// A sheet the window presented for this screen: one at a time, as with the screen's own.
void ComputerView::keep(QDialog* sheet) {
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
    if (account_) present(new ConnectWindowsSheet(account_->api(), this));
}

void ComputerView::openServerSheet() {
    if (account_) present(new ConnectServerSheet(account_->api(), this));
}

void ComputerView::openMacLinkSheet() {
    if (account_) present(new ConnectMacLinkSheet(account_->api(), ConnectMacLinkSheet::downloadURL(), this));
}

void ComputerView::openMachine(const QString& name) {
    if (!account_) return;
    const std::optional<KnownMachine> machine = loader_->machines().machine(name);
    if (!machine) return;
    ModelStore& models = account_->models();
    const std::optional<bool> hasOwnAI = models.loaded() ? std::optional<bool>(models.hasConnectedAI()) : std::nullopt;
    // The routing editor is the models' area's; the page opens it after a first job the routing refused.
    auto routing = [window = QPointer<Navigator>(&needs_.window)](QWidget* parent) -> QWidget* {
        return window ? window->page(Route::of(Route::Kind::routing), parent) : nullptr;
    };
    present(new MachineSettingsView(*machine, loader_->machines(), hasOwnAI, account_->api(), routing, this));
}

void ComputerView::openAddYourAI() {
    // The sheet reloads the account's models after a save; this screen follows the store.
    if (QDialog* sheet = needs_.window.present(Route::of(Route::Kind::addYourAI), this)) keep(sheet);
}

#include "moc_ComputerView.cpp"
