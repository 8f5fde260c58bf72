#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

// Words shown as a placeholder while a bot's page loads: a rounded bar the size the words would take,
// in a faint ink (read at paint time, so it follows the appearance). Says nothing to accessibility.
class BotPlaceholderText final : public QWidget {
    Q_OBJECT
public:
    BotPlaceholderText(const QString& text, const QFont& font, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QFont font_;
};
