#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class Preferences;
class QLText;
class QToolButton;

// One tip of the app: its name (the key of its "closed" mark), title and message.
struct QLTip {
    QString id;
    QString title;
    QString message;

    static QLTip needsYou();
    static QLTip runningNow();
    static QLTip library();
    // The Connectors place's tip.
    static QLTip connectTools();
};

// A row showing the first tip of an ordered group that was not closed yet, while the tips are on
// ("quorlith.tips.show", absent means on). Its close button marks the tip closed (for good, until
// the tips are reset) and shows the next one; with none left the row hides.
class QLTipRow final : public QWidget {
    Q_OBJECT
public:
    QLTipRow(Preferences& preferences, QList<QLTip> group, QWidget* parent = nullptr);

    // The tip shown now, or nothing (the row is hidden).
    [[nodiscard]] const QLTip* current() const;
    [[nodiscard]] QToolButton* closeButton() const { return close_; }
    void closeCurrent();

    [[nodiscard]] static QString closedKey(const QString& id) { return QStringLiteral("quorlith.tips.closed.") + id; }
    // Forgets every tip's closed mark (the tips were reset).
    static void resetClosed(Preferences& preferences);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showCurrent();
    Preferences& preferences_;
    QList<QLTip> group_;
    qsizetype shown_ = -1;
    QLText* title_;
    QLText* message_;
    QToolButton* close_;
};
