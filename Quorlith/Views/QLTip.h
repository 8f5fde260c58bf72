#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class Preferences;
class QLText;
class QToolButton;

// One tip of the app: its name (the key of its "shown" record), title and message.
struct QLTip {
    QString id;
    QString title;
    QString message;

    static QLTip voice();
    static QLTip model();
    static QLTip approval();
    static QLTip computer();
    static QLTip needsYou();
    static QLTip runningNow();
    static QLTip library();
    static QLTip enrich();
    // The Connectors place's tip.
    static QLTip connectTools();
};

// A card showing the tip an ordered group offers (its first member not shown yet), while the tips are
// on. The tip counts as shown once the card is on screen, so the next visit offers the group's next
// member; the close button puts the next one up at once. With none left the card hides.
class QLTipRow final : public QWidget {
    Q_OBJECT
public:
    QLTipRow(Preferences& preferences, QList<QLTip> group, QWidget* parent = nullptr);

    // The tip shown now, or nothing (the row is hidden).
    [[nodiscard]] const QLTip* current() const;
    [[nodiscard]] QToolButton* closeButton() const { return close_; }
    void closeCurrent();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showCurrent();
    Preferences& preferences_;
    QList<QLTip> group_;
    qsizetype shown_ = -1;
    QLText* title_;
    QLText* message_;
    QToolButton* close_;
};
