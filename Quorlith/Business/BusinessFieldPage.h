#pragma once

#include "Quorlith/Business/BusinessFieldValues.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Wire/BusinessProfileRecords.h"

#include <QWidget>

class BusinessStore;
class QLText;
class QLTextButton;
class QPlainTextEdit;
class QVBoxLayout;

// One field of the profile, edited and saved as one value: a row per day for the opening hours, rows of
// name, price and share for services, one item per line for the list fields, one text for the rest. The
// editors are filled from the field each time the page shows and the whole value is built again on save
// (Ctrl+S). Embedded in the business page's pane it stays after a save; pushed, it closes.
class BusinessFieldPage final : public QWidget {
    Q_OBJECT
public:
    BusinessFieldPage(BusinessStore& store, BusinessField field, bool embedded, QWidget* parent = nullptr);

    [[nodiscard]] const BusinessField& field() const { return field_; }
    [[nodiscard]] const QLButtonPhase& phase() const { return phase_; }
    // The value the editors hold now, as a save sends it.
    [[nodiscard]] QJsonValue value() const;
    void save();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void buildEditor();
    void setPhase(QLButtonPhase phase);
    void addServiceRow(const BusinessFieldValues::Service& service);

    BusinessStore& store_;
    BusinessField field_;
    bool embedded_;
    QLButtonPhase phase_ = QLButtonPhase::idle();
    QList<BusinessFieldValues::Day> hours_;
    QList<BusinessFieldValues::Service> services_;
    QVBoxLayout* editor_;
    QPlainTextEdit* text_ = nullptr;
    QLText* failure_;
    QLTextButton* saveButton_;
};
