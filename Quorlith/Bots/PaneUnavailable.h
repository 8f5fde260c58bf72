#pragma once

#include "Quorlith/Design/SymbolName.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLText;

// What a pane shows instead of its content: a large symbol, a title and an optional description,
// centred.
class PaneUnavailable final : public QWidget {
    Q_OBJECT
public:
    PaneUnavailable(SymbolName symbol, const QString& title, const std::optional<QString>& description,
                    QWidget* parent = nullptr);

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString description() const;

private:
    QLText* title_;
    QLText* description_ = nullptr;
};
