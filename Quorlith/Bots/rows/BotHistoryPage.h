#pragma once

#include "Quorlith/Service/API.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QStackedLayout;
class QVBoxLayout;

// "Changes": the versions of the bot's document in the service's order. Loads the document each time
// it comes on screen (a spinner until the first answer); a failure of any kind shows an apology with
// "Try again"; loaded versions stay shown through a later failure.
class BotHistoryPage final : public QWidget {
    Q_OBJECT
public:
    struct Version {
        std::optional<qint64> version;
        std::optional<QString> changedBy;
        std::optional<QString> changedAt;  // ISO-8601
        friend bool operator==(const Version&, const Version&) = default;
    };
    // The part of the bot's document this page reads: its versions, none when the service sent none.
    struct Document {
        std::optional<QList<Version>> versions;
        static Document fromJson(const QJsonValue& json);
    };

    BotHistoryPage(API api, QString botID, QWidget* parent = nullptr);

    void load();
    [[nodiscard]] const std::optional<QList<Version>>& versions() const { return versions_; }
    [[nodiscard]] bool failed() const { return failed_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showAnswer(std::optional<QList<Version>> versions, bool failed);
    void fillVersions();

    API api_;
    QString botID_;
    std::optional<QList<Version>> versions_;
    bool failed_ = false;
    int generation_ = 0;
    QStackedLayout* states_;
    QWidget* loading_;
    QWidget* failure_;
    QWidget* list_;
    QVBoxLayout* listRows_;
};
