#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Stores/Chat/KnewRecord.h"

#include <QDialog>
#include <QList>
#include <optional>

class BotLoading;
class KeyedRows;
class QLText;
class QVBoxLayout;
class UiKit;
struct BotLook;

// "What I knew": what a bot was given for one answer (standing pages, matched and left-out notes).
// Loads once each time it is shown; read-only, no buttons of its own.
class KnewSheet final : public QDialog {
    Q_OBJECT
public:
    // `botID`: ask for that bot's last record instead of the answer's.
    KnewSheet(UiKit& kit, API api, const BotLook& look, QString messageID, QString botName,
              std::optional<QString> botID = std::nullopt, QWidget* parent = nullptr);

    [[nodiscard]] static QString path(const QString& messageID, const std::optional<QString>& botID);

    enum class State { loading, loaded, failed };
    [[nodiscard]] State state() const { return record_ ? State::loaded : failed_ ? State::failed : State::loading; }

    static inline const QString failureText = QStringLiteral("I could not read what I knew for this answer.");
    static inline const QString noRecordText = QStringLiteral("This answer has no record.");

Q_SIGNALS:
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    // Shows the record or the failure in the parts made once.
    void showContent();

    UiKit& kit_;
    API api_;
    QString messageID_;
    QString botName_;
    std::optional<QString> botID_;
    std::optional<KnewRecord> record_;
    bool failed_ = false;
    int generation_ = 0;
    QWidget* column_ = nullptr;
    QVBoxLayout* columnLayout_ = nullptr;
    BotLoading* loading_ = nullptr;
    QLText* failedLine_ = nullptr;
    QLText* question_ = nullptr;
    QLText* note_ = nullptr;
    QLText* sentence_ = nullptr;
    // "Always read", "Matched to your question", "Left out".
    struct List {
        QWidget* section = nullptr;
        KeyedRows* rows = nullptr;
    };
    QList<List> lists_;
};
