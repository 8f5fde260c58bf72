#include "Quorlith/Computers/MacCLISection.h"

#include "Quorlith/Design/AdaptiveColors.h"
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

    rows_ = new QWidget(this);
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    column->addWidget(rows_);

    auto* checkRow = new QHBoxLayout;
    checkRow->setSpacing(8);
    checkSpinner_ = new QLSpinner(this);
    check_ = new QLOutlineCapsuleButton(QStringLiteral("Check again"), this);
    check_->setObjectName(QStringLiteral("mac.cli.check"));
    checkRow->addWidget(checkSpinner_);
    checkRow->addWidget(check_);
    checkRow->addStretch(1);
    column->addLayout(checkRow);

    connect(check_, &QAbstractButton::clicked, this, [this] { scan(true); });
    update();
}

void MacCLISection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) scan(false);
}

void MacCLISection::scan(bool fresh) {
    if (checking_) return;
    runScan(this, fresh);
}

QCoro::Task<> MacCLISection::runScan(QPointer<MacCLISection> self, bool fresh) {
    self->checking_ = true;
    self->update();
    QPointer<EngineScan> scan(&self->scan_);
    const QList<Engine> found = co_await scan->engines(fresh);
    if (!self) co_return;
    self->engines_ = found;
    self->checking_ = false;
    self->checked_ = true;
    self->update();
    Q_EMIT self->scanned();
}

void MacCLISection::update() {
    looking_->setVisible(!checked_);
    none_->setVisible(checked_ && engines_.isEmpty());
    check_->setText(checking_ ? QStringLiteral("Checking") : QStringLiteral("Check again"));
    check_->setEnabled(!checking_);
    checkSpinner_->setVisible(checking_);

    // The rows of the last finished search; a search under way leaves them as they are.
    if (checking_) return;
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    for (qsizetype i = 0; i < engines_.size(); ++i) {
        if (i > 0) rowsLayout_->addWidget(new QLRowDivider(0, rows_));
        rowsLayout_->addWidget(makeRow(engines_.at(i)));
    }
    rows_->setVisible(!engines_.isEmpty());
}

QWidget* MacCLISection::makeRow(const Engine& engine) {
    auto* row = new QWidget(rows_);
    row->setObjectName(QStringLiteral("mac.cli.") + engine.provider);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 2 + 6, 0, 2 + 6);
    column->setSpacing(6);

    auto* head = new QHBoxLayout;
    head->addWidget(new QLText(cliDisplayName(engine.provider), QLFont::body(), QLText::Tone::primary, 1, row), 1);
    const bool signedIn = engine.signedIn.value_or(false);
    const QString state = !engine.signedIn ? QStringLiteral("Could not tell")
                          : signedIn       ? QStringLiteral("Signed in")
                                           : QStringLiteral("Signed out");
    auto* status = new QLText(state, QLFont::callout(), QLText::Tone::secondary, 1, row);
    status->setObjectName(QStringLiteral("state"));
    status->setAlignment(Qt::AlignRight | Qt::AlignTop);
    if (signedIn) status->setColor(Color::positive());
    head->addWidget(status);
    column->addLayout(head);

    if (!signedIn) {
        auto* hint = new QLText(QStringLiteral("Open Terminal, run this, and sign in:"), QLFont::caption(),
                                QLText::Tone::secondary, 0, row);
        hint->setObjectName(QStringLiteral("hint"));
        column->addWidget(hint);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        auto* command = new QLabel(signInCommand(engine.provider), row);
        command->setObjectName(QStringLiteral("command"));
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(QLFont::callout().pixelSize());
        command->setFont(mono);
        command->setTextFormat(Qt::PlainText);
        command->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(command, 1);
        auto* copy = new QLTextButton(QStringLiteral("Copy"), QLTextButtonStyle{false, QLFont::callout()}, row);
        copy->setObjectName(QStringLiteral("copy"));
        auto* terminal = new QLTextButton(QStringLiteral("Open Terminal"), QLTextButtonStyle{false, QLFont::callout()}, row);
        terminal->setObjectName(QStringLiteral("terminal"));
        line->addWidget(copy);
        line->addWidget(terminal);
        column->addLayout(line);
        const QString provider = engine.provider;
        connect(copy, &QAbstractButton::clicked, row, [provider] { copyCommand(provider); });
        connect(terminal, &QAbstractButton::clicked, row, [] { openTerminal(); });
    }
    return row;
}

void MacCLISection::copyCommand(const QString& engine) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(signInCommand(engine));
}

void MacCLISection::openTerminal() {
    // Debian's alternatives name the desktop's terminal; the owner types the command themselves.
    if (!QProcess::startDetached(QStringLiteral("x-terminal-emulator"), {}))
        qCInfo(lcCLISection) << "no terminal could be opened (x-terminal-emulator)";
}

#include "moc_MacCLISection.cpp"
