#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/ModelRecords.h"

#include <QDialog>
#include <QMap>
#include <functional>
#include <optional>

class QLineEdit;
class QLText;
class QLabel;
class QAbstractButton;
class QTimer;

// The sheet where the owner connects one provider: the values it asks for (an API key, sometimes more)
// go to the service, which checks and stores them. One request per press of "Check and save"; the
// verdict shows under the fields, and a passed check runs `onSaved` and closes the sheet a second later.
//
// The entered values are secrets: they live only in the fields and the `values` map, are never logged,
// and are cleared when an answer arrives and whenever the sheet closes. The check is not tied to the
// sheet: closing it while a check runs does not stop the request, and `onSaved` still runs when it
// passes, so `onSaved` must guard whatever it touches.
class ProviderKeySheet final : public QDialog {
    Q_OBJECT
public:
    ProviderKeySheet(const API& api, ModelProviderRow provider, std::function<void()> onSaved, QWidget* parent = nullptr);
    ~ProviderKeySheet() override;

    [[nodiscard]] const ModelProviderRow& provider() const { return provider_; }
    [[nodiscard]] const QMap<QString, QString>& values() const { return values_; }
    [[nodiscard]] const std::optional<QString>& result() const { return result_; }
    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] bool saving() const { return saving_; }
    [[nodiscard]] bool canSave() const;

    // Stores a text under a field's key, as typing does (an emptied field keeps an empty value).
    void setValue(const QString& key, const QString& text);
    // A paste: the text trimmed of white space at both ends replaces the field's value.
    void paste(const QString& key, const QString& text);
    void save();

    // The request's path: the provider id is one encoded segment.
    [[nodiscard]] static QString keyPath(const QString& providerId);
    static constexpr double timeoutSeconds = 45;
    static constexpr int closeDelayMs = 1000;

protected:
    void done(int result) override;

private:
    void finish(std::optional<bool> passed, std::optional<QString> words, std::optional<QString> failure);
    void clearValues();
    void refresh();

    API api_;
    ModelProviderRow provider_;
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
