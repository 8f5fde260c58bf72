#pragma once

#include <QDialog>
#include <QMap>
#include <QString>
#include <optional>

class QAbstractButton;
class QLIconButton;
class QLText;
class QLabel;
class QLineEdit;
class QTimer;
class QVBoxLayout;

// What the sheets that take a service's keys share: the values typed or pasted into their fields, the
// Check and save button that is pressable while some value is given and no check runs, and the verdict
// line under the fields, where a passed check closes the sheet a second later.
//
// The values are secrets: they live only in the fields and the `values` map, are never logged, and are
// cleared when a check answers and whenever the sheet closes. A check whose request failed keeps them,
// so the owner can press again.
class KeyEntrySheet : public QDialog {
    Q_OBJECT
public:
    ~KeyEntrySheet() override;

    [[nodiscard]] const QMap<QString, QString>& values() const { return values_; }
    [[nodiscard]] const std::optional<QString>& result() const { return result_; }
    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] bool saving() const { return saving_; }
    [[nodiscard]] bool canSave() const;

    // Stores a text under a field's key, as typing does (an emptied field keeps an empty value).
    void setValue(const QString& key, const QString& text);
    // A paste: the text trimmed of white space at both ends replaces the field's value.
    void paste(const QString& key, const QString& text);

    static constexpr int closeDelayMs = 1000;

protected:
    explicit KeyEntrySheet(QWidget* parent);

    // A field for the value under `key`, made in `row`: the edit (its text kept as the value) and the
    // button that pastes the clipboard into it. The caller names and places them.
    struct Field {
        QLineEdit* edit;
        QLIconButton* pasteButton;
    };
    Field makeField(const QString& key, const QString& label, bool secret, QWidget* row);
    // The verdict line, named `name`, at the end of `layout`; the button a check starts from. Called
    // once each by the sheet's set-up, which ends with refresh().
    void addVerdict(const QString& name, QVBoxLayout* layout);
    void setSaveButton(QAbstractButton* button) { saveButton_ = button; }

    // Whether a check may start now; if so it is under way until checked() or checkFailed().
    bool startCheck();
    // The service's verdict, and the words to show under the fields.
    void checked(bool passed, const QString& words);
    // The check's request failed: its failure shows and the values stay.
    void checkFailed(const std::optional<QString>& failure);
    void refresh();
    void done(int result) override;

private:
    void clearValues();

    QMap<QString, QString> values_;
    std::optional<QString> result_;
    bool ok_ = false;
    bool saving_ = false;
    QMap<QString, QLineEdit*> fields_;
    QAbstractButton* saveButton_ = nullptr;
    QWidget* verdict_ = nullptr;
    QLabel* verdictIcon_ = nullptr;
    QLText* verdictText_ = nullptr;
    QTimer* closeTimer_ = nullptr;
};
