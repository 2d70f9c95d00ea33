#include "BarStyle.h"

#include <QApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTransform>

#include <algorithm>

namespace stereoaim {

namespace {

// The most device rows a band of a vertical bar may have: Qt's raster
// engine hands a fill of 96 rows or more to its pool of threads.
constexpr int BandRows = 64;

// The 32-bit picture a painter draws into, when it draws into one that it
// alone holds.
QImage *OwnPicture(QPainter *painter)
{
    auto *picture = dynamic_cast<QImage *>(painter->paintEngine()->paintDevice());
    if (picture == nullptr || !picture->isDetached())
        return nullptr;
    switch (picture->format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return picture;
    default:
        return nullptr;
    }
}

} // namespace

BarStyle::BarStyle(QStyle *base) : QProxyStyle(base)
{
}

void BarStyle::Give(QScrollBar *bar)
{
    static QPointer<BarStyle> made;
    if (made == nullptr) {
        QStyle *base = QStyleFactory::create(QApplication::style()->name());
        if (base == nullptr)
            return;
        made = new BarStyle(base);
        made->setParent(qApp);
    }
    bar->setStyle(made);
}

void BarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                  QPainter *painter, const QWidget *widget) const
{
    if (control != CC_ScrollBar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    bandsPainted_ = 0;
    if ((option->state & State_Horizontal) == 0 && PaintInBands(option, painter, widget))
        return;
    // Qt keeps every pixel of a widget's paint inside the widget, so a clip
    // to the bar's own rectangle takes nothing away.
    painter->save();
    painter->setClipRect(option->rect, Qt::IntersectClip);
    QProxyStyle::drawComplexControl(CC_ScrollBar, option, painter, widget);
    painter->restore();
}

bool BarStyle::PaintInBands(const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const
{
    // A vertical bar's gradients run across it, so its fills take a row
    // each.  It is painted in bands of rows, each through a picture of its
    // own over the rows' memory: the style sets clips of its own, and no
    // clip of the painter's could keep a band's paint within the band.
    // Where that cannot be done exactly (a clip of the caller's, a device
    // that is no 32-bit picture, a scale that puts logical pixels across
    // device ones), the caller paints the bar in one go.
    QImage *picture = OwnPicture(painter);
    const QTransform toDevice = painter->deviceTransform();
    if (picture == nullptr || painter->hasClipping() || painter->opacity() != 1 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver ||
        toDevice.type() > QTransform::TxScale || toDevice.m11() != picture->devicePixelRatio() ||
        toDevice.m22() != toDevice.m11())
        return false;
    const QRectF mapped = toDevice.mapRect(QRectF(option->rect));
    const QRect bar = mapped.toRect();
    if (QRectF(bar) != mapped)
        return false;
    // What the paint may change: the bar, within the paint's region.
    QRegion region = painter->paintEngine()->systemClip();
    region = region.isEmpty() ? QRegion(bar) : region & bar;
    if (!picture->rect().contains(region.boundingRect()))
        return false;

    const qsizetype line = picture->bytesPerLine();
    // Each band's picture gives the style the ratio that the painter's own
    // device gives it, which the style makes its cached pixmaps at.  That
    // is the picture's own ratio but where a widget is painted into a
    // picture of another one (QWidget::render), where Qt 6.8 gives the
    // widget's, and draws those pixmaps scaled.
    const qreal ratio = painter->device()->devicePixelRatio();
    for (const QRect &rect : region) {
        for (int top = rect.top(); top <= rect.bottom(); top += BandRows) {
            const QRect band(rect.left(), top, rect.width(),
                             std::min(BandRows, rect.bottom() + 1 - top));
            QImage view(picture->bits() + band.top() * line + band.left() * qsizetype{4},
                        band.width(), band.height(), line, picture->format());
            view.setDevicePixelRatio(ratio);
            QPainter bandPainter(&view);
            bandPainter.setRenderHints(painter->renderHints());
            bandPainter.setBrushOrigin(painter->brushOrigin());
            // The band's device pixels are the picture's, moved to its corner.
            bandPainter.setTransform(toDevice *
                                     QTransform::fromTranslate(-band.left(), -band.top()) *
                                     QTransform::fromScale(1 / ratio, 1 / ratio));
            // Under a clip rectangle, thin lines are drawn straight into
            // the picture, not handed on as spans.
            bandPainter.setClipRect(option->rect);
            QProxyStyle::drawComplexControl(CC_ScrollBar, option, &bandPainter, widget);
            ++bandsPainted_;
        }
    }
    return true;
}

} // namespace stereoaim
