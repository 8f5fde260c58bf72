/*
 * Everything the page shows follows from phase_ and the field's text: setPhase and each text
 * change end in refreshButton, which sets the button's caption and enabled state and the error
 * line. save checks the text and the bot, then hands its own copies to the runSave coroutine,
 * which awaits the rename and reports back through setPhase. showEvent refills the field from the
 * model on each visit.
 */
#include "Quorlith/Bots/BotRenamePage.h"

#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLUnderlinedField.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Bots/BotIdentityOps.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

BotRenamePage::BotRenamePage(API api, AppModel& model, QString agentID, std::function<void()> close, QWidget* parent)
    : QWidget(parent), api_(std::move(api)), model_(model), agentID_(std::move(agentID)), close_(std::move(close)) {
    setObjectName(QStringLiteral("botname"));
    setWindowTitle(QStringLiteral("My name"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    auto* bar = new QHBoxLayout;
    bar->addStretch();
    saveButton_ = new QLButton(QStringLiteral("Save"), QLButtonStyle{QLButtonKind::tertiary, QLButtonSize::regular, false}, this);
    saveButton_->setObjectName(QStringLiteral("botname.save"));
    connect(saveButton_, &QAbstractButton::clicked, this, &BotRenamePage::save);
    bar->addWidget(saveButton_);
    column->addLayout(bar);
    // The toolbar item: the bar above a pushed page or the book's back row shows it.
    setProperty(NavStack::toolbarItemProperty, QVariant::fromValue<QWidget*>(saveButton_));

    column->addWidget(new QLText(prompt, QLFont::subheadline(), QLText::Tone::secondary, 0, this));
    // Frameless, 10 above and below its text, the separator hairline along its bottom edge.
    field_ = new QLUnderlinedField(QLUnderlinedField::Line::hairline, this);
    field_->setObjectName(QStringLiteral("botname.field"));
    field_->setPlaceholderText(QStringLiteral("Name"));
    field_->setAccessibleName(QStringLiteral("Name"));
    field_->setFont(QLFont::title3());
    field_->setFrame(false);
    field_->setTextMargins(0, 10, 0, 10);
    // problem_ is still unset here, so the field's text must not change before the constructor has
    // made it: refreshButton writes to it.
    connect(field_, &QLineEdit::textChanged, this, &BotRenamePage::refreshButton);
    // Return calls save even while the button is disabled, so save can't lean on the button's
    // state.
    connect(field_, &QLineEdit::returnPressed, this, &BotRenamePage::save);
    column->addWidget(field_);
    problem_ = new QLText(QString(), QLFont::footnote(), QLText::Tone::red, 0, this);
    problem_->setObjectName(QStringLiteral("botname.problem"));
    problem_->hide();
    column->addWidget(problem_);
    column->addStretch();
    refreshButton();
}

void BotRenamePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window coming back from the desktop's side is not a new visit: what was typed stays.
    if (event->spontaneous()) return;
    field_->setText(model_.botName(agentID_));
    field_->setFocus();
}

// With the name "Ada" in the model, " Ada " trims to the same name and keeps Save off, while "Ada
// B" turns it on. The naming rule is not tested here; save does that.
bool BotRenamePage::saveDisabled() const {
    const QString trimmed = field_->text().trimmed();
    return phase_.is(QLButtonPhase::Case::loading) || trimmed.isEmpty() || trimmed == model_.botName(agentID_);
}

// Typing leaves phase_ alone, so a failure sentence stays in view until the next save changes the
// phase.
void BotRenamePage::refreshButton() {
    saveButton_->setText(phase_.is(QLButtonPhase::Case::loading) ? QStringLiteral("Saving") : QStringLiteral("Save"));
    saveButton_->setEnabled(!saveDisabled());
    problem_->setText(phase_.sentence());
    problem_->setVisible(phase_.is(QLButtonPhase::Case::failure));
}

void BotRenamePage::setPhase(QLButtonPhase phase) {
    phase_ = std::move(phase);
    refreshButton();
}

void BotRenamePage::save() {
    // One rename at a time: its failure puts back the name it found, which a second one would muddle.
    if (phase_.is(QLButtonPhase::Case::loading)) return;
    const std::optional<QString> name = BotIdentityOps::acceptedName(field_->text());
    if (!name) {
        setPhase(QLButtonPhase::failure(BotIdentityOps::nameRule));
        return;
    }
    // The bot can leave the list while the page is open, so it is looked up anew at each save.
    const std::optional<Agent> agent = model_.agent(agentID_);
    if (!agent) {
        setPhase(QLButtonPhase::failure(notListed));
        return;
    }
    // Set before runSave starts: the coroutine runs at once up to its first wait, and loading set
    // afterwards could overwrite its result.
    setPhase(QLButtonPhase::loading());
    runSave(this, api_, &model_, *agent, *name);
}

// Static, with parameters by value: the coroutine keeps its own copies across the wait, and the
// QPointers turn null if the page or model goes.
QCoro::Task<> BotRenamePage::runSave(QPointer<BotRenamePage> page, API api, QPointer<AppModel> model, Agent agent, QString name) {
    std::optional<QString> problem;
    try {
        problem = co_await BotIdentityOps::rename(api, model, agent, name);
    } catch (...) {
        // An exception becomes an ordinary problem sentence; otherwise the phase would stay at
        // loading and save would ignore each later submit.
        problem = BotIdentityOps::tryAgain;
    }
    if (!page) co_return;
    if (problem) {
        page->setPhase(QLButtonPhase::failure(failedPrefix + *problem));
        co_return;
    }
    page->setPhase(QLButtonPhase::success());
    // The last step, because the callback may destroy the page.
    if (page->close_) page->close_();
}
