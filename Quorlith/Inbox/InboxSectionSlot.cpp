/*
 * Holds one section in a slot whose wanted height is either the gap plus the section's height, or
 * zero. The open flag lives in the layout alone: the widget's isOpen reads it, and its setOpen
 * flips it directly or inside the change handed to QLTransition::resize. The widget's own
 * visibility is a second state, since a closing slot stays shown until its fade ends.
 */
#include "Quorlith/Inbox/InboxSectionSlot.h"

#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Inbox/InboxTaskList.h"
#include "Quorlith/Platform/LowPower.h"

#include <QLayout>

// Asks for the section's height under the gap while open, for nothing while closed, and lays the
// section out at its own height whatever the slot's (so it is clipped, not squeezed, as the slot runs).
class SectionSlotLayout final : public QLayout {
public:
    SectionSlotLayout(QWidget* slot, QWidget* section, int gap) : QLayout(slot), gap_(gap) {
        setContentsMargins(0, 0, 0, 0);
        addWidget(section);
    }
    ~SectionSlotLayout() override { delete item_; }

    void setOpen(bool open) {
        if (open == open_) return;
        open_ = open;
        invalidate();
    }
    [[nodiscard]] bool isOpen() const { return open_; }

    void addItem(QLayoutItem* item) override {
        delete item_;
        item_ = item;
    }
    [[nodiscard]] int count() const override { return item_ ? 1 : 0; }
    [[nodiscard]] QLayoutItem* itemAt(int index) const override { return index == 0 ? item_ : nullptr; }
    // Gives the item up to the caller, so the destructor no longer deletes it.
    QLayoutItem* takeAt(int index) override { return index == 0 ? std::exchange(item_, nullptr) : nullptr; }
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // With a gap of 12 and a section 200 high at this width, this gives 212 open and 0 closed.
    [[nodiscard]] int heightForWidth(int width) const override { return open_ ? gap_ + sectionHeight(width) : 0; }
    [[nodiscard]] QSize sizeHint() const override {
        const QSize hint = item_ ? item_->sizeHint() : QSize();
        return {hint.width(), open_ ? gap_ + hint.height() : 0};
    }
    // The least height stays 0 even when open, so the section's own minimum can't stop the slot
    // from being shorter while its height runs.
    [[nodiscard]] QSize minimumSize() const override {
        const QSize least = item_ ? item_->minimumSize() : QSize();
        return {least.width(), 0};
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        if (item_) item_->setGeometry(QRect(rect.left(), rect.top() + gap_, rect.width(), sectionHeight(rect.width())));
    }

private:
    [[nodiscard]] int sectionHeight(int width) const {
        if (!item_) return 0;
        // A negative height means the item has no answer for this width, and the size hint stands
        // in.
        const int forWidth = item_->hasHeightForWidth() ? item_->heightForWidth(width) : -1;
        return std::max(forWidth >= 0 ? forWidth : item_->sizeHint().height(), item_->minimumSize().height());
    }

    QLayoutItem* item_ = nullptr;
    int gap_ = 0;
    bool open_ = false;
};

InboxSectionSlot::InboxSectionSlot(QWidget* section, int gap, const QWidget* across, const LowPower& power, QWidget* parent)
    : QWidget(parent), section_(section), across_(across), power_(power) {
    section_->setParent(this);
    section_->show();
    layout_ = new SectionSlotLayout(this, section_, gap);
    hide();
}

bool InboxSectionSlot::isOpen() const { return layout_->isOpen(); }

void InboxSectionSlot::setOpen(bool open, bool moves, std::optional<QLMotion::Animation> given) {
    const std::optional<QLTransition::Run> run = QLTransition::lastRun(this);
    const bool leaving = run && run->transition == QLTransition::Transition::leave && QLTransition::running(this);
    // Nothing to do only if flag and visibility both agree: an open slot that is still fading out
    // must be turned back, while a closed one may be hidden or on its way there.
    if (open == isOpen() && (open ? !isHidden() && !leaving : isHidden() || leaving)) return;
    const bool atOnce = !moves || power_.enabled() || !parentWidget() || !parentWidget()->isVisible();
    const QLMotion::Animation motion = given.value_or(InboxTaskList::rowsAnimation());
    if (!open) {
        if (atOnce) {
            layout_->setOpen(false);
            hide();
            return;
        }
        // Its height runs down as it fades; hidden once the fade has ended, unless it opened again.
        QLTransition::resize(this, [this] { layout_->setOpen(false); }, motion, &power_);
        // The fade's end can come after the slot is destroyed, or after it has opened again, so
        // the callback checks for both.
        const QPointer<InboxSectionSlot> self(this);
        QLTransition::leave(this, {}, motion, &power_, [self] {
            if (self && !self->isOpen()) self->hide();
        });
        return;
    }
    if (atOnce) {
        layout_->setOpen(true);
        show();
        return;
    }
    if (isHidden()) {
        // From nothing, at the width it is to have.
        layout_->setOpen(false);
        // The section's height depends on its width, so the width is set before the opening is
        // measured; if the page's widget is gone, the slot's own width serves.
        resize(across_ ? across_->width() : width(), 0);
        show();
    }
    QLTransition::resize(this, [this] { layout_->setOpen(true); }, motion, &power_);
    QLTransition::arrive(this, {}, motion, &power_);
}
