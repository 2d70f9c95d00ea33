#pragma once

#include <QLabel>

namespace stereoaim {

// A label that breaks lines at CR LF and expands each tab to the next stop,
// one every eight average character widths of its font (QLabel itself has
// no tab stop setting).  Its text runs from the top-left corner of its box,
// clipped there, never wrapped; whether its background is filled is the
// form's to say.
class TabStopLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // In pixels; both follow the font.
    int AverageCharWidth() const;
    qreal TabStopDistance() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace stereoaim
