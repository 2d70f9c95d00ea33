#pragma once

#include <QLabel>

namespace stereoaim {

// A label that breaks lines at CR LF and expands each tab to the next stop,
// one every eight average character widths of its font (QLabel itself has
// no tab stop setting).  Opaque with its palette's window colour, clipped
// to its fixed box, no word wrap.
class TabStopLabel : public QLabel {
    Q_OBJECT
public:
    explicit TabStopLabel(QWidget *parent = nullptr);

    // In pixels; both follow the font.
    int AverageCharWidth() const;
    qreal TabStopDistance() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace stereoaim
