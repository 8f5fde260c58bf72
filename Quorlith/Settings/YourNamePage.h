#pragma once

#include <QPointer>
#include <QWidget>

class NameSync;
class QLUnderlinedField;
class YourNameStore;

// "Your name": the name the bots call the user by. Return saves it, and so does leaving the page; a
// save stores the trimmed text and sends it to the account, only when it is not empty and differs
// from the name stored. Emptying the field keeps the old name.
class YourNamePage final : public QWidget {
    Q_OBJECT
public:
    YourNamePage(YourNameStore& store, NameSync& sync, QWidget* parent = nullptr);
    ~YourNamePage() override;

    [[nodiscard]] QLUnderlinedField* field() const { return field_; }
    // Stores and sends the field's name when it is a change (see above).
    void saveName();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    YourNameStore& store_;
    QPointer<NameSync> sync_;
    QLUnderlinedField* field_;
};
