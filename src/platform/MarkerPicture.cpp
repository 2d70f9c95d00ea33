#include "MarkerPicture.h"

#include <QBitmap>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace stereoaim {

MarkerPicture::MarkerPicture(QWidget *parent) : QWidget(parent)
{
    // Moves over the square stop here even with no button held.
    setMouseTracking(true);
    setAttribute(Qt::WA_NoMousePropagation);
}

void MarkerPicture::SetPicture(const QPixmap &picture)
{
    picture_ = picture;
    if (!picture_.isNull()) {
        const QImage image = picture_.toImage();
        const QColor seeThrough = image.pixelColor(0, image.height() - 1);
        // For a pixmap, MaskInColor makes the matching pixels transparent.
        picture_.setMask(picture_.createMaskFromColor(seeThrough, Qt::MaskInColor));
    }
    update();
}

void MarkerPicture::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
}

void MarkerPicture::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void MarkerPicture::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void MarkerPicture::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void MarkerPicture::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

} // namespace stereoaim
