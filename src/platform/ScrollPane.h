#pragma once

#include <QScrollArea>

namespace stereoaim {

// A scrolling pane over a content extent (the frame picture's size).  Each
// scroll bar's Position clamps to 0 .. max(0, content extent - visible
// extent) the moment it is set, shown or not, and content children are
// placed in visible coordinates (content coordinates minus the Position).
// The content widget that holds the children covers the visible area even
// where the extent is smaller, so that a child beside or beyond the picture
// (a marker on its last column) is cut off only by the pane's own edges.
class ScrollPane : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollPane(QWidget *parent = nullptr);

    // Sets the content extent and recomputes both scroll ranges from it at
    // once; the scroll bars show where the extent is larger than the pane.
    void SetContentSize(QSize size);
    QSize ContentSize() const { return contentSize_; }
    // The part of the pane the content shows through, for a content size.
    QSize VisibleExtent(QSize contentSize) const;

    int HorzPosition() const;
    int VertPosition() const;
    void SetHorzPosition(int position);
    void SetVertPosition(int position);

    // A child of the content, placed and read in visible coordinates.
    void PlaceChild(QWidget *child, int left, int top);
    QPoint ChildPlace(const QWidget *child) const;

private:
    QSize contentSize_{0, 0};
};

} // namespace stereoaim
