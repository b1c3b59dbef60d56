#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <string>

namespace ferrolin::test {

// A small red square as PNG bytes, as an image host sends an icon.
inline std::string pngBytes()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

}  // namespace ferrolin::test
