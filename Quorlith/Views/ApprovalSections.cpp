/*
 * Builds the widgets of an approval once, in the constructor, from top to bottom: one path for a
 * record with a design, another for one without, both using the same helpers for a preview and for
 * a line with a symbol. Each piece also adds its name to `sections_`, which, with object names and
 * "symbol" properties, is the fingerprint `takeWordsOf` compares before it moves newer words into
 * the existing widgets. Later calls only open or close what was built, so pointers to pieces the
 * record did not have stay null and are tested before use. Colours drawn into pixmaps are drawn
 * again when the appearance changes.
 */
#include "Quorlith/Views/ApprovalSections.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLChevron.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Views/ApprovalRules.h"
#include "Quorlith/Wire/ServerText.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The 2-point bar along the leading edge of a quoted block, its words 12 in from it; `top` stands
// above bar and words alike (the preview's body has 6 there, was and now none).
class QuoteBlock final : public QWidget {
public:
    // `top` serves twice, as the layout's upper margin and as the start of the painted bar, so
    // words and bar begin at the same height.
    QuoteBlock(int top, QWidget* parent) : QWidget(parent), top_(top) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, top, 0, 0);
        layout->setSpacing(6);
    }
    // The cast holds because the constructor installs a QVBoxLayout and nothing here replaces it.
    QVBoxLayout* stack() { return static_cast<QVBoxLayout*>(layout()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Color::withOpacity(Color::ink(), 0.18));
        painter.setPen(Qt::NoPen);
        // The bar ends at the widget's lower edge: with a top of 6 and a height of 46 it starts at
        // 6 and is 40 tall. A radius of 1 on a width of 2 rounds its ends fully.
        painter.drawRoundedRect(QRectF(0, top_, 2, height() - top_), 1, 1);
    }

private:
    int top_;
};

// How far below a line of `larger` a line of `smaller` starts so both sit on one baseline (the
// kit's text centres its line in a box of the font's line spacing).
int baselineDrop(const QFont& smaller, const QFont& larger) {
    const auto baseline = [](const QFont& font) {
        const QFontMetricsF metrics(font);
        // Half the spare line spacing lies above the glyphs, then the ascent leads down to the
        // baseline. Spacing 20, height 18 and ascent 14 give 15; a smaller font with 16, 14 and 11
        // gives 12, so its line starts 3 lower.
        return (metrics.lineSpacing() - metrics.height()) / 2 + metrics.ascent();
    };
    // A layout margin should not go negative, so a smaller font whose baseline already lies lower
    // gets 0.
    return qMax(0, qRound(baseline(larger) - baseline(smaller)));
}

}  // namespace

ApprovalSections::PreviewKind ApprovalSections::previewKind(const QString& kind) {
    if (kind == QLatin1String("email")) return {QStringLiteral("The email"), "envelope"};
    if (kind == QLatin1String("post")) return {QStringLiteral("The post"), "text.bubble"};
    if (kind == QLatin1String("change")) return {QStringLiteral("The change"), "terminal"};
    if (kind == QLatin1String("command")) return {QStringLiteral("The command"), "terminal"};
    if (kind == QLatin1String("list")) return {QStringLiteral("The draft"), "list.bullet"};
    return {QStringLiteral("The draft"), "doc.text"};
}

// A design wins over the plain path even when the record has a card too; the designed path then
// uses the card only to fill gaps.
ApprovalSections::ApprovalSections(const Approval& approval, const QString& botName, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (approval.design)
        addDesigned(approval, *approval.design, botName);
    else
        addPlain(approval, botName);
}

void ApprovalSections::addDesigned(const Approval& approval, const ApprovalDesign& design, const QString& botName) {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    std::optional<QString> found = design.found;
    // The card's finding stands in only when the design has no found text at all; an empty text
    // that is present still counts as found.
    if (!found && approval.card) found = approval.card->finding;
    if (found) {
        auto* box = new QWidget(this);
        box->setObjectName(QStringLiteral("approval.found"));
        auto* stack = new QVBoxLayout(box);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        const QString text = friendlyText(*found, botName);
        found_ = new QLText(text, QLFont::subheadline(), QLText::Tone::secondary, 3, box);
        stack->addWidget(found_);
        // Counted in visible characters of the friendly text, not of the raw record: 160 get no
        // button, 161 do. A newer record that crosses this limit therefore has a different number
        // of widgets, and `takeWordsOf` refuses it.
        if (graphemeCount(text) > foundLimit) {
            auto* more = new QLTextButton(QStringLiteral("Show more"), {true, QLFont::footnote()}, box);
            more->setObjectName(QStringLiteral("approval.showMore"));
            connect(more, &QAbstractButton::clicked, this, &ApprovalSections::setShowAllFound);
            stack->addWidget(more, 0, Qt::AlignLeft);
            showMore_ = more;
        }
        layout->addWidget(box);
        sections_ << QStringLiteral("found");
    }

    // The thing: a design preview with a body, else was and now, else the card's preview.
    if (design.preview && design.preview->body && !design.preview->body->isEmpty()) {
        addPreview(design.preview->kind.value_or(QStringLiteral("draft")), design.preview->title, *design.preview->body, botName);
    } else if (design.was || design.now) {
        auto* block = new QuoteBlock(0, this);
        block->setObjectName(QStringLiteral("approval.thing"));
        auto addRow = [block](const QString& word, const QString& text, QLText::Tone tone) {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            // The word in the footnote size on the first line's baseline of the subheadline text.
            auto* wordColumn = new QVBoxLayout;
            wordColumn->setContentsMargins(0, baselineDrop(QLFont::footnote(), QLFont::subheadline()), 0, 0);
            auto* label = new QLText(word, QLFont::footnote(), QLText::Tone::secondary, 1, block);
            label->setObjectName(QStringLiteral("approval.wasNow.word"));
            // A fixed width lets the texts after "Was" and "Now" start at the same place.
            label->setFixedWidth(34);
            wordColumn->addWidget(label);
            wordColumn->addStretch(1);
            row->addLayout(wordColumn);
            row->addWidget(new QLText(text, QLFont::subheadline(), tone, 0, block), 1);
            block->stack()->addLayout(row);
        };
        if (design.was) addRow(QStringLiteral("Was"), *design.was, QLText::Tone::secondary);
        if (design.now) addRow(QStringLiteral("Now"), *design.now, QLText::Tone::primary);
        layout->addWidget(block);
        // The name is the same with one row or with both; the number of widgets tells those two
        // apart in `takeWordsOf`.
        sections_ << QStringLiteral("thing:wasnow");
    } else if (approval.card && approval.card->preview) {
        const auto& preview = *approval.card->preview;
        addPreview(preview.kind, preview.title, preview.body, botName);
    }

    std::optional<QString> impact = design.impact;
    if (!impact && approval.card) impact = approval.card->impact;
    // The colour is passed as a function, not as a value, so that `addLabel` can ask for it again
    // after a change of appearance.
    if (impact) addLabel(QStringLiteral("approval.impact"), *impact, "chart.line.uptrend.xyaxis", &Color::secondary, true);

    if (design.risk && design.risk->line) {
        // This is the level the service sent with the design, not the one
        // `ApprovalRules::riskLevel` works out; anything but exactly "high" gets the plain shield
        // in the secondary colour.
        const bool high = design.risk->level == QStringLiteral("high");
        addLabel(QStringLiteral("approval.risk"), *design.risk->line, high ? SymbolName("exclamationmark.shield") : SymbolName("shield"),
                 high ? &Color::caution : &Color::secondary, false);
    }
}

void ApprovalSections::addPlain(const Approval& approval, const QString& botName) {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // With a card, only its finding is used and `detail` is not tried; without one, `detail` is
    // the summary unless it is empty.
    std::optional<QString> summary;
    if (approval.card)
        summary = approval.card->finding;
    else if (!approval.detail.isEmpty())
        summary = approval.detail;
    if (summary) {
        summary_ = new QLText(friendlyText(*summary, botName), QLFont::subheadline(), QLText::Tone::secondary, 3, this);
        summary_->setObjectName(QStringLiteral("approval.summary"));
        layout->addWidget(summary_);
        sections_ << QStringLiteral("summary");
    }
    // Everything below comes from the card, so a record without one ends with its summary.
    if (!approval.card) return;
    const ApprovalCard& card = *approval.card;
    if (card.preview) addPreview(card.preview->kind, card.preview->title, card.preview->body, botName);
    if (card.change) {
        auto* box = new QWidget(this);
        box->setObjectName(QStringLiteral("approval.change"));
        auto* stack = new QVBoxLayout(box);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(4);
        stack->addWidget(new QLText(card.change->summary, QLFont::subheadline(), QLText::Tone::primary, 0, box));
        // The row shows a step from one value to the other, so it needs both; with only one of
        // them the change's summary stands alone.
        if (card.change->before && card.change->after) {
            auto* row = new QHBoxLayout;
            row->setSpacing(6);
            QFont mono = QLFont::footnote();
            mono.setStyleHint(QFont::Monospace);
            mono.setFamily(QStringLiteral("monospace"));
            // Copied after the family is set, so both values share one font and differ only in the
            // strike.
            QFont struck = mono;
            struck.setStrikeOut(true);
            row->addWidget(new QLText(*card.change->before, struck, QLText::Tone::secondary, 1, box));
            auto* arrow = new QLabel(box);
            // A pixmap keeps the colour it was drawn in, so the arrow has to be drawn again for a
            // new appearance; the same function serves the first drawing and the later ones.
            const auto tintArrow = [arrow] { arrow->setPixmap(Glyphs::pixmap("arrow.right", 10, Color::tertiary(), arrow->devicePixelRatioF())); };
            tintArrow();
            new AppearanceWatch(arrow, tintArrow);
            row->addWidget(arrow);
            auto* after = new QLText(*card.change->after, mono, QLText::Tone::primary, 1, box);
            after->setColor(Color::positive());
            new AppearanceWatch(after, [after] { after->setColor(Color::positive()); });
            row->addWidget(after);
            row->addStretch(1);
            stack->addLayout(row);
        }
        layout->addWidget(box);
        sections_ << QStringLiteral("change");
    }
    if (card.impact) addLabel(QStringLiteral("impact"), *card.impact, "chart.line.uptrend.xyaxis", &Color::secondary, false);
}

void ApprovalSections::addPreview(const QString& kind, const std::optional<QString>& title, const QString& body,
                                  const QString& botName) {
    const PreviewKind look = previewKind(kind);
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("approval.thing"));
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    disclosure_ = new QToolButton(box);
    disclosure_->setObjectName(QStringLiteral("approval.preview"));
    disclosure_->setCheckable(true);
    disclosure_->setAutoRaise(true);
    disclosure_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure_->setText(title.value_or(look.defaultTitle));
    // An icon cannot be compared usefully, so the symbol's name is kept as a property for
    // `takeWordsOf`, which refuses a record whose symbol differs.
    disclosure_->setProperty("symbol", look.symbol.toString());
    // The kind's symbol in the ink colour of the appearance shown, also after a change of it.
    const auto tint = [button = disclosure_, symbol = look.symbol] {
        button->setIcon(QIcon(Glyphs::pixmap(symbol, 14, Color::ink(), button->devicePixelRatioF())));
    };
    tint();
    new AppearanceWatch(disclosure_, tint);
    disclosure_->setFont(QLFont::subheadline(QFont::Medium));
    disclosure_->setCursor(Qt::PointingHandCursor);
    // Clicks and calls from code meet in `setShowPreview`: a click changes the checked state first
    // and arrives there through this signal.
    connect(disclosure_, &QToolButton::toggled, this, &ApprovalSections::setShowPreview);
    // The kit's disclosure chevron after the title says that it opens; it turns down while open.
    auto* opener = new QHBoxLayout;
    opener->setContentsMargins(0, 0, 0, 0);
    opener->setSpacing(2);
    opener->addWidget(disclosure_, 0, Qt::AlignVCenter);
    chevron_ = new QLChevron(10, box);
    chevron_->setObjectName(QStringLiteral("approval.preview.chevron"));
    opener->addWidget(chevron_, 0, Qt::AlignVCenter);
    opener->addStretch(1);
    stack->addLayout(opener);
    auto* quote = new QuoteBlock(6, box);
    // At most two distinct lines are shown: a body of "A", "B", "C" gives "A" and "B". When no
    // line is left after tidying, the whole tidied body is used instead. No heading is passed, so
    // a line that repeats the title stays.
    const QString shown = ApprovalRules::summaryLines(body, std::nullopt, botName).value_or(tidyServerText(body, botName));
    // Selectable, so a draft can be copied out.
    auto* text = new QLabel(shown, quote);
    text->setObjectName(QStringLiteral("approval.preview.body"));
    text->setFont(QLFont::callout());
    text->setWordWrap(true);
    // Without this QLabel would guess the format, and a draft containing markup would be rendered
    // instead of shown as written.
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    quote->stack()->addWidget(text);
    // Hidden explicitly, to match `showPreview_` starting false; otherwise it would appear along
    // with its parent.
    quote->setVisible(false);
    stack->addWidget(quote);
    previewBody_ = quote;
    static_cast<QVBoxLayout*>(layout())->addWidget(box);
    // The kind is part of the name because "change" and "command" share a symbol: with equal
    // titles given, only this tells them apart.
    sections_ << QStringLiteral("thing:") + kind;
}

void ApprovalSections::addLabel(const QString& name, const QString& text, SymbolName symbol, std::function<QColor()> color, bool monospaced) {
    auto* row = new QWidget(this);
    row->setObjectName(name);
    row->setProperty("symbol", symbol.toString());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel(row);
    icon->setObjectName(QStringLiteral("symbol"));
    // Aligned to the top so that the symbol stays beside the first line when the words wrap.
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* label = new QLText(text, monospaced ? QLFont::monospacedDigits(QLFont::footnote()) : QLFont::footnote(), QLText::Tone::secondary, 0, row);
    layout->addWidget(label, 1);
    // The symbol and the words in the colour of the appearance shown, also after a change of it.
    const auto tint = [icon, label, symbol, color = std::move(color)] {
        const QColor now = color();
        icon->setPixmap(Glyphs::pixmap(symbol, 12, now, icon->devicePixelRatioF()));
        label->setColor(now);
    };
    tint();
    new AppearanceWatch(row, tint);
    static_cast<QVBoxLayout*>(this->layout())->addWidget(row);
    // Only the part after the last dot is kept: "approval.risk" becomes "risk", and "impact",
    // having no dot, stays whole.
    sections_ << name.section(QLatin1Char('.'), -1);
}

// Works in two passes, first comparing every widget and then writing, so a mismatch at the last
// one still leaves all words untouched. Pairing by index relies on both trees being built by the
// same code, since `findChildren` then lists them in the same order.
bool ApprovalSections::takeWordsOf(const ApprovalSections& fresh) {
    if (fresh.sections_ != sections_) return false;
    const QList<QWidget*> mine = findChildren<QWidget*>();
    const QList<QWidget*> theirs = fresh.findChildren<QWidget*>();
    if (mine.size() != theirs.size()) return false;
    for (qsizetype i = 0; i < mine.size(); ++i) {
        if (mine.at(i)->metaObject() != theirs.at(i)->metaObject() || mine.at(i)->objectName() != theirs.at(i)->objectName() ||
            mine.at(i)->property("symbol") != theirs.at(i)->property("symbol"))
            return false;
    }
    for (qsizetype i = 0; i < mine.size(); ++i) {
        if (auto* text = qobject_cast<QLText*>(mine.at(i))) {
            // The cast holds because the first pass found the same meta-object at this index. Only
            // the text is set, so the line limit of an opened text is not touched here.
            text->setText(static_cast<const QLText*>(theirs.at(i))->text());
        } else if (auto* label = qobject_cast<QLabel*>(mine.at(i)); label && label->pixmap().isNull()) {
            // Set only when it changed: the same words keep a selection in them.
            const QString words = static_cast<const QLabel*>(theirs.at(i))->text();
            if (label->text() != words) label->setText(words);
        } else if (auto* button = qobject_cast<QAbstractButton*>(mine.at(i))) {
            button->setText(static_cast<const QAbstractButton*>(theirs.at(i))->text());
        }
    }
    return true;
}

void ApprovalSections::setShowPreview(bool shown) {
    showPreview_ = shown;
    // Setting the button emits `toggled`, which calls this method again with the same value; the
    // comparison ends it there, as the state then already matches.
    if (disclosure_ && disclosure_->isChecked() != shown) disclosure_->setChecked(shown);
    if (chevron_ && chevron_->isOpen() != shown) chevron_->setOpen(shown, QLMotion::spring(0.3, 1.0));
    if (previewBody_) previewBody_->setVisible(shown);
    // Opening the preview also lifts the three-line cut of the plain path's summary, and closing
    // it restores the cut; a limit of 0 means no limit.
    if (summary_) summary_->setMaxLines(shown ? 0 : 3);
}

void ApprovalSections::setShowAllFound() {
    // Opening goes one way only. The flag is set before the transition begins, so another call
    // meanwhile does not start a second one.
    if (showAllFound_) return;
    showAllFound_ = true;
    // The whole text opens on a spring of 0.4 s, damping 0.86 (the short ease-in-out when motion is reduced).
    QLTransition::swap(this, [this] {
        if (found_) found_->setMaxLines(0);
        if (showMore_) showMore_->hide();
    }, QLMotion::spring(0.4, 0.86), power_);
}

#include "moc_ApprovalSections.cpp"
