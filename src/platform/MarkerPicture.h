#pragma once

#include <QPixmap>
#include <QWidget>

namespace stereoaim {

// A small picture drawn at its own size with one colour see-through (that
// of its bottom-left pixel).  While shown it takes every mouse event over
// its whole square, see-through pixels included, and handles none, so
// nothing beneath it gets them; hidden, it lets them through.
class MarkerPicture : public QWidget {
    Q_OBJECT
public:
    explicit MarkerPicture(QWidget *parent = nullptr);

    void SetPicture(const QPixmap &picture);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QPixmap picture_;
};

} // namespace stereoaim
