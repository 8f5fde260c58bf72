#pragma once

#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/BotRecords.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class AppModel;
class QLButton;
class QLText;
class QLineEdit;

// "My name": the bot's name in one field and Save. The new name shows everywhere at once and goes to
// the service (the same rename as the detail view's); a refused save brings the old name back and
// says why under the field; a saved name closes the page through `close` (the right page only, when
// the page stands beside the bot's page). A submit while a save runs is ignored.
class BotRenamePage final : public QWidget {
    Q_OBJECT
public:
    BotRenamePage(API api, AppModel& model, QString agentID, std::function<void()> close, QWidget* parent = nullptr);

    static inline const QString prompt = QStringLiteral("What should people call me? Up to 24 letters, numbers or spaces.");
    static inline const QString notListed = QStringLiteral("This bot is not on your list any more.");
    static inline const QString failedPrefix = QStringLiteral("My name did not change. ");

    void save();
    [[nodiscard]] QLButtonPhase phase() const { return phase_; }
    [[nodiscard]] bool saveDisabled() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setPhase(QLButtonPhase phase);
    void refreshButton();
    static QCoro::Task<> runSave(QPointer<BotRenamePage> page, API api, QPointer<AppModel> model, Agent agent, QString name);

    API api_;
    AppModel& model_;
    QString agentID_;
    std::function<void()> close_;
    QLineEdit* field_;
    QLButton* saveButton_;
    QLText* problem_;
    QLButtonPhase phase_ = QLButtonPhase::idle();
};
