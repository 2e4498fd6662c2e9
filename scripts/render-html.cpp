// Renders an HTML file to a PNG the way Qt's rich text shows it (no browser engine needed):
//   render-html page.html out.png [width in pixels, default 1000]
// Built and run by scripts/bring-up-report-screenshot.sh.

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: render-html page.html out.png [width]\n");
        return 2;
    }
    QFile page(QString::fromLocal8Bit(argv[1]));
    if (!page.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    QTextDocument document;
    document.setDocumentMargin(16);
    document.setHtml(QString::fromUtf8(page.readAll()));
    document.setTextWidth(argc > 3 ? QString::fromLocal8Bit(argv[3]).toDouble() : 1000);
    QImage image(document.size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    document.drawContents(&painter);
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 2;
    }
    return 0;
}
