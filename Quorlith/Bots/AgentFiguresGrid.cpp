/*
 * Lays out a bot's two figure tiles side by side, with the schedule and tripped rows across both
 * columns beneath them. The constructor builds the widgets once; present() then takes the record
 * through the AgentFigures functions and refills the same widgets, so it can be called again for
 * every new record. The resulting tiles are also kept as members, which lets callers read what is
 * shown without asking the widgets.
 */
#include "Quorlith/Bots/AgentFiguresGrid.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/AppearanceWatch.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// One tile, which paints its own tinted background behind three stacked texts. It stays local to
// this file, so the grid's header holds it as a plain QWidget.
class FigureTile final : public QWidget {
public:
    explicit FigureTile(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("bot.figure"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(14, 14, 14, 14);
        layout->setSpacing(6);
        value_ = new QLText(QString(), QLFont::monospacedDigits(QLFont::title2(QFont::DemiBold)), QLText::Tone::primary, 1, this);
        title_ = new QLText(QString(), QLFont::subheadline(QFont::Medium), QLText::Tone::primary, 0, this);
        note_ = new QLText(QString(), QLFont::caption2(), QLText::Tone::secondary, 0, this);
        value_->setObjectName(QStringLiteral("bot.figure.value"));
        layout->addWidget(value_);
        layout->addWidget(title_);
        layout->addWidget(note_);
        layout->addStretch(1);
    }

    // Fills the tile again from scratch, so nothing of the previous record remains. The value text
    // is set before the accessible name is built from it; a count of 3 reads "3, Confirmed today,
    // Read back from the records", and without a value the placeholder is read instead.
    void present(const AgentFigures::Tile& tile) {
        tint_ = tile.tint;
        value_->setText(tile.value.value_or(tile.placeholder));
        // Value and placeholder alike with digits of one width.
        value_->setTextFont(QLFont::monospacedDigits(tile.value ? QLFont::title2(QFont::DemiBold) : QLFont::headline()));
        value_->setTone(tile.value ? QLText::Tone::primary : QLText::Tone::secondary);
        title_->setText(tile.title);
        note_->setText(tile.note);
        // One element for assistive technology: the three lines together.
        setAccessibleName(value_->text() + QStringLiteral(", ") + tile.title + QStringLiteral(", ") + tile.note);
        // The background depends on tint_, which is a plain member, so the repaint has to be asked
        // for.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 18, 18);
        // The tint is resolved at each paint rather than stored as a colour, so a repaint after an
        // appearance change picks up the right shade.
        painter.fillPath(shape, Color::withOpacity(AgentFigures::color(tint_), 0.09));
    }

private:
    AgentFigures::Tint tint_ = AgentFigures::Tint::blue;
    QLText* value_;
    QLText* title_;
    QLText* note_;
};

// A label of the grid: its symbol and its text. The symbol takes `color` in the appearance of the moment.
QWidget* labelRow(SymbolName symbol, QLText** text, QColor (*color)(), QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* glyph = new QLGlyph(symbol, 12, false, row);
    glyph->setColor(color());
    // The function is captured by value, not its result, because the colour must be worked out
    // anew on each call and the parameter is gone once labelRow returns.
    new AppearanceWatch(glyph, [glyph, color] { glyph->setColor(color()); });
    layout->addWidget(glyph, 0, Qt::AlignTop);
    *text = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0, row);
    layout->addWidget(*text, 1);
    return row;
}

}  // namespace

AgentFiguresGrid::AgentFiguresGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("bot.figures"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    confirmationsTile_ = new FigureTile(this);
    spendTile_ = new FigureTile(this);
    grid->addWidget(confirmationsTile_, 0, 0);
    grid->addWidget(spendTile_, 0, 1);
    // Equal stretch shares the width evenly between the two tiles.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    scheduleRow_ = labelRow("clock", &schedule_, &Color::inkSecondary, this);  // the whole label secondary, the clock too
    scheduleRow_->setObjectName(QStringLiteral("bot.figures.schedule"));
    grid->addWidget(scheduleRow_, 1, 0, 1, 2);
    trippedRow_ = labelRow("exclamationmark.octagon.fill", &tripped_, &Color::red, this);
    trippedRow_->setObjectName(QStringLiteral("bot.figures.tripped"));
    // labelRow gives its text the secondary tone, so the tripped text gets its red here.
    tripped_->setColor(Color::red());
    grid->addWidget(trippedRow_, 2, 0, 1, 2);
}

void AgentFiguresGrid::present(const Agent& agent) {
    confirmations_ = AgentFigures::confirmations(agent);
    spend_ = AgentFigures::spend(agent);
    // The casts hold because the constructor puts nothing but FigureTile objects into these two
    // members.
    static_cast<FigureTile*>(confirmationsTile_)->present(confirmations_);
    static_cast<FigureTile*>(spendTile_)->present(spend_);
    const auto schedule = AgentFigures::scheduleLine(agent);
    // Visibility follows whether there is a line, not whether it has characters: an empty schedule
    // text still shows its row with the clock.
    scheduleRow_->setVisible(schedule.has_value());
    schedule_->setText(schedule.value_or(QString()));
    const auto tripped = AgentFigures::trippedLine(agent);
    trippedRow_->setVisible(tripped.has_value());
    tripped_->setText(tripped.value_or(QString()));
}

// isVisibleTo asks whether the row itself is hidden within the grid, so the text can be read even
// while the grid is not on screen.
QString AgentFiguresGrid::scheduleText() const { return scheduleRow_->isVisibleTo(this) ? schedule_->text() : QString(); }
QString AgentFiguresGrid::trippedText() const { return trippedRow_->isVisibleTo(this) ? tripped_->text() : QString(); }
