/*
 * Leads the user through connecting this computer: connect, permissions, folders and apps, and an
 * AI step that comes up when the check after the folders finds no AI. step_ says where the user
 * is; setStep() changes it and update() writes the whole sheet from step_, the desk model and a
 * few local fields. Model changes, timer ticks and presses all come back to update(), so the
 * handlers don't set the widgets themselves. The sheet ends through finish(), which notes that the
 * user was asked and accepts the dialog.
 */
#include "Quorlith/Computers/ConnectMacSheet.h"

#include "Quorlith/Computers/DeskBadge.h"
#include "Quorlith/Computers/DeskTexts.h"
#include "Quorlith/Computers/FilesAccessRow.h"
#include "Quorlith/Computers/GrantPickers.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSwitch.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/Computers/DeskModel.h"
#include "Quorlith/Stores/Computers/EngineScan.h"
#include "Quorlith/Stores/Models/ModelStore.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcConnectSheet, "quorlith.computers.connect")

namespace {

// Reloads the workspace's models and says whether some AI can run for it. Never throws.
QCoro::Task<bool> workspaceHasAI(QPointer<ModelStore> store) {
    if (!store) co_return false;
    // A failed refresh is swallowed on purpose: the answer then comes from what the store already
    // holds, so being offline doesn't by itself count as having no AI.
    try {
        co_await store->refresh();
    } catch (...) {
    }
    // The store may have been destroyed while the refresh was suspended, so the guarded pointer is
    // tested a second time.
    co_return store && store->hasConnectedAI();
}

QLText* secondary(const QString& text, QWidget* parent, int lines = 0) {
    return new QLText(text, QLFont::callout(), QLText::Tone::secondary, lines, parent);
}

// The column comes back without a parent; the caller hands it to another layout, which takes it
// over. detailText is an optional way out for the second line's label, for a caller that changes
// it later.
QVBoxLayout* titled(const QString& title, const QString& detail, QWidget* parent, QLText** detailText = nullptr) {
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(new QLText(title, QLFont::headline(), QLText::Tone::primary, 1, parent));
    QLText* text = secondary(detail, parent);
    column->addWidget(text);
    if (detailText) *detailText = text;
    return column;
}

// Gives the milliseconds since this call, so readings make sense only against others from the same
// clock. The timer is shared by the copies of the returned function and lives as long as the last
// of them.
ConnectMacSheet::Clock steadyClock() {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

}

// A Screen Recording or Accessibility row and the parts its state moves between.
struct ConnectMacSheet::PermissionRow {
    // Names the permission: the same text is the key in asked_ and the argument of granted().
    QString key;
    // update() shows exactly one of allowed, allow and pending. The widgets belong to their Qt
    // parents; the struct just points at them.
    DeskBadge* allowed = nullptr;
    QAbstractButton* allow = nullptr;
    QWidget* pending = nullptr;
    DeskBadge* pendingBadge = nullptr;
    QAbstractButton* open = nullptr;
};

ConnectMacSheet::ConnectMacSheet(DeskNeeds needs, Clock clock, QWidget* parent)
    : QDialog(parent), needs_(std::move(needs)), clock_(clock ? std::move(clock) : steadyClock()) {
    setObjectName(QStringLiteral("connectMac"));
    setWindowTitle(QStringLiteral("Connect this computer"));
    setWindowModality(Qt::WindowModal);
    // No close button: the sheet ends through its last steps only.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) & ~Qt::WindowCloseButtonHint);
    setFixedSize(sheetWidth, sheetHeight);
    // Both fields must be set before setupContent(), which ends in update() and so reads tick_.
    tick_ = clock_();
    // Taken from the model at the start, so a computer that is already connected isn't mistaken
    // for a fresh connect and the first step stays until the user moves on.
    hadMachine_ = needs_.desk.machineName().has_value();
    setupContent();
}

// The row records are plain structs outside Qt's object tree, so nothing else frees them. Their
// widgets go later, with the dialog's children.
ConnectMacSheet::~ConnectMacSheet() { qDeleteAll(rows_); }

void ConnectMacSheet::setupContent() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 24, 28, 20);
    column->setSpacing(18);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    const QLScaledGlyph scaled{26, QFont::Normal, 1.6, false};
    symbol_ = new QLGlyph("laptopcomputer", scaled.size(), false, this);
    header->addWidget(symbol_, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    title_ = new QLText(QString(), QLFont::title2(QFont::Bold), QLText::Tone::primary, 1, this);
    title_->setObjectName(QStringLiteral("connectMac.title"));
    subtitle_ = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 1, this);
    subtitle_->setObjectName(QStringLiteral("connectMac.subtitle"));
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    header->addLayout(titles, 1);
    column->addLayout(header);

    body_ = new QStackedWidget(this);
    // The order of these four pages must match the values of Step, because update() uses
    // int(step_) as the page index. A page added or moved here without the same change in Step
    // would show the wrong content under a title.
    body_->addWidget(makeConnectStep());
    body_->addWidget(makePermissionsStep());
    body_->addWidget(makeFoldersStep());
    body_->addWidget(makeAIStep());
    column->addWidget(body_, 1);

    auto* footer = new QHBoxLayout;
    notNow_ = new QLOutlineCapsuleButton(QStringLiteral("Not now"), this);
    notNow_->setObjectName(QStringLiteral("connectMac.notNow"));
    footer->addWidget(notNow_);
    footer->addStretch(1);
    // A running connect or finish check shows its spinner inside the primary button's own label.
    primary_ = new QLInkCapsuleButton(QString(), this);
    primary_->setObjectName(QStringLiteral("connectMac.primary"));
    footer->addWidget(primary_);
    column->addLayout(footer);

    ticker_ = new QTimer(this);
    ticker_->setInterval(tickMs);
    connect(ticker_, &QTimer::timeout, this, &ConnectMacSheet::tick);
    connect(notNow_, &QAbstractButton::clicked, this, &ConnectMacSheet::notNow);
    connect(primary_, &QAbstractButton::clicked, this, &ConnectMacSheet::pressPrimary);
    connect(&needs_.desk, &DeskModel::changed, this, [this] {
        // A connect that succeeds while the first step shows moves on by itself.
        const bool hasMachine = needs_.desk.machineName().has_value();
        // Acts on the change from no name to a name. While a connect runs hadMachine_ is false;
        // the signal that brings the name moves the sheet on, and later signals find hadMachine_
        // true and leave the step alone. If the user has already gone ahead, the step test keeps
        // them where they are.
        if (hasMachine && !hadMachine_ && step_ == Step::connect) setStep(Step::permissions);
        hadMachine_ = hasMachine;
        update();
    });
    // Back from the desktop's settings: the rows show what changed there.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // The test for visibility spares the desktop a query when the application becomes active
        // while the sheet is hidden.
        if (state == Qt::ApplicationActive && isVisible()) needs_.desk.refreshPermissions();
    });
    // Needs the pages and the footer to exist, since it writes to widgets from each of them.
    update();
}

QWidget* ConnectMacSheet::makeConnectStep() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new QLText(QStringLiteral("I can work on this computer when a task needs it. It shows in Computer on your "
                                                "phone and every other device."),
                                 QLFont::body(), QLText::Tone::primary, 0, page));
    auto* promises = new QLRowGroup(0, page);
    QList<QWidget*> rows;
    // Collects into the local rows by reference, which is fine because the lambda is used within
    // this function alone. The group gets the finished list in one call below.
    auto promise = [promises, &rows](SymbolName symbol, const QString& text) {
        auto* row = new QWidget(promises);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 8);
        line->setSpacing(10);
        auto* glyph = new QLGlyph(symbol, 16, false, row);
        glyph->setColor(Color::secondary());
        new AppearanceWatch(glyph, [glyph] { glyph->setColor(Color::secondary()); });
        line->addWidget(glyph);
        line->addWidget(new QLText(text, QLFont::body(QFont::DemiBold), QLText::Tone::primary, 1, row), 1);
        rows.append(row);
    };
    promise("checkmark.shield", QStringLiteral("Nothing is open by default"));
    promise("hand.raised", QStringLiteral("Sending, paying, and deleting ask you first"));
    promise("xmark.circle", QStringLiteral("Disconnect any time"));
    promises->setRows(rows);
    column->addWidget(promises);

    // The badge and the problem line start without text; update() fills them and shows or hides
    // them by whether the model has a machine name and a problem.
    connected_ = new DeskBadge("checkmark.circle.fill", QString(), [] { return Color::positive(); }, QLFont::body(), page);
    connected_->setObjectName(QStringLiteral("connectMac.connected"));
    column->addWidget(connected_);
    problem_ = new QWidget(page);
    auto* problemLine = new QHBoxLayout(problem_);
    problemLine->setContentsMargins(0, 0, 0, 0);
    problemLine->setSpacing(6);
    auto* mark = new QLGlyph("exclamationmark.triangle", 13, false, problem_);
    mark->setColor(Color::caution());
    problemText_ = new QLText(QString(), QLFont::callout(), QLText::Tone::primary, 0, problem_);
    problemText_->setObjectName(QStringLiteral("connectMac.problem"));
    problemText_->setColor(Color::caution());
    problemLine->addWidget(mark, 0, Qt::AlignTop);
    problemLine->addWidget(problemText_, 1);
    column->addWidget(problem_);
    column->addStretch(1);
    return page;
}

// Puts the three possible answers (allowed, the Allow button, the pending column) side by side in
// one line and leaves it to update() to show one. The object name is built from the key, so "ax"
// gives "connectMac.ax". A new key also needs a branch in granted(), which treats whatever isn't
// "screen" as accessibility.
QWidget* ConnectMacSheet::makePermissionRow(const QString& key, const QString& title, const QString& detail, const QString& pane) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("connectMac.") + key);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 8);
    line->addLayout(titled(title, detail, row), 1);
    line->addSpacing(12);
    auto* parts = new PermissionRow;
    parts->key = key;
    parts->allowed = new DeskBadge("checkmark.circle.fill", DeskTexts::allowed, [] { return Color::positive(); }, QLFont::body(), row);
    parts->allowed->setObjectName(QStringLiteral("allowed"));
    parts->allow = new QLOutlineCapsuleButton(DeskTexts::allow, row);
    parts->allow->setObjectName(QStringLiteral("allow"));
    parts->pending = new QWidget(row);
    auto* pendingColumn = new QVBoxLayout(parts->pending);
    pendingColumn->setContentsMargins(0, 0, 0, 0);
    pendingColumn->setSpacing(4);
    parts->pendingBadge = new DeskBadge("hourglass", DeskTexts::waiting, [] { return Color::secondary(); }, QLFont::body(), parts->pending);
    parts->pendingBadge->setObjectName(QStringLiteral("state"));
    parts->open = new QLTextButton(DeskTexts::openSettings, QLTextButtonStyle{false, QLFont::callout()}, parts->pending);
    parts->open->setObjectName(QStringLiteral("open"));
    pendingColumn->addWidget(parts->pendingBadge, 0, Qt::AlignRight);
    pendingColumn->addWidget(parts->open, 0, Qt::AlignRight);
    line->addWidget(parts->allowed, 0, Qt::AlignVCenter);
    line->addWidget(parts->allow, 0, Qt::AlignVCenter);
    line->addWidget(parts->pending, 0, Qt::AlignVCenter);
    // key and pane are captured by value: they are references to the caller's strings, which may
    // be gone when the user clicks.
    connect(parts->allow, &QAbstractButton::clicked, this, [this, key] { allow(key); });
    connect(parts->open, &QAbstractButton::clicked, this, [this, pane] { needs_.desk.openPrivacyPane(pane); });
    rows_.append(parts);
    return row;
}

QWidget* ConnectMacSheet::makePermissionsStep() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    QWidget* screen = makePermissionRow(QStringLiteral("screen"), DeskTexts::screenTitle, DeskTexts::screenDetail, DeskTexts::screenPane);
    // Stacked under the screen row in one block, so the row group sees the two as a single row and
    // the hint reads as part of Screen Recording.
    reopen_ = new QWidget;
    reopen_->setObjectName(QStringLiteral("connectMac.reopen"));
    auto* reopenLine = new QHBoxLayout(reopen_);
    reopenLine->setContentsMargins(0, 0, 0, 6);
    reopenLine->addWidget(secondary(QStringLiteral("Quit and reopen quorlith to finish"), reopen_, 1), 1);
    auto* reopen = new QLTextButton(QStringLiteral("Reopen"), QLTextButtonStyle{false, QLFont::callout()}, reopen_);
    reopen->setObjectName(QStringLiteral("reopen"));
    reopenLine->addWidget(reopen);
    connect(reopen, &QAbstractButton::clicked, this, [this] { needs_.desk.relaunch(); });
    auto* screenBlock = new QWidget;
    auto* screenColumn = new QVBoxLayout(screenBlock);
    screenColumn->setContentsMargins(0, 0, 0, 0);
    screenColumn->setSpacing(0);
    screenColumn->addWidget(screen);
    screenColumn->addWidget(reopen_);

    QWidget* accessibility = makePermissionRow(QStringLiteral("ax"), DeskTexts::accessibilityTitle, DeskTexts::accessibilityDetail,
                                               DeskTexts::accessibilityPane);
    auto* files = new FilesAccessRow(needs_.desk);
    files->setContentsMargins(0, 8, 0, 8);
    auto* list = new QLRowGroup(0, page);
    // The three rows were made without a parent; they join the group's widget tree here before
    // being set as its rows.
    screenBlock->setParent(list);
    accessibility->setParent(list);
    files->setParent(list);
    list->setRows({screenBlock, accessibility, files});
    column->addWidget(list);

    auto* login = new QHBoxLayout;
    login->addLayout(titled(DeskTexts::launchAtLogin, DeskTexts::launchAtLoginDetail, page), 1);
    auto* toggle = new QLSwitch(page);
    toggle->setObjectName(QStringLiteral("connectMac.login"));
    toggle->setAccessibleName(DeskTexts::launchAtLogin);
    loginToggle_ = toggle;
    login->addWidget(toggle, 0, Qt::AlignVCenter);
    column->addLayout(login);
    column->addStretch(1);
    connect(toggle, &QAbstractButton::toggled, this, [this](bool on) {
        // toggled also fires when the checked state is changed from code, so the model is written
        // only when the switch really differs from it. With launch at login on, a signal with on =
        // true changes nothing.
        if (on != needs_.desk.launchAtLogin()) needs_.desk.setLaunchAtLogin(on);
    });
    return page;
}

QWidget* ConnectMacSheet::makeFoldersStep() {
    // The function returns the scroll area, while the rows must be children of its content widget;
    // page is that content, not the page in the stack.
    const ScrollColumn scrolled =
        makeScrollColumn(nullptr, {.spacing = 12, .takesFocus = true, .horizontalBar = Qt::ScrollBarAlwaysOff});
    QScrollArea* scroll = scrolled.area;
    QWidget* page = scrolled.content;
    QVBoxLayout* column = scrolled.column;

    // Makes one row and hands its list label back through list, so folders_ and apps_ are filled
    // in by the calls below and update() can write to them. The name serves twice:
    // "connectMac.folders" is the label and "connectMac.folders.add" its button.
    auto grantRow = [this, page](const QString& title, QLText** list, const QString& buttonText, const char* name,
                                 std::function<void()> add) {
        auto* row = new QWidget(page);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 8);
        auto* words = new QVBoxLayout;
        words->setSpacing(2);
        words->addWidget(new QLText(title, QLFont::headline(), QLText::Tone::primary, 1, row));
        *list = secondary(QString(), row, 2);
        (*list)->setObjectName(QLatin1String(name));
        words->addWidget(*list);
        line->addLayout(words, 1);
        line->addSpacing(12);
        auto* button = new QLOutlineCapsuleButton(buttonText, row);
        button->setObjectName(QLatin1String(name) + QStringLiteral(".add"));
        line->addWidget(button, 0, Qt::AlignVCenter);
        // The callback is moved into the connection, which Qt drops when the sheet is destroyed,
        // so its captured this isn't used after that.
        connect(button, &QAbstractButton::clicked, this, std::move(add));
        return row;
    };
    auto* list = new QLRowGroup(0, page);
    list->setRows({grantRow(QStringLiteral("Folders"), &folders_, QStringLiteral("Add a folder"), "connectMac.folders",
                            [this] { GrantPickers::addFolder(needs_.desk, this); }),
                   grantRow(QStringLiteral("Apps"), &apps_, QStringLiteral("Add an app"), "connectMac.apps",
                            [this] { GrantPickers::addApps(needs_.desk, this); })});
    column->addWidget(list);
    column->addWidget(secondary(QStringLiteral("You can change all of this in Computer, This Mac."), page));
    column->addStretch(1);
    return scroll;
}

QWidget* ConnectMacSheet::makeAIStep() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new QLText(QStringLiteral("Use an API key, or a subscription you already pay for."), QLFont::body(),
                                 QLText::Tone::primary, 0, page));
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    auto* terminal = new QLGlyph("terminal", 18, false, page);
    terminal->setColor(Color::secondary());
    new AppearanceWatch(terminal, [terminal] { terminal->setColor(Color::secondary()); });
    line->addWidget(terminal, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(new QLText(QStringLiteral("Signed in on this computer"), QLFont::body(QFont::DemiBold), QLText::Tone::primary, 1, page));
    // Empty until update() writes the names from cliEngines_, which finishCheck() stores when its
    // scan is done.
    signedIn_ = secondary(QString(), page);
    signedIn_->setObjectName(QStringLiteral("connectMac.signedIn"));
    words->addWidget(signedIn_);
    line->addLayout(words, 1);
    column->addLayout(line);
    addAI_ = new QLInkCapsuleButton(QStringLiteral("Add your AI"), page);
    addAI_->setObjectName(QStringLiteral("connectMac.addAI"));
    column->addWidget(addAI_, 0, Qt::AlignLeft);
    column->addStretch(1);
    connect(addAI_, &QAbstractButton::clicked, this, &ConnectMacSheet::openAddAI);
    return page;
}

QString ConnectMacSheet::title() const {
    switch (step_) {
    case Step::connect: return QStringLiteral("Connect this computer");
    case Step::permissions: return QStringLiteral("Permissions");
    case Step::folders: return QStringLiteral("Folders and apps");
    case Step::ai: return QStringLiteral("Add your AI");
    }
    return {};
}

// Counts from the page index: folders has index 2 and gives "Step 3 of 3". The AI step is left out
// of the total because many runs of the sheet end without it.
QString ConnectMacSheet::subtitle() const {
    if (step_ == Step::ai) return QStringLiteral("Last step");
    return QStringLiteral("Step %1 of 3").arg(int(step_) + 1);
}

// An engine whose sign-in state is unknown counts as not signed in. Two signed-in engines give
// their display names joined by a comma; none gives "Nothing yet."
QString ConnectMacSheet::signedInNames(const QList<Engine>& engines) {
    QStringList names;
    for (const Engine& engine : engines)
        if (engine.signedIn.value_or(false)) names.append(cliDisplayName(engine.provider));
    return names.isEmpty() ? QStringLiteral("Nothing yet.") : names.join(QStringLiteral(", "));
}

bool ConnectMacSheet::granted(const QString& key) const {
    return key == QLatin1String("screen") ? needs_.desk.screenRecording() : needs_.desk.accessibility();
}

// Reads the state off the widgets instead of working it out again. isHidden() tells what update()
// asked for, whereas isVisible() would be false for the whole row while another step's page is in
// front. An unknown key gives an empty string.
QString ConnectMacSheet::permissionState(const QString& key) const {
    for (const PermissionRow* row : rows_) {
        if (row->key != key) continue;
        if (!row->allowed->isHidden()) return row->allowed->text();
        if (!row->allow->isHidden()) return row->allow->text();
        return row->pendingBadge->text();
    }
    return {};
}

void ConnectMacSheet::setStep(Step step) {
    // Asking for the current step does nothing, so stepChanged stands for a real move and the swap
    // doesn't play for nothing.
    if (step_ == step) return;
    // The new step's content comes in through the kit's swap on a spring of 0.5 s, damping 1 (the short
    // ease-in-out when motion is reduced): the old step's look is taken before anything changes.
    QLTransition::swap(body_, [this, step] {
        // Assigned first, because the tick and the update below both work from step_.
        step_ = step;
        // The permissions step re-reads the desktop's answers every second while it shows.
        if (step_ == Step::permissions) {
            ticker_->start();
            // Reads the answers at once; the timer's first timeout comes a full interval later.
            tick();
        } else {
            ticker_->stop();
        }
        update();
    }, QLMotion::spring(0.5, 1.0), nullptr);
    Q_EMIT stepChanged(step_);
}

// Calls update() itself instead of counting on the model's signal. A row turns from waiting to not
// allowed through time alone, even when the desktop's answers stay the same.
void ConnectMacSheet::tick() {
    needs_.desk.refreshPermissions();
    tick_ = clock_();
    update();
}

// Hides QWidget::update(): a call inside this class sets the widgets from the state and isn't a
// request to repaint. It builds everything from current values and keeps no memory of the last
// call, so it can run as often as needed and from any handler.
void ConnectMacSheet::update() {
    const DeskModel& desk = needs_.desk;
    switch (step_) {
    case Step::connect: symbol_->setName("laptopcomputer"); break;
    case Step::permissions: symbol_->setName("lock.shield"); break;
    case Step::folders: symbol_->setName("folder"); break;
    case Step::ai: symbol_->setName("cpu"); break;
    }
    title_->setText(title());
    subtitle_->setText(subtitle());
    body_->setCurrentIndex(int(step_));

    // Connect step.
    const std::optional<QString>& machine = desk.machineName();
    connected_->setVisible(machine.has_value());
    if (machine)
        connected_->set("checkmark.circle.fill", QStringLiteral("Connected as ") + *machine, [] { return Color::positive(); });
    problem_->setVisible(desk.problem().has_value());
    problemText_->setText(desk.problem().value_or(QString()));

    // Permissions step.
    for (PermissionRow* row : rows_) {
        const bool allowed = granted(row->key);
        const bool asked = asked_.contains(row->key);
        // The three conditions exclude each other and cover each case: granted, not granted and
        // not asked, not granted but asked. A permission granted later wins over an earlier
        // request.
        row->allowed->setVisible(allowed);
        row->allow->setVisible(!allowed && !asked);
        row->pending->setVisible(!allowed && asked);
        // The wait is measured from the press to the last tick, not to the present. Pressed at
        // 5400 ms with the last tick at 5000, the difference is -400, below a positive waitMs, so
        // the row waits. Once a tick is waitMs or more after the press, the badge changes to not
        // allowed.
        if (!allowed && asked) {
            // "Allow" pressed after the last tick counts as waiting too.
            const bool waiting = tick_ - asked_.value(row->key) < waitMs;
            if (waiting) row->pendingBadge->set("hourglass", DeskTexts::waiting, [] { return Color::secondary(); });
            else row->pendingBadge->set("xmark.circle", DeskTexts::notAllowed, [] { return Color::secondary(); });
            row->open->setVisible(desk.canOpenPrivacyPane());
        }
    }
    // Shown from the moment Screen Recording is asked for until the model reports it as granted,
    // whatever the pending badge says.
    reopen_->setVisible(asked_.contains(QStringLiteral("screen")) && !desk.screenRecording());
    {
        // Copying the model's value into the switch is not a choice by the user, so its toggled
        // signal is held back for the length of this block.
        const QSignalBlocker quiet(loginToggle_);
        loginToggle_->setChecked(desk.launchAtLogin());
    }

    // Folders step.
    QStringList folderNames;
    // Shows the last part of the path, so "/data/projects" appears as "projects". Two folders with
    // the same last part look alike here.
    for (const GrantedFolder& folder : desk.folders()) folderNames.append(QFileInfo(folder.path).fileName());
    folders_->setText(folderNames.isEmpty() ? QStringLiteral("No folders yet. I cannot read or write files here.")
                                            : folderNames.join(QStringLiteral(", ")));
    QStringList appNames;
    for (const GrantedApp& app : desk.apps()) appNames.append(app.name);
    apps_->setText(appNames.isEmpty() ? QStringLiteral("No apps yet.") : appNames.join(QStringLiteral(", ")));

    // AI step.
    signedIn_->setText(signedInNames(cliEngines_));

    // Footer.
    const bool connectStep = step_ == Step::connect && !machine;
    const bool connecting = connectStep && desk.connecting();
    if (connectStep) primary_->setText(connecting ? QStringLiteral("Connecting") : QStringLiteral("Connect this computer"));
    else if (step_ == Step::connect || step_ == Step::permissions) primary_->setText(QStringLiteral("Next"));
    else primary_->setText(QStringLiteral("Done"));
    // A running connect disables the button, while a finish check just marks it busy. A press
    // during the check is therefore accepted and starts one more.
    primary_->setEnabled(!connecting);
    primary_->setAccessibleName(primary_->text());
    primary_->setBusy(connecting || (step_ == Step::folders && checks_ > 0));
}

QAbstractButton* ConnectMacSheet::primaryButton() const { return primary_; }

void ConnectMacSheet::pressPrimary() {
    // The Return key calls this directly and not through a click, so a disabled button has to be
    // respected here.
    if (!primary_->isEnabled()) return;
    switch (step_) {
    case Step::connect:
        if (needs_.desk.machineName()) {
            setStep(Step::permissions);
        } else {
            // The connect belongs to the long-lived model; the sheet follows its fields.
            [](QPointer<DeskModel> desk) -> QCoro::Task<> {
                // The lambda takes the desk as a parameter and captures nothing: a coroutine's
                // parameters are kept in its frame, while captures would die with the temporary
                // lambda at the first suspension. The guarded pointer covers a model that is
                // already gone.
                if (desk) co_await desk->connect();
            }(&needs_.desk);
        }
        break;
    case Step::permissions: setStep(Step::folders); break;
    case Step::folders: finishCheck(this); break;
    case Step::ai: finish(); break;
    }
}

// Moves on without doing the step's work. On the first step that leaves the computer unconnected,
// or a connect already under way running in the model. From the folders step on it does the same
// as the primary button, so declining there still runs the check for an AI.
void ConnectMacSheet::notNow() {
    switch (step_) {
    case Step::connect: setStep(Step::permissions); break;
    case Step::permissions: setStep(Step::folders); break;
    case Step::folders: finishCheck(this); break;
    case Step::ai: finish(); break;
    }
}

// QDialog sends Escape and close requests here. Passing them to notNow() makes them a move to the
// next step; the base version would close the sheet without setting the asked flag.
void ConnectMacSheet::reject() { notNow(); }

void ConnectMacSheet::keyPressEvent(QKeyEvent* event) {
    // Enter on the number pad arrives with the keypad modifier, so that one is let through. With
    // another modifier held the key goes on to QDialog.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Escape) {
            notNow();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            pressPrimary();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void ConnectMacSheet::allow(const QString& key) {
    // Recorded before the refresh, so that the update after it shows the pending part and not the
    // Allow button again. If the refresh finds the permission granted, the row goes straight to
    // allowed. A second request for the same key would restart its wait.
    asked_.insert(key, clock_());
    // This desktop shows no prompt of its own: asking reads its answer again.
    needs_.desk.refreshPermissions();
    update();
}

void ConnectMacSheet::finish() {
    // Written before accept(), so code that reacts to the dialog closing already finds the flag
    // set.
    needs_.window.context().standardPreferences().setFlag(askedKey, true);
    accept();
}

// Looks for an AI in two places, the workspace's models and the engines on this computer, and
// finishes if either has one. It takes a guarded pointer because the sheet can be destroyed during
// a wait; after each co_await self is tested before it is used again.
QCoro::Task<> ConnectMacSheet::finishCheck(QPointer<ConnectMacSheet> self) {
    // Each press runs a check of its own; they all end the same way.
    ++self->checks_;
    // Shows the spinner before the first wait.
    self->update();
    bool connectedAI = false;
    QList<Engine> engines;
    try {
        // Without an account the workspace part is skipped and connectedAI stays false, so a
        // signed-in engine on this computer decides alone.
        if (AccountSession* account = self->needs_.window.account()) {
            connectedAI = co_await workspaceHasAI(&account->models());
            if (!self) co_return;
        }
        QPointer<EngineScan> scan(&self->needs_.engines);
        engines = co_await scan->engines(true);
    } catch (...) {
        // The check goes on with what it has: if the workspace has an AI and the scan throws,
        // connectedAI is still true and the sheet finishes. If neither gave an answer, the AI step
        // comes up.
        qCWarning(lcConnectSheet) << "the check for an AI stopped on an error";
    }
    if (!self) co_return;
    // A count, not a flag: with two presses it goes from 2 to 1, and the button stays busy until
    // the second check ends too.
    --self->checks_;
    self->cliEngines_ = engines;
    bool signedIn = false;
    for (const Engine& engine : engines) signedIn = signedIn || engine.signedIn.value_or(false);
    // The user or an earlier check may have moved the sheet on meanwhile. If the first of two
    // checks opened the AI step, the second finds step_ changed and just refreshes the names.
    if (self->step_ == Step::folders) {
        if (!connectedAI && !signedIn) self->setStep(Step::ai);
        else self->finish();
    }
    self->update();
    Q_EMIT self->finishChecked();
}

void ConnectMacSheet::openAddAI() {
    // Keeps a second press from opening another sheet on top of the first.
    if (addAISheet_) return;
    // A save reloads the workspace's models before the sheet closes; the step stays where it is.
    QDialog* sheet = needs_.window.present(Route::of(Route::Kind::addYourAI), this);
    // When the window presents nothing, addAISheet_ stays unset and a later press can try again.
    if (!sheet) return;
    sheet->setMinimumSize(520, 560);
    addAISheet_ = sheet;
}

#include "moc_ConnectMacSheet.cpp"
