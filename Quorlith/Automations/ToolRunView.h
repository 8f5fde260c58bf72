#pragma once

#include "Quorlith/Wire/ToolRecords.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <variant>

class KeyedRows;
class QLInkCapsuleButton;
class QLPicker;
class QLText;
class QLineEdit;
class QVBoxLayout;
class ToolRuns;
class UiKit;
namespace QLMotion {
struct Animation;
}

// One tool's run page: what the tool does and costs, one input (a web address, or a topic for keyword
// ideas; page speed also asks which device), Run, the answer of the shown run and the past runs kept on
// this computer. A run belongs to the account's tool runs: leaving the page does not stop it, and its
// record is stored all the same.
class ToolRunView final : public QWidget {
    Q_OBJECT
public:
    enum class Phase { idle, loading, success, failure };

    ToolRunView(UiKit& kit, ToolRuns& runs, QLBeltTool tool, QWidget* parent = nullptr);

    void run();
    // Shows a kept run's answer above the list (where it leaves the list).
    void showRun(const ToolRunRecord& record);
    [[nodiscard]] Phase phase() const { return phase_; }
    [[nodiscard]] const std::optional<ToolRunRecord>& shown() const { return shown_; }
    [[nodiscard]] const QList<ToolRunRecord>& past() const { return past_; }
    // The curve the shown answer comes and goes on: the 0.25 s spring, or the 0.18 s ease-in-out under
    // reduced motion.
    [[nodiscard]] static QLMotion::Animation answerMotion();
    [[nodiscard]] QWidget* answerHolder() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void finish(std::variant<ToolRunRecord, QString> outcome);
    void refresh();
    void rebuildAnswer();
    void setPhase(Phase phase);
    void rebuildPast();
    [[nodiscard]] QString pastWord() const;

    UiKit& kit_;
    ToolRuns& runs_;
    QLBeltTool tool_;
    QString device_ = QStringLiteral("mobile");
    Phase phase_ = Phase::idle;
    std::optional<QString> failure_;
    std::optional<ToolRunRecord> shown_;
    QList<ToolRunRecord> past_;
    QLineEdit* input_;
    QLInkCapsuleButton* runButton_;
    QLText* failureLine_;
    QVBoxLayout* answerSlot_;
    QPointer<QWidget> answer_;
    QString answerId_;
    QWidget* pastNone_;
    QWidget* pastHeader_;
    KeyedRows* pastRows_;
};
