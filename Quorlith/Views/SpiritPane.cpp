/*
 * Shows one bot's Spirit and the memory that all bots share, and lets the owner edit the first and
 * forget facts from the second. Each showing starts load(), which reads the Spirit, then the
 * memory, and stores replies and errors in members that render() turns into widgets. The showing_
 * counter and reads_ let a late reply be dropped instead of drawn. forget() deletes on the server
 * and then loads again, while edit() opens a sheet whose saved Spirit comes back through
 * takeSaved().
 */
#include "Quorlith/Views/SpiritPane.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Views/EditSpiritSheet.h"
#include "Quorlith/Views/QLTip.h"
#include "Quorlith/Wire/ServerText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A section's title: title 3 bold, a heading to assistive technology.
QLSectionHeader* sectionTitle(const QString& text, QWidget* parent) {
    auto* header = new QLSectionHeader(text, std::nullopt, {}, parent);
    header->titleLabel()->setFont(QLFont::title3(QFont::Bold));
    return header;
}

}  // namespace

namespace {

// | name / description ...  [trash] |, a divider under it, 8 apart as the section's lines are.
class FactRow final : public QWidget {
public:
    // The row starts blank and needs a set() call to get its fact. The forget action is fixed here
    // for the row's whole life, which works because rows are keyed by slug and set() only
    // refreshes what they show.
    explicit FactRow(std::function<void()> forget) {
        setObjectName(QStringLiteral("memory.row"));
        auto* rowLines = new QVBoxLayout(this);
        rowLines->setContentsMargins(0, 0, 0, 0);
        rowLines->setSpacing(8);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        name_ = new QLText(QString(), QLFont::subheadline(QFont::Medium), QLText::Tone::primary, 0, this);
        name_->setObjectName(QStringLiteral("memory.name"));
        texts->addWidget(name_);
        description_ = new QLText(QString(), QLFont::caption(), QLText::Tone::secondary, 0, this);
        texts->addWidget(description_);
        line->addLayout(texts, 1);
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("memory.forget"));
        button->setAutoRaise(true);
        button->setAccessibleName(QStringLiteral("Forget"));
        button->setToolTip(QStringLiteral("Forget"));
        // The symbol at the body size, its red redrawn when the appearance turns.
        const auto paintTrash = [button] {
            button->setIcon(QIcon(Glyphs::pixmap("trash", QLFont::body().pixelSize(), Color::red(), button->devicePixelRatioF())));
        };
        paintTrash();
        new AppearanceWatch(button, paintTrash);
        QObject::connect(button, &QToolButton::clicked, this, std::move(forget));
        line->addWidget(button, 0, Qt::AlignTop);
        rowLines->addLayout(line);
        rowLines->addWidget(new QLRowDivider(0, this));
    }

    void set(const QLMemoryFact& fact) {
        setProperty("slug", fact.slug);
        name_->setText(fact.name);
        // A missing description and an empty one are treated alike: the label is hidden, so the
        // row shrinks to its name. Its text is cleared as well, because a kept row may have had a
        // description before.
        const bool described = fact.description && !fact.description->isEmpty();
        description_->setVisible(described);
        description_->setText(described ? *fact.description : QString());
    }

private:
    QLText* name_;
    QLText* description_;
};

}  // namespace

SpiritPane::SpiritPane(API api, QString agentID, QString botName, Preferences& preferences, QWidget* parent)
    : QWidget(parent), api_(std::move(api)), agentID_(std::move(agentID)), botName_(std::move(botName)), preferences_(preferences), tip_(preferences) {
    setObjectName(QStringLiteral("spirit.pane"));
    // The widgets must exist before render() touches them. Nothing is read from the server yet;
    // that waits for the first show event.
    setupContent();
    render();
}

QString SpiritPane::spiritPath(const QString& agentID) {
    // The ID is encoded so that a character such as & stays part of the value and doesn't begin
    // another parameter. forgetPath() does the same for the slug.
    return QStringLiteral("/api/world/spirit?agent=") + API::encodeQueryValue(agentID);
}

QString SpiritPane::forgetPath(const QString& slug) {
    return QStringLiteral("/api/world/memory?slug=") + API::encodeQueryValue(slug);
}

void SpiritPane::setupContent() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    // The tip: the app's inline tip card, with no arrow.
    tipView_ = new QLTipRow(preferences_, {SpiritTip::tip()}, this);
    tipView_->setObjectName(QStringLiteral("spirit.tip"));
    layout->addWidget(tipView_);

    // The spirit.
    auto* spirit = new QWidget(this);
    auto* spiritLines = new QVBoxLayout(spirit);
    spiritLines->setContentsMargins(0, 0, 0, 0);
    spiritLines->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(sectionTitle(QStringLiteral("Spirit"), spirit), 0, Qt::AlignVCenter);
    header->addStretch(1);
    editButton_ = new QLCapsuleButton(QLCapsuleButton::Look::glass, QStringLiteral("Edit Spirit"), spirit);
    editButton_->setControlSize(QLControlSize::small);
    editButton_->setFont(QLFont::subheadline(QFont::Medium));
    editButton_->setObjectName(QStringLiteral("spirit.edit"));
    editButton_->setSymbol(SymbolName("pencil"));
    connect(editButton_, &QAbstractButton::clicked, this, [this]() { edit(); });
    header->addWidget(editButton_, 0, Qt::AlignVCenter);
    spiritLines->addLayout(header);
    spiritText_ = new QLText(QString(), QLFont::subheadline(), QLText::Tone::primary, 0, spirit);
    spiritText_->setObjectName(QStringLiteral("spirit.text"));
    spiritLines->addWidget(spiritText_);
    changed_ = new QLText(QString(), QLFont::caption2(), QLText::Tone::tertiary, 0, spirit);
    changed_->setObjectName(QStringLiteral("spirit.changed"));
    spiritLines->addWidget(changed_);
    empty_ = new QLText(QString(), QLFont::subheadline(), QLText::Tone::secondary, 0, spirit);
    empty_->setObjectName(QStringLiteral("spirit.empty"));
    spiritLines->addWidget(empty_);
    errorText_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, spirit);
    errorText_->setObjectName(QStringLiteral("spirit.error"));
    spiritLines->addWidget(errorText_);
    layout->addWidget(spirit);

    // The memory.
    auto* memory = new QWidget(this);
    auto* memoryLines = new QVBoxLayout(memory);
    memoryLines->setContentsMargins(0, 0, 0, 0);
    memoryLines->setSpacing(8);
    memoryLines->addWidget(sectionTitle(QStringLiteral("Memory"), memory));
    memoryLines->addWidget(new QLText(QStringLiteral("Every bot reads the same memory, in chat, tasks and channels."),
                                      QLFont::footnote(), QLText::Tone::secondary, 0, memory));
    offLabel_ = new QWidget(memory);
    offLabel_->setObjectName(QStringLiteral("memory.off"));
    auto* offLine = new QHBoxLayout(offLabel_);
    offLine->setContentsMargins(0, 0, 0, 0);
    offLine->setSpacing(6);
    auto* pause = new QLGlyph("pause.circle", QLFont::subheadline().pixelSize(), false, offLabel_);
    pause->setColor(Color::secondary());
    offLine->addWidget(pause);
    offLine->addWidget(new QLText(QStringLiteral("Memory is off for this business."), QLFont::subheadline(),
                                  QLText::Tone::secondary, 0, offLabel_), 1);
    memoryLines->addWidget(offLabel_);
    facts_ = new KeyedRows({.orientation = Qt::Vertical, .spacing = 8}, memory);
    facts_->setObjectName(QStringLiteral("memory.facts"));
    memoryLines->addWidget(facts_);
    noFacts_ = new QLText(QStringLiteral("Nothing remembered yet."), QLFont::subheadline(), QLText::Tone::secondary, 0, memory);
    noFacts_->setObjectName(QStringLiteral("memory.empty"));
    memoryLines->addWidget(noFacts_);
    memoryErrorText_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, memory);
    memoryErrorText_->setObjectName(QStringLiteral("memory.error"));
    memoryLines->addWidget(memoryErrorText_);
    layout->addWidget(memory);
    layout->addStretch(1);
}

void SpiritPane::setBotName(const QString& name) {
    if (name == botName_) return;
    botName_ = name;
    // The name is part of the sentence shown for an empty Spirit, so a new one needs a redraw.
    render();
}

// Everything is drawn from the stored state, so this can run after any change to it. A value not
// loaded yet differs from an empty one: before the first reply neither the text nor "No Spirit
// yet" appears, while a loaded Spirit with empty text brings up the latter.
void SpiritPane::render() {
    editButton_->setEnabled(spirit_.has_value());
    const bool hasText = spirit_ && !spirit_->text.isEmpty();
    spiritText_->setVisible(hasText);
    spiritText_->setText(hasText ? spirit_->text : QString());
    changed_->setVisible(hasText && spirit_->updatedAt.has_value());
    // The author is optional: with one the line reads "Changed ... by ...", without one it stops
    // after the date.
    if (hasText && spirit_->updatedAt) {
        QString line = QStringLiteral("Changed ") + relativeDateText(spirit_->updatedAt);
        if (spirit_->updatedBy) line += QStringLiteral(" by ") + *spirit_->updatedBy;
        changed_->setText(line);
    }
    const bool empty = spirit_ && spirit_->text.isEmpty();
    empty_->setVisible(empty);
    empty_->setText(QStringLiteral("No Spirit yet. Write a few lines on how ") + botName_ +
                    QStringLiteral(" should sound and what it should keep in mind."));
    // An error doesn't clear what was loaded earlier, so it can stand under an older Spirit text.
    errorText_->setVisible(error_.has_value());
    errorText_->setText(error_.value_or(QString()));

    // This depends only on the switch, not on the facts: with memory off, facts already stored are
    // still listed and can be forgotten.
    offLabel_->setVisible(memory_ && !memory_->on);
    // One kept row per remembered fact: a reload (after a forget elsewhere, a new showing) leaves the
    // rows that stay, and the keyboard on a "Forget", where they are.
    facts_->setItems<FactRow>(
        memory_ ? memory_->facts : QList<QLMemoryFact>(), [](const QLMemoryFact& fact) { return fact.slug; },
        [this](const QLMemoryFact& fact) {
            // The slug is copied into the action because the fact reference may be gone by the
            // time of the click.
            auto* row = new FactRow([this, slug = fact.slug] { forget(slug); });
            row->set(fact);
            return row;
        },
        [](FactRow* row, const QLMemoryFact& fact) { row->set(fact); });
    // Without facts the list takes no line of the section (nor its spacing).
    facts_->setVisible(memory_ && !memory_->facts.isEmpty());
    noFacts_->setVisible(memory_ && memory_->facts.isEmpty());
    memoryErrorText_->setVisible(memoryError_.has_value());
    memoryErrorText_->setText(memoryError_.value_or(QString()));
}

void SpiritPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The task isn't awaited: a QCoro task starts at once and runs on by itself. Loading at each
    // showing picks up changes made elsewhere.
    load();
}

void SpiritPane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Makes replies to requests from this showing stale. A load begun at 3 finds 4 after the hide
    // and stops, even if the pane is visible again by then.
    ++showing_;
}

QCoro::Task<> SpiritPane::load() {
    // The pane can be destroyed during either wait, so after each one `self` is tested before
    // anything else and members are reached only through it. The API is copied for the same
    // reason: the running request must not depend on the pane.
    QPointer<SpiritPane> self(this);
    const int showing = showing_;
    API api = api_;
    const QString path = spiritPath(agentID_);
    // Loads can overlap within one showing, since forget() starts one too. This number identifies
    // the present one to reads_, and a refusal from land() or standing() ends it without a redraw
    // or a signal.
    const quint64 read = reads_.leave();
    try {
        QLSpirit spirit = co_await api.get<QLSpirit>(path, 20);
        if (!self || showing != self->showing_ || !self->reads_.land(read)) co_return;
        self->spirit_ = std::move(spirit);
        self->error_.reset();
    } catch (const Failure& failure) {
        if (!self || showing != self->showing_ || !self->reads_.land(read)) co_return;
        // Only the error is stored, and the load goes on: a failed Spirit read doesn't keep the
        // memory from being read.
        self->error_ = failure.text();
    }
    // Drawn now so that the Spirit doesn't wait for the memory reply.
    self->render();
    try {
        QLMemoryView memory = co_await api.get<QLMemoryView>(QStringLiteral("/api/world/memory"), 20);
        // The number was already landed with the Spirit's reply, so here it is only checked to be
        // still standing.
        if (!self || showing != self->showing_ || !self->reads_.standing(read)) co_return;
        self->memory_ = std::move(memory);
        self->memoryError_.reset();
    } catch (const Failure& failure) {
        if (!self || showing != self->showing_ || !self->reads_.standing(read)) co_return;
        self->memoryError_ = failure.text();
    }
    self->render();
    // Reached after failed reads as well, so the signal means the load ran to its end, not that it
    // succeeded. A dropped load doesn't send it.
    Q_EMIT self->loaded();
}

// The slug is taken by value so that it lives in the coroutine across the wait, when the row that
// was clicked may already be gone.
QCoro::Task<> SpiritPane::forget(QString slug) {
    // Not bound to the pane: the delete is sent and finished whatever happens to it.
    QPointer<SpiritPane> self(this);
    API api = api_;
    bool ok = false;
    QString failure;
    try {
        co_await api.request<JSONValue>(QStringLiteral("DELETE"), forgetPath(slug), std::nullopt, 20);
        ok = true;
    } catch (const Failure& error) {
        failure = error.text();
    }
    // A hidden pane needs no update, as its next showing loads afresh. It sends no forgotten
    // signal either.
    if (!self || !self->isVisible()) co_return;
    if (ok) {
        // The row isn't removed by hand: the list is read again and the row goes once the new
        // facts are drawn. The pane may disappear during this wait too, hence the second test.
        co_await self->load();
        if (!self) co_return;
    } else {
        // The facts stay listed, with the reason below them until a later memory read succeeds.
        self->memoryError_ = failure;
        self->render();
    }
    Q_EMIT self->forgotten(ok);
}

EditSpiritSheet* SpiritPane::edit() {
    // The sheet needs a loaded Spirit to start from. The button is disabled in that state, but a
    // direct call gets null.
    if (!spirit_) return nullptr;
    tip_.invalidate();
    // Acted on: the card leaves now, not at the next showing.
    if (tipView_->current()) tipView_->closeCurrent();
    render();
    QPointer<SpiritPane> self(this);
    // The callback holds a guarded pointer, so a save that finishes after the pane is gone does
    // nothing.
    sheet_ = new EditSpiritSheet(api_, botName_, *spirit_, [self](const QLSpirit& saved) {
        if (self) self->takeSaved(saved);
    }, this);
    // The sheet deletes itself on closing, so the returned pointer must not be used after that.
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    QLSheetCard::present(*sheet_);
    return sheet_;
}

void SpiritPane::takeSaved(const QLSpirit& spirit) {
    // The saved Spirit is shown without another read. If its text is empty, the "No Spirit yet"
    // line comes back.
    spirit_ = spirit;
    render();
}

#include "moc_SpiritPane.cpp"
