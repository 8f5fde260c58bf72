#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class BotPageStore;
class QLText;
class QPlainTextEdit;
class QAbstractButton;

// "What I help with": the owner says in plain words what the bot helps with (at most 200 characters
// as a person counts them). Save sends one purpose change through the bot's page store and closes the
// page when it is saved; refused, the page stays with the words in red and the text as typed.
class BotPurposePage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int limit = 200;

    BotPurposePage(BotPageStore& store, std::function<void()> close, QWidget* parent = nullptr);

    void save();
    [[nodiscard]] QPlainTextEdit* field() const { return field_; }
    [[nodiscard]] QAbstractButton* saveButton() const;
    [[nodiscard]] QLText* counter() const { return counter_; }
    [[nodiscard]] QLText* failure() const { return failure_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void textChanged();
    void setSaving(bool saving);
    void finish(std::optional<QString> words);

    BotPageStore& store_;
    std::function<void()> close_;
    QPlainTextEdit* field_;
    QLText* counter_;
    QLText* failure_;
    QAbstractButton* save_;
    bool saving_ = false;
    bool filled_ = false;
};
