#pragma once

#include "Quorlith/Runner/EngineSearch.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class EngineScan;
class KeyedRows;
class QAbstractButton;
class QLCapsuleButton;
class QLText;

// "AI on this computer": the AI command-line tools found here, whether each is signed in, and for one
// that is not, the command that signs it in with "Copy" and "Open Terminal".
//
//   (spinner) Looking for AI apps on this computer        until the first search ends
//   Claude Code                               Signed in    one row per tool ("mac.cli.<id>")
//   Codex                                    Signed out
//   Open Terminal, run this, and sign in:
//   codex login --device-auth            [Copy] [Open Terminal]
//   [(spinner) Check again]
//
// It searches each time it is shown and on "Check again"; a later search keeps the old list on screen
// until its own answer arrives.
class MacCLISection final : public QWidget {
    Q_OBJECT
public:
    explicit MacCLISection(EngineScan& engines, QWidget* parent = nullptr);

    static inline const QString title = QStringLiteral("AI on this computer");

    [[nodiscard]] const QList<Engine>& engines() const { return engines_; }
    [[nodiscard]] bool checking() const { return checking_; }
    [[nodiscard]] bool checked() const { return checked_; }
    [[nodiscard]] KeyedRows* rows() const { return rows_; }

    // Copies a tool's sign-in command to the clipboard; opens the desktop's terminal.
    static void copyCommand(const QString& engine);
    static void openTerminal();

Q_SIGNALS:
    // A search ended and its list shows.
    void scanned();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scan(bool fresh);
    static QCoro::Task<> runScan(QPointer<MacCLISection> self, bool fresh);
    void update();

    EngineScan& scan_;
    QList<Engine> engines_;
    bool checking_ = false;
    bool checked_ = false;
    QWidget* looking_;
    QLText* none_;
    KeyedRows* rows_;
    QLCapsuleButton* check_;
};
