/*
 * Ties one widget's visibility to one recorded feature, set once on construction and again at
 * every change signal.
 */
#include "Quorlith/Views/NeedsServer.h"

#include <QSizePolicy>
#include <QWidget>

NeedsServer::NeedsServer(QWidget& content, ServerFeatures& features, ServerFeatures::Feature feature)
    : QObject(&content), content_(&content), features_(&features), feature_(feature) {
    // A hidden control takes no space in its layout.
    QSizePolicy policy = content.sizePolicy();
    policy.setRetainSizeWhenHidden(false);
    content.setSizePolicy(policy);
    connect(&features, &ServerFeatures::changed, this, &NeedsServer::apply);
    apply();
}

void NeedsServer::apply() {
    // Either pointer is null once its object is destroyed, and allows() reads features_ unchecked,
    // so this test comes first.
    if (!content_ || !features_) return;
    content_->setVisible(allows());
}

#include "moc_NeedsServer.cpp"
