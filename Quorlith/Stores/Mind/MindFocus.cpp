/*
 * Holds one pending slug and a counter for other screens to watch; an effective change emits its
 * own signal first, then the general changed().
 */
#include "Quorlith/Stores/Mind/MindFocus.h"

MindFocus::MindFocus(QObject* parent) : QObject(parent) {}

void MindFocus::setSlug(std::optional<QString> slug) {
    if (slug && slug->isEmpty()) slug.reset();
    if (slug == slug_) return;
    slug_ = std::move(slug);
    Q_EMIT slugChanged();
    Q_EMIT changed();
}

std::optional<QString> MindFocus::take() {
    // Copied before setSlug clears the member, so slots run by its signals already find no slug.
    std::optional<QString> taken = slug_;
    setSlug(std::nullopt);
    return taken;
}

void MindFocus::bump() {
    ++revision_;
    Q_EMIT revisionChanged();
    Q_EMIT changed();
}

#include "moc_MindFocus.cpp"
