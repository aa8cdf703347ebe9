#include "comun/pdf_prueba.h"
#include "views/informe_documento.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>

namespace {

// Pixels of a page at 72 dpi that may come out differently: the antialiased edges of letters
// and lines placed a fraction of a point apart. A missing line, a text out of place or in
// another font changes many more.
constexpr int kPixelesDistintos = 30;

// A page rendered in grey at 72 dpi.
QImage pagina_gris(const QString &pdf, int pagina, const QString &carpeta, const QString &nombre) {
    const QString n = QString::number(pagina);
    salida_de("pdftoppm", {"-r", "72", "-gray", "-f", n, "-l", n, "-singlefile", pdf, carpeta + "/" + nombre});
    return QImage(carpeta + "/" + nombre + ".pgm").convertToFormat(QImage::Format_Grayscale8);
}

// The pixels of `a` with no pixel of about the same grey in `b` at most one pixel away: an edge
// that falls on the next pixel row when a coordinate is a hair off a pixel's edge is not a
// difference, a line or a letter missing or out of place is.
int pixeles_sin_pareja(const QImage &a, const QImage &b) {
    int r = 0;
    for (int fila = 0; fila < a.height(); ++fila)
        for (int c = 0; c < a.width(); ++c) {
            const int v = a.constScanLine(fila)[c];
            bool pareja = false;
            for (int f = std::max(0, fila - 1); f <= std::min(b.height() - 1, fila + 1) && !pareja; ++f)
                for (int k = std::max(0, c - 1); k <= std::min(b.width() - 1, c + 1) && !pareja; ++k)
                    pareja = std::abs(int(b.constScanLine(f)[k]) - v) <= 64;
            r += !pareja;
        }
    return r;
}

// Squares of 16 by 16 pixels whose mean grey differs by more than 10 levels: a light shading
// missing or out of place, which no single pixel shows against the edges of letters.
int cuadros_distintos(const QImage &a, const QImage &b) {
    int r = 0;
    for (int y0 = 0; y0 + 16 <= a.height(); y0 += 16)
        for (int x0 = 0; x0 + 16 <= a.width(); x0 += 16) {
            int suma = 0;
            for (int y = y0; y < y0 + 16; ++y)
                for (int x = x0; x < x0 + 16; ++x)
                    suma += int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x]);
            r += std::abs(suma) > 10 * 256;
        }
    return r;
}

} // namespace

QByteArray salida_de(const QString &programa, const QStringList &argumentos) {
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}


QList<Palabra> palabras_pdf(const QString &pdf, int pagina) {
    const QString n = QString::number(pagina);
    QList<Palabra> r;
    static const QRegularExpression palabra(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    const QString salida = QString::fromUtf8(salida_de("pdftotext", {"-bbox", "-f", n, "-l", n, pdf, "-"}));
    for (auto it = palabra.globalMatch(salida); it.hasNext();) {
        const auto m = it.next();
        // a ligature glyph reads back as its compatibility character ("ﬁ"): compared as letters
        r.push_back({m.captured(5).normalized(QString::NormalizationForm_KC), m.captured(1).toDouble(),
                     m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return r;
}

QString texto_pdf(const QString &pdf, int pagina) {
    QStringList argumentos{"-layout"};
    if (pagina > 0)
        argumentos << "-f" << QString::number(pagina) << "-l" << QString::number(pagina);
    return QString::fromUtf8(salida_de("pdftotext", argumentos << pdf << "-"));
}

void pdf_pintado(const informes::Documento &documento, const QString &fichero) {
    QPdfWriter pdf(fichero);
    pdf.setPageLayout(documento.disposicion);
    pdf.setResolution(1200);
    QPainter p(&pdf);
    for (int i = 0; i < documento.num_paginas(); ++i) {
        if (i > 0)
            pdf.newPage();
        documento.dibuja_en(p, pdf, i);
    }
}

QString diferencias_con_pintado(const informes::Documento &documento, const QString &pdf, int paginas) {
    QTemporaryDir carpeta;
    const QString pintado = carpeta.filePath("pintado.pdf");
    pdf_pintado(documento, pintado);
    for (int n = 1; n <= std::min(paginas, documento.num_paginas()); ++n) {
        const QString propio = texto_pdf(pdf, n), referencia = texto_pdf(pintado, n);
        if (propio.isEmpty() || propio != referencia)
            return QString("página %1, texto:\n%2\n--- pintado:\n%3").arg(n).arg(propio, referencia);
        const QList<Palabra> a = palabras_pdf(pdf, n), b = palabras_pdf(pintado, n);
        if (a.size() != b.size())
            return QString("página %1: %2 palabras, pintadas %3").arg(n).arg(a.size()).arg(b.size());
        for (qsizetype i = 0; i < a.size(); ++i)
            // a word starts and ends within a fifth of a point (two units) of where it was painted
            if (a[i].texto != b[i].texto || std::abs(a[i].x0 - b[i].x0) > 0.2 || std::abs(a[i].x1 - b[i].x1) > 0.2 ||
                std::abs(a[i].y1 - b[i].y1) > 0.2)
                return QString("página %1, «%2» en %3,%4-%5,%6; pintada «%7» en %8,%9-%10,%11")
                    .arg(n)
                    .arg(a[i].texto)
                    .arg(a[i].x0)
                    .arg(a[i].y0)
                    .arg(a[i].x1)
                    .arg(a[i].y1)
                    .arg(b[i].texto)
                    .arg(b[i].x0)
                    .arg(b[i].y0)
                    .arg(b[i].x1)
                    .arg(b[i].y1);
        const QImage x = pagina_gris(pdf, n, carpeta.path(), "propia"), y = pagina_gris(pintado, n, carpeta.path(), "pintada");
        if (x.isNull() || x.size() != y.size())
            return QString("página %1: imagen %2x%3, pintada %4x%5")
                .arg(n)
                .arg(x.width())
                .arg(x.height())
                .arg(y.width())
                .arg(y.height());
        const int distintos = pixeles_sin_pareja(x, y) + pixeles_sin_pareja(y, x);
        if (distintos > kPixelesDistintos)
            return QString("página %1: %2 píxeles distintos").arg(n).arg(distintos);
        if (const int cuadros = cuadros_distintos(x, y); cuadros > 0)
            return QString("página %1: %2 cuadros de otro gris").arg(n).arg(cuadros);
    }
    return {};
}
