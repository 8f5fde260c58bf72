#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/ModelRecords.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class KeyedRows;
class ModelStore;
class ProviderKeySheet;
class QLText;
class QLSpinner;
class QStackedWidget;
class UseSubscriptionSheet;
class QAbstractButton;

// The sheet where the owner connects an AI, in three steps: a choice, the providers that take a key
// (each opens the provider key sheet), and the subscription step. It sends nothing itself; what gets
// connected is reported through `onChanged`, and a saved key closes the whole sheet.
class AddYourAISheet final : public QDialog {
    Q_OBJECT
public:
    enum class Path { choose, key, subscription };

    AddYourAISheet(const API& api, ModelStore& store, std::function<void()> onChanged, QWidget* parent = nullptr);
    ~AddYourAISheet() override;

    // The store's providers without a "claude-code" row that asks for nothing, then the custom-server
    // row unless some row already stands for a custom server.
    [[nodiscard]] static QList<ModelProviderRow> keyRows(const QList<ModelProviderRow>& providers);
    // "Other OpenAI-compatible": a server address and a key for any provider that works like OpenAI.
    [[nodiscard]] static ModelProviderRow customServerRow();

    [[nodiscard]] Path path() const { return path_; }
    void setPath(Path path);
    // Opens the key sheet for one row of the key step.
    void openKey(const ModelProviderRow& row);
    [[nodiscard]] ProviderKeySheet* keySheet() const;
    [[nodiscard]] UseSubscriptionSheet* subscription() const;
    [[nodiscard]] KeyedRows* keyRowList() const { return keyRows_; }

private:
    void refreshKeyRows();
    void keySaved();

    API api_;
    ModelStore& store_;
    std::function<void()> onChanged_;
    Path path_ = Path::choose;
    QLText* title_;
    QAbstractButton* close_;
    QAbstractButton* back_;
    QStackedWidget* steps_;
    QWidget* keyStep_;
    KeyedRows* keyRows_;
    QLSpinner* keySpinner_;
    QWidget* subscriptionStep_;
    QPointer<UseSubscriptionSheet> subscription_;
    QPointer<ProviderKeySheet> keySheet_;
};
