#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The base of every error the application throws. `text()` is the sentence a person sees where the
// action was taken; `what()` is the same sentence for logs and tests.
class Failure : public std::exception {
public:
    [[nodiscard]] virtual QString text() const = 0;
    [[nodiscard]] const char* what() const noexcept override {
        what_ = text().toUtf8();
        return what_.constData();
    }

private:
    mutable QByteArray what_;
};
