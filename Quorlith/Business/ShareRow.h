#pragma once

#include "Quorlith/Wire/ShareRecords.h"

#include <QColor>
#include <QWidget>

class QLText;

// One share: the account, the part and its name on the first line; the person, the access and the
// state on the second.
class ShareRow final : public QWidget {
    Q_OBJECT
public:
    explicit ShareRow(const QLShare& share, QWidget* parent = nullptr);

    // Shows the share's latest state (the same share, kept on a refresh).
    void setShare(const QLShare& share);

    // "On", "Waiting for your OK", "Stopped", or any other word capitalised.
    [[nodiscard]] static QString stateWord(const QString& state);
    [[nodiscard]] static QColor stateColor(const QString& state);
    [[nodiscard]] static QString accessWord(const QString& access);
    [[nodiscard]] static QString title(const QLShare& share);

protected:
    void changeEvent(QEvent* event) override;

private:
    QString stateKey_;
    QLText* title_;
    QLText* grantee_;
    QLText* access_;
    QLText* state_;
};
