/*
 * Builds the switch, the reset button and a note that starts hidden, and ties them to the
 * preferences passed in. The switch starts from the stored flag and writes back when toggled; the
 * reset goes through the same switch, so its signal does the storing. That a reset was done is
 * kept only in the widgets, so a new view starts with the button enabled.
 */
#include "Quorlith/Settings/TipsSettingsRows.h"

#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSwitch.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Views/QLTips.h"

#include <QVBoxLayout>

TipsSettingsRows::TipsSettingsRows(Preferences& preferences, QWidget* parent) : QWidget(parent), preferences_(preferences) {
    setObjectName(QStringLiteral("settings.tips"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    switch_ = new QLSwitch(QStringLiteral("Show tips"), this);
    switch_->setObjectName(QStringLiteral("settings.tips.show"));
    switch_->setAccessibleName(QStringLiteral("Show tips"));
    // A flag never stored counts as on. This runs before toggled is connected, so setting the
    // switch here writes nothing.
    switch_->setChecked(preferences_.flag(QLTips::showKey).value_or(true));
    switch_->setMinimumHeight(44);
    column->addWidget(switch_);
    column->addWidget(new QLRowDivider(0, this));
    auto* reset = new QLTextButton(QStringLiteral("Reset tips"), QLTextButtonStyle{false, QLFont::body()}, this);
    reset->setObjectName(QStringLiteral("settings.tips.reset"));
    reset->setAccessibleName(QStringLiteral("Reset tips"));
    reset_ = reset;
    column->addWidget(reset, 0, Qt::AlignLeft);
    note_ = new QLText(QStringLiteral("Tips will show again the next time you open quorlith."), QLFont::footnote(),
                       QLText::Tone::secondary, 0, this);
    note_->setObjectName(QStringLiteral("settings.tips.note"));
    note_->hide();
    column->addWidget(note_);
    // Only a change by the person is stored, never the starting value.
    connect(switch_, &QAbstractButton::toggled, this, [this](bool on) { preferences_.setFlag(QLTips::showKey, on); });
    connect(reset, &QAbstractButton::clicked, this, [this] {
        QLTips(preferences_).resetAll();
        // If the switch was off, this emits toggled and the handler above stores true. If it was
        // already on, no signal comes and nothing is written.
        switch_->setChecked(true);
        reset_->setEnabled(false);
        note_->show();
    });
}

// Asks whether the note would show if this view did, so the answer stays true after a reset even
// while the view itself is hidden, where isVisible() would give false.
bool TipsSettingsRows::resetDone() const { return note_->isVisibleTo(this); }

#include "moc_TipsSettingsRows.cpp"
