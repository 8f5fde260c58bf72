#pragma once

#include "Quorlith/Design/Motion.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class LowPower;
class SectionSlotLayout;

// The place on the Inbox page of a section that comes and goes (Today, the Bots, the Inbox section's
// to-dos). It holds the section at the section's own height under `gap` of room (the room between it
// and what stands above it, so the room comes and goes with it), and opens and closes on the rows'
// motion: its height runs to the section's or to nothing as it fades in or out, so what follows on the
// page moves with it. A closing section is hidden once its motion has ended; one that opens meanwhile
// turns back from where it shows. The section keeps its size all the while (the slot clips it).
class InboxSectionSlot final : public QWidget {
    Q_OBJECT
public:
    // `across`: a widget of the page as wide as the section is to be (a hidden slot is not laid out).
    InboxSectionSlot(QWidget* section, int gap, const QWidget* across, const LowPower& power, QWidget* parent = nullptr);

    // Opens or closes the section: on the rows' motion (or `motion` when given) when `moves` and the
    // page shows, else at once.
    void setOpen(bool open, bool moves, std::optional<QLMotion::Animation> motion = std::nullopt);
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] QWidget* section() const { return section_; }

private:
    QWidget* section_ = nullptr;
    SectionSlotLayout* layout_ = nullptr;
    QPointer<const QWidget> across_;
    const LowPower& power_;
};
