#pragma once

#include <QScrollArea>

namespace stereoaim {

// A scrolling pane whose content is a fixed-size widget (the frame picture
// and what lies on it).  Each scroll bar's Position clamps to
// 0 .. max(0, content extent - visible extent) the moment it is set, shown
// or not, and content children are placed in visible coordinates (content
// coordinates minus the Position).
class ScrollPane : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollPane(QWidget *parent = nullptr);

    // Resizes the content and recomputes both scroll ranges at once; the
    // scroll bars show where the content is larger than the pane.
    void SetContentSize(QSize size);
    QSize ContentSize() const;
    // The part of the pane the content shows through, for a content size.
    QSize VisibleExtent(QSize contentSize) const;

    int HorzPosition() const;
    int VertPosition() const;
    void SetHorzPosition(int position);
    void SetVertPosition(int position);

    // A child of the content, placed and read in visible coordinates.
    void PlaceChild(QWidget *child, int left, int top);
    QPoint ChildPlace(const QWidget *child) const;
};

} // namespace stereoaim
