#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace stereoaim {

// A frame picture: shows an image nearest-neighbour at a scale, pixel-true
// with the cursor arithmetic, so that the image pixel under the mouse is
// the one the cursor coordinates name.  It paints only the exposed part of
// itself, straight from the image; nothing it allocates grows with the
// scale.  Reports mouse moves in its own pixels and clicks (press and
// release of the left button over the picture) without a position.
class FramePicture : public QWidget {
    Q_OBJECT
public:
    explicit FramePicture(QWidget *parent = nullptr);

    // The image, top row first; a null image leaves the picture empty.
    void SetImage(const QImage &image);
    const QImage &Image() const { return image_; }

    // Scale in screen pixels per frame pixel, and the frame height that
    // the row arithmetic counts from.
    void SetMapping(float scale, std::int32_t frameHeight);
    float Scale() const { return scale_; }

    // The image pixel that picture pixel (x, y) shows, clamped into the
    // image; (-1, -1) for an empty picture.
    QPoint ImagePixelAt(int x, int y) const;

signals:
    void MouseMoved(int x, int y);
    void Clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage image_;
    float scale_ = 1.0F;
    std::int32_t frameHeight_ = 0;
    bool leftPressed_ = false;
    // Reused from paint to paint; sized by the exposed area only.
    std::vector<int> columns_;
    std::vector<int> rows_;
    QImage tile_;
};

} // namespace stereoaim
