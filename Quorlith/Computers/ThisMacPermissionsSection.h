#pragma once

#include "Quorlith/Computers/DeskNeeds.h"

#include <QPointer>
#include <QWidget>

class DeskSheet;
class QAbstractButton;
class QLGlyph;
class QLText;
class QTimer;

// The Computer screen's section about this computer: one row that sums up the three permissions and
// opens the This Mac page in a sheet.
//
//   This Mac                                                        (header)
//   [✓] Computer permissions                                    >   ("computer.permissions")
//       All allowed / Screen Recording and Accessibility need you
//   Screen Recording, Files and folders and Accessibility let me …  (footer)
//
// While shown it re-reads the permissions every 2 seconds.
class ThisMacPermissionsSection final : public QWidget {
    Q_OBJECT
public:
    explicit ThisMacPermissionsSection(DeskNeeds needs, QWidget* parent = nullptr);

    [[nodiscard]] QString sentence() const;
    [[nodiscard]] bool allAllowed() const;
    // The This Mac sheet while it shows.
    [[nodiscard]] DeskSheet* sheet() const;

    static constexpr int refreshMs = 2000;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void update();
    void open();

    DeskNeeds needs_;
    QAbstractButton* row_;
    QLGlyph* glyph_;
    QLText* sentence_;
    QTimer* refresh_;
    QPointer<DeskSheet> sheet_;
};
