#pragma once

#include <QWidget>

#include <functional>

// A failed load of a list, with the way to try again.
class ErrorRow final : public QWidget {
    Q_OBJECT
public:
    ErrorRow(const QString& words, std::function<void()> retry, QWidget* parent = nullptr);
};
