#pragma once

#include "Quorlith/Design/SymbolName.h"

#include <QAbstractButton>
#include <QWidget>
#include <optional>

class QLGlyph;
class QLRowButton;
class QLSpinner;
class QLText;

// The row that starts an enrichment: a semibold label in link blue while a run can start and in the
// tertiary colour while one runs (or there is nothing to look up), a spinner at the trailing edge while
// it runs, and the whole row pressable. It is never disabled: its owner ignores a press in the grey
// state, so keyboard and screen reader keep reaching it.
class EnrichRunRow final : public QWidget {
    Q_OBJECT
public:
    EnrichRunRow(std::optional<SymbolName> symbol, QWidget* parent = nullptr);

    void show(const QString& label, bool active, bool running);
    [[nodiscard]] QLRowButton* button() const { return button_; }
    [[nodiscard]] QString label() const;
    [[nodiscard]] bool active() const { return active_; }
    [[nodiscard]] bool running() const { return running_; }
    // The colour of the label and its symbol as they show now.
    [[nodiscard]] QColor tone() const;

    // The blue of the row and of the result's links, in the appearance in force.
    [[nodiscard]] static QColor linkBlue();

Q_SIGNALS:
    void pressed();

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintTone();

    QLRowButton* button_;
    QLGlyph* glyph_ = nullptr;
    QLText* label_;
    QLSpinner* spinner_;
    bool active_ = true;
    bool running_ = false;
};

// A value that opens its link, in link blue on one line (a website, a phone number, a profile).
class EnrichLinkButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit EnrichLinkButton(const QString& text, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
