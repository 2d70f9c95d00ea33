#include "TabStopLabel.h"

#include <QPainter>
#include <QTextOption>

namespace stereoaim {

int TabStopLabel::AverageCharWidth() const
{
    // The classic average: lower-case letters and the space, weighted by
    // how often they occur in English text (per thousand).  Newer fonts
    // record an average over all their glyphs, Cyrillic and symbols
    // included, which comes out a pixel wider and would push the seventh
    // column of a table out of its box.
    static constexpr int Weights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56,
                                        56, 17, 4,  49, 56, 71,  31, 10, 18, 3,  18, 2, 166};
    const QFontMetricsF metrics(font());
    qreal sum = 0;
    for (int i = 0; i < 26; ++i)
        sum += Weights[i] * metrics.horizontalAdvance(QChar(u'a' + i));
    sum += Weights[26] * metrics.horizontalAdvance(QChar(u' '));
    return qRound(sum / 1000);
}

qreal TabStopLabel::TabStopDistance() const
{
    return 8 * AverageCharWidth();
}

void TabStopLabel::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(TabStopDistance());
    QString shown = text();
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    painter.drawText(QRectF(contentsRect()), shown, option);
}

} // namespace stereoaim
