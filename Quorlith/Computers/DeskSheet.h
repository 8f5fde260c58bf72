#pragma once

#include "Quorlith/Computers/DeskNeeds.h"

#include <QDialog>

class DeskView;

// The This Mac page in a sheet over the Computer screen: the page, and under it "Done" at the right
// (Return presses it unless a control of the page takes the key first). 600 by 640.
class DeskSheet final : public QDialog {
    Q_OBJECT
public:
    explicit DeskSheet(DeskNeeds needs, QWidget* parent = nullptr);

    [[nodiscard]] DeskView* page() const { return page_; }

    static constexpr int sheetWidth = 600;
    static constexpr int sheetHeight = 640;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    DeskView* page_;
};
