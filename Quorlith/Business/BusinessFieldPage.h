#pragma once

#include "Quorlith/Business/BusinessFieldValues.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Wire/BusinessProfileRecords.h"

#include <QWidget>

class BusinessStore;
class Haptics;
class KeyedRows;
class QLText;
class QLTextButton;
class QPlainTextEdit;
class QVBoxLayout;

// One field of the profile, edited and saved as one value: a row per day for the opening hours, rows of
// name, price and share for services, one item per line for the list fields, one text for the rest. The
// editors are made once and follow the field in the store while they hold what was last filled in;
// what the owner changed stays until it is saved. The whole value is built again on save (Ctrl+S).
// Embedded in the business page's pane it stays after a save; pushed, it closes.
class BusinessFieldPage final : public QWidget {
    Q_OBJECT
public:
    BusinessFieldPage(BusinessStore& store, Haptics& haptics, BusinessField field, bool embedded, QWidget* parent = nullptr);

    [[nodiscard]] const BusinessField& field() const { return field_; }
    [[nodiscard]] const QLButtonPhase& phase() const { return phase_; }
    // The value the editors hold now, as a save sends it.
    [[nodiscard]] QJsonValue value() const;
    void save();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Takes the field as the store has it now; the editors follow unless the owner changed them.
    void follow();
    // Sets the editors from `field_`.
    void fill();
    [[nodiscard]] QJsonValue filledValue(const BusinessField& field) const;
    void makeEditor(QVBoxLayout* editor, QWidget* holder);
    void showServices();
    void removeService(const QUuid& id);
    [[nodiscard]] QWidget* makeDayRow(const BusinessFieldValues::Day& day);
    [[nodiscard]] QWidget* makeServiceRow(const BusinessFieldValues::Service& service);
    void setPhase(QLButtonPhase phase);

    BusinessStore& store_;
    Haptics& haptics_;
    BusinessField field_;
    bool embedded_;
    QLButtonPhase phase_ = QLButtonPhase::idle();
    QList<BusinessFieldValues::Day> hours_;
    QList<BusinessFieldValues::Service> services_;
    QLText* title_;
    QLText* sourceLine_;
    KeyedRows* rows_ = nullptr;
    QWidget* lastDivider_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QLText* failure_;
    QLTextButton* saveButton_;
};
