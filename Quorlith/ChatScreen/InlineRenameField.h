#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QLTextButton;

// The field in which a chat's or a session's name is edited in place: Return saves the text as typed
// (the caller cleans it), Escape or "Cancel" gives up. It opens with the current name, focused.
//
//   Name________________________________   (subheadline semibold, a 1-px ink line under it)
//   Return to save. Empty uses the automatic name.            Cancel
class InlineRenameField final : public QWidget {
    Q_OBJECT
public:
    InlineRenameField(const QString& start, std::function<void(const QString&)> commit, std::function<void()> cancel,
                      QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* field() const { return field_; }
    [[nodiscard]] QString text() const;

    static inline const QString hint = QStringLiteral("Return to save. Empty uses the automatic name.");

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString start_;
    std::function<void(const QString&)> commit_;
    std::function<void()> cancel_;
    QLineEdit* field_;
    bool started_ = false;
};
