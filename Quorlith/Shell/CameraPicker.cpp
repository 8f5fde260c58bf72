#include "Quorlith/Shell/CameraPicker.h"

#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"

#include <QVBoxLayout>

CameraPicker::CameraPicker(std::function<void(const QImage&)> onPick, QWidget* parent)
    : QDialog(parent), onPick_(std::move(onPick)) {
    setObjectName(QStringLiteral("camera.picker"));
    setWindowModality(Qt::WindowModal);
    // A vertical stack, centred, 12 apart, inset 24 on every edge.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    auto* text = new QLText(message, QLFont::headline(), QLText::Tone::primary, 0, this);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    auto* close = new QLButton(QStringLiteral("Close"), {QLButtonKind::secondary, QLButtonSize::compact, false}, this);
    close->setObjectName(QStringLiteral("camera.close"));
    layout->addWidget(close, 0, Qt::AlignHCenter);
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
}

#include "moc_CameraPicker.cpp"
