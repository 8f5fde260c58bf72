#pragma once

#include <QDialog>

class UiKit;
class AppModel;
class BotView;
class NameSync;
class QAbstractButton;
class QLineEdit;

// Asks once what the bots should call the user, as a sheet over the main window. "Save" keeps the
// name and sends it to the account in the background (the send outlives the sheet); "Not now" only
// records that the question was answered.
class YourNameAsk final : public QDialog {
    Q_OBJECT
public:
    YourNameAsk(UiKit& kit, AppModel& model, NameSync& sync, QWidget* parent = nullptr);

    static inline const QString askedKey = QStringLiteral("ql.profile.asked.v1");

    [[nodiscard]] QLineEdit* field() const { return field_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setupContent();
    void save();
    void notNow();
    void updateSave();

    UiKit& kit_;
    AppModel& model_;
    NameSync& sync_;
    BotView* face_ = nullptr;
    QLineEdit* field_ = nullptr;
    QAbstractButton* save_ = nullptr;
    QAbstractButton* notNow_ = nullptr;
};
