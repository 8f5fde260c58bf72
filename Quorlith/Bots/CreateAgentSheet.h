#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/BotRecords.h"

#include <QDialog>

#include <functional>
#include <optional>

class AppModel;
class NewBotPage;
class UiKit;

// The new-bot form as a sheet (the chat screen's way to make a bot): after a create the presenter's
// `onMade` runs first, then the sheet closes itself. Cancel (and Escape) closes it. A presenter may hand
// it a prefill; the sheet keeps it, and the form starts from its own start values all the same.
class CreateAgentSheet final : public QDialog {
    Q_OBJECT
public:
    CreateAgentSheet(UiKit& kit, AppModel& model, API api, std::optional<BotPrefill> prefill,
                     std::function<void(const QString&)> onMade, QWidget* parent = nullptr);

    [[nodiscard]] NewBotPage* form() const { return form_; }
    [[nodiscard]] const std::optional<BotPrefill>& prefill() const { return prefill_; }

private:
    std::optional<BotPrefill> prefill_;
    NewBotPage* form_;
};
