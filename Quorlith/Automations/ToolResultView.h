#pragma once

#include "Quorlith/Wire/ToolRecords.h"

#include <QWidget>

// A tool's answer laid out without knowing the tool: a JSON object as labelled values and lists in the
// order of its sorted keys, any other value as one line of text.
class ToolResultView final : public QWidget {
    Q_OBJECT
public:
    explicit ToolResultView(const QJsonValue& value, QWidget* parent = nullptr);
};

// The answer of the shown run: "What to fix" with one row per finding for audit-style answers, else
// "Answer" with the JSON laid out; above it the subject, when it ran and how long it took.
class ToolRunAnswer final : public QWidget {
    Q_OBJECT
public:
    explicit ToolRunAnswer(const ToolRunRecord& record, QWidget* parent = nullptr);
};
