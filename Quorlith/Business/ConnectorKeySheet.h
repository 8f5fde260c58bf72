#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/ConnectorRecords.h"

#include <QDialog>
#include <QMap>
#include <functional>
#include <optional>

class QAbstractButton;
class QLText;
class QLabel;
class QLineEdit;
class QTimer;

// The sheet where the owner gives a connector the values it works with (a key, an account id, a
// secret). They go to the service once, which stores them and checks them live; the verdict shows
// under the fields, and a passed check closes the sheet a second later.
//
// Only fields the owner typed or pasted into are sent. The values are secrets: they live only in the
// fields and the `values` map, are never logged, and are cleared after every answer and whenever the
// sheet closes. The check is not tied to the sheet: `onSaved` runs after any answer, also when the
// sheet was closed meanwhile, so `onSaved` must guard what it touches.
class ConnectorKeySheet final : public QDialog {
    Q_OBJECT
public:
    ConnectorKeySheet(const API& api, ConnectorStatus connector, std::function<void()> onSaved, QWidget* parent = nullptr);
    ~ConnectorKeySheet() override;

    [[nodiscard]] const QMap<QString, QString>& values() const { return values_; }
    [[nodiscard]] const std::optional<QString>& result() const { return result_; }
    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] bool saving() const { return saving_; }
    [[nodiscard]] bool canSave() const;
    // The link to get a key: `keyUrl` when present (https only), else `docsUrl`; none otherwise.
    [[nodiscard]] static std::optional<QUrl> keyLink(const ConnectorStatus& connector);

    void setValue(const QString& key, const QString& text);
    // A paste: white space and line breaks cut from both ends.
    void paste(const QString& key, const QString& text);
    void save();

    static constexpr int closeDelayMs = 1000;

protected:
    void done(int result) override;

private:
    void finish(std::optional<ConnectorStatus> answer, std::optional<QString> failure);
    void clearValues();
    void refresh();

    API api_;
    ConnectorStatus connector_;
    std::function<void()> onSaved_;
    QMap<QString, QString> values_;
    std::optional<QString> result_;
    bool ok_ = false;
    bool saving_ = false;
    QMap<QString, QLineEdit*> fields_;
    QAbstractButton* saveButton_;
    QWidget* verdict_;
    QLabel* verdictIcon_;
    QLText* verdictText_;
    QTimer* closeTimer_;
};
