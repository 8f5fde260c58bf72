#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/BotDocRecords.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class BotDocVersionsList;
class QStackedLayout;
class QVBoxLayout;

// "Changes": the versions of the bot's document in the service's order, drawn by the bot page's
// versions list. Loads the document each time it comes on screen (a spinner until the first answer);
// a failure of any kind, an unreadable document included, shows an apology with "Try again"; loaded
// versions stay shown through a later failure. A load belongs to the showing that started it: one
// still on its way when the page goes off screen shows nothing.
class BotHistoryPage final : public QWidget {
    Q_OBJECT
public:
    BotHistoryPage(API api, QString botID, QWidget* parent = nullptr);

    void load();
    [[nodiscard]] const std::optional<QList<BotDoc::Version>>& versions() const { return versions_; }
    [[nodiscard]] bool failed() const { return failed_; }
    [[nodiscard]] BotDocVersionsList* versionsList() const { return versionsList_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showAnswer(std::optional<QList<BotDoc::Version>> versions, bool failed);
    void fillVersions();

    API api_;
    QString botID_;
    std::optional<QList<BotDoc::Version>> versions_;
    bool failed_ = false;
    int generation_ = 0;
    QStackedLayout* states_;
    QWidget* loading_;
    QWidget* failure_;
    QWidget* list_;
    QVBoxLayout* listHolder_;
    BotDocVersionsList* versionsList_ = nullptr;
};
