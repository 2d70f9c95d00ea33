#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace stereoaim {

// A frame picture: shows an image nearest-neighbour at a scale, each picture
// pixel the image pixel whose area at that scale holds the picture pixel's
// centre, rows counted from the bottom of a frame of the shared height, as
// the aim, the marker and the difference table count them.  Where the
// picture reaches beyond the image it repeats the image's edge.  It paints
// only the exposed part of itself, straight from the image; nothing it
// allocates grows with the scale.  Reports mouse moves in its own pixels and
// clicks (press and release of the left button over the picture) without a
// position.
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

    // The image pixel (column from the left, row from the top) that picture
    // pixel (x, y) shows, clamped into the image; (-1, -1) for an empty
    // picture.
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
    int ImageColumnAt(int x) const;
    int ImageRowAt(int y) const;
    void MapBands();

    QImage image_;
    float scale_ = 1.0F;
    std::int32_t frameHeight_ = 0;
    bool leftPressed_ = false;
    // Where each image column and row starts, in picture pixels: index k is
    // shown from columnStarts_[k] (rowStarts_[k]) up to where k + 1 starts.
    // Worked out once per change of scale, height, image size or picture
    // size, so that a paint does no real arithmetic; one entry per image
    // column or row.
    std::vector<int> columnStarts_;
    std::vector<int> rowStarts_;
    // The size the starts were worked out for; invalid, so equal to no
    // size, until they are and after a change of scale, height or image
    // size.
    QSize mappedSize_;
    // Whether the image's pixels are new since the last paint: a load has
    // just written them, and their rows have left the nearer caches.
    bool fresh_ = false;
    // Reused from paint to paint; sized by the exposed area only.
    std::vector<int> columns_;
    std::vector<int> rows_;
    QImage tile_;
};

} // namespace stereoaim
