/*
 * Shows proposed fixes for failed runs and carries the user's answer to them back to the
 * HealCache. HealInline shows the proposal the cache holds for its job, ChangedInstructionsSheet
 * puts new instructions before the user ahead of approval, and HealSection lists the proposals
 * still waiting, each in a row with its own HealInline. The cache is the shared state: views
 * redraw on its changed signal and look the proposal up again before acting. Only the sheet keeps
 * a copy, because it has to compare what was read with what the cache holds at the press.
 */
#include "Quorlith/Automations/HealInline.h"

#include "Quorlith/Automations/ToolPagePieces.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FormSheetBar.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Stores/Tools/HealCache.h"
#include "Quorlith/Views/QLTip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

// Whatever isMissing does not report counts as offered, so a proposal need not wait for the
// feature to be confirmed.
bool offered(const ServerFeatures& features) { return !features.isMissing(ServerFeatures::Feature::heal); }

// Puts an icon beside a text and hands both back through icon and shown for callers that change
// them later. The icon's colour reaches the words only with the primary tone: the cause gets
// caution-coloured words, while "Dismissed" keeps its secondary tone.
QWidget* labelLine(SymbolName symbol, const QColor& color, const QString& text, const QFont& font, QLText::Tone tone,
                   QWidget* parent, QLGlyph** icon = nullptr, QLText** shown = nullptr) {
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* glyph = new QLGlyph(symbol, 13, false, line);
    glyph->setColor(color);
    row->addWidget(glyph, 0, Qt::AlignTop);
    auto* words = new QLText(text, font, tone, 0, line);
    if (tone == QLText::Tone::primary && color != Color::ink()) words->setColor(color);
    row->addWidget(words, 1);
    line->setAccessibleName(text);
    if (icon) *icon = glyph;
    if (shown) *shown = words;
    return line;
}

}  // namespace

HealInline::HealInline(HealCache& cache, ServerFeatures& features, std::optional<QString> jobID, std::function<void()> openConnections,
                       QWidget* parent)
    : QWidget(parent), cache_(cache), features_(features), jobID_(std::move(jobID)), openConnections_(std::move(openConnections)) {
    setObjectName(QStringLiteral("heal.inline"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);
    cause_ = labelLine(SymbolName("wrench.and.screwdriver"), Color::caution(), QString(), QLFont::subheadline(), QLText::Tone::primary, this,
                       &causeIcon_, &causeText_);
    cause_->setObjectName(QStringLiteral("heal.cause"));
    column->addWidget(cause_);
    words_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, this);
    words_->setObjectName(QStringLiteral("heal.words"));
    column->addWidget(words_);
    status_ = new QLText(QString(), QLFont::caption(), QLText::Tone::tertiary, 0, this);
    status_->setObjectName(QStringLiteral("heal.status"));
    column->addWidget(status_);

    buttons_ = new QWidget(this);
    auto* row = new QHBoxLayout(buttons_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* first = new QLInkCapsuleButton(QStringLiteral("Approve fix"), buttons_);
    first->setObjectName(QStringLiteral("heal.approve"));
    first->setControlSize(QLControlSize::small);
    first->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(first, &QAbstractButton::clicked, this, &HealInline::approvePressed);
    approve_ = first;
    auto* second = new QLCapsuleButton(QLCapsuleButton::Look::glass, QStringLiteral("Dismiss"), buttons_);
    second->setObjectName(QStringLiteral("heal.dismiss"));
    second->setAccessibleName(QStringLiteral("Dismiss"));
    second->setControlSize(QLControlSize::small);
    second->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(second, &QAbstractButton::clicked, this, &HealInline::dismiss);
    dismiss_ = second;
    row->addWidget(first, 1);
    row->addWidget(second, 1);
    column->addWidget(buttons_);
    approved_ = labelLine(SymbolName("checkmark.circle.fill"), Color::positive(), QString(), QLFont::caption(), QLText::Tone::primary, this,
                          nullptr, &approvedText_);
    approved_->setObjectName(QStringLiteral("heal.approved"));
    column->addWidget(approved_);
    dismissed_ = labelLine(SymbolName("xmark.circle"), Color::secondary(), QStringLiteral("Dismissed"), QLFont::caption(),
                           QLText::Tone::secondary, this);
    dismissed_->setObjectName(QStringLiteral("heal.dismissed"));
    column->addWidget(dismissed_);

    connect(&cache_, &HealCache::changed, this, &HealInline::rebuild);
    connect(&features_, &ServerFeatures::changed, this, &HealInline::rebuild);
    // Comes after all the parts exist, because rebuild uses them without checking.
    rebuild();
    // Placed means loaded, whether or not a proposal for this job is known yet (the view stays hidden
    // until one is): the shared list is what tells. Next turn of the loop, once the host placed it.
    QTimer::singleShot(0, this, [this] {
        if (offered(features_)) cache_.load(false);
    });
}

// Draws the whole view from the cache, so it can be run again at any time. With no proposal, or
// with the feature missing, the view hides and its labels keep their last text until a proposal
// returns.
void HealInline::rebuild() {
    const std::optional<QLHealProposal> proposal = offered(features_) ? cache_.proposal(jobID_) : std::nullopt;
    setVisible(proposal.has_value());
    const bool working = proposal && proposal->diagnoseState == QLatin1String("working");
    const bool pulsing = working && !QLMotion::reduceMotion();
    // Done ahead of the early return below, so a view that hides does not leave an endless
    // animation running. With reduced motion the stethoscope still shows, but without a pulse.
    if (!pulsing && pulse_) {
        pulse_->stop();
        pulse_->deleteLater();
        pulse_ = nullptr;
    }
    if (!proposal) return;

    causeIcon_->setName(working ? SymbolName("stethoscope") : SymbolName("wrench.and.screwdriver"));
    // A stopped pulse may have left the icon half faded, so the full colour is set again; a
    // running pulse sets the colour itself.
    if (!pulsing) causeIcon_->setColor(Color::caution());
    causeText_->setText(proposal->cause);
    cause_->setAccessibleName(proposal->cause);
    // A pulse already running is kept, so further cache changes do not start it over.
    if (pulsing && !pulse_) {
        // The stethoscope pulses while the user's own model reads the run.
        auto* pulse = new QVariantAnimation(causeIcon_);
        // The opacity falls from 1.0 to 0.35 at 600 ms and is back at 1.0 at 1200 ms; at 300 ms it
        // is halfway down, at 0.675. Start and end are equal, so the endless repeat has no jump.
        pulse->setStartValue(1.0);
        pulse->setKeyValueAt(0.5, 0.35);
        pulse->setEndValue(1.0);
        pulse->setDuration(1200);
        pulse->setLoopCount(-1);
        // The icon is both the animation's parent and the connection's context, so neither can
        // touch it after it is deleted.
        QLGlyph* icon = causeIcon_;
        connect(pulse, &QVariantAnimation::valueChanged, icon, [icon](const QVariant& value) {
            QColor color = Color::caution();
            color.setAlphaF(value.toDouble());
            icon->setColor(color);
        });
        pulse->start();
        pulse_ = pulse;
    }
    words_->setText(proposal->fix.words);
    words_->setAccessibleName(proposal->fix.words);

    std::optional<QString> status;
    // A running diagnosis outranks the note about who proposed the fix; with neither, the line is
    // hidden.
    if (working) status = QStringLiteral("Your own model is reading the run for a better fix.");
    else if (proposal->by == QLatin1String("agent") && proposal->model)
        status = QStringLiteral("Proposed by your bot on ") + *proposal->model + QLatin1Char('.');
    status_->setText(status.value_or(QString()));
    status_->setAccessibleName(status.value_or(QString()));
    status_->setVisible(status.has_value());

    const bool proposed = proposal->state == QLatin1String("proposed");
    const bool approved = proposal->state == QLatin1String("approved");
    buttons_->setVisible(proposed);
    approved_->setVisible(approved);
    // Any state other than proposed or approved reads as "Dismissed", including one this code does
    // not know.
    dismissed_->setVisible(!proposed && !approved);
    if (approved) {
        approvedText_->setText(proposal->note.value_or(QStringLiteral("Fix approved.")));
        approved_->setAccessibleName(approvedText_->text());
    }
    if (proposed) {
        const bool busy = cache_.isBusy(proposal->id);
        // Only the label differs: a reconnect goes through approve like other fixes, and
        // finishAction opens the connections if the cache's answer asks for it.
        const bool reconnect = proposal->fix.kind == QLatin1String("reconnect");
        approve_->setText(reconnect ? QStringLiteral("Reconnect") : QStringLiteral("Approve fix"));
        approve_->setAccessibleName(approve_->text());
        approve_->setEnabled(!busy);
        dismiss_->setEnabled(!busy);
    }
}

// Changed instructions go through the sheet first; other kinds are approved at once. The proposal
// is looked up anew, because the cache may have changed since the button was drawn.
void HealInline::approvePressed() {
    const std::optional<QLHealProposal> proposal = cache_.proposal(jobID_);
    if (!proposal || cache_.isBusy(proposal->id)) return;
    if (proposal->fix.kind == QLatin1String("change_instructions")) {
        // One sheet at a time; a sheet that has closed but still awaits deletion does not block a
        // new one.
        if (sheet_ && sheet_->isVisible()) return;
        // The id is copied into the callback, so approveShown learns which proposal the user was
        // shown. The guard is needed because the sheet's parent is the window, so the sheet can
        // outlive this view.
        auto* sheet = new ChangedInstructionsSheet(cache_, *proposal, [guard = QPointer<HealInline>(this), id = proposal->id] {
            if (guard) guard->approveShown(id);
        }, window());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet_ = sheet;
        if (present) present(sheet);
        else QLSheetCard::present(*sheet);
        return;
    }
    approve();
}

// Called from the sheet's confirm. It approves only if the job's current proposal is still the one
// with this id.
void HealInline::approveShown(const QString& id) {
    const std::optional<QLHealProposal> proposal = cache_.proposal(jobID_);
    if (!proposal || cache_.isBusy(proposal->id)) return;
    // confirm calls this before it accepts, so the sheet is still visible here and an immediate
    // approvePressed would stop at its visibility check.
    if (proposal->id != id) {
        // Instructions nobody read are never approved: the proposal that replaced the one shown is
        // shown, once the sheet that showed the old one has closed.
        QTimer::singleShot(0, this, [guard = QPointer<HealInline>(this)] {
            if (guard) guard->approvePressed();
        });
        return;
    }
    approve();
}

void HealInline::approve() {
    const std::optional<QLHealProposal> proposal = cache_.proposal(jobID_);
    if (!proposal || cache_.isBusy(proposal->id)) return;
    // The request goes on after this function returns, so its values are parameters, which the
    // coroutine copies into its own frame. The view may be deleted meanwhile and is checked
    // through QPointer; the cache is a plain pointer and has to outlive the request.
    [](QPointer<HealInline> self, HealCache* cache, QString id) -> QCoro::Task<> {
        std::optional<QString> open = co_await cache->act(id, true);
        if (self) self->finishAction(std::move(open), true);
    }(this, &cache_, proposal->id);
}

// Needs no sheet, whatever the kind of fix: it is the same request as an approval, with false in
// place of true.
void HealInline::dismiss() {
    const std::optional<QLHealProposal> proposal = cache_.proposal(jobID_);
    if (!proposal || cache_.isBusy(proposal->id)) return;
    [](QPointer<HealInline> self, HealCache* cache, QString id) -> QCoro::Task<> {
        std::optional<QString> open = co_await cache->act(id, false);
        if (self) self->finishAction(std::move(open), false);
    }(this, &cache_, proposal->id);
}

// open names where the user should go next, if anywhere. An empty optional equals no text, so
// without an answer nothing opens, and neither does a dismissal open anything.
void HealInline::finishAction(std::optional<QString> open, bool approved) {
    // A failed action leaves the buttons as they were, enabled again by the cache's change; its text
    // stays in the cache and is not shown here.
    if (approved && open == QLatin1String("connections") && openConnections_) openConnections_();
}

// Keeps its own copy of the proposal, the text the user is reading, so a change in the cache does
// not alter it unnoticed. Sending the approval is left to the callback; the sheet only decides
// when to call it.
ChangedInstructionsSheet::ChangedInstructionsSheet(HealCache& cache, QLHealProposal proposal, std::function<void()> approve, QWidget* parent)
    : QDialog(parent), cache_(cache), proposal_(std::move(proposal)), approve_(std::move(approve)) {
    setObjectName(QStringLiteral("heal.sheet"));
    setWindowTitle(QStringLiteral("Approve fix"));
    setAccessibleName(QStringLiteral("Approve fix"));
    setWindowModality(Qt::WindowModal);
    resize(520, 460);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const FormSheetBar bar = makeFormSheetBar(*this, QStringLiteral("Approve"), SymbolName("checkmark"));
    bar.cancel->setObjectName(QStringLiteral("heal.sheet.cancel"));
    QLButton* approveButton = bar.action;
    approveButton->setObjectName(QStringLiteral("heal.sheet.approve"));
    approveButton->setDefault(true);
    connect(approveButton, &QAbstractButton::clicked, this, &ChangedInstructionsSheet::confirm);
    approveButton_ = approveButton;
    outer->addWidget(bar.bar);

    auto* form = new QLForm(this);
    form->setAccessibleName(QStringLiteral("Approve fix"));
    cause_ = new QLText(proposal_.cause, QLFont::body(), QLText::Tone::primary, 0);
    cause_->setAccessibleName(proposal_.cause);
    form->addSection(QStringLiteral("What went wrong"), {cause_});
    auto* instructions = new QWidget;
    auto* lines = new QVBoxLayout(instructions);
    lines->setContentsMargins(0, 0, 0, 0);
    prompt_ = new QLabel(proposal_.fix.prompt.value_or(QString()), instructions);
    prompt_->setFont(QLFont::callout());
    prompt_->setWordWrap(true);
    // The instructions appear character for character: anything in them that looks like markup is
    // shown, not rendered, so nothing drops out of what the user reads.
    prompt_->setTextFormat(Qt::PlainText);
    prompt_->setObjectName(QStringLiteral("heal.sheet.prompt"));
    prompt_->setAccessibleName(prompt_->text());
    prompt_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The form's row slot sizes a label by its hint: the instructions take the column's width instead.
    prompt_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    prompt_->setMinimumWidth(420);
    instructions->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    lines->addWidget(prompt_);
    changedNote_ = new QLText(QStringLiteral("The instructions changed. Read them, then approve."), QLFont::footnote(), QLText::Tone::red, 0,
                              instructions);
    changedNote_->setObjectName(QStringLiteral("heal.sheet.changed"));
    changedNote_->hide();
    lines->addWidget(changedNote_);
    form->addSection(QStringLiteral("New instructions"), {instructions},
                     QStringLiteral("Approving runs it once more with these instructions. The failed run stays as it was, and anything "
                                    "it would send still asks you first."));
    outer->addWidget(form, 1);
    connect(&cache_, &HealCache::changed, this, &ChangedInstructionsSheet::follow);
    // The cache may already be busy with this proposal, so the button is set without waiting for a
    // first signal.
    follow();
}

// Keeps only the Approve button in step; new text is left to confirm, so the words do not change
// while they are being read. If the cache no longer holds the id, the button keeps its last state.
void ChangedInstructionsSheet::follow() {
    // The proposal as the cache holds it now, by id.
    for (const QLHealProposal& current : cache_.proposals()) {
        if (current.id != proposal_.id) continue;
        approveButton_->setEnabled(current.state == QLatin1String("proposed") && !cache_.isBusy(current.id));
        return;
    }
}

// Compares the copy on screen with the cache at the moment of the press. If the copy says A and
// the cache now says B, this press shows B and stops; the next one compares B with B and goes on.
// If the id is gone from the cache, the loop finds nothing and the callback runs, where
// approveShown makes its own check of the id.
void ChangedInstructionsSheet::confirm() {
    for (const QLHealProposal& current : cache_.proposals()) {
        if (current.id != proposal_.id) continue;
        if (current.fix.prompt != proposal_.fix.prompt || current.cause != proposal_.cause) {
            // What is approved must be what was read: show the new text and wait for a new press.
            proposal_ = current;
            cause_->setText(current.cause);
            prompt_->setText(current.fix.prompt.value_or(QString()));
            prompt_->setAccessibleName(prompt_->text());
            changedNote_->show();
            return;
        }
    }
    // Runs while the sheet is still open; accept then closes it, and the WA_DeleteOnClose set by
    // approvePressed deletes it.
    if (approve_) approve_();
    accept();
}

HealSection::HealSection(HealCache& cache, ServerFeatures& features, Preferences& preferences, std::function<void()> openConnections,
                         QWidget* parent)
    : QWidget(parent), cache_(cache), features_(features), preferences_(preferences), openConnections_(std::move(openConnections)) {
    setObjectName(QStringLiteral("heal.section"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new QLSectionHeader(QStringLiteral("Needs a fix"), std::nullopt, {}, this));
    column->addWidget(new QLTipRow(preferences_,
                                   {QLTip{QStringLiteral("fix"), QStringLiteral("A fix is ready"),
                                          QStringLiteral("Read the cause, then approve the fix or dismiss it. Nothing changes until you approve.")}},
                                   this));
    rows_ = new KeyedRows(KeyedRows::Look{Qt::Vertical, 12, -1}, this);
    column->addWidget(rows_);
    column->addWidget(new QLText(QStringLiteral("quorlith read each failed run and proposes one fix. Nothing changes until you approve it."),
                                 QLFont::footnote(), QLText::Tone::secondary, 0, this));
    connect(&cache_, &HealCache::changed, this, &HealSection::rebuild);
    // The cache may already hold proposals from an earlier load, so the rows are filled without
    // waiting for a signal.
    rebuild();
    QTimer::singleShot(0, this, [this] {
        if (offered(features_)) cache_.load(false);
    });
}

namespace {

// A proposal under its job's title.
class HealRow final : public QWidget {
public:
    // The inline view is given the job's id and not the proposal, so it looks the proposal up in
    // the cache by itself.
    HealRow(HealCache& cache, ServerFeatures& features, const QLHealProposal& p, const std::function<void()>& openConnections) {
        setObjectName(QStringLiteral("heal.row.") + p.id);
        auto* lines = new QVBoxLayout(this);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(4);
        title_ = new QLText(p.jobTitle, QLFont::body(QFont::Medium), QLText::Tone::primary, 2, this);
        lines->addWidget(title_);
        lines->addWidget(new HealInline(cache, features, p.jobId, openConnections, this));
    }
    // Only the title belongs to the row; cause, status and buttons are redrawn by the HealInline
    // inside it.
    void setProposal(const QLHealProposal& p) { title_->setText(p.jobTitle); }

private:
    QLText* title_;
};

}  // namespace

// Collects the proposals still open, in the cache's order, and hides the whole section, heading
// and tip included, when there are none. A row's key joins the proposal's id and its job's id: a
// proposal that moved to another job counts as a new row, because a HealInline keeps the job it
// was made with.
void HealSection::rebuild() {
    QList<QLHealProposal> open;
    if (!features_.isMissing(ServerFeatures::Feature::heal))
        for (const QLHealProposal& p : cache_.proposals())
            if (p.state == QLatin1String("proposed")) open << p;
    setVisible(!open.isEmpty());
    // Each row's inline view follows its own proposal; a proposal's row stays while it waits.
    rows_->setItems<HealRow>(
        open, [](const QLHealProposal& p) -> QString { return p.id + u'\n' + p.jobId; },
        [this](const QLHealProposal& p) { return new HealRow(cache_, features_, p, openConnections_); },
        [](HealRow* row, const QLHealProposal& p) { row->setProposal(p); });
}
