#pragma once

#include <QDialog>
#include <QImage>

#include <functional>

// The camera picker other screens ask for. A desktop has no camera flow for attaching a photo, so
// the sheet only points the user to a photo from the computer and closes; `onPick` is kept for the
// callers and never called.
class CameraPicker final : public QDialog {
    Q_OBJECT
public:
    static inline const QString message = QStringLiteral("Attach a photo from your computer instead");

    explicit CameraPicker(std::function<void(const QImage&)> onPick, QWidget* parent = nullptr);

private:
    std::function<void(const QImage&)> onPick_;
};
