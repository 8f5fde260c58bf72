#pragma once

#include <QStringList>
#include <QWidget>

// A compact row of overlapping round logos naming the makers, providers and connectors a piece of work
// uses: the first three distinct ids, the first on top, then "+N" for the rest. One element for
// assistive technologies: "Uses " and every distinct id's display name.
class LogoStack final : public QWidget {
    Q_OBJECT
public:
    LogoStack(const QStringList& ids, qreal size, QWidget* parent = nullptr);

    // The ids without repeats, first occurrence kept, compared as exact text.
    [[nodiscard]] static QStringList distinct(const QStringList& ids);
    [[nodiscard]] static QString label(const QStringList& ids);
    // The count after the logos ("+2"), empty for three or fewer distinct ids.
    [[nodiscard]] QString countText() const;
    [[nodiscard]] int shownLogos() const { return int(std::min<qsizetype>(ids_.size(), 3)); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList ids_;
    qreal size_;
};
