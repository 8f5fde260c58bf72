#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/ShareRecords.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLPicker;
class QLSwitch;
class QLText;
class QLineEdit;
class QAbstractButton;

// The form of a new share: the account, the part and its name, the person and whether they may change
// it. "Next" sends it; the service's share goes to `made` once the sheet closed.
class NewShareSheet final : public QDialog {
    Q_OBJECT
public:
    NewShareSheet(API api, QList<QLConnected> connected, std::function<void(const QLShare&)> made, QWidget* parent = nullptr);

    [[nodiscard]] bool canGoNext() const;
    [[nodiscard]] static bool canGoNext(bool saving, const QString& connector, const QString& name, const QString& email);
    [[nodiscard]] NewSharePayload payload() const;
    [[nodiscard]] const std::optional<QString>& error() const { return error_; }
    [[nodiscard]] bool saving() const { return saving_; }

    void setConnector(const QString& id);
    void setKind(const QString& kind);
    void setName(const QString& name);
    void setEmail(const QString& email);
    void setCanChange(bool canChange);
    void save();

private:
    void refresh();

    API api_;
    QList<QLConnected> connected_;
    std::function<void(const QLShare&)> made_;
    QString connector_;
    QString kind_ = QStringLiteral("label");
    QString name_;
    QString email_;
    bool canChange_ = false;
    std::optional<QString> error_;
    bool saving_ = false;
    QLPicker* account_;
    QLPicker* part_;
    QLineEdit* nameField_;
    QLineEdit* emailField_;
    QLSwitch* change_;
    QLText* errorLine_;
    QAbstractButton* next_;
};
