#pragma once

#include <QWidget>

// The page behind Mind's Skills door. The tool belt itself is not built yet, so the page says so.
class ToolBeltView final : public QWidget {
    Q_OBJECT
public:
    explicit ToolBeltView(QWidget* parent = nullptr);
    static inline const QString notBuiltYet = QStringLiteral("Skills are not built yet.");
};
