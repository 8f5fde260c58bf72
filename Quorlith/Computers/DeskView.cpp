/*
 * Builds the page once as a form of sections and afterwards only updates it. The model's changed
 * signal drives DeskView::update(), while the permission rows, the login toggle and the computer's
 * block listen to the same signal themselves. Clicks go the other way, as calls into the model,
 * whose next signal brings the new state back to the controls. Folder and app rows are matched by
 * key, so a change touches only the rows it concerns. A timer that runs while the page is shown
 * has the model read the permissions again. The model is held by reference and must outlive the
 * widgets.
 */
#include "Quorlith/Computers/DeskView.h"

#include "Quorlith/Computers/ConnectSheetParts.h"
#include "Quorlith/Computers/DeskBadge.h"
#include "Quorlith/Computers/DeskTexts.h"
#include "Quorlith/Computers/FilesAccessRow.h"
#include "Quorlith/Computers/GrantPickers.h"
#include "Quorlith/Computers/MacCLISection.h"
#include "Quorlith/Computers/MacRemoteSection.h"
#include "Quorlith/Computers/MacStatusLabel.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLConfirmSheet.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLSwitch.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Computers/DeskModel.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Stands in for DeskModel::noFenceSentence() in the fence note once the model says that jobs run
// unfenced; DeskView::update() picks between the two.
const QString unfencedSentence = QStringLiteral(
    "Jobs here run without their fence, as you allowed: they reach what you can, your keyring included.");
const QString unfencedSwitch = QStringLiteral("Run jobs without the fence");
// What a job that drives the screen is: its computer tools run outside the socket filter.
const QString displaySentence = QStringLiteral(
    "A job that drives this computer's screen runs with your desktop's sockets: its computer tools reach the display and "
    "what your desktop offers its own programs, so through the screen it can do what you can.");

QLText* caption(const QString& text, QWidget* parent) {
    return new QLText(text, QLFont::caption(), QLText::Tone::secondary, 0, parent);
}

// A title with its explanation under it (spacing 2), the leading part of most rows here.
QVBoxLayout* captionTitled(const QString& title, const QString& detail, QWidget* parent) {
    // The texts belong to `parent` at once, but the column has no owner until the caller adds it
    // to a layout of that same widget.
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(new QLText(title, QLFont::body(), QLText::Tone::primary, 1, parent));
    column->addWidget(caption(detail, parent));
    return column;
}

// Screen Recording or Accessibility on the page: allowed with "Change", else "Allow". On this desktop
// nothing prompts; "Allow" reads the answer again.
class PermissionRow final : public QWidget {
public:
    // Takes the grant as a function rather than a value, so each change signal asks the model
    // afresh. Badge, "Change" and "Allow" are all made here, and update() then only shows or hides
    // them.
    PermissionRow(DeskModel& desk, const char* name, const QString& title, const QString& detail, QString pane,
                  std::function<bool()> granted, QWidget* parent)
        : QWidget(parent), desk_(desk), granted_(std::move(granted)) {
        setObjectName(QLatin1String(name));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->addLayout(captionTitled(title, detail, this), 1);
        row->addSpacing(12);
        allowed_ = new DeskBadge("checkmark.circle.fill", DeskTexts::allowed, [] { return Color::positive(); }, QLFont::body(), this);
        allowed_->setObjectName(QStringLiteral("allowed"));
        change_ = new QLTextButton(QStringLiteral("Change"), QLTextButtonStyle{false, QLFont::body()}, this);
        change_->setObjectName(QStringLiteral("change"));
        allow_ = new QLOutlineCapsuleButton(DeskTexts::allow, this);
        allow_->setObjectName(QStringLiteral("allow"));
        row->addWidget(allowed_, 0, Qt::AlignVCenter);
        row->addWidget(change_, 0, Qt::AlignVCenter);
        row->addWidget(allow_, 0, Qt::AlignVCenter);
        QObject::connect(allow_, &QAbstractButton::clicked, this, [this] { desk_.refreshPermissions(); });
        QObject::connect(change_, &QAbstractButton::clicked, this, [this, pane] { desk_.openPrivacyPane(pane); });
        // A click never changes the row directly: it calls the model, and the row follows when the
        // model signals. With the row as context, the connection ends when the row is deleted.
        QObject::connect(&desk_, &DeskModel::changed, this, [this] { update(); });
        update();
    }

private:
    // Hides QWidget::update() inside this class, so a bare update() here refreshes the state and
    // doesn't ask for a repaint.
    void update() {
        const bool granted = granted_();
        allowed_->setVisible(granted);
        // Granted with a settings page to open shows the badge and "Change"; granted without one
        // shows the badge alone; not granted shows just "Allow".
        change_->setVisible(granted && desk_.canOpenPrivacyPane());
        allow_->setVisible(!granted);
    }

    DeskModel& desk_;
    std::function<bool()> granted_;
    DeskBadge* allowed_;
    QAbstractButton* change_;
    QAbstractButton* allow_;
};

// The login toggle with its explanation.
QWidget* loginToggle(DeskModel& desk, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("permissions.login"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addLayout(captionTitled(DeskTexts::launchAtLogin, DeskTexts::launchAtLoginDetail, row), 1);
    auto* toggle = new QLSwitch(row);
    toggle->setObjectName(QStringLiteral("toggle"));
    toggle->setAccessibleName(DeskTexts::launchAtLogin);
    // Set before the connection below exists, so the starting value is not sent to the model as if
    // the user had chosen it.
    toggle->setChecked(desk.launchAtLogin());
    line->addWidget(toggle, 0, Qt::AlignVCenter);
    // `desk` is itself a reference, so capturing it binds to the model and not to this function's
    // parameter. It stays valid after the return for as long as the model lives.
    QObject::connect(toggle, &QAbstractButton::toggled, row, [&desk](bool on) {
        // A toggle to what the model already reports is not written back, so only a real
        // difference leads to a call.
        if (on != desk.launchAtLogin()) desk.setLaunchAtLogin(on);
    });
    // The toggle shows what the desktop reports, also after a change that did not take.
    QObject::connect(&desk, &DeskModel::changed, toggle, [toggle, &desk] {
        // Blocked so that setChecked() emits no toggled: showing the model's state must not look
        // like a click.
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(desk.launchAtLogin());
    });
    return row;
}

// The four rows of the permissions section.
QWidget* permissionsBlock(DeskModel& desk, QWidget* parent) {
    // Called twice by the page, for the top and the bottom section. Each call makes its own rows,
    // and both sets follow the same model. The object names therefore occur twice on the page, so
    // a search by name has to start from the section that is meant.
    auto* group = new QLRowGroup(0, parent);
    group->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    DeskModel* model = &desk;
    // Sets the margins of the row widget, inside which its layout works. The layouts of the rows
    // built here have zero margins, so this is where the 8 above and below them come from.
    auto pad = [](QWidget* row) {
        row->setContentsMargins(0, 8, 0, 8);
        return row;
    };
    group->setRows({
        pad(new PermissionRow(desk, "permissions.screen", DeskTexts::screenTitle, DeskTexts::screenDetail, DeskTexts::screenPane,
                              [model] { return model->screenRecording(); }, group)),
        pad(new FilesAccessRow(desk, group)),
        pad(new PermissionRow(desk, "permissions.ax", DeskTexts::accessibilityTitle, DeskTexts::accessibilityDetail,
                              DeskTexts::accessibilityPane, [model] { return model->accessibility(); }, group)),
        pad(loginToggle(desk, group)),
    });
    return group;
}

// The "This Mac" section's content: who this computer is and its connection.
class ThisMacBlock final : public QWidget {
public:
    // Makes the parts for every state at once; update() later chooses which of them show. The
    // disconnect question is passed in as a function because the page, not this block, owns that
    // sheet and keeps it to one at a time.
    ThisMacBlock(DeskModel& desk, std::function<void()> askDisconnect, QWidget* parent) : QWidget(parent), desk_(desk) {
        setObjectName(QStringLiteral("mac.this"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);

        auto* header = new QHBoxLayout;
        header->setSpacing(12);
        const QLScaledGlyph scaled{26, QFont::Normal, 1.6, false};
        auto* symbol = new QLGlyph("laptopcomputer", scaled.size(), false, this);
        symbol->setFixedWidth(36);
        header->addWidget(symbol, 0, Qt::AlignVCenter);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        name_ = new QLText(QString(), QLFont::headline(), QLText::Tone::primary, 1, this);
        name_->setObjectName(QStringLiteral("mac.this.name"));
        const HostInfo& device = desk.device();
        QStringList about;
        // Empty parts are dropped so that the comma only stands between two known ones: "A" and
        // "B" give "A, B", while "A" and an empty system give "A". This line is set once, unlike
        // the name above it, which update() reads again.
        for (const QString& part : {device.model, device.os})
            if (!part.isEmpty()) about.append(part);
        auto* model = new QLText(about.join(QStringLiteral(", ")), QLFont::caption(), QLText::Tone::secondary, 1, this);
        model->setObjectName(QStringLiteral("mac.this.device"));
        names->addWidget(name_);
        names->addWidget(model);
        header->addLayout(names, 1);
        status_ = new DeskBadge("circle", QString(), [] { return Color::secondary(); }, QLFont::body(), this);
        status_->setObjectName(QStringLiteral("mac.this.status"));
        header->addWidget(status_, 0, Qt::AlignVCenter);
        column->addLayout(header);

        signIn_ = new QLText(QStringLiteral("Sign in from the quorlith window first."), QLFont::body(), QLText::Tone::secondary, 0, this);
        signIn_->setObjectName(QStringLiteral("mac.this.signIn"));
        column->addWidget(signIn_);

        connectPart_ = new QWidget(this);
        auto* connectColumn = new QVBoxLayout(connectPart_);
        connectColumn->setContentsMargins(0, 0, 0, 0);
        connectColumn->setSpacing(6);
        // While connecting the spinner stands in the button's own label, before its words.
        connect_ = new QLInkCapsuleButton(QStringLiteral("Connect this computer"), connectPart_);
        connect_->setObjectName(QStringLiteral("mac.this.connect"));
        connectColumn->addWidget(connect_, 0, Qt::AlignLeft);
        connectColumn->addWidget(caption(QStringLiteral("I can then work on this computer when a task needs it, only with what you "
                                                        "allow below."),
                                         connectPart_));
        column->addWidget(connectPart_);

        connectedPart_ = new QWidget(this);
        auto* connectedColumn = new QVBoxLayout(connectedPart_);
        connectedColumn->setContentsMargins(0, 0, 0, 0);
        connectedColumn->setSpacing(8);
        pause_ = new QLSwitch(QStringLiteral("Pause work on this computer"), connectedPart_);
        pause_->setObjectName(QStringLiteral("mac.this.pause"));
        connectedColumn->addWidget(pause_);
        disconnect_ = new QLTextButton(QStringLiteral("Disconnect this computer"), QLTextButtonStyle{false, QLFont::body()},
                                       connectedPart_);
        disconnect_->setDestructiveRole(true);
        disconnect_->setObjectName(QStringLiteral("mac.this.disconnect"));
        connectedColumn->addWidget(disconnect_, 0, Qt::AlignLeft);
        column->addWidget(connectedPart_);

        // Connected by another account than the one signed in: its jobs are not this account's to run.
        elsewherePart_ = new QWidget(this);
        elsewherePart_->setObjectName(QStringLiteral("mac.this.elsewhere"));
        auto* elsewhereColumn = new QVBoxLayout(elsewherePart_);
        elsewhereColumn->setContentsMargins(0, 0, 0, 0);
        elsewhereColumn->setSpacing(8);
        owner_ = new QLText(QString(), QLFont::body(), QLText::Tone::secondary, 0, elsewherePart_);
        owner_->setObjectName(QStringLiteral("mac.this.owner"));
        elsewhereColumn->addWidget(owner_);
        release_ = new QLTextButton(QStringLiteral("Disconnect"), QLTextButtonStyle{false, QLFont::body()}, elsewherePart_);
        release_->setDestructiveRole(true);
        release_->setObjectName(QStringLiteral("mac.this.ownerDisconnect"));
        elsewhereColumn->addWidget(release_, 0, Qt::AlignLeft);
        column->addWidget(elsewherePart_);

        QObject::connect(connect_, &QAbstractButton::clicked, this, [this] {
            // The connect belongs to the long-lived model: it runs on when the page closes.
            [](QPointer<DeskModel> desk) -> QCoro::Task<> {
                // The lambda captures nothing and takes the model as a parameter on purpose. The
                // lambda object is gone once the click handler returns, and captures would go with
                // it, while parameters are kept with the coroutine across the wait. The guarded
                // pointer is tested before the call.
                if (desk) co_await desk->connect();
            }(&desk_);
        });
        QObject::connect(pause_, &QAbstractButton::toggled, this, [this](bool on) {
            // Keeps a toggle that already agrees with the model from being sent to it again.
            if (on != desk_.paused()) desk_.setPaused(on);
        });
        // Copied here and moved on the next line. In the other order this button would be given a
        // function that had already been moved from.
        QObject::connect(disconnect_, &QAbstractButton::clicked, this, askDisconnect);
        QObject::connect(release_, &QAbstractButton::clicked, this, std::move(askDisconnect));
        QObject::connect(&desk_, &DeskModel::changed, this, [this] { update(); });
        update();
    }

private:
    // Hides QWidget::update() as in the permission row. It derives everything shown from the model
    // on each call and keeps no state of its own, so it can run any number of times.
    void update() {
        const std::optional<QString>& machine = desk_.machineName();
        // A machine name means this computer is connected, and that name wins; before that the
        // device's own name is shown.
        name_->setText(machine ? *machine : desk_.device().name);
        const MacStatusLabel label = MacStatusLabel::make(desk_.phase(), machine.has_value());
        // The palette as it stands when the badge asks, so a switch of appearance recolours it.
        status_->set(label.symbol, label.title, [label] { return label.color(QGuiApplication::palette()); });
        status_->setPulsing(label.pulses);

        const bool signedIn = desk_.signedIn();
        const bool elsewhere = desk_.ownedElsewhere();
        // Signed out shows the sign-in text; signed in without a machine shows the connect part;
        // signed in with a machine of this account shows pause and disconnect. The last part hangs
        // on `elsewhere` alone, so it can show whether or not someone is signed in.
        signIn_->setVisible(!signedIn);
        connectPart_->setVisible(signedIn && !machine);
        connectedPart_->setVisible(signedIn && machine && !elsewhere);
        elsewherePart_->setVisible(elsewhere);
        owner_->setText(elsewhere ? QStringLiteral("This computer works for %1.").arg(desk_.owner().value_or(QString())) : QString());
        // Both disconnect buttons are disabled and marked busy while a disconnect runs, so a
        // second click can't start another. The connect button is treated the same way below.
        release_->setEnabled(!desk_.disconnecting());
        release_->setBusy(desk_.disconnecting());
        const QString connectWords = desk_.connecting() ? QStringLiteral("Connecting") : QStringLiteral("Connect this computer");
        connect_->setText(connectWords);
        // The accessible name changes along with the label, so a screen reader also hears
        // "Connecting" during the wait.
        connect_->setAccessibleName(connectWords);
        connect_->setEnabled(!desk_.connecting());
        connect_->setBusy(desk_.connecting());
        {
            // The braces limit the blocker to this one call, after which the user's own toggles
            // are signalled again.
            const QSignalBlocker quiet(pause_);
            pause_->setChecked(desk_.paused());
        }
        disconnect_->setEnabled(!desk_.disconnecting());
        disconnect_->setBusy(desk_.disconnecting());
    }

    DeskModel& desk_;
    QLText* name_;
    DeskBadge* status_;
    QLText* signIn_;
    QWidget* connectPart_;
    QLCapsuleButton* connect_;
    QWidget* connectedPart_;
    QLSwitch* pause_;
    QLTextButton* disconnect_;
    QWidget* elsewherePart_;
    QLText* owner_;
    QLTextButton* release_;
};

// The icon a desktop entry names, from the icon theme or its own file.
QIcon entryIcon(const QString& path) {
    // Reads the entry line by line and returns at the first usable icon. A file of 1024 * 1024 =
    // 1048576 bytes or more is not read at all, which bounds the work done while a row is built. A
    // path that can't be opened goes straight to the generic icon.
    QFile file(path);
    if (file.size() < 1024 * 1024 && file.open(QIODevice::ReadOnly)) {
        bool inEntry = false;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            // A desktop entry can have further groups, such as "[Desktop Action New]", with icons
            // of their own. Each group header sets the flag anew, so an "Icon=" line counts only
            // inside the main group.
            if (line.startsWith(QLatin1Char('['))) inEntry = line == QLatin1String("[Desktop Entry]");
            else if (inEntry && line.startsWith(QLatin1String("Icon="))) {
                // "Icon=" is five characters long, so "Icon=editor" leaves "editor".
                const QString name = line.mid(5).trimmed();
                // An absolute name, such as "/opt/tool/icon.png", is taken as a file and never
                // looked up in the theme; any other name is a theme name.
                if (QFileInfo(name).isAbsolute()) return QIcon(name);
                const QIcon themed = QIcon::fromTheme(name);
                if (!themed.isNull()) return themed;
                // The first "Icon=" line of the main group decides. If the theme lacks that name,
                // the search ends here and the generic icon is used.
                break;
            }
        }
    }
    return QIcon::fromTheme(QStringLiteral("application-x-executable"));
}

}  // namespace

// The rows of a grant list, then its "Add" button; the list's empty text when there is none. Made once;
// the rows are kept by grant, so a change of the list leaves the other rows (and the keyboard) alone.
class GrantBlock final : public QWidget {
public:
    // `add` runs on each click of the button. It puts no row in this block; rows come only from
    // the page's rebuild methods, through rows().
    GrantBlock(const char* name, const QString& emptyText, const QString& addText, std::function<void()> add, QWidget* parent)
        : QWidget(parent) {
        setObjectName(QLatin1String(name));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        empty_ = new QLText(emptyText, QLFont::body(), QLText::Tone::secondary, 0, this);
        empty_->setObjectName(QStringLiteral("empty"));
        column->addWidget(empty_);
        rows_ = new KeyedRows({.orientation = Qt::Vertical, .spacing = 0, .dividerInset = 0}, this);
        column->addWidget(rows_);
        // The "plus" is part of the button: a click on it adds as the words do.
        auto* addButton = new QLTextButton(addText, QLTextButtonStyle{false, QLFont::body()}, this);
        addButton->setObjectName(QStringLiteral("add"));
        addButton->setSymbol(SymbolName("plus"));
        column->addWidget(addButton, 0, Qt::AlignLeft);
        QObject::connect(addButton, &QAbstractButton::clicked, this, std::move(add));
    }

    [[nodiscard]] KeyedRows* rows() const { return rows_; }
    // The page calls this after each setItems(), so either the empty text or the rows show, never
    // both. The "Add" button stays in either case.
    void showEmpty(bool empty) {
        empty_->setVisible(empty);
        rows_->setVisible(!empty);
    }

private:
    QLText* empty_;
    KeyedRows* rows_;
};

namespace {

// Shared by both lists, but left unconnected: a folder and an app are found again by different
// keys, so each caller adds its own click handler.
QAbstractButton* removeButton(QWidget* parent) {
    auto* remove = new QLTextButton(QStringLiteral("Remove"), QLTextButtonStyle{false, QLFont::body()}, parent);
    remove->setDestructiveRole(true);
    remove->setObjectName(QStringLiteral("remove"));
    return remove;
}

}

// needs_ has to be filled before setupContent() runs, because the sections are built from it.
DeskView::DeskView(DeskNeeds needs, QWidget* parent) : QWidget(parent), needs_(std::move(needs)) {
    setObjectName(QStringLiteral("mac.page"));
    setupContent();
}

DeskView::~DeskView() = default;

// Sections are added in the order the page shows them. Those that depend on state are made here
// too and then only shown or hidden by update(), so no widget is rebuilt or moved when the state
// changes.
void DeskView::setupContent() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    form_ = new QLForm(this);
    layout->addWidget(form_);
    DeskModel& desk = needs_.desk;

    // The permissions exist as two sections, here and further down, and update() shows one of
    // them. The blank footer holds the place for the sentence update() writes.
    permissionsTop_ = form_->addSection(QStringLiteral("Permissions"), {permissionsBlock(desk, nullptr)}, QStringLiteral(" "));
    permissionsTop_->setObjectName(QStringLiteral("mac.page.permissionsTop"));
    // findChild() gives null if the section has no label of that name, so both later uses test the
    // pointer first.
    permissionsFooter_ = permissionsTop_->findChild<QLText*>(QStringLiteral("sectionFooter"));

    thisMac_ = form_->addSection(QStringLiteral("This Mac"), {new ThisMacBlock(desk, [this] { askDisconnect(); }, nullptr)});
    // Said under the computer itself, where the owner looks first.
    fenceNote_ = caption(DeskModel::noFenceSentence(), nullptr);
    fenceNote_->setObjectName(QStringLiteral("mac.page.unfenced"));
    fenceSwitch_ = new QLSwitch(unfencedSwitch);
    fenceSwitch_->setObjectName(QStringLiteral("mac.page.runUnfenced"));
    fenceSwitch_->setAccessibleName(unfencedSwitch);
    fenceSwitch_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(fenceSwitch_, &QAbstractButton::toggled, this, [this](bool on) { needs_.desk.setRunsUnfenced(on); });
    fenceSection_ = form_->addSection(std::nullopt, {fenceNote_, fenceSwitch_});
    remote_ = new MacRemoteSection(needs_);
    form_->addSection(MacRemoteSection::title, {remote_}, displaySentence);
    cli_ = new MacCLISection(needs_.engines);
    form_->addSection(MacCLISection::title, {cli_});

    // This copy has no footer: it shows only when no permission is missing, so there is nothing to
    // ask for.
    permissionsBottom_ = form_->addSection(QStringLiteral("Permissions"), {permissionsBlock(desk, nullptr)});
    permissionsBottom_->setObjectName(QStringLiteral("mac.page.permissionsBottom"));

    // window() is asked at the click and not while the page is being built, so the picker gets the
    // window the page is in at that moment.
    folders_ = new GrantBlock("mac.folders", QStringLiteral("No folders yet. I cannot read or write files here."),
                              QStringLiteral("Add a folder"), [this] { GrantPickers::addFolder(needs_.desk, window()); }, nullptr);
    form_->addSection(QStringLiteral("Folders"), {folders_});
    apps_ = new GrantBlock("mac.apps", QStringLiteral("No apps yet."), QStringLiteral("Add an app"),
                           [this] { GrantPickers::addApps(needs_.desk, window()); }, nullptr);
    form_->addSection(QStringLiteral("Apps"), {apps_},
                      QStringLiteral("I work on this computer only inside what you allow here. Sending, paying, and deleting "
                                     "always ask you first."));

    auto* problemRow = new QWidget;
    auto* problemLine = new QHBoxLayout(problemRow);
    problemLine->setContentsMargins(0, 0, 0, 0);
    problemLine->setSpacing(6);
    auto* mark = new QLGlyph("exclamationmark.triangle", 14, false, problemRow);
    mark->setColor(Color::caution());
    problemText_ = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 0, problemRow);
    problemText_->setObjectName(QStringLiteral("mac.page.problem"));
    problemText_->setColor(Color::caution());
    problemLine->addWidget(mark, 0, Qt::AlignTop);
    problemLine->addWidget(problemText_, 1);
    problemRow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    problemSection_ = form_->addSection(std::nullopt, {problemRow});

    // Only set up here. showEvent() starts the timer and hideEvent() stops it, so a hidden page
    // does not poll.
    refresh_ = new QTimer(this);
    refresh_->setInterval(refreshMs);
    connect(refresh_, &QTimer::timeout, this, [this] { needs_.desk.refreshPermissions(); });
    // Back from the desktop's settings: what changed there shows at once.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // The application can become active while this page is hidden. Then nothing is read, since
        // showEvent() does it at the next showing.
        if (state == Qt::ApplicationActive && isVisible()) needs_.desk.refreshPermissions();
    });
    connect(&desk, &DeskModel::changed, this, &DeskView::update);
    // The first update() touches every section and both lists, so it must come after all of them
    // have been made.
    update();
}

// Hides QWidget::update() and runs on every change of the model, whichever part changed. That
// suits it because it reads everything anew and the keyed lists keep the rows that still apply.
void DeskView::update() {
    DeskModel& desk = needs_.desk;
    const QStringList missing = desk.missingPermissions();
    // Exactly one of the two copies shows: at the top while something is missing, further down
    // once the list is empty.
    permissionsTop_->setVisible(!missing.isEmpty());
    permissionsBottom_->setVisible(missing.isEmpty());
    // With A and B missing, the footer reads "A and B need you", followed by footerTail; with A
    // alone it is "A needs you".
    if (permissionsFooter_) permissionsFooter_->setText(DeskTexts::permissionsSentence(missing) + footerTail);
    QStringList problems;
    // The two problems are independent and can both be set. They are then shown together in this
    // order, one to a line, and the section is hidden when neither is set.
    for (const std::optional<QString>& problem : {desk.problem(), desk.resultProblem()})
        if (problem) problems.append(*problem);
    problemSection_->setVisible(!problems.isEmpty());
    // Where no fence can be made: why no job's program runs, or that they run without it as allowed.
    fenceSection_->setVisible(desk.jobsFenced() == false);
    fenceNote_->setText(desk.runsUnfenced() ? unfencedSentence : DeskModel::noFenceSentence());
    {
        // This blocker matters more than the others: the switch's handler passes every toggle to
        // setRunsUnfenced() without first comparing it with the model. Unblocked, a mere refresh
        // that flips the switch would be sent to the model as the user's choice.
        const QSignalBlocker quiet(fenceSwitch_);
        fenceSwitch_->setChecked(desk.runsUnfenced());
    }
    problemText_->setText(problems.join(QLatin1Char('\n')));
    rebuildFolders();
    rebuildApps();
}

// The path is the key, and all that a row shows comes from the path. A row kept for the same key
// is thus still right, which is why no function to update a row is passed, unlike for apps.
void DeskView::rebuildFolders() {
    const QList<GrantedFolder> folders = needs_.desk.folders();
    folders_->rows()->setItems(
        folders, [](const GrantedFolder& folder) { return folder.path; },
        [this](const GrantedFolder& folder) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("mac.folder"));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 6, 0, 6);
            auto* symbol = new QLGlyph("folder", 16, false, row);
            symbol->setObjectName(QStringLiteral("symbol"));
            // In the secondary colour of the appearance shown, also after a change of it.
            symbol->setColor(Color::secondary());
            new AppearanceWatch(symbol, [symbol] { symbol->setColor(Color::secondary()); });
            line->addWidget(symbol, 0, Qt::AlignVCenter);
            auto* names = new QVBoxLayout;
            const QString last = QFileInfo(folder.path).fileName();
            // "/home/me/work" gives the name "work". For "/" or a path that ends in a slash
            // fileName() is empty, so the whole path is shown instead of a blank title.
            auto* name = new QLText(last.isEmpty() ? folder.path : last, QLFont::body(), QLText::Tone::primary, 1, row);
            name->setObjectName(QStringLiteral("name"));
            auto* full = new MiddleCutLine(folder.path, QLFont::caption(), [] { return Color::secondary(); }, row);
            full->setObjectName(QStringLiteral("path"));
            names->addWidget(name);
            names->addWidget(full);
            line->addLayout(names, 1);
            QAbstractButton* remove = removeButton(row);
            line->addWidget(remove, 0, Qt::AlignVCenter);
            // The grant as the model has it at the click.
            const QString path = folder.path;
            connect(remove, &QAbstractButton::clicked, this, [this, path] {
                // Looks the folder up again by its path, since the list may have changed after the
                // row was made. If the grant is already gone, the click does nothing.
                for (const GrantedFolder& granted : needs_.desk.folders())
                    if (granted.path == path) {
                        needs_.desk.removeFolder(granted);
                        // Leaves right after the removal, so the walk does not go on over grants
                        // the call may just have changed.
                        return;
                    }
            });
            return row;
        });
    folders_->showEmpty(folders.isEmpty());
}

void DeskView::rebuildApps() {
    const QList<GrantedApp> apps = needs_.desk.apps();
    // ID and path together make the key, so two entries with the same ID but different paths keep
    // separate rows. The tab keeps the halves apart: "ab" with "c" and "a" with "bc" would
    // otherwise both be "abc".
    auto keyOf = [](const GrantedApp& app) -> QString { return app.bundleID + QLatin1Char('\t') + app.path; };
    apps_->rows()->setItems<QWidget>(
        apps, keyOf,
        [this, keyOf](const GrantedApp& app) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("mac.app"));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 6, 0, 6);
            line->setSpacing(10);
            auto* icon = new QLabel(row);
            // Reads the entry file when the row is made, not on every update. While the key stays
            // the same, the row keeps this picture.
            icon->setPixmap(entryIcon(app.path).pixmap(22, 22));
            icon->setFixedSize(22, 22);
            line->addWidget(icon, 0, Qt::AlignVCenter);
            auto* name = new QLText(app.name, QLFont::body(), QLText::Tone::primary, 1, row);
            // The last function passed to setItems() finds the label by this name and uses it
            // without a null test, so the two must change together. That function exists because
            // an app's name is not part of its key and can change under a kept row.
            name->setObjectName(QStringLiteral("name"));
            line->addWidget(name, 1, Qt::AlignVCenter);
            QAbstractButton* remove = removeButton(row);
            line->addWidget(remove, 0, Qt::AlignVCenter);
            const QString key = keyOf(app);
            // Captures the key and the key function by value, because `app` is only lent for this
            // call while the button lives on. The click then searches the model's current list, as
            // for folders.
            connect(remove, &QAbstractButton::clicked, this, [this, key, keyOf] {
                for (const GrantedApp& granted : needs_.desk.apps())
                    if (keyOf(granted) == key) {
                        needs_.desk.removeApp(granted);
                        return;
                    }
            });
            return row;
        },
        [](QWidget* row, const GrantedApp& app) { row->findChild<QLText*>(QStringLiteral("name"))->setText(app.name); });
    apps_->showEmpty(apps.isEmpty());
}

KeyedRows* DeskView::folderRows() const { return folders_->rows(); }
KeyedRows* DeskView::appRows() const { return apps_->rows(); }

// Null before the first question and again after the sheet is deleted, since question_ clears
// itself.
QLConfirmSheet* DeskView::disconnectQuestion() const { return question_.data(); }

void DeskView::askDisconnect() {
    // Both disconnect buttons lead here. While a question is still up, a further request is
    // ignored, so two sheets can't stack.
    if (question_) return;
    auto* question = new QLConfirmSheet(QStringLiteral("Disconnect this computer?"),
                                        QStringLiteral("Your bots will stop working on this computer. You can connect it again any time."), this);
    question->setObjectName(QStringLiteral("mac.page.disconnectQuestion"));
    QLButton* cancel = question->addButton(QStringLiteral("Cancel"), QLConfirmSheet::Role::cancel);
    cancel->setObjectName(QStringLiteral("cancel"));
    QLButton* disconnect = question->addButton(QStringLiteral("Disconnect"), QLConfirmSheet::Role::destructive);
    disconnect->setObjectName(QStringLiteral("disconnect"));
    // Cancel is the default, so pressing Return on the question does not disconnect the computer.
    question->setDefaultButton(cancel);
    question_ = question;
    // Guarded, because the model could go while the question is still open; the click handler then
    // finds null and returns.
    QPointer<DeskModel> desk(&needs_.desk);
    connect(question, &QLConfirmSheet::buttonClicked, this, [desk, disconnect](QAbstractButton* button) {
        // Buttons are told apart by pointer, so Cancel and anything other than the disconnect
        // button end here without a call to the model.
        if (button != disconnect || !desk) return;
        // Belongs to the model: it runs on when the page closes.
        [](QPointer<DeskModel> desk) -> QCoro::Task<> {
            // The model is again handed over as a parameter, not a capture, so it is still there
            // when the coroutine resumes after the lambda object is gone.
            if (desk) co_await desk->disconnect();
        }(desk);
    });
    QLSheetCard::present(*question, this);
}

QStringList DeskView::sectionOrder() const {
    QStringList order;
    for (QWidget* section : form_->sections()) {
        // isHidden() tells whether the section itself was hidden. isVisible() would also be false
        // for each section while the page as a whole is not on screen, and the list would come out
        // empty.
        if (section->isHidden()) continue;
        // Looks at direct children only, so a label of the same name deeper in the section's
        // content is not taken for its header.
        const auto* header = section->findChild<QLabel*>(QStringLiteral("sectionHeader"), Qt::FindDirectChildrenOnly);
        // A section without a header adds an empty string, so the list has one entry for each
        // section shown.
        order.append(header ? header->text() : QString());
    }
    return order;
}

QString DeskView::permissionsFooter() const {
    // Gives an empty string while the top section is hidden, even though its label may still hold
    // the sentence of an earlier update.
    return permissionsTop_->isHidden() || !permissionsFooter_ ? QString() : permissionsFooter_->text();
}

void DeskView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The running timer marks the page as already shown, so a further show event asks nothing
    // twice.
    if (refresh_->isActive()) return;
    refreshSignedIn(this);
    // Read at once, because the timer's first tick comes only after a full interval and the page
    // would show old answers until then.
    needs_.desk.refreshPermissions();
    refresh_->start();
}

void DeskView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Stops only the polling; a sign-in check already under way runs on to its end.
    refresh_->stop();
}

QCoro::Task<> DeskView::refreshSignedIn(QPointer<DeskView> self) {
    // The page is used only here, before the wait, when the caller has just passed a live one.
    // Nothing after the wait touches it, so the page may close in the meantime.
    QPointer<DeskModel> desk(&self->needs_.desk);
    // showEvent() starts this without awaiting it, so an exception would have no caller to reach
    // and is caught here.
    try {
        co_await desk->refreshSignedIn();
    } catch (...) {
        // The model keeps what it knew; the next showing asks again.
    }
}

#include "moc_DeskView.cpp"
