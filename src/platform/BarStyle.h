#pragma once

#include <QProxyStyle>

class QScrollBar;

namespace stereoaim {

// The application's own style for the panes' scroll bars, painting every
// pixel as it does, but without handing any of it to other threads.  Qt's
// raster engine hands a single fill of 96 spans or more to its pool of
// threads and waits for them; a span is a pixel of a thin line drawn
// without a clip rectangle, or a row of a gradient.  Each handoff wakes the
// pool, and the first ones start its threads, so the bars made the first
// load of each side slower than the later ones.  Here a bar paints under a
// clip rectangle of its own, which has the engine draw thin lines straight
// into the picture; and a vertical bar, whose gradients run across it, is
// painted in bands of rows.
class BarStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Gives `bar` the application's style so changed, made once for the
    // application.  Leaves the bar as it is where that style cannot be
    // made again by name.
    static void Give(QScrollBar *bar);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;

    // The bands the last vertical bar was painted in: 0 when it was painted
    // in one go.
    int BandsPainted() const { return bandsPainted_; }

private:
    explicit BarStyle(QStyle *base);

    // Paints a vertical bar in bands of rows; false where it cannot be done
    // exactly.
    bool PaintInBands(const QStyleOptionComplex *option, QPainter *painter,
                      const QWidget *widget) const;

    mutable int bandsPainted_ = 0;
};

} // namespace stereoaim
