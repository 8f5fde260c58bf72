#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QStaticText>
#include <QString>
#include <QStringList>

#include <optional>

class OrbitEngine;
class QPainter;

// The names under the graph's nodes and the rings of pulsing nodes, painted over the drawn graph.
// Which nodes get a name is chosen at most ten times a second (at once after a selection, hover or
// load): the selected and hovered nodes with their neighbours always, and once zoomed in, the others
// by degree while they are large enough and keep clear of the names placed before them (at most 140).
// Texts are laid out once per node and kept by slug, so a reload that renumbers the nodes never shows
// a name under the wrong node.
class OrbitLabels final {
public:
    struct Item {
        int i = 0;
        double alpha = 1;
        bool detail = false;
        QSizeF size;
        friend bool operator==(const Item&, const Item&) = default;
    };

    static constexpr int maxItems = 140;
    static constexpr double maxWidth = 220;
    static constexpr double pulseLife = 0.9;

    OrbitLabels();

    // The items to show now (media-clock `now`).
    [[nodiscard]] const QList<Item>& choose(const OrbitEngine& engine, double now);
    [[nodiscard]] QSizeF labelSize(const OrbitEngine& engine, int i, bool detail);
    // The preview cut to 48 characters (or the community's label) when there is one, then the links.
    [[nodiscard]] static QStringList detailLines(const OrbitEngine& engine, int i);
    [[nodiscard]] static QString linkLine(qsizetype links);
    void reset();
    void markStale() { stale_ = true; }
    [[nodiscard]] bool stale() const { return stale_; }
    [[nodiscard]] const QList<Item>& items() const { return items_; }

    // Paints the chosen names and the pulse rings; `now` is the media clock, `reference` the
    // reference-date clock of the pulses. Whether rings were alive after this paint.
    bool paint(QPainter& painter, OrbitEngine& engine, const QRectF& bounds, double now, double reference);
    // The rings alive at `reference`: centre, radius and strength (1 - age / life).
    struct Ring {
        QPointF centre;
        double radius = 0;
        double strength = 0;
    };
    [[nodiscard]] static QList<Ring> rings(const OrbitEngine& engine, double reference);

    [[nodiscard]] const QFont& nameFont() const { return nameFont_; }
    [[nodiscard]] const QFont& detailFont() const { return detailFont_; }

private:
    struct Text {
        QStaticText text;
        bool detail = false;
    };
    Text& textFor(const OrbitEngine& engine, int i, bool detail, QSizeF size);
    void paintFaded(QPainter& painter, const QTransform& device, QPointF at, const QStaticText& text, double opacity);

    QFont nameFont_;
    QFont detailFont_;
    double chosenAt_ = 0;
    QList<Item> items_;
    QHash<int, QSizeF> sizes_;
    QHash<int, QSizeF> detailSizes_;
    bool stale_ = true;
    QHash<QString, Text> pool_;  // by slug
    std::optional<bool> dark_;
    QImage scratch_;  // a faded name drawn at full strength, in device pixels
};
