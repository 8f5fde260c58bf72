#pragma once

#include "Quorlith/Wire/ShareRecords.h"

#include <QDialog>
#include <functional>

// The approval of a share just made, or of one still waiting: its summary and two buttons. "Approve"
// hands true to `decide`, "Not now" false (a decline); closing the sheet any other way decides nothing
// and leaves the share waiting (a tap on its row opens this sheet again).
class ShareApprovalSheet final : public QDialog {
    Q_OBJECT
public:
    ShareApprovalSheet(QLShare share, std::function<void(bool approve)> decide, QWidget* parent = nullptr);

    [[nodiscard]] const QLShare& share() const { return share_; }

private:
    QLShare share_;
};
