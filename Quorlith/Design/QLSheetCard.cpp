#include "Quorlith/Design/QLSheetCard.h"

#include "Quorlith/Design/AdaptiveColors.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace {

class SheetRim final : public QWidget {
public:
    explicit SheetRim(QWidget& sheet) : QWidget(&sheet) {
        setObjectName(QStringLiteral("sheet.rim"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        sheet.installEventFilter(this);
        follow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent()) {
            switch (event->type()) {
            case QEvent::Resize:
            case QEvent::ChildAdded:
            case QEvent::Show: follow(); break;
            default: break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRectF edge = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Color::withOpacity(Color::ink(), 0.22), 1));
        painter.drawRect(edge);
        painter.setPen(QPen(Color::withOpacity(Color::ink(), 0.06), 1));
        painter.drawRect(edge.adjusted(1, 1, -1, -1));
    }

private:
    void follow() {
        if (auto* sheet = parentWidget()) setGeometry(sheet->rect());
        raise();
    }
};

}

namespace QLSheetCard {

void dress(QWidget& sheet) {
    if (sheet.findChild<QWidget*>(QStringLiteral("sheet.rim"), Qt::FindDirectChildrenOnly)) return;
    sheet.setBackgroundRole(QPalette::Window);
    sheet.setAutoFillBackground(true);
    auto* rim = new SheetRim(sheet);
    rim->show();
}

}
