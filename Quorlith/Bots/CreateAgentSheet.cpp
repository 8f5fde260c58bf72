/*
 * Wraps the new-bot form in a dialog without margins; the form does the work and reaches the sheet
 * only through the close callback.
 */
#include "Quorlith/Bots/CreateAgentSheet.h"

#include "Quorlith/Bots/NewBotPage.h"
#include "Quorlith/Design/QLSheetCard.h"

#include <QPointer>
#include <QVBoxLayout>

CreateAgentSheet::CreateAgentSheet(UiKit& kit, AppModel& model, API api, std::optional<BotPrefill> prefill,
                                   std::function<void(const QString&)> onMade, QWidget* parent)
    : QDialog(parent), prefill_(std::move(prefill)) {
    setObjectName(QStringLiteral("sheet.createBot"));
    setWindowTitle(QStringLiteral("New bot"));
    QLSheetCard::dress(*this);
    setMinimumSize(560, 680);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<CreateAgentSheet> self(this);
    // The form's close callback ends in reject, so the dialog's result does not tell whether a bot
    // was made; onMade does.
    form_ = new NewBotPage(kit, model, std::move(api), std::move(onMade),
                           [self] {
                               // The sheet may already be gone when the form calls.
                               if (self) self->reject();
                           },
                           this);
    layout->addWidget(form_);
}
