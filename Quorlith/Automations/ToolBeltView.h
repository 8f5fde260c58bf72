#pragma once

#include "Quorlith/Wire/ToolRecords.h"

#include <QMetaType>
#include <QWidget>
#include <optional>

class NavStack;
class QLSpinner;
class KeyedRows;
class QLText;
class ToolRuns;
class UiKit;

// "Tools": the tools the service lends to the bots, each pushing its run page. The list loads each
// time the page comes into view; F5 loads it again.
class ToolBeltView final : public QWidget {
    Q_OBJECT
public:
    ToolBeltView(UiKit& kit, ToolRuns& runs, QWidget* parent = nullptr);

    void load();
    // Pushes the run page of a tool (as choosing its row does).
    void open(const QLBeltTool& tool);
    [[nodiscard]] const QList<QLBeltTool>& tools() const { return tools_; }
    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] NavStack* stack() const { return stack_; }
    [[nodiscard]] KeyedRows* rows() const { return rows_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    UiKit& kit_;
    ToolRuns& runs_;
    NavStack* stack_;
    KeyedRows* rows_;
    QLText* none_;
    QLSpinner* spinner_;
    QList<QLBeltTool> tools_;
    std::optional<QString> error_;
    bool loaded_ = false;
    int generation_ = 0;
};

Q_DECLARE_METATYPE(QLBeltTool)
