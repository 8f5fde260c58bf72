/*
 * Shows one connector in a window-modal sheet and runs its sign-in. The constructor turns the
 * connector's stage into a line of words and at most one button, which either calls the ask action
 * or enters connectNow(). From there a connector goes to the key action or into a coroutine that
 * requests a ticket, opens the provider's page, reloads the store and reports through finish().
 * Two members guard that coroutine: busy_ stops a second start while one is pending, and attempt_
 * lets a closed sheet disown the one still running.
 */
#include "Quorlith/Business/ConnectorDetailSheet.h"

#include "Quorlith/Business/ConnectorTile.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Platform/WebAuthSession.h"
#include "Quorlith/Stores/Business/ConnectorsStore.h"
#include "Quorlith/Wire/ConnectorStage.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QLabel>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {
const QString signInNotFinished = QStringLiteral("The sign-in did not finish.");

class StageDot final : public QWidget {
public:
    StageDot(QColor color, QWidget* parent) : QWidget(parent), color_(std::move(color)) { setFixedSize(7, 7); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(rect());
    }

private:
    QColor color_;
};
}  // namespace

// The connector is moved into connector_ in the initializer list, so the body reads the member and
// not the emptied parameter. The stage is read once here: finish() later replaces the words of the
// stage line, while the dot and the button keep what was chosen at opening.
ConnectorDetailSheet::ConnectorDetailSheet(ConnectorStatus connector, ConnectorsStore& store, WebAuthSession* web, Actions actions,
                                           QWidget* parent)
    : QDialog(parent), connector_(std::move(connector)), store_(&store), web_(web), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("connector.sheet"));
    setWindowTitle(connector_.name);
    setAccessibleName(connector_.name);
    setWindowModality(Qt::WindowModal);
    resize(440, 340);
    QLSheetCard::dress(*this);
    const ConnectorStageWords stage = connectorStageWords(connector_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new LogoView(connector_.id, 44, "puzzlepiece.extension", this));
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    auto* title = new QLText(connector_.name, QLFont::title3(QFont::DemiBold), QLText::Tone::primary, 2, this);
    title->setAccessibleName(connector_.name);
    names->addWidget(title);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    line->addWidget(new StageDot(ConnectorTile::dotColor(stage.stage), this), 0, Qt::AlignVCenter);
    stageLine_ = new QLText(stage.title, QLFont::subheadline(), QLText::Tone::secondary, 0, this);
    stageLine_->setObjectName(QStringLiteral("connector.said"));
    line->addWidget(stageLine_, 1);
    names->addLayout(line);
    header->addLayout(names, 1);
    column->addLayout(header);
    column->addWidget(new QLText(connector_.detail.value_or(connector_.summary), QLFont::body(), QLText::Tone::secondary, 0, this));
    if (stage.words) column->addWidget(new QLText(*stage.words, QLFont::callout(), QLText::Tone::primary, 0, this));
    column->addStretch(1);

    // Stays empty for a connected connector, and for one that needs setup when no ask action was
    // given. The sheet then has no button, which is why setBusy() tests action_ first.
    std::optional<QString> label;
    switch (stage.stage) {
    case ConnectorStage::connected: break;
    case ConnectorStage::needsSetup:
        if (actions_.onAsk) label = QStringLiteral("Ask ") + actions_.mainBotName + QStringLiteral(" to set this up");
        break;
    case ConnectorStage::needsSignIn: label = QStringLiteral("Connect"); break;
    case ConnectorStage::needsKey: label = QStringLiteral("Add the key"); break;
    case ConnectorStage::signInAgain: label = QStringLiteral("Sign in again"); break;
    }
    if (label) {
        // The ink capsule across the sheet, 44 high.
        action_ = new QLButton(*label, QLButtonStyle{QLButtonKind::primary, QLButtonSize::regular, true, 44}, this);
        action_->setAccessibleName(*label);
        if (stage.stage == ConnectorStage::needsSetup) {
            action_->setObjectName(QStringLiteral("connector.ask"));
            connect(action_, &QAbstractButton::clicked, this, [this] {
                if (actions_.onAsk) actions_.onAsk();
            });
        } else {
            action_->setObjectName(QStringLiteral("connector.connect"));
            // Three stages share this slot. connectNow() chooses between key entry and the web
            // sign-in by the connector's kind, not by the stage that gave the button its label.
            connect(action_, &QAbstractButton::clicked, this, &ConnectorDetailSheet::connectNow);
        }
        column->addWidget(action_);
    }
}

ConnectorDetailSheet::~ConnectorDetailSheet() {
    // An attempt still waiting ends with the sheet: no later callback can count for it.
    if (busy_ && web_) web_->cancel();
}

// QDialog brings accept(), reject() and the Escape key through here. Raising attempt_ makes a
// coroutine that resumes later fail its current() test, even if the sheet object outlives its
// closing.
void ConnectorDetailSheet::done(int result) {
    if (busy_ && web_) web_->cancel();
    ++attempt_;
    QDialog::done(result);
}

// The reloaded list outranks the query, so a connector now listed as connected gives "Connected"
// whatever the callback says. Otherwise the first "why" item decides: why=Access%20denied gives
// "Access denied", while a missing or empty one gives the general sentence.
QString ConnectorDetailSheet::outcome(const QUrl& callback, bool reloadedConnected) {
    if (reloadedConnected) return QStringLiteral("Connected");
    const QUrlQuery query(callback);
    for (const auto& item : query.queryItems(QUrl::FullyDecoded)) {
        if (item.first != QLatin1String("why")) continue;
        if (item.second.isEmpty()) break;
        // Shown as plain text and cut, so a page cannot fill the sheet with words of its choosing.
        return item.second.left(reasonLimit);
    }
    return signInNotFinished;
}

void ConnectorDetailSheet::setBusy(bool busy) {
    busy_ = busy;
    if (!action_) return;
    action_->setEnabled(!busy);
    action_->setOverlay(busy ? QLButton::Overlay::spinner : QLButton::Overlay::none);
    // The label is made transparent, not cleared, so its text is still there when the spinner
    // goes.
    action_->setLabelOpacity(busy ? 0 : 1);
}

// Ends an attempt. Without words the stage line keeps what it showed, as after a cancelled
// sign-in. Releasing busy_ belongs here: if it stayed set, the button would remain disabled and
// connectNow() would turn back at its first test.
void ConnectorDetailSheet::finish(std::optional<QString> said, bool connected) {
    if (said) {
        said_ = said;
        stageLine_->setText(*said);
    }
    if (connected) {
        ++connected_;
        if (actions_.haptics) actions_.haptics->success();
    }
    setBusy(false);
}

void ConnectorDetailSheet::connectNow() {
    if (busy_) return;
    if (connector_.kind != QLatin1String("oauth")) {
        if (actions_.onKey) actions_.onKey();
        return;
    }
    if (!store_) return;
    setBusy(true);
    // The lambda has no captures on purpose. It is a temporary that is gone after this statement,
    // while the coroutine's frame keeps its own copies of the parameters across each wait. The
    // QPointers turn null if the sheet, session or store is destroyed meanwhile.
    [](QPointer<ConnectorDetailSheet> self, int attempt, API api, QString id, QPointer<WebAuthSession> web,
       QPointer<ConnectorsStore> store) -> QCoro::Task<> {
        // To be tested after a wait and before self is used. Example: an attempt started as 3
        // finds attempt_ at 4 once done() has run, so it returns without touching the sheet.
        const auto current = [&] { return self && self->attempt_ == attempt; };
        QUrl callback;
        try {
            const OAuthTicket ticket = co_await ConnectorsStore::requestTicket(api, id);
            if (!current()) co_return;
            // StrictMode leaves a malformed address invalid where the tolerant default would try
            // to repair it, so the check below judges the address as it was sent.
            const QUrl page(ticket.url, QUrl::StrictMode);
            // The provider's page opens only over https, or on the service's own loopback origin in a
            // local setup; anything else is not a sign-in page.
            if (!page.isValid() || !API::acceptableDeskEndpoint(page, api.base())) {
                self->finish(std::nullopt, false);
                co_return;
            }
            // Thrown instead of handled on the spot, so that a missing session ends in the catch
            // clauses below like other errors.
            if (!web) throw WebAuthFailed(QStringLiteral("The sign-in page could not be opened."));
            const QString scheme = QStringLiteral("kov");
            callback = co_await web->authenticate(page, scheme);
        } catch (const WebAuthCancelled&) {
            if (current()) self->finish(std::nullopt, false);
            co_return;
        } catch (const Failure& failure) {
            if (current()) self->finish(failure.text(), false);
            co_return;
        } catch (...) {
            if (current()) self->finish(signInNotFinished, false);
            co_return;
        }
        if (!current()) co_return;
        // The answer to this pending sign-in is any address of the callback scheme, whatever its host and
        // path (the service's flow chooses them); its query says what happened, the list whether it worked.
        if (callback.scheme() != QLatin1String("kov")) {
            self->finish(signInNotFinished, false);
            co_return;
        }
        // The reload must come before the outcome, because the fresh list is what tells whether
        // the sign-in took effect. If the store is gone, connected stays false and the query alone
        // supplies the words.
        if (store) co_await store->load();
        if (!current()) co_return;
        bool connected = false;
        if (store)
            for (const ConnectorStatus& c : store->connectors())
                if (c.id == id) connected = connectorStageWords(c).stage == ConnectorStage::connected;
        // Example: a list that still shows the connector unconnected and a "why" of "Access
        // denied" put those words in the stage line, with no success haptic.
        self->finish(outcome(callback, connected), connected);
    }(this, attempt_, store_->api(), connector_.id, web_, store_);
}

#include "moc_ConnectorDetailSheet.cpp"
