#pragma once
// A laid-out report: pages of simple drawing items in a device-independent unit
// (1/720 inch), painted the same way on the preview, the printer and a PDF file.

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPageLayout>
#include <QRgb>
#include <QString>
#include <memory>
#include <vector>

class QPainter;
class QRawFont;
class QPaintDevice;
class QPrinter;

namespace informes {

constexpr double kUnidadesPorPulgada = 720.0;
constexpr double kUnidadesPorMm = kUnidadesPorPulgada / 25.4;

struct Trazo {
    enum class Tipo : quint8 { Texto, Linea, Relleno, Marco, Qr };  // Qr: texto is the data
    Tipo tipo = Tipo::Texto;
    quint8 fuente = 0;      // index into Documento::fuentes
    bool campos = false;    // the text holds {pagina} or {paginas}
    quint16 banderas = 0;   // Qt alignment and wrapping flags of a text
    QRgb color = 0xff000000;
    float x = 0, y = 0, w = 0, h = 0;  // a line goes from (x, y) to (x + w, y + h)
    float grosor = 0;       // pen width of lines and frames; width of a one-line text
    QString texto;

    // A text laid out in its box (wrapped, or with page fields), not one measured line.
    bool en_caja() const { return (banderas & Qt::TextWordWrap) || campos; }
    // Where a one-line text starts: the box's edge, or as far in as its width leaves by its
    // alignment.
    float x_linea() const {
        return banderas & Qt::AlignRight ? x + w - grosor : banderas & Qt::AlignHCenter ? x + (w - grosor) / 2 : x;
    }
};

class Documento {
public:
    Documento();
    ~Documento();
    QString titulo;
    QString nombre;                    // the template's name without extension
    QPageLayout disposicion;           // paper and orientation; margins are in the items
    double ancho = 0, alto = 0;        // page size in units
    std::vector<QFont> fuentes;
    std::vector<float> ascensos;       // ascent of each font, for texts drawn on their baseline
    std::vector<Trazo> cabecera, pie;  // drawn on every page
    std::vector<std::vector<Trazo>> paginas;

    int num_paginas() const { return int(paginas.size()); }
    // Paints page `pagina` (0-based) with the painter's transform mapping units to the device.
    void dibuja(QPainter &p, int pagina) const;
    // Paints a page on a device whose origin is the paper's corner, scaled to its resolution.
    void dibuja_en(QPainter &p, const QPaintDevice &dispositivo, int pagina) const;
    // The text of a page, or of the whole report with pages separated by form feeds:
    // one line per printed line, the pieces of a line separated by tabulators.
    QString texto_pagina(int pagina) const;
    QString texto() const;
    // Writes the report as a PDF file; throws ErrorInforme.
    void exporta_pdf(const QString &fichero) const;
    // Prints on a printer set up by the print dialog (page range and copies honoured);
    // throws ErrorInforme.
    void imprime(QPrinter &impresora) const;

    // Width of a one-line text as it is drawn: the layout measures with it, so a text right
    // aligned or centred ends where it was meant to.
    float anchura(int fuente, const QString &texto) const;

private:
    friend class EscritorPdf;
    struct Letras;
    QString con_campos(const Trazo &t, int pagina) const;
    Letras &letras(int fuente) const;
    const QRawFont &cruda(int fuente) const;  // the font the quick way draws with
    // A text shaped in full, once per font: one the quick way below does not serve.
    const QList<QGlyphRun> &glifos(int fuente, const QString &texto) const;
    // Glyphs and their x of a text of plain letters, figures and signs, read from a table of
    // each font's characters and its kerning pairs: a listing has a few hundred thousand
    // distinct amounts, numbers and names, and shaping each was most of the time of a report.
    // False when the text needs the full shaping (other scripts, ligatures, a missing glyph).
    bool glifos_directos(int fuente, const QString &texto, QList<quint32> *glifos, QList<float> *xs,
                         float &ancho) const;
    mutable std::vector<std::unique_ptr<Letras>> letras_;
};

} // namespace informes
