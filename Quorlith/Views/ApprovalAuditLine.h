#pragma once

#include <QString>
#include <QWidget>

class QLText;

// The one quiet sentence that stands in place of a settled card: who decided what, when and from
// where, or that the action was undone. Underlined while the pointer is over it.
class ApprovalAuditLine final : public QWidget {
    Q_OBJECT
public:
    ApprovalAuditLine(QString line, bool undone, QWidget* parent = nullptr);
    [[nodiscard]] const QString& line() const { return line_; }
    [[nodiscard]] bool undone() const { return undone_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString line_;
    bool undone_;
    QLText* text_ = nullptr;
};
