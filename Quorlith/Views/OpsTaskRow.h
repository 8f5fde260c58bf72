#pragma once

#include "Quorlith/Wire/JobRecords.h"

#include <QWidget>

class QLText;

// One item of the service's ops list as the visible part of a run link: its title and one caption,
// the step it is on, else its receipt, else the words for its kind.
class OpsTaskRow final : public QWidget {
    Q_OBJECT
public:
    explicit OpsTaskRow(OpsTaskItem item, QWidget* parent = nullptr);

    [[nodiscard]] static QString caption(const OpsTaskItem& item);
    [[nodiscard]] QLText* captionText() const { return caption_; }

private:
    QLText* caption_ = nullptr;
};
