#include "Quorlith/Computers/DeskSessionView.h"

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLMenuButton.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Service/RequestScope.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Computers/DeskSessions.h"
#include "Quorlith/Stores/Computers/DeskTicket.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

namespace {

enum Page { openingPage = 0, openPage = 1, failedPage = 2 };

const QString viewerMissing = QStringLiteral("The remote desktop viewer is not installed on this computer.");

bool settingUpAnswer(const APIError& error) {
    return error.kind() == APIError::Kind::server && error.status() == 503 &&
           error.text().contains(QStringLiteral("setting up"), Qt::CaseInsensitive);
}

QString failureText(const APIError& error) {
    const auto kind = error.kind();
    const int status = error.status();
    if (kind == APIError::Kind::forbidden || (kind == APIError::Kind::server && status == 403))
        return QStringLiteral("Only the owner of this workspace can open its computer.");
    if (kind == APIError::Kind::notFound || kind == APIError::Kind::notOnServer || (kind == APIError::Kind::server && status == 404))
        return QStringLiteral("This computer is not set up yet.");
    if (kind == APIError::Kind::unauthorized || (kind == APIError::Kind::server && status == 401))
        return QStringLiteral("Sign in again to open this computer.");
    return error.text();
}

// The sheet is dark in both appearances: its buttons are glass on black, a see-through white capsule
// with white words, never the appearance's ink (black on black in the light appearance).
QLCapsuleButton* glassButton(const QString& text, QWidget* parent) {
    auto* button = new QLInkCapsuleButton(text, parent);
    button->setTint(QColor(255, 255, 255, 46));
    return button;
}

QLabel* whiteLabel(const QString& text, int alphaPercent, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, %1%);").arg(alphaPercent));
    return label;
}

}

DeskSessionView::DeskSessionView(API api, DeskSessions& sessions, QString botKey, QString botName, int retryMs, QWidget* parent)
    : QWidget(parent), api_(std::move(api)), sessions_(&sessions), botKey_(std::move(botKey)), botName_(std::move(botName)),
      retryMs_(retryMs) {
    setObjectName(QStringLiteral("desk.view"));
    setupContent();
    open();
}

DeskSessionView::~DeskSessionView() { stop(); }

void DeskSessionView::stop() {
    ++generation_;
    if (scope_) scope_->close();
}

QDialog* DeskSessionView::sheet(API api, DeskSessions& sessions, const QString& botKey, const QString& botName, int retryMs,
                                QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("sheet.desk"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumSize(560, 560);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new DeskSessionView(std::move(api), sessions, botKey, botName, retryMs, dialog);
    layout->addWidget(view);
    dialog->setWindowTitle(view->title());
    connect(view, &DeskSessionView::changed, dialog, [dialog, view] { dialog->setWindowTitle(view->title()); });
    connect(view, &DeskSessionView::closeRequested, dialog, &QDialog::reject);
    // Closed while "Opening…": the request is cancelled and nothing opens behind the person's back.
    connect(dialog, &QDialog::finished, view, &DeskSessionView::stop);
    return dialog;
}

QDialog* DeskSessionView::sheet(AccountSession& account, const QString& botKey, const QString& botName, UiKit* kit,
                                QWidget* parent) {
    QDialog* dialog = sheet(account.api(), account.desks(), botKey, botName, 3000, parent);
    if (auto* view = dialog->findChild<DeskSessionView*>(); view && kit) view->showFace(*kit, account.model().mainBotLook());
    connect(&account, &AccountSession::closing, dialog, &QDialog::reject);
    return dialog;
}

void DeskSessionView::setupContent() {
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    auto* close = new QLIconButton(SymbolName("xmark"), QStringLiteral("Close"), QLIconSize::regular, false, QLButtonPhase::idle(),
                                   QColor(Qt::white), [this] { Q_EMIT closeRequested(); }, this);
    close->setObjectName(QStringLiteral("desk.close"));
    titleLabel_ = whiteLabel(QString(), 100, this);
    titleLabel_->setObjectName(QStringLiteral("desk.title"));
    more_ = new QLMenuButton(this);
    more_->setObjectName(QStringLiteral("desk.more"));
    more_->setIcon(QIcon(Glyphs::pixmap("ellipsis", 16, Qt::white, devicePixelRatioF())));
    more_->setAccessibleName(QStringLiteral("More"));
    more_->setToolTip(QStringLiteral("More"));
    auto* menu = new QMenu(more_);
    QAction* reconnect =
        menu->addAction(QIcon(Glyphs::pixmap("arrow.clockwise", 14, palette().color(QPalette::Text), devicePixelRatioF())), QStringLiteral("Reconnect"));
    reconnect->setObjectName(QStringLiteral("desk.reconnect"));
    QAction* end =
        menu->addAction(QIcon(Glyphs::pixmap("xmark.circle", 14, QColor(0xFF, 0x3B, 0x30), devicePixelRatioF())), QStringLiteral("End this session"));
    end->setObjectName(QStringLiteral("desk.end"));
    connect(reconnect, &QAction::triggered, this, &DeskSessionView::reconnect);
    connect(end, &QAction::triggered, this, &DeskSessionView::endSession);
    more_->setPopup(menu);
    bar->addWidget(close);
    bar->addWidget(titleLabel_, 1);
    bar->addWidget(more_);
    column->addLayout(bar);

    pages_ = new QStackedWidget(this);
    // Opening.
    auto* opening = new QWidget(pages_);
    auto* openingColumn = new QVBoxLayout(opening);
    openingColumn_ = openingColumn;
    openingColumn->setSpacing(14);
    openingColumn->addStretch();
    openingText_ = whiteLabel(QString(), 85, opening);
    openingText_->setObjectName(QStringLiteral("desk.openingText"));
    openingHint_ = whiteLabel(QStringLiteral("The first time takes a few seconds."), 60, opening);
    openingHint_->setObjectName(QStringLiteral("desk.settingUpHint"));
    openingHint_->setFont(QLFont::footnote());
    openingColumn->addWidget(openingText_);
    openingColumn->addWidget(openingHint_);
    auto* spinner = new QLSpinner(opening, 20);
    spinner->setColor(QColor(Qt::white));
    openingColumn->addWidget(spinner, 0, Qt::AlignCenter);
    openingColumn->addStretch();
    pages_->addWidget(opening);
    // Session open: the desktop shows in the viewer's own window.
    auto* open = new QWidget(pages_);
    auto* openColumn = new QVBoxLayout(open);
    openColumn->addStretch();
    auto* openText = whiteLabel(QStringLiteral("The desktop is open in its own window."), 85, open);
    openText->setObjectName(QStringLiteral("desk.openText"));
    auto* show = glassButton(QStringLiteral("Show the desktop"), open);
    show->setObjectName(QStringLiteral("desk.show"));
    connect(show, &QAbstractButton::clicked, this, [this] {
        if (sessions_ && liveMachine_) sessions_->raise(botKey_, *liveMachine_);
    });
    openColumn->addWidget(openText);
    openColumn->addWidget(show, 0, Qt::AlignCenter);
    openColumn->addStretch();
    pages_->addWidget(open);
    // Failed.
    auto* failed = new QWidget(pages_);
    auto* failedColumn = new QVBoxLayout(failed);
    failedColumn->setContentsMargins(28, 28, 28, 28);
    failedColumn->setSpacing(12);
    failedColumn->addStretch();
    auto* failedSymbol = new QLGlyph(SymbolName("desktopcomputer.trianglebadge.exclamationmark"),
                                     QLScaledGlyph{40, QFont::Normal, 1.6, false}.size(), false, failed);
    failedSymbol->setObjectName(QStringLiteral("desk.failedSymbol"));
    failedSymbol->setColor(QColor(255, 255, 255, 178));
    failedColumn->addWidget(failedSymbol, 0, Qt::AlignHCenter);
    failedText_ = whiteLabel(QString(), 85, failed);
    failedText_->setObjectName(QStringLiteral("desk.failedText"));
    auto* again = glassButton(QStringLiteral("Try again"), failed);
    again->setObjectName(QStringLiteral("desk.tryAgain"));
    connect(again, &QAbstractButton::clicked, this, [this] { this->open(); });
    failedColumn->addWidget(failedText_);
    failedColumn->addWidget(again, 0, Qt::AlignCenter);
    failedColumn->addStretch();
    pages_->addWidget(failed);
    column->addWidget(pages_, 1);
    refresh();
}

void DeskSessionView::showFace(UiKit& kit, const BotLook& look) {
    if (face_) return;
    BotViewInput input;
    input.look = look;
    input.key = botKey_;
    input.size = 56;
    input.animated = true;
    auto* face = new BotView(kit, input, openingColumn_->parentWidget());
    face->setFixedSize(56, 56);
    face->setObjectName(QStringLiteral("desk.face"));
    // Above the words, under the space that centres the stack.
    openingColumn_->insertWidget(1, face, 0, Qt::AlignHCenter);
    face_ = face;
}

QString DeskSessionView::title() const { return machineName_.value_or(QStringLiteral("Computer")); }

void DeskSessionView::refresh() {
    titleLabel_->setText(title());
    more_->setVisible(phase_ == Phase::open);
    pages_->setCurrentIndex(phase_ == Phase::opening ? openingPage : phase_ == Phase::open ? openPage : failedPage);
    const QString name = machineName_.value_or(QStringLiteral("the computer"));
    openingText_->setText((settingUp_ ? QStringLiteral("Setting up ") : QStringLiteral("Opening ")) + name);
    openingHint_->setVisible(settingUp_);
    failedText_->setText(problem_.value_or(machineName_.value_or(QStringLiteral("The computer")) + QStringLiteral(" did not open.")));
    Q_EMIT changed();
}

void DeskSessionView::open() {
    ++generation_;
    phase_ = Phase::opening;
    problem_.reset();
    refresh();
    if (sessions_) {
        const QStringList held = sessions_->machines(botKey_);
        if (!held.isEmpty() && sessions_->find(botKey_, held.first())) {
            liveMachine_ = held.first();
            if (!machineName_) machineName_ = QStringLiteral("Computer");
            phase_ = Phase::open;
            refresh();
            return;
        }
    }
    // This view's own scope: closing the sheet aborts the ticket request under way.
    if (!scope_ || scope_->closed()) {
        if (scope_) scope_->deleteLater();
        scope_ = new RequestScope(this);
        // The account's end closes it too.
        if (RequestScope* account = api_.links().scope) connect(account, &QObject::destroyed, scope_, &RequestScope::close);
    }
    API::Links links = api_.links();
    links.scope = scope_;
    links.scoped = true;
    const API api(api_.base(), api_.tokens(), links);
    [](QPointer<DeskSessionView> self, QPointer<DeskSessions> sessions, API api, QString botKey, int retryMs,
       int generation) -> QCoro::Task<> {
        // The sheet may go while this runs (or a newer run replace it): the run stops then, before any
        // viewer is started.
        auto viewGone = [&] { return !self || generation != self->generation_; };
        for (int tries = 0;; ++tries) {
            std::optional<DeskTicket> ticket;
            std::optional<QString> problem;
            bool askAgain = false;
            try {
                ticket = co_await api.requestDeskSession<DeskTicket>(QJsonValue(QJsonObject()), 15);
                if (!ticket->pageURL(api.links().deskSession)) throw APIError::badResponse();
            } catch (const APIError& error) {
                ticket.reset();
                askAgain = settingUpAnswer(error) && tries != 11;
                if (!askAgain) problem = failureText(error);
            } catch (const Failure& failure) {
                problem = failure.text();
            } catch (const std::exception& error) {
                problem = QString::fromUtf8(error.what());
            }
            if (askAgain) {
                // The desk service is still setting the computer up: ask again in a moment.
                if (viewGone()) co_return;
                self->settingUp_ = true;
                self->refresh();
                QTimer wait;
                wait.setSingleShot(true);
                wait.start(retryMs);
                co_await wait;
                if (viewGone()) co_return;
                continue;
            }
            if (viewGone()) co_return;
            const DeskSessions::Live* live = nullptr;
            bool missingViewer = false;
            if (ticket && sessions) {
                live = sessions->start(botKey, ticket->machine, *ticket->pageURL(api.links().deskSession));
                missingViewer = !live;
            }
            if (viewGone()) co_return;
            self->settingUp_ = false;
            if (ticket) self->machineName_ = ticket->name ? ticket->name : self->machineName_ ? self->machineName_ : QStringLiteral("Computer");
            if (live) {
                self->liveMachine_ = ticket->machine;
                self->phase_ = Phase::open;
            } else {
                self->problem_ = missingViewer ? viewerMissing : problem;
                self->phase_ = Phase::failed;
            }
            self->refresh();
            co_return;
        }
    }(this, sessions_, api, botKey_, retryMs_, generation_);
}

void DeskSessionView::reconnect() {
    if (sessions_ && liveMachine_) sessions_->end(botKey_, *liveMachine_);
    liveMachine_.reset();
    open();
}

void DeskSessionView::endSession() {
    if (sessions_ && liveMachine_) sessions_->end(botKey_, *liveMachine_);
    liveMachine_.reset();
    Q_EMIT closeRequested();
}

#include "moc_DeskSessionView.cpp"
