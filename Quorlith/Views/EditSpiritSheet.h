#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/SpiritRecords.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLText;
class QPlainTextEdit;
class QLButton;
class QLIconButton;
class UnsavedTextGuard;

// "Edit Spirit": the owner rewrites one bot's spirit within the length the service allows (counted in
// user-perceived characters). "Save" sends PUT "/api/world/spirit" {agentId, text as typed}, hands the
// service's answer to `saved` and closes; a failure keeps the text and shows why. "Save" is disabled
// while saving and over the limit, nothing else; the field takes any length. A save runs to its end
// even when the sheet has closed, and `saved` still hears of it.
class EditSpiritSheet final : public QDialog {
    Q_OBJECT
public:
    EditSpiritSheet(API api, QString botName, QLSpirit spirit, std::function<void(const QLSpirit&)> saved,
                    QWidget* parent = nullptr);
    ~EditSpiritSheet() override;

    QCoro::Task<> save();
    void cancel();

    [[nodiscard]] QString text() const;
    [[nodiscard]] bool dirty() const;
    [[nodiscard]] qsizetype count() const;
    [[nodiscard]] bool overLimit() const;
    [[nodiscard]] QString footer() const;
    [[nodiscard]] const std::optional<QString>& error() const { return error_; }
    [[nodiscard]] UnsavedTextGuard* guard() const { return guard_; }

    static inline const QString placeholder = QStringLiteral("For example: warm, brief, and always offers a next step.");

Q_SIGNALS:
    void saveEnded(bool ok);

private:
    void render();

    API api_;
    QString botName_;
    QLSpirit spirit_;
    std::function<void(const QLSpirit&)> saved_;
    bool saving_ = false;
    std::optional<QString> error_;
    QPlainTextEdit* editor_;
    QLText* footer_;
    QLText* errorLine_;
    QLButton* save_;
    QLIconButton* cancel_;
    UnsavedTextGuard* guard_;
};
