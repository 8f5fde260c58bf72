#pragma once

#include "Quorlith/Service/API.h"

#include <QDialog>

#include <functional>

class AppModel;
class NewBotPage;
class UiKit;

// The new-bot form as a sheet (the chat screen's way to make a bot): after a create the presenter's
// `onMade` runs first, then the sheet closes itself. Cancel (and Escape) closes it.
class CreateAgentSheet final : public QDialog {
    Q_OBJECT
public:
    CreateAgentSheet(UiKit& kit, AppModel& model, API api, std::function<void(const QString&)> onMade,
                     QWidget* parent = nullptr);

    [[nodiscard]] NewBotPage* form() const { return form_; }

private:
    NewBotPage* form_;
};
