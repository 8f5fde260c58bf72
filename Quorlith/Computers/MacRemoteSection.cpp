/*
 * Shows whether this computer can take work, and lets the user set its highest job mode, send work
 * here first and open the routing editor. The state combines the desk model's phase with engines_,
 * the answer of a scan started when the section is shown, so update() runs on model changes and
 * after a scan. Sending work here first is an account request: makeDefault() raises
 * makingDefault_, and sendDefault() lowers it and leaves the outcome in defaultWords_ for update()
 * to show.
 */
#include "Quorlith/Computers/MacRemoteSection.h"

#include "Quorlith/Computers/DeskBadge.h"
#include "Quorlith/Computers/RoutingSheet.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Navigator.h"
#include "Quorlith/Platform/Failure.h"
#include "Quorlith/Service/APIError.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/Computers/DeskModel.h"
#include "Quorlith/Stores/Computers/EngineScan.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

// The order matters beyond the picker, because capWords() falls back to an entry by its index. The
// list is built on the first call and lives until the program ends, so the reference stays valid.
const QList<MacRemoteSection::Mode>& MacRemoteSection::modes() {
    static const QList<Mode> all{
        {QStringLiteral("recon"), QStringLiteral("Recon: reads and plans only"),
         QStringLiteral("Jobs here only read and plan. Anything that would change a file is refused.")},
        {QStringLiteral("clearance"), QStringLiteral("Clearance: asks before any change"),
         QStringLiteral("Jobs here ask before they change anything.")},
        {QStringLiteral("command"), QStringLiteral("Command: edits in your folders"),
         QStringLiteral("Jobs here can edit inside the folders you granted. A job that asks for more runs at this level.")},
        {QStringLiteral("full_ops"), QStringLiteral("Full ops: no prompts"),
         QStringLiteral("Jobs here run without asking. Only for a computer you trust with everything in its folders.")},
    };
    return all;
}

QString MacRemoteSection::capWords(const QString& cap) {
    for (const Mode& mode : modes())
        if (mode.id == cap) return mode.words;
    // An id that matches no mode gets the words of index 2, "command". Inserting or moving entries
    // above it changes this fallback.
    return modes().at(2).words;
}

// The phase is judged first, and the tools count only when it is online or working: a paused desk
// with no signed-in tool is paused, not needsAI.
MacRemoteSection::RemoteState MacRemoteSection::remoteState(DeskStatus::Phase phase, const QList<Engine>& engines) {
    switch (phase) {
    case DeskStatus::Phase::notConnected:
    case DeskStatus::Phase::connecting:
    case DeskStatus::Phase::revoked: return RemoteState::offline;
    case DeskStatus::Phase::paused: return RemoteState::paused;
    case DeskStatus::Phase::online:
    case DeskStatus::Phase::working: break;
    }
    // One signed-in tool is enough. A tool whose state is unknown counts as signed out.
    for (const Engine& engine : engines)
        if (engine.signedIn.value_or(false)) return RemoteState::online;
    // An empty list ends here too, as it does for an online desk before the first scan has
    // answered.
    return RemoteState::needsAI;
}

MacRemoteSection::MacRemoteSection(DeskNeeds needs, QWidget* parent) : QWidget(parent), needs_(std::move(needs)) {
    setObjectName(QStringLiteral("mac.remote"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* stateRow = new QHBoxLayout;
    stateRow->addWidget(new QLText(QStringLiteral("State"), QLFont::body(), QLText::Tone::primary, 1, this), 1);
    state_ = new DeskBadge("circle", QStringLiteral("Offline"), [] { return Color::secondary(); }, QLFont::body(), this);
    state_->setObjectName(QStringLiteral("mac.remote.state"));
    stateRow->addWidget(state_);
    column->addLayout(stateRow);

    needsAI_ = new QLText(QStringLiteral("Online, but no AI app here is signed in. Sign one in below, or add an API key in quorlith."),
                          QLFont::caption(), QLText::Tone::secondary, 0, this);
    needsAI_->setObjectName(QStringLiteral("mac.remote.needsAI"));
    column->addWidget(needsAI_);

    defaultRow_ = new QWidget(this);
    auto* defaultColumn = new QVBoxLayout(defaultRow_);
    defaultColumn->setContentsMargins(0, 0, 0, 0);
    defaultColumn->setSpacing(4);
    // While the request runs its spinner stands in the button's own label.
    default_ = new QLOutlineCapsuleButton(QStringLiteral("Send work here first"), defaultRow_);
    default_->setObjectName(QStringLiteral("mac.remote.default"));
    defaultColumn->addWidget(default_, 0, Qt::AlignLeft);
    defaultWordsText_ = new QLText(QString(), QLFont::caption(), QLText::Tone::secondary, 0, defaultRow_);
    defaultWordsText_->setObjectName(QStringLiteral("mac.remote.defaultWords"));
    defaultColumn->addWidget(defaultWordsText_);
    column->addWidget(defaultRow_);

    QList<QLPicker::Choice> choices;
    for (const Mode& mode : modes()) choices.append({mode.choice, mode.id});
    cap_ = new QLPicker(QStringLiteral("Highest mode here"), choices, needs_.desk.modeCap(), this);
    cap_->setObjectName(QStringLiteral("mac.remote.cap"));
    column->addWidget(cap_);
    capWords_ = new QLText(capWords(needs_.desk.modeCap()), QLFont::caption(), QLText::Tone::secondary, 0, this);
    capWords_->setObjectName(QStringLiteral("mac.remote.capWords"));
    column->addWidget(capWords_);

    routingButton_ = new QLOutlineCapsuleButton(QStringLiteral("Which AI runs where"), this);
    routingButton_->setObjectName(QStringLiteral("mac.remote.routing"));
    column->addWidget(routingButton_, 0, Qt::AlignLeft);

    connect(default_, &QAbstractButton::clicked, this, &MacRemoteSection::makeDefault);
    connect(routingButton_, &QAbstractButton::clicked, this, &MacRemoteSection::openRouting);
    connect(cap_, &QLPicker::selectionChanged, this, [this](const QVariant& value) {
        // The choice is written at once; the runner reads it before each job.
        needs_.desk.setModeCap(value.toString());
        // The words follow the choice here directly, without relying on a signal from the model.
        capWords_->setText(capWords(value.toString()));
    });
    connect(&needs_.desk, &DeskModel::changed, this, &MacRemoteSection::update);
    // Brings the parts built with starting values, such as the "Offline" badge, in line with the
    // model before the section is first seen.
    update();
}

// Worked out on each call from the current phase and the last scan's tools; no result is stored
// that could go stale.
MacRemoteSection::RemoteState MacRemoteSection::state() const { return remoteState(needs_.desk.phase(), engines_); }

// Redraws the section from the model and the members. It hides QWidget::update(), so calling it
// here does not by itself request a repaint.
void MacRemoteSection::update() {
    switch (state()) {
    case RemoteState::online: state_->set("circle.fill", QStringLiteral("Online"), [] { return Color::positive(); }); break;
    case RemoteState::needsAI:
        state_->set("exclamationmark.circle", QStringLiteral("Needs AI"), [] { return Color::caution(); });
        break;
    case RemoteState::offline: state_->set("circle", QStringLiteral("Offline"), [] { return Color::secondary(); }); break;
    case RemoteState::paused: state_->set("pause.circle", QStringLiteral("Paused"), [] { return Color::secondary(); }); break;
    }
    needsAI_->setVisible(state() == RemoteState::needsAI);
    // Without a machine name makeDefault() has nothing to send, so the button and its words are
    // hidden together.
    defaultRow_->setVisible(needs_.desk.machineName().has_value());
    default_->setEnabled(!makingDefault_);
    default_->setBusy(makingDefault_);
    defaultWordsText_->setText(defaultWords_.value_or(QString()));
    defaultWordsText_->setVisible(defaultWords_.has_value());
    // Another screen may have changed the mode meanwhile.
    const QString cap = needs_.desk.modeCap();
    if (cap_->selection().toString() != cap) {
        // Blocked so that a selectionChanged from this call cannot write the mode back to the
        // model from within its own change handling.
        const QSignalBlocker quiet(cap_);
        cap_->setSelection(cap);
    }
    capWords_->setText(capWords(cap));
}

void MacRemoteSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Restoring a minimised window is a spontaneous show and starts no scan.
    if (!event->spontaneous()) runScan(this);
}

// Holds the section by guarded pointer, since it can be destroyed during the wait; the test after
// the wait must come before any use of a member.
QCoro::Task<> MacRemoteSection::runScan(QPointer<MacRemoteSection> self) {
    QPointer<EngineScan> scan(&self->needs_.engines);
    const QList<Engine> found = co_await scan->engines(false);
    if (!self) co_return;
    self->engines_ = found;
    self->update();
    Q_EMIT self->scanned();
}

void MacRemoteSection::makeDefault() {
    const std::optional<QString> machine = needs_.desk.machineName();
    // The second test ignores a press while a request is still running.
    if (!machine || makingDefault_) return;
    // Raised before sendDefault(), which runs at once up to its first wait. With no account it
    // finishes inside the call and lowers the flag; raising it afterwards would leave the button
    // busy for good.
    makingDefault_ = true;
    update();
    sendDefault(this, *machine);
}

// The machine name is taken by value because the caller's copy is gone by the time the request
// ends.
QCoro::Task<> MacRemoteSection::sendDefault(QPointer<MacRemoteSection> self, QString machine) {
    QString words;
    try {
        AccountSession* account = self->needs_.window.account();
        // Thrown into the handlers below, so a missing account ends as words under the button,
        // just as a failed request does.
        if (!account) throw APIError::noSession();
        co_await DeskModel::makePreferred(account->api(), machine);
        words = defaultDone;
    } catch (const Failure& failure) {
        words = failure.text();
    } catch (...) {
        // Catching everything else keeps an exception from skipping the lines below that free the
        // button.
        words = APIError::server(0, QString()).text();
    }
    // Stands after the handlers, so it covers success and failure alike; until here the outcome is
    // held in a local.
    if (!self) co_return;
    // Replaces the words of an earlier attempt, which stay visible while a new request runs.
    self->defaultWords_ = words;
    self->makingDefault_ = false;
    self->update();
    Q_EMIT self->defaultSettled();
}

void MacRemoteSection::openRouting() {
    if (routing_) return;
    // The editor is made without a parent and handed to the sheet.
    QWidget* editor = needs_.window.page(Route::of(Route::Kind::routing), nullptr);
    auto* sheet = new RoutingSheet(editor, QStringLiteral("mac.remote.routing"), this);
    // Set for both ways of presenting, so a closed sheet is destroyed instead of lingering as a
    // child of this section.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    routing_ = sheet;
    if (needs_.window.account()) needs_.window.presentSheet(sheet, this);
    else QLSheetCard::present(*sheet);
}

#include "moc_MacRemoteSection.cpp"
