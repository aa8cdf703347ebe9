#pragma once
// Reading report PDFs back in tests (poppler's tools), and comparing the program's own PDF of
// a report with the same report painted through QPdfWriter.

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QString>

namespace informes {
class Documento;
}

// The standard output of a tool run to its end; empty when it cannot run or fails.
QByteArray salida_de(const QString &programa, const QStringList &argumentos);

// A word of a PDF page as pdftotext reads it, with its box in points.
struct Palabra {
    QString texto;
    double x0, y0, x1, y1;
};

// The words of a page of a PDF (1-based), in the order pdftotext gives them.
QList<Palabra> palabras_pdf(const QString &pdf, int pagina = 1);

// The text of a PDF as `pdftotext -layout` lays it out (all pages, or the one given).
QString texto_pdf(const QString &pdf, int pagina = 0);

// The report painted page by page through QPdfWriter into `fichero`.
void pdf_pintado(const informes::Documento &documento, const QString &fichero);

// How the program's PDF `pdf` of `documento` differs from the same report painted through
// QPdfWriter, over its first pages: the text laid out, where each word lies, and the pixels
// of each page at 72 dpi in grey. Empty when they agree.
QString diferencias_con_pintado(const informes::Documento &documento, const QString &pdf, int paginas = 3);
