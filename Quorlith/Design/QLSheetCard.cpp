#include "Quorlith/Design/QLSheetCard.h"

#include "Quorlith/Design/AdaptiveColors.h"

#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <algorithm>

namespace {

// The corner radius a presented sheet is cut to, kept on the sheet for its rim.
constexpr const char* cornerProperty = "qlSheetCorner";
constexpr const char* presentedProperty = "qlSheetPresented";
// The room kept between a sheet and the edges of the window's content.
constexpr int sheetMargin = 16;

// The part of the window a sheet stands in, in global coordinates: the window's content below its
// menu bar, less a margin.
QRect contentArea(QWidget& window) {
    QRect area(window.mapToGlobal(QPoint(0, 0)), window.size());
    if (auto* main = qobject_cast<QMainWindow*>(&window); main && main->menuWidget() && main->menuWidget()->isVisible())
        area.setTop(area.top() + main->menuWidget()->height());
    return area.adjusted(sheetMargin, sheetMargin, -sheetMargin, -sheetMargin);
}

// The widget of a window that sheets presented over it leave in view, while it lives.
class KeptInView final : public QObject {
public:
    explicit KeptInView(QWidget& window) : QObject(&window) { setObjectName(QStringLiteral("qlKeptInView")); }
    QPointer<QWidget> subject;
};

KeptInView* keptInViewOf(QWidget& window, bool make) {
    auto* kept = window.findChild<KeptInView*>(QStringLiteral("qlKeptInView"), Qt::FindDirectChildrenOnly);
    if (!kept && make) kept = new KeptInView(window);
    return kept;
}

// A shown sheet is centred across the window's content and kept inside it, never over the menu bar.
// Where the window keeps a widget in view (the card a sheet confirms), a sheet that would cover it
// stands above it, or below it, where the content has room; with room on neither side it stays centred.
void place(QWidget& sheet, QWidget& window) {
    const QRect area = contentArea(window);
    if (area.width() <= 0 || area.height() <= 0) return;
    QSize size = sheet.size().boundedTo(area.size()).expandedTo(sheet.minimumSize());
    if (size != sheet.size()) sheet.resize(size);
    const int x = area.left() + (area.width() - size.width()) / 2;
    // Centred, but never higher than the content's top nor lower than its bottom.
    int y = std::clamp(area.top() + (area.height() - size.height()) / 3, area.top(), std::max(area.top(), area.bottom() - size.height()));
    if (const KeptInView* kept = keptInViewOf(window, false); kept && kept->subject && kept->subject->isVisible() && kept->subject->window() == &window) {
        const QRect subject(kept->subject->mapToGlobal(QPoint(0, 0)), kept->subject->size());
        if (QRect(QPoint(x, y), size).intersects(subject)) {
            if (subject.top() - sheetMargin - size.height() >= area.top()) y = subject.top() - sheetMargin - size.height();
            else if (subject.bottom() + sheetMargin + size.height() <= area.bottom()) y = subject.bottom() + 1 + sheetMargin;
        }
    }
    sheet.move(x, y);
}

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
        const qreal radius = parentWidget() ? parentWidget()->property(cornerProperty).toReal() : 0;
        if (radius > 0) painter.setRenderHint(QPainter::Antialiasing);
        const QRectF edge = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Color::withOpacity(Color::ink(), 0.22), 1));
        painter.drawRoundedRect(edge, radius, radius);
        painter.setPen(QPen(Color::withOpacity(Color::ink(), 0.06), 1));
        painter.drawRoundedRect(edge.adjusted(1, 1, -1, -1), std::max<qreal>(radius - 1, 0), std::max<qreal>(radius - 1, 0));
    }

private:
    void follow() {
        if (auto* sheet = parentWidget()) setGeometry(sheet->rect());
        raise();
    }
};

// The sheet's window cut to a rounded rectangle (the window system shapes the window; no compositor).
void roundCorners(QWidget& sheet) {
    const int radius = QLSheetCard::corner;
    QPainterPath path;
    path.addRoundedRect(QRectF(sheet.rect()), radius, radius);
    sheet.setMask(QRegion(path.toFillPolygon().toPolygon()));
}

// Over the window while a sheet is shown: the dimming, and the sheet's shadow where the sheet stands.
// It takes no clicks and no keyboard (the sheet is modal to the window anyway).
class SheetShade final : public QWidget {
public:
    SheetShade(QWidget& window, QWidget& sheet) : QWidget(&window), sheet_(&sheet) {
        setObjectName(QStringLiteral("sheet.shade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        window.installEventFilter(this);
        sheet.installEventFilter(this);
        setGeometry(window.rect());
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent()) {
            if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
            if (event->type() == QEvent::ChildAdded) raise();
        } else if (watched == sheet_) {
            switch (event->type()) {
            case QEvent::Resize: roundCorners(*sheet_); [[fallthrough]];
            case QEvent::Move: update(); break;
            case QEvent::Hide: hide(); break;
            case QEvent::Show:
                if (auto* window = parentWidget()) place(*sheet_, *window);
                show();
                raise();
                break;
            default: break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Color::withOpacity(QColor(Qt::black), QLSheetCard::dimming));
        if (!sheet_ || !sheet_->isVisible()) return;
        // The shadow: rings of falling darkness around the card, a little lower than it.
        const QRectF card(mapFromGlobal(sheet_->mapToGlobal(QPoint(0, 0))), QSizeF(sheet_->size()));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        constexpr int spread = 18;
        for (int ring = spread; ring > 0; --ring) {
            const qreal strength = 0.16 * (1.0 - qreal(ring) / spread) / spread * 3;
            painter.setBrush(Color::withOpacity(QColor(Qt::black), strength));
            const QRectF shadow = card.adjusted(-ring, -ring + 6, ring, ring + 6);
            painter.drawRoundedRect(shadow, QLSheetCard::corner + ring, QLSheetCard::corner + ring);
        }
    }

private:
    QPointer<QWidget> sheet_;
};

}

namespace QLSheetCard {

void presentOver(QWidget& sheet, QWidget& window) {
    dress(sheet);
    sheet.setProperty(cornerProperty, corner);
    roundCorners(sheet);
    auto* shade = new SheetShade(window, sheet);
    // Gone with the sheet, and when the sheet closes (a sheet kept for later shows no shade).
    QObject::connect(&sheet, &QObject::destroyed, shade, &QObject::deleteLater);
    if (auto* dialog = qobject_cast<QDialog*>(&sheet)) QObject::connect(dialog, &QDialog::finished, shade, &QObject::deleteLater);
}

void present(QDialog& sheet, QWidget* host, AfterClose after) {
    if (host && sheet.parentWidget() != host) sheet.setParent(host, sheet.windowFlags() | Qt::Dialog);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.setAttribute(Qt::WA_DeleteOnClose, after == AfterClose::remove);
    sheet.setProperty(presentedProperty, true);
    QWidget* window = sheet.parentWidget() ? sheet.parentWidget()->window() : nullptr;
    if (window && window != &sheet) presentOver(sheet, *window);
    else dress(sheet);
    sheet.open();
}

void present(QDialog& sheet) { present(sheet, sheet.parentWidget()); }

void keepInView(QWidget& subject) {
    if (QWidget* window = subject.window(); window && window != &subject) keptInViewOf(*window, true)->subject = &subject;
}

void stopKeepingInView(const QWidget& subject) {
    QWidget* window = subject.window();
    if (!window) return;
    if (KeptInView* kept = keptInViewOf(*window, false); kept && kept->subject == &subject) kept->subject = nullptr;
}

bool presented(const QWidget& sheet) { return sheet.property(presentedProperty).toBool(); }

void dress(QWidget& sheet) {
    if (sheet.findChild<QWidget*>(QStringLiteral("sheet.rim"), Qt::FindDirectChildrenOnly)) return;
    sheet.setBackgroundRole(QPalette::Window);
    sheet.setAutoFillBackground(true);
    auto* rim = new SheetRim(sheet);
    rim->show();
}

}
