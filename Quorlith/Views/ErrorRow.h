#pragma once

#include <QWidget>

#include <functional>

class QLText;

// A failed load of a list, with the way to try again.
class ErrorRow final : public QWidget {
    Q_OBJECT
public:
    ErrorRow(const QString& words, std::function<void()> retry, QWidget* parent = nullptr);

    void setWords(const QString& words);
    [[nodiscard]] QString words() const;

private:
    QLText* words_;
};
