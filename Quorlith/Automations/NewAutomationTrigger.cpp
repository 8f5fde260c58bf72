/*
 * Builds and updates the trigger part of the sheet: an add button while no trigger is chosen, then
 * a row with a sentence, a Change menu and inputs for the time or the hours. makeTrigger creates
 * the widgets once; renderTrigger then decides from trigger_, time_, fromHour_ and toHour_ which
 * of them show and what they say. Menu choices arrive through chooseTrigger and hour choices
 * through setHours, and both store the value before they render and call refresh. The date field
 * writes time_ directly and updates just the sentence. makeTrigger must run before renderTrigger,
 * which uses the widgets without a null check.
 */
#include "Quorlith/Automations/NewAutomationSheet.h"
#include "Quorlith/Automations/AutomationModelMenu.h"
#include "Quorlith/Automations/AutomationRows.h"
#include "Quorlith/Automations/IconPickerSheet.h"
#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/FormSheetBar.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Logos.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLMenuButton.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLSwitch.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/ScrollColumn.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Automations/RepeatJobsStore.h"
#include "Quorlith/Stores/Models/ModelCatalogStore.h"
#include "Quorlith/Stores/Models/ModelStore.h"
#include "Quorlith/Wire/BotRecords.h"
#include "Quorlith/Wire/LocaleText.h"
#include "Quorlith/Wire/ServerText.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

// The sheet's trigger: its menu, the time and the hours of a scheduled one, and the line that says it.

QLMotion::Animation NewAutomationSheet::triggerMotion() { return QLMotion::spring(0.5, 0.85); }

// The trigger is stored before anything is drawn, because renderTrigger reads trigger_ and takes
// no argument. An empty trigger_ differs from any value, so the first choice counts as a change
// too.
void NewAutomationSheet::chooseTrigger(AutomationTrigger trigger) {
    const bool changedTrigger = trigger_ != trigger;
    trigger_ = trigger;
    if (changedTrigger) {
        needs_.kit.haptics().selection();
        // The section turns to the new trigger's row and inputs on the trigger's spring.
        QLTransition::swap(triggerArea_, [this] { renderTrigger(); }, triggerMotion(), &needs_.kit.lowPower());
    } else {
        // Choosing the same trigger again redraws in place, without the haptic or the transition.
        renderTrigger();
    }
    refresh();
}

// Takes both hours at once: each picker passes its own new index and the stored hour of the other.
// The order is not checked, so from 22 to 6 is kept as it is.
void NewAutomationSheet::setHours(int from, int to) {
    fromHour_ = from;
    toHour_ = to;
    renderTrigger();
    refresh();
}

// Runs once when a menu is built and again each time it is about to show. Clearing first keeps the
// entries from doubling.
void NewAutomationSheet::fillTriggerMenu(QMenu* menu) {
    // Filled as it opens: each sentence tells the time and hours chosen by then.
    menu->clear();
    // Two passes over the same list put the scheduled triggers in the first section and the others
    // in the second; within a section the order of all() is kept.
    for (bool scheduled : {true, false}) {
        menu->addSection(AutomationTriggers::groupTitle(scheduled));
        for (AutomationTrigger trigger : AutomationTriggers::all()) {
            if (AutomationTriggers::isScheduled(trigger) != scheduled) continue;
            const QString sentence = AutomationTriggers::summary(trigger, time_, fromHour_, toHour_);
            const std::optional<SymbolName> symbol = SymbolName::find(AutomationTriggers::icon(trigger));
            // Two columns: the label, and the sentence where a shortcut would stand.
            QAction* item = menu->addAction(AutomationTriggers::label(trigger) + u'\t' + sentence);
            // A trigger whose icon name finds no symbol still gets its menu entry, just without an
            // icon.
            if (symbol) item->setIcon(QIcon(Glyphs::pixmap(*symbol, 16, Color::ink(), devicePixelRatioF())));
            item->setToolTip(sentence);
            item->setObjectName(QStringLiteral("trigger.") + AutomationTriggers::rawValue(trigger));
            // The trigger is captured by value, because the loop variable is gone by the time the
            // entry is chosen.
            connect(item, &QAction::triggered, this, [this, trigger] { chooseTrigger(trigger); });
        }
    }
}

// Builds both states side by side, the add button and the chosen trigger's row with its inputs.
// Nothing is hidden here; renderTrigger sets what is visible.
void NewAutomationSheet::makeTrigger(QWidget* area) {
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The add button and the Change button each get a menu of their own, owned by the button. It
    // is filled at once so that it has entries before its first opening, then refilled on
    // aboutToShow to catch a changed time or hour.
    auto menuFor = [this](QWidget* owner) {
        auto* menu = new QMenu(owner);
        menu->setToolTipsVisible(true);
        fillTriggerMenu(menu);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillTriggerMenu(menu); });
        return menu;
    };

    addTrigger_ = new QLMenuButton(area);
    addTrigger_->setObjectName(QStringLiteral("newAutomation.addTrigger"));
    addTrigger_->setAccessibleName(QStringLiteral("Add trigger"));
    addTrigger_->setText(QStringLiteral("Add trigger"));
    addTrigger_->setFace(QLMenuButton::Face::dashedCapsule);
    addTrigger_->setSymbol(SymbolName("plus"), QLFont::subheadline().pixelSize());
    addTrigger_->setFont(QLFont::subheadline(QFont::DemiBold));
    AutomationRows::opensMenu(addTrigger_, menuFor(addTrigger_));
    layout->addWidget(addTrigger_, 0, Qt::AlignLeft);

    triggerRow_ = new QWidget(area);
    auto* line = new QHBoxLayout(triggerRow_);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    triggerMark_ = new QLGlyph("clock", QLFont::body(QFont::DemiBold).pixelSize(), false);
    triggerMark_->setFixedWidth(28);
    line->addWidget(triggerMark_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    triggerLabel_ = new QLText(QString(), QLFont::body(QFont::DemiBold), QLText::Tone::primary, 1);
    texts->addWidget(triggerLabel_);
    triggerSummary_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::secondary, 0);
    triggerSummary_->setObjectName(QStringLiteral("newAutomation.summary"));
    texts->addWidget(triggerSummary_);
    line->addLayout(texts, 1);
    // Created without a parent; adding it to the row's layout below makes triggerRow_ its owner.
    auto* change = new QLMenuButton;
    change->setObjectName(QStringLiteral("newAutomation.changeTrigger"));
    change->setText(QStringLiteral("Change"));
    change->setAccessibleName(QStringLiteral("Change trigger"));
    change->setFont(QLFont::subheadline(QFont::DemiBold));
    AutomationRows::opensMenu(change, menuFor(change));
    line->addWidget(change);
    layout->addWidget(triggerRow_);

    hoursLine_ = new QWidget(area);
    auto* hours = new QHBoxLayout(hoursLine_);
    hours->setContentsMargins(0, 0, 0, 0);
    // The hours are added in order from 0 to 23, so an item's index is its hour and the handler
    // can pass the index straight to setHours. Picking index 9 in the first box calls setHours(9,
    // toHour_). The signal is activated, which fires for a user's choice and not when
    // renderTrigger sets the index.
    auto picker = [&](const QString& label, bool first) {
        auto* box = new QComboBox;
        box->setObjectName(first ? QStringLiteral("newAutomation.from") : QStringLiteral("newAutomation.to"));
        box->setAccessibleName(label);
        for (int h = 0; h < 24; ++h) box->addItem(AutomationTriggers::hourLabel(h), h);
        connect(box, &QComboBox::activated, this, [this, first](int index) {
            if (first) setHours(index, toHour_);
            else setHours(fromHour_, index);
        });
        return box;
    };
    // Menu pickers show their choice; "From" and "To" are their names.
    fromBox_ = picker(QStringLiteral("From"), true);
    hours->addWidget(fromBox_);
    hours->addWidget(new QLText(QStringLiteral("to"), QLFont::subheadline(), QLText::Tone::secondary, 1));
    toBox_ = picker(QStringLiteral("To"), false);
    hours->addWidget(toBox_);
    hours->addStretch(1);
    layout->addWidget(hoursLine_);

    whenLine_ = new QWidget(area);
    auto* line2 = new QHBoxLayout(whenLine_);
    line2->setContentsMargins(0, 0, 0, 0);
    line2->addWidget(new QLText(QStringLiteral("When"), QLFont::subheadline(), QLText::Tone::primary, 1));
    // The field takes its first value before the handler is connected, so building it does not
    // call refresh.
    when_ = new QDateTimeEdit(time_);
    when_->setObjectName(QStringLiteral("newAutomation.when"));
    when_->setAccessibleName(QStringLiteral("When"));
    when_->setFont(QLFont::subheadline());
    // Hours and minutes as the user's locale writes them; a schedule has no seconds.
    when_->setLocale(LocaleText::writing());
    // Editing the time of day keeps the day; the sentence follows at once.
    connect(when_, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& value) {
        time_ = value;
        // With no trigger there is no sentence to write, and reading the empty optional would be
        // undefined. The rest of the row needs no redraw, since the field already shows the new
        // value.
        if (trigger_) triggerSummary_->setText(AutomationTriggers::summary(*trigger_, time_, fromHour_, toHour_));
        refresh();
    });
    line2->addWidget(when_);
    line2->addStretch(1);
    layout->addWidget(whenLine_);
}

// Brings the widgets in line with the stored state and can be called repeatedly. It does not call
// refresh; callers do that afterwards.
void NewAutomationSheet::renderTrigger() {
    // A chosen trigger's column stands 6 clear above and below; the add menu has no such space.
    triggerArea_->layout()->setContentsMargins(0, trigger_ ? 6 : 0, 0, trigger_ ? 6 : 0);
    addTrigger_->setVisible(!trigger_);
    triggerRow_->setVisible(trigger_.has_value());
    const bool hourly = trigger_ == AutomationTrigger::hourly;
    // Hourly is taken out here because it uses the two hour boxes instead of the date field, so at
    // most one of the two input lines shows. Testing trigger_ first keeps the dereference from
    // reaching an empty optional.
    const bool scheduled = trigger_ && !hourly && AutomationTriggers::isScheduled(*trigger_);
    hoursLine_->setVisible(hourly);
    whenLine_->setVisible(scheduled);
    // Everything below reads the chosen trigger; without one, hiding the row and inputs above is
    // enough.
    if (!trigger_) return;
    const AutomationTrigger trigger = *trigger_;
    const std::optional<SymbolName> symbol = SymbolName::find(AutomationTriggers::icon(trigger));
    if (symbol) triggerMark_->setName(*symbol);
    triggerMark_->setVisible(symbol.has_value());
    triggerLabel_->setText(AutomationTriggers::label(trigger));
    triggerSummary_->setText(AutomationTriggers::summary(trigger, time_, fromHour_, toHour_));
    if (fromBox_->currentIndex() != fromHour_) fromBox_->setCurrentIndex(fromHour_);
    if (toBox_->currentIndex() != toHour_) toBox_->setCurrentIndex(toHour_);
    if (scheduled) {
        // Daily and weekday triggers need just a time of day. The other scheduled ones show an
        // abbreviated date, a space and the time, and offer the calendar popup.
        const bool timeOnly = trigger == AutomationTrigger::daily || trigger == AutomationTrigger::weekdays;
        const QString timeFormat = LocaleText::timePattern();
        const QString format = timeOnly ? timeFormat : LocaleText::abbreviatedDatePattern() + u' ' + timeFormat;
        if (when_->displayFormat() != format) when_->setDisplayFormat(format);
        when_->setCalendarPopup(!timeOnly);
        if (when_->dateTime() != time_) {
            // Setting the value would emit dateTimeChanged, whose handler writes time_ and calls
            // refresh in the middle of rendering. The blocker lasts to the end of this block, so
            // later edits by the user are heard again.
            const QSignalBlocker quiet(when_);
            when_->setDateTime(time_);
        }
    }
}
