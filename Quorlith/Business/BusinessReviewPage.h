#pragma once

#include "Quorlith/Design/QLButton.h"

#include <QDialog>
#include <QMap>
#include <QSet>
#include <QWidget>

struct BusinessProposal;
class BusinessStore;
class Haptics;
class LowPower;
class KeyedRows;
class QLCapsuleButton;
class QLText;
class QPlainTextEdit;
class QVBoxLayout;

// "Check what I found": the values the service proposes for the profile, all kept at first; the owner
// unticks what is wrong, rewords what is close, and saves the rest in one confirm. Nothing reaches the
// bots before that. Embedded in the business page's pane it stays after a save; pushed, it closes.
class BusinessReviewPage final : public QWidget {
    Q_OBJECT
public:
    // `power` (may be null) keeps the Save label's count still while the computer saves power.
    BusinessReviewPage(BusinessStore& store, Haptics& haptics, const LowPower* power, bool embedded, QWidget* parent = nullptr);

    [[nodiscard]] QStringList chosenIds() const;
    [[nodiscard]] const QMap<QString, QString>& edits() const { return edits_; }
    [[nodiscard]] const QLButtonPhase& phase() const { return phase_; }

    void toggle(const QString& id);
    // Keeps the owner's words for a proposal (an empty text too).
    void setEdit(const QString& id, const QString& words);
    void save();

Q_SIGNALS:
    // A save went through (a pushed page is closed by then).
    void saved();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void render();
    void setPhase(QLButtonPhase phase);
    void edit(const QString& id);
    [[nodiscard]] QWidget* makeRow(const BusinessProposal& proposal);
    void updateRow(QWidget* row, const BusinessProposal& proposal, int index);

    BusinessStore& store_;
    Haptics& haptics_;
    const LowPower* power_;
    bool embedded_;
    QSet<QString> dropped_;
    QMap<QString, QString> edits_;
    QLButtonPhase phase_ = QLButtonPhase::idle();
    KeyedRows* rows_;
    QLText* nothing_;
    QLText* failure_;
    QLCapsuleButton* save_;
};

// One found value's words, edited before they are saved: "Done" hands them back.
class BusinessEditFindPage final : public QDialog {
    Q_OBJECT
public:
    BusinessEditFindPage(const QString& title, const QString& text, QWidget* parent = nullptr);
    [[nodiscard]] QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPlainTextEdit* field_;
};
