#pragma once

#include "Quorlith/Runner/RunnerSpeed.h"

#include <QMutex>
#include <QString>
#include <optional>

// The first progress rows of a command-line run: "Starting " and the tool's name when it initialised,
// "Thinking" at its first thinking block, each once. Safe from any thread.
class EarlyRows final {
public:
    explicit EarlyRows(QString label) : label_(std::move(label)) {}
    [[nodiscard]] std::optional<QString> row(RunnerSpeed::Event event);

private:
    QMutex lock_;
    bool started_ = false;
    bool thinking_ = false;
    const QString label_;
};
