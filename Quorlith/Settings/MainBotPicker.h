#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

class AppModel;
class KeyedRows;
class UiKit;

// "Main bot": the built-in main bot, then every bot of the workspace in the model's order; the chosen
// one carries a checkmark, and picking a row makes it the main bot at once (the model stores it). An id
// that names no bot checks no row.
class MainBotPicker final : public QWidget {
    Q_OBJECT
public:
    MainBotPicker(UiKit& kit, AppModel& model, QWidget* parent = nullptr);

    // The id each row stands for, in order (none: the built-in main bot), and the checked row's index.
    [[nodiscard]] QList<std::optional<QString>> rowIDs() const;
    [[nodiscard]] std::optional<int> checkedRow() const;
    // Picks the row at `index` as a click does.
    void pick(int index);
    [[nodiscard]] KeyedRows* rows() const { return rows_; }

private:
    void rebuild();

    UiKit& kit_;
    QPointer<AppModel> model_;
    KeyedRows* rows_;
    QList<std::optional<QString>> ids_;
    std::optional<QString> main_;  // the main bot last felt
};
