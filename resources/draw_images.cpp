// Draws the form's embedded images (Power_symbol.png, ALL_ref.png) and the default logo (logo.png).
// Built on demand only; the PNGs it writes are committed beside it:
//   cmake --build <build> --target rfc_draw_images
//   QT_QPA_PLATFORM=offscreen <build>/tools/rfc_draw_images resources/
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <QtEndian>

#include <cmath>
#include <cstdio>

namespace {

// The palette of the theme and of the manual-mode page.
const QColor darkBlue(1, 89, 161);
const QColor midBlue(87, 180, 245);
const QColor lightBlue(187, 224, 254);
const QColor accent(231, 78, 145);
const QColor ink(16, 42, 67);

QImage blankImage(int width, int height, const QColor &fill)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

QFont roboto(int pixelSize, int weight = QFont::Normal)
{
    QFont font("Roboto");
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// IEC 5009 stand-by symbol: an open ring with a bar through its gap, white for the dark menu row.
QImage drawPowerSymbol()
{
    const int size = 96;
    QImage image = blankImage(size, size, Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, 10, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const QRectF ring(16, 20, 64, 64);
    // Qt angles are in 1/16 degree, counter-clockwise from 3 o'clock; leave 70 degrees open at the top.
    p.drawArc(ring, (90 + 35) * 16, (360 - 70) * 16);
    p.drawLine(QPointF(48, 10), QPointF(48, 48));
    return image;
}

void drawBlock(QPainter &p, const QRectF &r, const QString &title, const QString &detail, const QColor &fill)
{
    p.setPen(QPen(darkBlue, 3));
    p.setBrush(fill);
    p.drawRoundedRect(r, 10, 10);
    p.setPen(ink);
    p.setFont(roboto(21, QFont::Medium));
    QRectF titleRect = r.adjusted(6, 6, -6, -r.height() * 0.55);
    p.drawText(titleRect, Qt::AlignHCenter | Qt::AlignBottom, title);
    p.setFont(roboto(16));
    QRectF detailRect = r.adjusted(6, r.height() * 0.45 + 4, -6, -4);
    p.drawText(detailRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, detail);
}

void drawArrow(QPainter &p, const QPointF &from, const QPointF &to)
{
    p.setPen(QPen(darkBlue, 3, Qt::SolidLine, Qt::FlatCap));
    const QLineF line(from, to);
    const QLineF shaft(from, line.pointAt(1.0 - 14.0 / line.length()));
    p.drawLine(shaft);
    const double angle = std::atan2(to.y() - from.y(), to.x() - from.x());
    QPolygonF head;
    head << to << to - QPointF(std::cos(angle - 0.45) * 16, std::sin(angle - 0.45) * 16)
         << to - QPointF(std::cos(angle + 0.45) * 16, std::sin(angle + 0.45) * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(darkBlue);
    p.drawPolygon(head);
}

// The analog lock loop as four blocks in a ring, and below it the detector voltage inside its window.
QImage drawAllReference()
{
    const int width = 760, height = 340;
    QImage image = blankImage(width, height, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    p.setPen(ink);
    p.setFont(roboto(24, QFont::Bold));
    p.drawText(QRectF(0, 4, width, 32), Qt::AlignHCenter, "Analog Lock Loop (ALL)");

    const double top = 44, blockH = 96, blockW = 160, gap = 32;
    const double left = (width - 4 * blockW - 3 * gap) / 2;
    const QStringList titles = {"RF output", "Detector", "Window", "Frequency"};
    const QStringList details = {"at the set\nfrequency", "RF level as\na voltage",
                                 "Lower / Upper\nlimit (V)", "corrected by\nthe loop"};
    QVector<QRectF> blocks;
    for (int i = 0; i < titles.size(); ++i) {
        QRectF r(left + i * (blockW + gap), top, blockW, blockH);
        blocks << r;
        drawBlock(p, r, titles[i], details[i], i == 2 ? lightBlue : QColor(240, 247, 255));
    }
    for (int i = 0; i + 1 < blocks.size(); ++i)
        drawArrow(p, QPointF(blocks[i].right(), blocks[i].center().y()),
                  QPointF(blocks[i + 1].left(), blocks[i + 1].center().y()));
    // Feedback path from the frequency block back to the generator.
    const double loopY = top + blockH + 18;
    p.setPen(QPen(darkBlue, 3));
    p.drawLine(QPointF(blocks[3].center().x(), blocks[3].bottom()), QPointF(blocks[3].center().x(), loopY));
    p.drawLine(QPointF(blocks[3].center().x(), loopY), QPointF(blocks[0].center().x(), loopY));
    drawArrow(p, QPointF(blocks[0].center().x(), loopY), QPointF(blocks[0].center().x(), blocks[0].bottom()));

    // Voltage window chart: upper and lower limit lines, the band between them, and the threshold.
    const QRectF chart(110, loopY + 24, width - 240, height - loopY - 50);
    const double upperY = chart.top() + chart.height() * 0.25;
    const double lowerY = chart.top() + chart.height() * 0.70;
    QColor band = lightBlue;
    band.setAlpha(170);
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    p.drawRect(QRectF(chart.left(), upperY, chart.width(), lowerY - upperY));
    p.setPen(QPen(darkBlue, 2, Qt::DashLine));
    p.drawLine(QPointF(chart.left(), upperY), QPointF(chart.right(), upperY));
    p.drawLine(QPointF(chart.left(), lowerY), QPointF(chart.right(), lowerY));
    p.setPen(QPen(ink, 2));
    p.drawLine(chart.bottomLeft(), chart.topLeft());
    p.drawLine(chart.bottomLeft(), chart.bottomRight());

    // A detector voltage that leaves the window and is brought back.
    QPainterPath trace;
    const double midY = (upperY + lowerY) / 2;
    trace.moveTo(chart.left(), midY);
    for (int x = 0; x <= int(chart.width()); x += 4) {
        double t = double(x) / chart.width();
        double excursion = std::exp(-std::pow((t - 0.45) / 0.09, 2)) * (midY - chart.top() + 4);
        trace.lineTo(chart.left() + x, midY - excursion + std::sin(t * 40) * 4);
    }
    p.setPen(QPen(accent, 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(trace);

    // Threshold marker beside the upper limit.
    const double thresholdX = chart.left() + chart.width() * 0.72;
    const double thresholdTop = upperY - 18;
    p.setPen(QPen(ink, 2));
    p.drawLine(QPointF(thresholdX, thresholdTop), QPointF(thresholdX, upperY));
    p.drawLine(QPointF(thresholdX - 8, thresholdTop), QPointF(thresholdX + 8, thresholdTop));
    p.drawLine(QPointF(thresholdX - 8, upperY), QPointF(thresholdX + 8, upperY));

    p.setFont(roboto(17));
    p.setPen(ink);
    p.drawText(QRectF(chart.right() + 8, upperY - 12, 130, 24), Qt::AlignLeft | Qt::AlignVCenter,
               "Upper limit");
    p.drawText(QRectF(chart.right() + 8, lowerY - 12, 130, 24), Qt::AlignLeft | Qt::AlignVCenter,
               "Lower limit");
    p.drawText(QRectF(thresholdX + 12, thresholdTop - 10, 120, 24), Qt::AlignLeft | Qt::AlignVCenter,
               "Threshold");
    p.save();
    p.translate(chart.left() - 14, chart.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-80, -24, 160, 24), Qt::AlignCenter, "Detector (V)");
    p.restore();
    p.drawText(QRectF(chart.left(), chart.bottom() + 2, chart.width(), 22), Qt::AlignRight | Qt::AlignTop,
               "time");
    p.setFont(roboto(17, QFont::Medium));
    p.setPen(darkBlue);
    p.drawText(QRectF(chart.left() + 10, lowerY - 28, 200, 26), Qt::AlignLeft | Qt::AlignVCenter, "window");
    return image;
}

// Our wordmark: "RF" in the accent colour, "Control" in dark blue, over a short accent bar.
QImage drawLogo()
{
    const int width = 320, height = 96;
    QImage image = blankImage(width, height, Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont bold = roboto(58, QFont::Black);
    const QFont light = roboto(58, QFont::Light);
    const QString first = "RF", second = "Control";
    const int firstWidth = QFontMetrics(bold).horizontalAdvance(first);
    const int secondWidth = QFontMetrics(light).horizontalAdvance(second);
    const int x0 = (width - firstWidth - 10 - secondWidth) / 2;
    const int baseline = 64;
    p.setFont(bold);
    p.setPen(accent);
    p.drawText(x0, baseline, first);
    p.setFont(light);
    p.setPen(darkBlue);
    p.drawText(x0 + firstWidth + 10, baseline, second);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawRoundedRect(QRectF(x0, baseline + 12, firstWidth, 7), 3, 3);
    p.setBrush(midBlue);
    p.drawRoundedRect(QRectF(x0 + firstWidth + 10, baseline + 12, secondWidth, 7), 3, 3);
    return image;
}

// The pictures are decoded at every start of the program (the style sheet's images are read when the
// form is polished), so they are written in the form that decodes fastest with the same pixels: 8-bit
// RGB when every pixel is opaque (the ALL reference picture), RGBA otherwise, every row with PNG filter
// "None", deflated at level 9. Qt's own writer lets libpng choose the filters per row, mostly Paeth,
// whose undoing was most of the decode; without filters the 760 x 340 picture decodes about three
// times faster and is smaller too. The decoded pixels are those of QImage::save's file.
quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void appendBigEndian(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    appendBigEndian(png, quint32(data.size()));
    png += typed;
    appendBigEndian(png, crc32Of(typed));
}

QByteArray unfilteredPng(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    bool opaque = true;
    for (int y = 0; y < image.height() && opaque; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width() && opaque; ++x)
            opaque = qAlpha(line[x]) == 255;
    }
    QByteArray rows;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        rows.append(char(0)); // filter type None
        for (int x = 0; x < image.width(); ++x) {
            rows.append(char(qRed(line[x])));
            rows.append(char(qGreen(line[x])));
            rows.append(char(qBlue(line[x])));
            if (!opaque)
                rows.append(char(qAlpha(line[x])));
        }
    }
    QByteArray header;
    appendBigEndian(header, quint32(image.width()));
    appendBigEndian(header, quint32(image.height()));
    header.append(char(8));                // bits per channel
    header.append(char(opaque ? 2 : 6));   // colour type: RGB or RGBA
    header.append(QByteArray(3, char(0))); // deflate, adaptive filtering method, no interlace
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    // qCompress gives a zlib stream behind a 4-byte length of its own.
    appendChunk(png, "IDAT", qCompress(rows, 9).mid(4));
    appendChunk(png, "IEND", QByteArray());
    return png;
}

bool save(const QImage &image, const QDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    const QByteArray png = unfilteredPng(image);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s (%dx%d)\n", qPrintable(path), image.width(), image.height());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.exists()) {
        std::fprintf(stderr, "no such folder: %s\n", argv[1]);
        return 2;
    }
    bool ok = save(drawPowerSymbol(), dir, "Power_symbol.png");
    ok = save(drawAllReference(), dir, "ALL_ref.png") && ok;
    ok = save(drawLogo(), dir, "logo.png") && ok;
    return ok ? 0 : 1;
}
