#pragma once

#include "Quorlith/Design/Motion.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/EngineRecords.h"
#include "Quorlith/Wire/ModelRecords.h"

#include <QDialog>
#include <QPointer>
#include <optional>

class AddYourAISheet;
class KeyedRows;
class ModelStore;
class ProviderKeySheet;
class QLSpinner;
class QLineEdit;
class QTimer;

// Every AI the workspace can use for the chat, with one click to put the chat on an engine and model:
// the ready engines with their models (searchable, grouped by family when an engine spans several),
// the engines that cannot run and why, the providers that could still be connected, a way to add an AI
// when nothing can run, and an advanced entry for a custom server. Everything shown comes from the
// store it is given; a pick goes to `ModelStore::choose` and closes the sheet 0.22 s later.
class ModelPickerSheet final : public QDialog {
    Q_OBJECT
public:
    // One pickable model of one engine.
    struct Row {
        QString id;
        std::optional<QString> model;  // always the id
        QString name;
        std::optional<QString> family;
        std::optional<QString> tier;
        bool isNew = false;
        friend bool operator==(const Row&, const Row&) = default;
    };
    // Rows under one family header (none: no header).
    struct Group {
        std::optional<QString> family;
        QList<Row> rows;
        friend bool operator==(const Group&, const Group&) = default;
    };

    ModelPickerSheet(const API& api, ModelStore& store, QWidget* parent = nullptr);
    ~ModelPickerSheet() override;

    [[nodiscard]] static Row makeRow(const QString& model, const EngineChoice& engine, const ModelStore& store);
    // The engine's rows that match `query` (name or id, case-insensitive; not trimmed).
    [[nodiscard]] static QList<Row> rows(const EngineChoice& engine, const QString& query, const ModelStore& store);
    // With fewer than two families, one group without a header; else one group per family in order of
    // first appearance, then the rows without a family.
    [[nodiscard]] static QList<Group> groups(const QList<Row>& rows);
    [[nodiscard]] static bool isInUse(const ModelStore& store, const Row& row, const QString& engineId);
    [[nodiscard]] static QList<ModelProviderRow> providersToConnect(const ModelStore& store, const QString& query);
    [[nodiscard]] static std::optional<ModelProviderRow> customServerProvider(const QList<ModelProviderRow>& providers);
    [[nodiscard]] static bool noEngineReady(const ModelStore& store);
    [[nodiscard]] static QString providerTitle(const ModelProviderRow& provider);

    [[nodiscard]] const QString& query() const { return query_; }
    void setQuery(const QString& query);
    [[nodiscard]] int picked() const { return picked_; }
    [[nodiscard]] bool advancedShown() const { return showAdvanced_; }
    void pick(const Row& row, const EngineChoice& engine);
    void connectProvider(const ModelProviderRow& provider);
    void addAI();
    [[nodiscard]] ProviderKeySheet* keySheet() const;
    [[nodiscard]] AddYourAISheet* addSheet() const;
    [[nodiscard]] KeyedRows* rows() const { return rows_; }

    static constexpr int closeDelayMs = 220;
    // The spring a pick moves on: the mark of the model in use comes in on it.
    [[nodiscard]] static QLMotion::Animation pickMotion();
    // The Advanced section's opening and closing.
    [[nodiscard]] static QLMotion::Animation advancedMotion();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    // The loading spinner in the middle of the list, wherever its size is now.
    void centreSpinner();
    void refreshStore();

    API api_;
    ModelStore& store_;
    QString query_;
    int picked_ = 0;
    bool showAdvanced_ = false;
    QLineEdit* search_;
    KeyedRows* rows_;
    QLSpinner* spinner_;
    QTimer* closeTimer_;
    QPointer<ProviderKeySheet> keySheet_;
    QPointer<AddYourAISheet> addSheet_;
};
