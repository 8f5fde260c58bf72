#pragma once

#include "Quorlith/Wire/BotDocRecords.h"

#include <QList>
#include <QWidget>

class KeyedRows;
class QLText;
class QScrollArea;

// "Changes": the saved versions of a bot's document, one row each in the order the service sent them
// ("Version N" and, when it has a date, how long ago), or "No changes yet." for none. No actions.
class BotDocVersionsList final : public QWidget {
    Q_OBJECT
public:
    explicit BotDocVersionsList(QList<BotDoc::Version> versions, QWidget* parent = nullptr);

    // Shows these versions, keeping the rows of those that stay.
    void setVersions(const QList<BotDoc::Version>& versions);
    [[nodiscard]] KeyedRows* rows() const { return rows_; }
    [[nodiscard]] QScrollArea* scrollArea() const { return scroll_; }

    static inline const QString title = QStringLiteral("Changes");
    static inline const QString emptyText = QStringLiteral("No changes yet.");
    // "Version 3"; 0 without a number.
    [[nodiscard]] static QString versionText(const BotDoc::Version& version);

private:
    QScrollArea* scroll_;
    QLText* empty_;
    KeyedRows* rows_;
};
