#pragma once

#include "Quorlith/Design/SymbolName.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class PressScale;
class QAbstractButton;

// Logos of the parties the workspace deals with (makers, providers, tools, connectors), found by the
// service's free-form ids. Images are named "logo/<base>" (or "QuGlyph", the product's own glyph) and
// live in the glyph resource; an id without an image falls back to a symbol.

// The image name of an id's logo ("QuGlyph" or "logo/<base>"), or nothing when no candidate exists.
// Tries at most ten names and stops at the first that exists.
[[nodiscard]] std::optional<QString> logoAssetName(const QString& id);
// The same with another test of which images exist.
[[nodiscard]] std::optional<QString> logoAssetName(const QString& id, const std::function<bool(const QString&)>& exists);
// Whether the application holds an image of that name.
[[nodiscard]] bool logoImageExists(const QString& name);
// The resource path of an image name (empty when it does not exist).
[[nodiscard]] QString logoImageResource(const QString& name);

// How a logo image is drawn.
enum class LogoLook {
    fallback,   // no image: the fallback symbol, secondary, padded 0.12
    templated,  // single-colour drawing tinted primary, padded 0.08 ("QuGlyph", "logo/si-*", "logo/mk-*")
    whiteTile,  // dark artwork on a white rounded tile, padded 0.14, corner 0.22
    colourTile, // the image in its own colours, clipped to a rounded square, corner 0.22
    brandTile,  // a maker's one-colour mark ("logo/br-*") in white on a tile of the brand's colour, padded 0.18, corner 0.22
};
[[nodiscard]] LogoLook logoLook(const std::optional<QString>& name);
// The base names whose simple-icon drawing carries its own colours and is never tinted.
[[nodiscard]] bool isColouredSimpleIcon(const QString& base);

// An id's logo in a size x size square, in the look its image asks for. Hidden from assistive
// technology.
class LogoView final : public QWidget {
    Q_OBJECT
public:
    LogoView(const QString& id, qreal size, SymbolName fallbackSymbol, QWidget* parent = nullptr);

    [[nodiscard]] std::optional<QString> imageName() const;
    [[nodiscard]] LogoLook look() const { return logoLook(imageName()); }
    [[nodiscard]] QSize sizeHint() const override;

    static void paint(QPainter& painter, const QRectF& square, const QString& id, SymbolName fallbackSymbol, qreal opacity = 1.0);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString id_;
    qreal size_;
    SymbolName fallback_;
};

// A monochrome logo for lists and chips: the monochrome drawing of the id, else its template image or
// maker's mark, else the fallback symbol; always in the secondary colour.
class LogoGlyph final : public QWidget {
    Q_OBJECT
public:
    LogoGlyph(const QString& id, qreal size, SymbolName fallbackSymbol, QWidget* parent = nullptr);

    // The image drawn, or nothing when the fallback symbol is.
    [[nodiscard]] std::optional<QString> imageName() const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString id_;
    qreal size_;
    SymbolName fallback_;
};

// While a button is held, its label gives way to the brand's logo (fallback "puzzlepiece.extension"),
// both scaled to 0.92, on the 0.22 s spring (the 0.18 s ease-in-out when motion is reduced).
// The press it returns is the button's child; a button that takes another look deletes it first.
namespace BrandPressStyle {
PressScale* apply(QAbstractButton* button, const QString& id, qreal size);
}
