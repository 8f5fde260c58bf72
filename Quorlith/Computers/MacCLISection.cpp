/*
 * Lists the AI command-line tools a search finds on this computer and offers a sign-in command for
 * those not known to be signed in. Showing the widget or pressing the button goes through scan()
 * to the coroutine runScan(), which raises checking_, waits for the answer, stores it and calls
 * update() on both sides of the wait. update() derives what is visible from checking_, checked_
 * and engines_ and passes the finished list to keyed rows.
 */
#include "Quorlith/Computers/MacCLISection.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/Computers/EngineScan.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QProcess>
#include <QShowEvent>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcCLISection, "quorlith.computers.cli")

namespace {

// One tool: its name and whether it is signed in; when it is not, the command that signs it in with
// "Copy" and "Open Terminal".
class CLIRow final : public QWidget {
public:
    explicit CLIRow(const QString& provider) {
        setObjectName(QStringLiteral("mac.cli.") + provider);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 2 + 6, 0, 2 + 6);
        column->setSpacing(6);
        auto* head = new QHBoxLayout;
        head->addWidget(new QLText(cliDisplayName(provider), QLFont::body(), QLText::Tone::primary, 1, this), 1);
        status_ = new QLText(QString(), QLFont::callout(), QLText::Tone::secondary, 1, this);
        status_->setObjectName(QStringLiteral("state"));
        status_->setAlignment(Qt::AlignRight | Qt::AlignTop);
        head->addWidget(status_);
        column->addLayout(head);

        // The layout and the provider are kept because makeSignIn() runs later, from set(), and
        // needs the one to append to and the other to look up the command.
        column_ = column;
        provider_ = provider;
        // Green is asked again when the appearance changes.
        new AppearanceWatch(status_, [this] { tintStatus(); });
    }

    // Runs for a new row and again for a kept one after a finished search, so it handles a change
    // of state in either direction.
    void set(const Engine& engine) {
        // An unknown state counts as not signed in: such a tool reads "Could not tell" and still
        // gets the sign-in command.
        const bool signedIn = engine.signedIn.value_or(false);
        status_->setText(!engine.signedIn ? QStringLiteral("Could not tell")
                         : signedIn       ? QStringLiteral("Signed in")
                                          : QStringLiteral("Signed out"));
        // Stored before tintStatus(), which reads it now and again when the appearance changes.
        signedIn_ = signedIn;
        tintStatus();
        // The way to sign in is there only while the tool is signed out.
        if (!signedIn && !signIn_) makeSignIn();
        if (signedIn && signIn_) {
            retireWidget(signIn_, this);
            // Nulled so that a later sign-out builds a new block and a repeated "signed in" does
            // not retire the same one twice.
            signIn_ = nullptr;
        }
    }

private:
    void tintStatus() { status_->setColor(signedIn_ ? std::optional<QColor>(Color::positive()) : std::nullopt); }

    bool signedIn_ = false;
    // Builds the block under the head row. The caller checks that signIn_ is null first; a second
    // call would add another block and lose track of the first.
    void makeSignIn() {
        signIn_ = new QWidget(this);
        auto* signInColumn = new QVBoxLayout(signIn_);
        signInColumn->setContentsMargins(0, 0, 0, 0);
        signInColumn->setSpacing(6);
        auto* hint = new QLText(QStringLiteral("Open Terminal, run this, and sign in:"), QLFont::caption(), QLText::Tone::secondary, 0,
                                signIn_);
        hint->setObjectName(QStringLiteral("hint"));
        signInColumn->addWidget(hint);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        auto* command = new QLabel(signInCommand(provider_), signIn_);
        command->setObjectName(QStringLiteral("command"));
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The system's fixed-width font comes with a size of its own, so it takes the callout size
        // to match the two buttons on this line.
        mono.setPixelSize(QLFont::callout().pixelSize());
        command->setFont(mono);
        // QLabel by default guesses between plain and rich text; plain text shows the command
        // exactly as it must be typed.
        command->setTextFormat(Qt::PlainText);
        command->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(command, 1);
        auto* copy = new QLTextButton(QStringLiteral("Copy"), QLTextButtonStyle{false, QLFont::callout()}, signIn_);
        copy->setObjectName(QStringLiteral("copy"));
        auto* terminal = new QLTextButton(QStringLiteral("Open Terminal"), QLTextButtonStyle{false, QLFont::callout()}, signIn_);
        terminal->setObjectName(QStringLiteral("terminal"));
        line->addWidget(copy);
        line->addWidget(terminal);
        signInColumn->addLayout(line);
        column_->addWidget(signIn_);
        QObject::connect(copy, &QAbstractButton::clicked, this, [provider = provider_] { MacCLISection::copyCommand(provider); });
        QObject::connect(terminal, &QAbstractButton::clicked, this, [] { MacCLISection::openTerminal(); });
    }

    QString provider_;
    QVBoxLayout* column_;
    QLText* status_;
    QWidget* signIn_ = nullptr;
};

}  // namespace

MacCLISection::MacCLISection(EngineScan& engines, QWidget* parent) : QWidget(parent), scan_(engines) {
    setObjectName(QStringLiteral("mac.cli"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    looking_ = new QWidget(this);
    auto* lookingRow = new QHBoxLayout(looking_);
    lookingRow->setContentsMargins(0, 0, 0, 0);
    lookingRow->setSpacing(8);
    lookingRow->addWidget(new QLSpinner(looking_));
    auto* lookingText = new QLText(QStringLiteral("Looking for AI apps on this computer"), QLFont::body(),
                                   QLText::Tone::secondary, 1, looking_);
    lookingText->setObjectName(QStringLiteral("mac.cli.looking"));
    lookingRow->addWidget(lookingText, 1);
    column->addWidget(looking_);

    none_ = new QLText(QStringLiteral("No AI app is installed here. Install Claude Code, Codex, Gemini CLI or Grok CLI, sign "
                                      "in, then check again."),
                       QLFont::body(), QLText::Tone::secondary, 0, this);
    none_->setObjectName(QStringLiteral("mac.cli.none"));
    column->addWidget(none_);

    rows_ = new KeyedRows({.orientation = Qt::Vertical, .spacing = 0, .dividerInset = 0}, this);
    rows_->setObjectName(QStringLiteral("mac.cli.rows"));
    column->addWidget(rows_);

    // While a search runs its spinner stands in the button's own label, before "Checking".
    check_ = new QLOutlineCapsuleButton(QStringLiteral("Check again"), this);
    check_->setObjectName(QStringLiteral("mac.cli.check"));
    column->addWidget(check_, 0, Qt::AlignLeft);

    connect(check_, &QAbstractButton::clicked, this, [this] { scan(true); });
    // With checked_ still false and engines_ empty, this first call shows the spinner line and
    // hides both the "none" text and the rows.
    update();
}

void MacCLISection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored, and
    // starts no search.
    if (!event->spontaneous()) scan(false);
}

void MacCLISection::scan(bool fresh) {
    // A request during a running search is dropped, not queued, even when it asks for a fresh one.
    if (checking_) return;
    // The returned task is not kept: a QCoro task starts at once and runs on without being
    // awaited.
    runScan(this, fresh);
}

// Static, with a guarded pointer instead of `this`, because the widget can be destroyed while the
// search is awaited.
QCoro::Task<> MacCLISection::runScan(QPointer<MacCLISection> self, bool fresh) {
    // Raised before the wait, so a scan() that arrives meanwhile turns back and the button shows
    // "Checking".
    self->checking_ = true;
    self->update();
    QPointer<EngineScan> scan(&self->scan_);
    const QList<Engine> found = co_await scan->engines(fresh);
    // No member may be touched after the wait until this test has passed.
    if (!self) co_return;
    self->engines_ = found;
    // Lowered before update(), which returns ahead of the rows while checking_ is set and would
    // leave the new list undrawn.
    self->checking_ = false;
    self->checked_ = true;
    self->update();
    // Sent last, so a listener finds the flags, the list and the rows already up to date.
    Q_EMIT self->scanned();
}

// Refreshes the contents from the current state. It hides QWidget::update(), so a plain update()
// inside this class does not request a repaint.
void MacCLISection::update() {
    looking_->setVisible(!checked_);
    // Depends on the last finished search alone, so after an empty result this text stays up while
    // the next search runs.
    none_->setVisible(checked_ && engines_.isEmpty());
    check_->setText(checking_ ? QStringLiteral("Checking") : QStringLiteral("Check again"));
    check_->setAccessibleName(check_->text());
    check_->setEnabled(!checking_);
    check_->setBusy(checking_);

    // The rows of the last finished search; a search under way leaves them as they are. A tool that
    // stays keeps its row (and its buttons, which may have the keyboard) through every search.
    if (checking_) return;
    // Rows are matched by provider: a new provider gets a row from the second function, and one
    // already listed has its row refreshed by the last.
    rows_->setItems<CLIRow>(
        engines_, [](const Engine& engine) { return engine.provider; },
        [](const Engine& engine) {
            auto* row = new CLIRow(engine.provider);
            // The constructor leaves the status text empty, so a new row is filled here as well.
            row->set(engine);
            return row;
        },
        [](CLIRow* row, const Engine& engine) { row->set(engine); });
    rows_->setVisible(!engines_.isEmpty());
}

// Takes the provider key that the rows use, not the display name.
void MacCLISection::copyCommand(const QString& engine) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(signInCommand(engine));
}

// The terminal starts detached, so it lives on when this program quits. A failed start leaves only
// a log entry.
void MacCLISection::openTerminal() {
    // Debian's alternatives name the desktop's terminal; the owner types the command themselves.
    if (!QProcess::startDetached(QStringLiteral("x-terminal-emulator"), {}))
        qCInfo(lcCLISection) << "no terminal could be opened (x-terminal-emulator)";
}

#include "moc_MacCLISection.cpp"
