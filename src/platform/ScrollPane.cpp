#include "ScrollPane.h"

#include <QScrollBar>
#include <QStyle>

#include "BarStyle.h"

#include <algorithm>

namespace stereoaim {

ScrollPane::ScrollPane(QWidget *parent) : QScrollArea(parent)
{
    setWidgetResizable(false);
    BarStyle::Give(horizontalScrollBar());
    BarStyle::Give(verticalScrollBar());
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
}

QSize ScrollPane::VisibleExtent(QSize contentSize) const
{
    const int frame = 2 * frameWidth();
    const QSize inner(width() - frame, height() - frame);
    int barExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, this))
        barExtent += style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, this);

    // A bar that shows narrows the other direction, which may call for
    // the other bar in turn.
    bool horz = contentSize.width() > inner.width();
    bool vert = contentSize.height() > inner.height();
    horz = horz || (vert && contentSize.width() > inner.width() - barExtent);
    vert = vert || (horz && contentSize.height() > inner.height() - barExtent);
    return {inner.width() - (vert ? barExtent : 0), inner.height() - (horz ? barExtent : 0)};
}

namespace {

// The range and page step of a bar over `extent` of which `visible` shows.
// A bar repaints whenever its page step is set, the same one included.
void SetSteps(QScrollBar *bar, int extent, int visible)
{
    bar->setRange(0, std::max(0, extent - visible));
    if (bar->pageStep() != visible)
        bar->setPageStep(visible);
}

} // namespace

void ScrollPane::SetContentSize(QSize size)
{
    QWidget *content = widget();
    if (content == nullptr)
        return;
    contentSize_ = size;
    const QSize visible = VisibleExtent(size);
    // Larger than the extent only where the extent leaves the visible area
    // uncovered, so the ranges that Qt derives from it agree with ours.
    content->resize(size.expandedTo(visible));
    const int frame = 2 * frameWidth();
    // Setting a policy lays the pane out and repaints all of it, the same
    // policy included: the bars are told only what changes, so that a load
    // of another frame of the same size repaints the picture alone.
    const Qt::ScrollBarPolicy horzPolicy =
        visible.height() < height() - frame ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    const Qt::ScrollBarPolicy vertPolicy =
        visible.width() < width() - frame ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (horizontalScrollBarPolicy() != horzPolicy)
        setHorizontalScrollBarPolicy(horzPolicy);
    if (verticalScrollBarPolicy() != vertPolicy)
        setVerticalScrollBarPolicy(vertPolicy);
    SetSteps(horizontalScrollBar(), size.width(), visible.width());
    SetSteps(verticalScrollBar(), size.height(), visible.height());
}

int ScrollPane::HorzPosition() const
{
    return horizontalScrollBar()->value();
}

int ScrollPane::VertPosition() const
{
    return verticalScrollBar()->value();
}

void ScrollPane::SetHorzPosition(int position)
{
    horizontalScrollBar()->setValue(position);
}

void ScrollPane::SetVertPosition(int position)
{
    verticalScrollBar()->setValue(position);
}

void ScrollPane::PlaceChild(QWidget *child, int left, int top)
{
    // Content coordinates; wide values cannot occur for a 17-pixel marker
    // on a picture below 32,000 pixels, but stay inside int all the same.
    const qint64 x = qint64(left) + HorzPosition();
    const qint64 y = qint64(top) + VertPosition();
    child->move(int(std::clamp<qint64>(x, INT_MIN / 2, INT_MAX / 2)),
                int(std::clamp<qint64>(y, INT_MIN / 2, INT_MAX / 2)));
}

QPoint ScrollPane::ChildPlace(const QWidget *child) const
{
    return child->pos() - QPoint(HorzPosition(), VertPosition());
}

} // namespace stereoaim
