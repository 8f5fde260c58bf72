#pragma once

#include <QLineEdit>

// A frameless one-line text field with a line along its bottom edge: a 1-px line in the ink colour
// (an inline rename) or a half-pixel separator hairline (a sheet's field). The line is drawn in the
// colour of the appearance in force at each paint. Without a name of its own or a label that names
// it (a buddy), assistive technology hears its placeholder as its name.
class QLUnderlinedField final : public QLineEdit {
    Q_OBJECT
public:
    enum class Line { ink, hairline };

    explicit QLUnderlinedField(Line line, QWidget* parent = nullptr);

    [[nodiscard]] Line line() const { return line_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void nameAfterPlaceholder();

    Line line_;
    QString namedAfter_;  // the placeholder the accessible name was last taken from
};
