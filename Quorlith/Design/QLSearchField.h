#pragma once

#include <QWidget>

class QLineEdit;

// The kit's search field: a magnifying glass before a frameless field on a hairline, with the
// field's clear button. The box is what a bar lays out; the field is what takes the words.
class QLSearchField final : public QWidget {
    Q_OBJECT
public:
    // `placeholder` also names the field for assistive technology.
    explicit QLSearchField(const QString& placeholder, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* field() const { return field_; }

private:
    QLineEdit* field_ = nullptr;
};
