#include "Photographs.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <cstdio>

namespace stereoaim::bench {

namespace {

// Where Debian's mate-backgrounds puts its photographs.
constexpr const char *PhotographFolder = STEREOAIM_PHOTOGRAPHS;
constexpr const char *Photographs[PhotographCount] = {"Wood.jpg", "TwoWings.jpg"};

} // namespace

QImage Photograph(int variant)
{
    const QString path =
        QString::fromUtf8(PhotographFolder) + QString::fromUtf8(Photographs[variant]);
    const QImage image(path);
    if (image.isNull()) {
        std::fprintf(stderr, "%s is missing: apt-get install mate-backgrounds\n",
                     path.toLocal8Bit().constData());
        return {};
    }
    return image
        .scaled(PhotographWidth, PhotographHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

std::vector<std::uint8_t> Encode(const QImage &image, const char *format, int quality)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return {data.begin(), data.end()};
}

} // namespace stereoaim::bench
