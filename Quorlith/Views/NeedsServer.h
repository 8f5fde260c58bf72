#pragma once

#include "Quorlith/Service/ServerFeatures.h"

#include <QObject>
#include <QPointer>

class QWidget;

// Shows a control only while the connected service is not known to lack the feature it needs. A
// feature nobody has recorded yet counts as there (the control shows); a feature recorded missing
// hides the control and frees its space, and the control comes back as soon as the record changes.
// The gate is a child of the control, so it goes with it.
class NeedsServer final : public QObject {
    Q_OBJECT
public:
    NeedsServer(QWidget& content, ServerFeatures& features, ServerFeatures::Feature feature);

    // Whether the gate lets its content show (its content may still be hidden for other reasons).
    [[nodiscard]] bool allows() const { return !features_->isMissing(feature_); }

private:
    void apply();

    QPointer<QWidget> content_;
    QPointer<ServerFeatures> features_;
    ServerFeatures::Feature feature_;
};
