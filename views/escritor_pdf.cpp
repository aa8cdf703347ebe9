#include "views/escritor_pdf.h"
#include "registros/qr.h"
#include "views/informe.h"
#include "views/informe_documento.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QRawFont>
#include <QSaveFile>
#include <QTextLayout>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <future>
#include <string>
#include <libdeflate.h>
#include <memory>

namespace informes {

namespace {

// The page streams are deflated at a quick level: a listing's pages are long runs of glyph ids
// and positions, which the quick levels already shrink to a fifth. At 3 the files come out
// smaller than QPdfWriter's at zlib's level 2, and compressing (on the other core) still takes
// less than building the pages.
constexpr int kNivelDeflate = 3;
// Pages built before a batch is handed to the other core to be compressed.
constexpr int kPaginasPorTanda = 32;

struct NoIncrustable {};  // a font without TrueType outlines

// Big-endian fields of the font tables.
quint16 lee16(const QByteArray &d, qsizetype i) {
    return i + 2 <= d.size() ? quint16((uchar(d[i]) << 8) | uchar(d[i + 1])) : 0;
}
quint32 lee32(const QByteArray &d, qsizetype i) { return (quint32(lee16(d, i)) << 16) | lee16(d, i + 2); }
void pon16(QByteArray &d, qsizetype i, quint16 v) {
    d[i] = char(v >> 8);
    d[i + 1] = char(v);
}
void pon32(QByteArray &d, qsizetype i, quint32 v) {
    pon16(d, i, quint16(v >> 16));
    pon16(d, i + 2, quint16(v));
}
void anade16(QByteArray &d, quint16 v) {
    d.append(char(v >> 8));
    d.append(char(v));
}
void anade32(QByteArray &d, quint32 v) {
    anade16(d, quint16(v >> 16));
    anade16(d, quint16(v));
}

// The checksum of a font table: its data, padded to four bytes, added up as 32-bit words.
quint32 suma(const QByteArray &d) {
    quint32 s = 0;
    for (qsizetype i = 0; i < d.size(); i += 4) {
        quint32 v = 0;
        for (qsizetype k = i; k < i + 4; ++k)
            v = (v << 8) | (k < d.size() ? uchar(d[k]) : 0u);
        s += v;
    }
    return s;
}

// Streams in the zlib format PDF readers inflate, through libdeflate: compressing a whole
// buffer at once it is several times quicker than zlib for the same size. One compressor per
// thread, as the pages are compressed on another thread than the fonts.
QByteArray comprime(const char *datos, size_t n) {
    struct Libera {
        void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
    };
    thread_local std::unique_ptr<libdeflate_compressor, Libera> compresor(libdeflate_alloc_compressor(kNivelDeflate));
    if (!compresor)
        return {};
    QByteArray r(qsizetype(libdeflate_zlib_compress_bound(compresor.get(), n)), Qt::Uninitialized);
    const size_t largo = libdeflate_zlib_compress(compresor.get(), datos, n, r.data(), size_t(r.size()));
    if (largo == 0)
        return {};
    r.truncate(qsizetype(largo));
    return r;
}

// Numbers as a PDF writes them: whole ones bare, others with two decimals (or the ones asked
// for, four at most) and no trailing zeros. Written from whole numbers: a listing writes
// millions of them.
void numero(std::string &s, double v, int decimales = 2) {
    static constexpr long long escalas[] = {1, 10, 100, 1000, 10000};
    const long long escala = escalas[decimales];
    long long n = std::llround(v * double(escala));
    if (n < 0) {
        s += '-';
        n = -n;
    }
    char b[24];
    s.append(b, std::to_chars(b, b + sizeof b, n / escala).ptr);
    long long resto = n % escala;
    if (resto == 0)
        return;
    s += '.';
    for (long long e = escala / 10; e > 0 && resto > 0; e /= 10) {
        s += char('0' + resto / e);
        resto %= e;
    }
}
void entero(std::string &s, long long v) {
    char b[24];
    s.append(b, std::to_chars(b, b + sizeof b, v).ptr);
}

// A rectangle's corner and size, then the operator.
void rectangulo(std::string &s, const Trazo &t, const char *op, int decimales = 2) {
    numero(s, t.x, decimales);
    s += ' ';
    numero(s, t.y, decimales);
    s += ' ';
    numero(s, t.w, decimales);
    s += ' ';
    numero(s, t.h, decimales);
    s += op;
}

void color(std::string &s, QRgb c, const char *op) {
    numero(s, qRed(c) / 255.0);
    s += ' ';
    numero(s, qGreen(c) / 255.0);
    s += ' ';
    numero(s, qBlue(c) / 255.0);
    s += ' ';
    s += op;
    s += '\n';
}

// A text string of the document information, in UTF-16 so that accents survive.
QByteArray cadena(const QString &texto) {
    QByteArray r = "<FEFF";
    for (QChar c : texto)
        r += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return r + ">";
}

// One font as the file embeds it: the glyphs used, with the characters each stands for.
struct FuentePdf {
    QRawFont cruda;
    QByteArray nombre;             // of the font resource on the pages
    int num_glifos = 0;
    int unidades_em = 1000;
    std::vector<quint16> anchos;   // advance of each glyph, in thousandths of an em
    std::vector<QString> letras;   // what each glyph used reads as; empty when not known
    std::vector<char> usado;
    std::vector<char16_t> inverso;  // the lowest character the font maps to each glyph; filled when needed

    void usa(quint32 g) {
        if (g < quint32(num_glifos))
            usado[g] = 1;
    }
};

// The content of one page being written.
struct Lienzo {
    std::string s;
    int fuente = -1;
    float tam = 0;
    QRgb relleno = qRgb(0, 0, 0);

    void empieza(double alto_pt, size_t previsto) {
        s.clear();
        s.reserve(previsto);
        fuente = -1;
        tam = 0;
        relleno = qRgb(0, 0, 0);
        // units of 1/720 inch from the paper's top left corner, in the two steps QPdfWriter took
        // (points to 1/1200 inch, then to units), so that edges fall on the same device pixels
        s += "0.06 0 0 -0.06 0 ";
        numero(s, alto_pt);
        s += " cm 1.66666666 0 0 1.66666666 0 0 cm\n";
    }

    void pon_relleno(QRgb c) {
        if ((c & 0xffffff) == (relleno & 0xffffff))
            return;
        relleno = c;
        color(s, c, "rg");
    }
};

} // namespace

// Writes the file; needs the glyph tables and shaped texts the document keeps.
class EscritorPdf {
public:
    EscritorPdf(const Documento &d, QSaveFile &f) : doc_(d), f_(f) {}

    void escribe();

private:
    struct Objeto {
        qint64 posicion = 0;
    };

    int nuevo_objeto() {
        objetos_.push_back({});
        return int(objetos_.size());
    }
    void empieza_objeto(int n) {
        objetos_[size_t(n - 1)].posicion = posicion_;
        escribe(QByteArray::number(n) + " 0 obj\n");
    }
    void escribe(const QByteArray &b) { escribe(b.constData(), b.size()); }
    void escribe(const char *b, qint64 n) {
        if (f_.write(b, n) != n)
            throw ErrorInforme(QString("No se ha podido escribir el fichero PDF:\n%1").arg(f_.fileName()));
        posicion_ += n;
    }
    void escribe_flujo(int n, const QByteArray &diccionario, const QByteArray &comprimido) {
        empieza_objeto(n);
        escribe("<<" + diccionario + " /Filter /FlateDecode /Length " + QByteArray::number(comprimido.size()) +
                " >>\nstream\n");
        escribe(comprimido);
        escribe("\nendstream\nendobj\n");
    }

    int fuente_pdf(const QRawFont &cruda);
    int fuente_documento(int fuente);
    void da_letras(FuentePdf &f, const QGlyphRun &g, const QString &texto, const QFont &fuente);
    void texto_glifos(Lienzo &l, int fuente, float tam, const quint32 *glifos, const double *xs, qsizetype n, double y);
    void texto_formado(Lienzo &l, const QGlyphRun &g, QPointF en, const QString &texto, const QFont &fuente,
                       bool redondea);
    struct Caja {
        float w = 0, h = 0;
        quint16 banderas = 0;
        bool recorta = false;
        double y0 = 0;
        QString texto;  // with its line breaks as the layout took them
        std::vector<std::pair<double, QList<QGlyphRun>>> lineas;  // x in the box and glyphs of each
    };
    const Caja &caja(const Trazo &t, const QString &texto);
    void texto_en_caja(Lienzo &l, const Trazo &t, const QString &texto);
    void qr(Lienzo &l, const Trazo &t);
    void pagina(Lienzo &l, int n);
    void escribe_fuente(FuentePdf &f, int objeto);
    static QByteArray subconjunto(const FuentePdf &f);

    const Documento &doc_;
    QSaveFile &f_;
    qint64 posicion_ = 0;
    std::vector<Objeto> objetos_;
    std::vector<FuentePdf> fuentes_;
    QHash<QString, int> por_nombre_;       // family and style: one embedded font at every size
    std::vector<int> de_documento_;        // PDF font of each font of the document; -1 not yet
    QHash<QString, int> imagenes_;         // QR contents already written, by object
    QList<quint32> glifos_;
    QList<float> xs_;
    std::vector<double> xs_pagina_;
    std::vector<QHash<QString, Caja>> cajas_;  // texts laid out in boxes, by font
};

int EscritorPdf::fuente_pdf(const QRawFont &cruda) {
    const QString clave = cruda.familyName() + '\n' + cruda.styleName() + '\n' + QString::number(cruda.weight()) +
                          '\n' + QString::number(int(cruda.style()));
    if (const auto it = por_nombre_.constFind(clave); it != por_nombre_.constEnd())
        return *it;
    const QByteArray cabeza = cruda.fontTable("head"), maxp = cruda.fontTable("maxp"),
                     hhea = cruda.fontTable("hhea"), hmtx = cruda.fontTable("hmtx");
    if (cruda.fontTable("glyf").isEmpty() || cruda.fontTable("loca").isEmpty() || cabeza.size() < 54 ||
        maxp.size() < 6 || hhea.size() < 36 || lee16(maxp, 4) == 0)
        throw NoIncrustable{};
    FuentePdf f;
    f.cruda = cruda;
    f.nombre = "F" + QByteArray::number(fuentes_.size());
    f.num_glifos = lee16(maxp, 4);
    f.unidades_em = std::max<int>(16, lee16(cabeza, 18));
    const int metricas = std::max<int>(1, lee16(hhea, 34));
    f.anchos.resize(size_t(f.num_glifos));
    for (int g = 0; g < f.num_glifos; ++g)
        f.anchos[size_t(g)] = quint16(std::lround(lee16(hmtx, 4 * std::min(g, metricas - 1)) * 1000.0 / f.unidades_em));
    f.letras.resize(size_t(f.num_glifos));
    f.usado.assign(size_t(f.num_glifos), 0);
    fuentes_.push_back(std::move(f));
    const int i = int(fuentes_.size()) - 1;
    por_nombre_.insert(clave, i);
    return i;
}

int EscritorPdf::fuente_documento(int fuente) {
    if (de_documento_.size() < doc_.fuentes.size())
        de_documento_.resize(doc_.fuentes.size(), -1);
    int &i = de_documento_[size_t(fuente)];
    if (i < 0)
        i = fuente_pdf(doc_.cruda(fuente));
    return i;
}

// What the glyphs of a shaped text read as: each character's own glyph, and for the glyphs
// that join several (ligatures) the letters that shape into them alone.
void EscritorPdf::da_letras(FuentePdf &f, const QGlyphRun &g, const QString &texto, const QFont &fuente) {
    const QList<quint32> glifos = g.glyphIndexes();
    auto falta = [&] {
        return std::any_of(glifos.begin(), glifos.end(), [&](quint32 x) {
            return x < quint32(f.num_glifos) && f.letras[x].isEmpty();
        });
    };
    for (quint32 x : glifos)
        f.usa(x);
    if (!falta())
        return;
    const QList<uint> letras = texto.toUcs4();
    for (uint c : letras) {
        const QString una = QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
        const QList<quint32> x = f.cruda.glyphIndexesForString(una);
        if (x.size() == 1 && x[0] && x[0] < quint32(f.num_glifos) && f.letras[x[0]].isEmpty())
            f.letras[x[0]] = una;
    }
    // a ligature reads as the character the font has for it, as Qt's own PDFs read
    if (falta() && f.inverso.empty()) {
        f.inverso.assign(size_t(f.num_glifos), 0);
        QString todos;
        for (char32_t c = 0x21; c < 0x10000; ++c)
            todos += QChar::isSurrogate(c) ? QChar(u' ') : QChar(char16_t(c));
        const QList<quint32> x = f.cruda.glyphIndexesForString(todos);
        for (qsizetype i = x.size() - 1; i >= 0; --i)
            if (x[i] && x[i] < quint32(f.num_glifos) && !QChar::isSurrogate(char32_t(i + 0x21)))
                f.inverso[x[i]] = char16_t(i + 0x21);
    }
    for (quint32 x : glifos)
        if (x < quint32(f.inverso.size()) && f.letras[x].isEmpty() && f.inverso[x])
            f.letras[x] = QChar(f.inverso[x]);
    for (qsizetype largo = 2; largo <= 4 && falta(); ++largo)
        for (qsizetype i = 0; i + largo <= texto.size(); ++i) {
            QTextLayout capa(texto.mid(i, largo), fuente);
            capa.beginLayout();
            capa.createLine();
            capa.endLayout();
            const QList<QGlyphRun> r = capa.glyphRuns();
            if (r.size() == 1 && r[0].glyphIndexes().size() == 1) {
                const quint32 x = r[0].glyphIndexes()[0];
                if (x < quint32(f.num_glifos) && f.letras[x].isEmpty())
                    f.letras[x] = texto.mid(i, largo);
            }
        }
}

// One run of glyphs on a baseline: the text is placed at its first glyph and the viewer
// advances by each glyph's width; a glyph the layout put elsewhere (kerning, the rounding to
// whole units) gets an adjustment that puts it where QPdfWriter put it: a viewer's text
// extraction lays out its columns from these places, and a hundredth of a point can move a
// word to the next column.
void EscritorPdf::texto_glifos(Lienzo &l, int fuente, float tam, const quint32 *glifos, const double *xs, qsizetype n,
                               double y) {
    if (n == 0 || tam <= 0)
        return;
    const FuentePdf &f = fuentes_[size_t(fuente)];
    std::string &s = l.s;
    if (fuente != l.fuente || tam != l.tam) {
        s += '/';
        s += f.nombre.constData();
        s += ' ';
        numero(s, tam);
        s += " Tf\n";
        l.fuente = fuente;
        l.tam = tam;
    }
    // a text laid out in a box has its glyphs on fractions of a unit
    s += "BT 1 0 0 -1 ";
    numero(s, xs[0], 4);
    s += ' ';
    numero(s, y, 4);
    s += " Tm [<";
    static const char hex[] = "0123456789ABCDEF";
    double pluma = xs[0];
    const double escala = tam / 1000.0;
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0) {
            const double desvio = pluma - xs[i];
            if (std::abs(desvio) >= 0.005) {
                const double ajuste = std::round(desvio / escala * 100) / 100;
                s += "> ";
                numero(s, ajuste);
                s += " <";
                pluma -= ajuste * escala;
            }
        }
        const quint32 g = glifos[i];
        const char b[4] = {hex[(g >> 12) & 15], hex[(g >> 8) & 15], hex[(g >> 4) & 15], hex[g & 15]};
        s.append(b, 4);
        pluma += (g < quint32(f.num_glifos) ? f.anchos[g] : 0) * escala;
    }
    s += ">] TJ ET\n";
}

void EscritorPdf::texto_formado(Lienzo &l, const QGlyphRun &g, QPointF en, const QString &texto, const QFont &fuente,
                                bool redondea) {
    auto coloca = [redondea](double v) { return redondea ? std::round(v) : v; };
    const int f = fuente_pdf(g.rawFont());
    da_letras(fuentes_[size_t(f)], g, texto, fuente);
    const QList<quint32> glifos = g.glyphIndexes();
    const QList<QPointF> pos = g.positions();
    const qsizetype n = std::min(glifos.size(), pos.size());
    xs_pagina_.resize(size_t(n));
    // a run goes on as long as its glyphs keep to one baseline
    qsizetype desde = 0;
    double y = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        const double yi = i < n ? coloca(pos[i].y() + en.y()) : 0;
        if (i == n || (i > desde && yi != y)) {
            texto_glifos(l, f, float(g.rawFont().pixelSize()), glifos.constData() + desde, xs_pagina_.data() + desde,
                         i - desde, y);
            desde = i;
        }
        if (i < n) {
            xs_pagina_[size_t(i)] = coloca(pos[i].x() + en.x());
            y = yi;
        }
    }
}

// A text laid out in its box as the painter's drawText lays it: lines broken at the box's
// width when it wraps, placed on whole units down from the top, aligned in the box, and cut at
// its edges unless it fits. Kept by text, font and box: a listing wraps the same descriptions
// on every page.
const EscritorPdf::Caja &EscritorPdf::caja(const Trazo &t, const QString &texto_original) {
    if (cajas_.size() < doc_.fuentes.size())
        cajas_.resize(doc_.fuentes.size());
    auto &cajas = cajas_[t.fuente];
    const auto it = cajas.constFind(texto_original);
    if (it != cajas.constEnd() && it->w == t.w && it->h == t.h && it->banderas == t.banderas)
        return *it;
    if (cajas.size() > 20000)  // a bound on what a long listing keeps
        cajas.clear();
    Caja c;
    c.w = t.w;
    c.h = t.h;
    c.banderas = t.banderas;
    const QFont &fuente = doc_.fuentes[t.fuente];
    const int banderas = t.banderas;
    const bool ajusta = banderas & (Qt::TextWordWrap | Qt::TextWrapAnywhere);
    const bool sin_corte = banderas & Qt::TextDontClip;
    QString texto = texto_original;
    for (QChar &ch : texto)
        if (ch == u'\r' || ch == u'\t' || ((banderas & Qt::TextSingleLine) && ch == u'\n'))
            ch = u' ';
        else if (ch == u'\n')
            ch = QChar::LineSeparator;
    if (texto.isEmpty())
        return *cajas.insert(texto_original, c);
    QTextLayout capa(texto, fuente);
    QTextOption opcion;
    opcion.setTextDirection(Qt::LeftToRight);
    opcion.setAlignment(banderas & Qt::AlignJustify ? Qt::AlignJustify : Qt::AlignLeft);
    if (banderas & Qt::TextWrapAnywhere)
        opcion.setWrapMode(QTextOption::WrapAnywhere);
    if (!ajusta)
        opcion.setFlags(QTextOption::IncludeTrailingSpaces);
    capa.setTextOption(opcion);
    const QFontMetricsF metricas(fuente);
    const double ancho_linea = ajusta ? std::max(0.0, double(t.w)) : double(0x01000000);
    const double interlinea = metricas.leading();
    double alto = -interlinea, ancho = 0;
    capa.beginLayout();
    for (;;) {
        QTextLine linea = capa.createLine();
        if (!linea.isValid())
            break;
        linea.setLineWidth(ancho_linea);
        alto = std::ceil(alto + interlinea);
        linea.setPosition(QPointF(0, alto));
        alto += linea.ascent() + linea.descent();
        ancho = std::max(ancho, linea.naturalTextWidth());
        if (!sin_corte && alto >= t.h)
            break;
    }
    capa.endLayout();
    if (banderas & Qt::AlignBottom)
        c.y0 = t.h - alto;
    else if (banderas & Qt::AlignVCenter)
        c.y0 = (t.h - alto) / 2;
    double x_bloque = 0;
    if (banderas & Qt::AlignRight)
        x_bloque = t.w - ancho;
    else if (banderas & Qt::AlignHCenter)
        x_bloque = (t.w - ancho) / 2;
    c.recorta = !sin_corte && !QRectF(0, 0, t.w, t.h).contains(QRectF(x_bloque, c.y0, ancho, alto));
    c.texto = texto;
    for (int i = 0; i < capa.lineCount(); ++i) {
        const QTextLine linea = capa.lineAt(i);
        double x = 0;
        if (banderas & Qt::AlignRight)
            x = t.w - linea.horizontalAdvance();
        else if (banderas & Qt::AlignHCenter)
            x = (t.w - linea.horizontalAdvance()) / 2;
        // with the spaces where it breaks, which the painter draws and text extraction reads
        qsizetype fin = i + 1 < capa.lineCount() ? capa.lineAt(i + 1).textStart() : texto.size();
        while (fin > linea.textStart() && texto[fin - 1] == QChar::LineSeparator)
            --fin;
        c.lineas.push_back({x, linea.glyphRuns(linea.textStart(), int(fin - linea.textStart()))});
    }
    return *cajas.insert(texto_original, c);
}

void EscritorPdf::texto_en_caja(Lienzo &l, const Trazo &t, const QString &texto) {
    const Caja &c = caja(t, texto);
    if (c.lineas.empty())
        return;
    std::string &s = l.s;
    const Lienzo antes = {{}, l.fuente, l.tam, l.relleno};
    if (c.recorta) {
        s += "q ";
        rectangulo(s, t, " re W n\n", 4);
    }
    l.pon_relleno(t.color);
    // the painter places a line on 1/64 of a unit, as its text engine counts
    const auto en_64 = [](double v) { return std::trunc(v * 64) / 64; };
    for (const auto &[x, corridas] : c.lineas)
        for (const QGlyphRun &g : corridas)
            texto_formado(l, g, QPointF(en_64(t.x + x), en_64(t.y + c.y0)), c.texto, doc_.fuentes[t.fuente], false);
    if (c.recorta) {
        // the font and colour come back as they were before the cut
        s += "Q\n";
        l.fuente = antes.fuente;
        l.tam = antes.tam;
        l.relleno = antes.relleno;
    }
}

// The QR code as an image of one pixel per module, drawn without smoothing so that its edges
// stay sharp at any size; each content is written once.
void EscritorPdf::qr(Lienzo &l, const Trazo &t) {
    int objeto = imagenes_.value(t.texto, 0);
    if (!objeto) {
        const QImage img = registros::imagen_qr(t.texto).convertToFormat(QImage::Format_Grayscale8);
        if (img.isNull())
            return;
        const int bytes_fila = (img.width() + 7) / 8;
        QByteArray bits(qsizetype(bytes_fila) * img.height(), '\0');
        for (int y = 0; y < img.height(); ++y) {
            const uchar *fila = img.constScanLine(y);
            for (int x = 0; x < img.width(); ++x)
                if (fila[x] >= 128)
                    bits[y * bytes_fila + x / 8] = char(uchar(bits[y * bytes_fila + x / 8]) | (0x80 >> (x % 8)));
        }
        objeto = nuevo_objeto();
        escribe_flujo(objeto,
                      " /Type /XObject /Subtype /Image /Width " + QByteArray::number(img.width()) + " /Height " +
                          QByteArray::number(img.height()) +
                          " /ColorSpace /DeviceGray /BitsPerComponent 1 /Interpolate false",
                      comprime(bits.constData(), size_t(bits.size())));
        imagenes_.insert(t.texto, objeto);
    }
    std::string &s = l.s;
    s += "q ";
    numero(s, t.w);
    s += " 0 0 ";
    numero(s, -t.h);
    s += ' ';
    numero(s, t.x);
    s += ' ';
    numero(s, double(t.y) + t.h);
    s += " cm /I";
    entero(s, objeto);
    s += " Do Q\n";
}

void EscritorPdf::pagina(Lienzo &l, int n) {
    if (n >= doc_.num_paginas())
        return;
    const std::vector<Trazo> *partes[] = {&doc_.cabecera, &doc_.paginas[size_t(n)], &doc_.pie};
    std::string &s = l.s;
    // shapes first, then texts, in the order the painter draws them on the screen
    for (const auto *trazos : partes)
        for (const Trazo &t : *trazos) {
            if (t.tipo == Trazo::Tipo::Texto || qAlpha(t.color) == 0)
                continue;
            switch (t.tipo) {
            case Trazo::Tipo::Relleno:
                l.pon_relleno(t.color);
                rectangulo(s, t, " re f\n");
                break;
            case Trazo::Tipo::Linea:
            case Trazo::Tipo::Marco:
                color(s, t.color, "RG");
                numero(s, t.grosor);
                // lines end flat at their ends; frames have the pen's bevelled corners
                s += t.tipo == Trazo::Tipo::Linea ? " w 0 J\n" : " w 2 j\n";
                if (t.tipo == Trazo::Tipo::Marco) {
                    rectangulo(s, t, " re S\n");
                    break;
                }
                numero(s, t.x);
                s += ' ';
                numero(s, t.y);
                s += " m ";
                numero(s, double(t.x) + t.w);
                s += ' ';
                numero(s, double(t.y) + t.h);
                s += " l S\n";
                break;
            case Trazo::Tipo::Qr:
                qr(l, t);
                break;
            case Trazo::Tipo::Texto:
                break;
            }
        }
    for (const auto *trazos : partes)
        for (const Trazo &t : *trazos) {
            if (t.tipo != Trazo::Tipo::Texto)
                continue;
            if (t.en_caja()) {
                texto_en_caja(l, t, doc_.con_campos(t, n));
                continue;
            }
            const float x = t.x_linea();
            float ancho = 0;
            glifos_.clear();
            xs_.clear();
            if (doc_.glifos_directos(t.fuente, t.texto, &glifos_, &xs_, ancho)) {
                const int f = fuente_documento(t.fuente);
                FuentePdf &fp = fuentes_[size_t(f)];
                const qsizetype k = glifos_.size();
                xs_pagina_.resize(size_t(k));
                for (qsizetype i = 0; i < k; ++i) {
                    const quint32 g = glifos_[i];
                    if (g < quint32(fp.num_glifos)) {
                        // a glyph of several characters (a space and a no-break space) reads as
                        // the lowest, as in Qt's PDFs
                        QString &letras = fp.letras[g];
                        if (!fp.usado[g] || (letras.size() == 1 && t.texto[i] < letras[0]))
                            letras = t.texto[i];
                        fp.usado[g] = 1;
                    }
                    xs_pagina_[size_t(i)] = std::round(x + xs_[i]);
                }
                l.pon_relleno(t.color);
                texto_glifos(l, f, float(doc_.cruda(t.fuente).pixelSize()), glifos_.constData(), xs_pagina_.data(), k,
                             std::round(t.y + doc_.ascensos[t.fuente]));
            } else {
                l.pon_relleno(t.color);
                for (const QGlyphRun &g : doc_.glifos(t.fuente, t.texto))
                    texto_formado(l, g, QPointF(x, t.y), t.texto, doc_.fuentes[t.fuente], true);
            }
        }
}

// The font's program with only the glyphs used (and the ones they are built of) left in
// place, the others empty, so that glyph ids stay the font's own.
QByteArray EscritorPdf::subconjunto(const FuentePdf &f) {
    const QRawFont &c = f.cruda;
    QByteArray cabeza = c.fontTable("head");
    const QByteArray loca = c.fontTable("loca"), glyf = c.fontTable("glyf");
    const bool larga = lee16(cabeza, 50) != 0;
    auto inicio = [&](int g) -> qsizetype {
        return larga ? qsizetype(lee32(loca, 4 * g)) : qsizetype(lee16(loca, 2 * g)) * 2;
    };
    std::vector<char> lleva = f.usado;
    lleva[0] = 1;  // .notdef
    // composite glyphs bring their components
    std::vector<int> pendientes;
    for (int g = 0; g < f.num_glifos; ++g)
        if (lleva[size_t(g)])
            pendientes.push_back(g);
    while (!pendientes.empty()) {
        const int g = pendientes.back();
        pendientes.pop_back();
        const qsizetype a = inicio(g), b = inicio(g + 1);
        if (b - a < 10 || qint16(lee16(glyf, a)) >= 0)
            continue;
        qsizetype p = a + 10;
        for (;;) {
            const quint16 banderas = lee16(glyf, p);
            const quint16 componente = lee16(glyf, p + 2);
            if (componente < f.num_glifos && !lleva[componente]) {
                lleva[componente] = 1;
                pendientes.push_back(componente);
            }
            p += 4 + ((banderas & 0x1) ? 4 : 2);
            if (banderas & 0x8)
                p += 2;
            else if (banderas & 0x40)
                p += 4;
            else if (banderas & 0x80)
                p += 8;
            if (!(banderas & 0x20) || p >= b)
                break;
        }
    }
    QByteArray glifos, indice;
    for (int g = 0; g < f.num_glifos; ++g) {
        anade32(indice, quint32(glifos.size()));
        if (!lleva[size_t(g)])
            continue;
        const qsizetype a = inicio(g), b = inicio(g + 1);
        if (b > a && b <= glyf.size())
            glifos += glyf.mid(a, b - a);
        while (glifos.size() % 4)
            glifos += '\0';
    }
    anade32(indice, quint32(glifos.size()));
    pon32(cabeza, 8, 0);
    pon16(cabeza, 50, 1);

    struct Tabla {
        const char *etiqueta;
        QByteArray datos;
    };
    std::vector<Tabla> tablas;
    for (const char *etiqueta : {"cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"}) {
        const QByteArray datos = qstrcmp(etiqueta, "glyf") == 0   ? glifos
                                 : qstrcmp(etiqueta, "loca") == 0 ? indice
                                 : qstrcmp(etiqueta, "head") == 0 ? cabeza
                                                                  : c.fontTable(etiqueta);
        if (!datos.isEmpty())
            tablas.push_back({etiqueta, datos});
    }
    const quint16 n = quint16(tablas.size());
    quint16 potencia = 1, log2 = 0;
    while (potencia * 2 <= n) {
        potencia *= 2;
        ++log2;
    }
    QByteArray r;
    anade32(r, 0x00010000);
    anade16(r, n);
    anade16(r, quint16(potencia * 16));
    anade16(r, log2);
    anade16(r, quint16(n * 16 - potencia * 16));
    quint32 desplazamiento = quint32(12 + 16 * n);
    qsizetype cabeza_en = 0;
    for (const Tabla &t : tablas) {
        r.append(t.etiqueta, 4);
        anade32(r, suma(t.datos));
        anade32(r, desplazamiento);
        anade32(r, quint32(t.datos.size()));
        if (qstrcmp(t.etiqueta, "head") == 0)
            cabeza_en = desplazamiento;
        desplazamiento += quint32((t.datos.size() + 3) & ~3);
    }
    for (const Tabla &t : tablas) {
        r += t.datos;
        while (r.size() % 4)
            r += '\0';
    }
    pon32(r, cabeza_en + 8, 0xB1B0AFBAu - suma(r));
    return r;
}

void EscritorPdf::escribe_fuente(FuentePdf &f, int objeto) {
    const int cid = nuevo_objeto(), descriptor = nuevo_objeto(), programa = nuevo_objeto(), unicode = nuevo_objeto();
    // a subset's name: six letters drawn from what it holds, then the font's own name
    quint32 h = 0;
    for (int g = 0; g < f.num_glifos; ++g)
        if (f.usado[size_t(g)])
            h = h * 31 + quint32(g);
    h ^= quint32(qHash(f.nombre));
    QByteArray prefijo;
    for (int i = 0; i < 6; ++i, h /= 26)
        prefijo += char('A' + h % 26);
    QByteArray nombre;
    for (QChar ch : f.cruda.familyName() + f.cruda.styleName())
        if (ch.unicode() > 32 && ch.unicode() < 127 && !QByteArray("()<>[]{}/%#").contains(char(ch.unicode())))
            nombre += char(ch.unicode());
    nombre = prefijo + "+" + (nombre.isEmpty() ? QByteArray("Letra") : nombre);

    empieza_objeto(objeto);
    escribe("<< /Type /Font /Subtype /Type0 /BaseFont /" + nombre + " /Encoding /Identity-H /DescendantFonts [" +
            QByteArray::number(cid) + " 0 R] /ToUnicode " + QByteArray::number(unicode) + " 0 R >>\nendobj\n");

    QByteArray anchos = "[";
    int seguidos = -2;
    for (int g = 0; g < f.num_glifos; ++g) {
        if (!f.usado[size_t(g)])
            continue;
        if (g != seguidos + 1)
            anchos += (seguidos >= 0 ? "] " : "") + QByteArray::number(g) + " [";
        else
            anchos += ' ';
        anchos += QByteArray::number(f.anchos[size_t(g)]);
        seguidos = g;
    }
    anchos += seguidos >= 0 ? "]]" : "]";
    empieza_objeto(cid);
    escribe("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + nombre +
            " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
            QByteArray::number(descriptor) + " 0 R /DW 0 /W " + anchos + " /CIDToGIDMap /Identity >>\nendobj\n");

    // metrics in thousandths of an em, exact, from the font's own tables
    const QByteArray cabeza = f.cruda.fontTable("head"), hhea = f.cruda.fontTable("hhea");
    auto em = [&](const QByteArray &tabla, int en) {
        QByteArray r = QByteArray::number(qint16(lee16(tabla, en)) * 1000.0 / f.unidades_em, 'f', 6);
        while (r.contains('.') && (r.endsWith('0') || r.endsWith('.')))
            r.chop(1);
        return r;
    };
    empieza_objeto(descriptor);
    escribe("<< /Type /FontDescriptor /FontName /" + nombre + " /Flags 4 /FontBBox [" + em(cabeza, 36) + " " +
            em(cabeza, 38) + " " + em(cabeza, 40) + " " + em(cabeza, 42) + "] /ItalicAngle " +
            QByteArray(f.cruda.style() == QFont::StyleNormal ? "0" : "-12") + " /Ascent " + em(hhea, 4) +
            " /Descent " + em(hhea, 6) + " /CapHeight " + em(hhea, 4) + " /StemV 80 /FontFile2 " +
            QByteArray::number(programa) + " 0 R >>\nendobj\n");

    const QByteArray datos = subconjunto(f);
    const QByteArray comprimido = comprime(datos.constData(), size_t(datos.size()));
    escribe_flujo(programa, " /Length1 " + QByteArray::number(datos.size()), comprimido);

    // what each glyph reads as, for copying text and searching in a viewer
    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    QByteArrayList entradas;
    for (int g = 0; g < f.num_glifos; ++g) {
        const QString &letras = f.letras[size_t(g)];
        if (!f.usado[size_t(g)] || letras.isEmpty())
            continue;
        QByteArray e = "<" + QByteArray::number(g, 16).rightJustified(4, '0').toUpper() + "> <";
        for (QChar ch : letras)
            e += QByteArray::number(ch.unicode(), 16).rightJustified(4, '0').toUpper();
        entradas << e + ">\n";
    }
    for (qsizetype i = 0; i < entradas.size(); i += 100) {
        const qsizetype n = std::min<qsizetype>(100, entradas.size() - i);
        cmap += QByteArray::number(n) + " beginbfchar\n";
        for (qsizetype k = i; k < i + n; ++k)
            cmap += entradas[k];
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    escribe_flujo(unicode, {}, comprime(cmap.constData(), size_t(cmap.size())));
}

void EscritorPdf::escribe() {
    const int catalogo = nuevo_objeto(), arbol = nuevo_objeto(), recursos = nuevo_objeto(), info = nuevo_objeto();
    escribe(QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"));
    const QRect papel = doc_.disposicion.fullRectPoints();
    const QByteArray caja = "[0 0 " + QByteArray::number(papel.width()) + " " + QByteArray::number(papel.height()) + "]";
    QByteArrayList hojas;

    // Pages are built here in batches; each batch is compressed on the other core while the
    // next one is built, and written when it is ready, in order.
    struct Tanda {
        std::vector<std::string> contenidos;
        std::vector<QByteArray> comprimidos;
    };
    auto comprime_tanda = [](Tanda *t) {
        t->comprimidos.resize(t->contenidos.size());
        for (size_t i = 0; i < t->contenidos.size(); ++i)
            t->comprimidos[i] = comprime(t->contenidos[i].data(), t->contenidos[i].size());
    };
    auto escribe_tanda = [&](Tanda &t) {
        for (const QByteArray &c : t.comprimidos) {
            if (c.isEmpty())
                throw ErrorInforme(QString("No se ha podido escribir el fichero PDF:\n%1").arg(f_.fileName()));
            const int hoja = nuevo_objeto(), contenido = nuevo_objeto();
            empieza_objeto(hoja);
            escribe("<< /Type /Page /Parent " + QByteArray::number(arbol) + " 0 R /MediaBox " + caja +
                    " /Resources " + QByteArray::number(recursos) + " 0 R /Contents " + QByteArray::number(contenido) +
                    " 0 R >>\nendobj\n");
            escribe_flujo(contenido, {}, c);
            hojas << QByteArray::number(hoja) + " 0 R";
        }
    };
    Tanda tandas[2];
    std::future<void> en_curso;
    int actual = 0;
    Lienzo lienzo;
    size_t previsto = 1 << 16;
    // a report without pages is still a file a viewer opens: one blank page
    const int paginas = std::max(1, doc_.num_paginas());
    for (int desde = 0; desde < paginas; desde += kPaginasPorTanda) {
        Tanda &t = tandas[actual];
        const int hasta = std::min(paginas, desde + kPaginasPorTanda);
        t.contenidos.resize(size_t(hasta - desde));
        for (int i = desde; i < hasta; ++i) {
            // room for a page like the last one: the page's text is not copied as it grows
            lienzo.empieza(papel.height(), previsto);
            pagina(lienzo, i);
            previsto = lienzo.s.size() + lienzo.s.size() / 4;
            t.contenidos[size_t(i - desde)].swap(lienzo.s);
        }
        if (en_curso.valid()) {
            en_curso.get();
            escribe_tanda(tandas[1 - actual]);
        }
        en_curso = std::async(std::launch::async, comprime_tanda, &t);
        actual = 1 - actual;
    }
    if (en_curso.valid()) {
        en_curso.get();
        escribe_tanda(tandas[1 - actual]);
    }

    QByteArray fuentes, imagenes;
    for (FuentePdf &f : fuentes_) {
        const int objeto = nuevo_objeto();
        escribe_fuente(f, objeto);
        fuentes += " /" + f.nombre + " " + QByteArray::number(objeto) + " 0 R";
    }
    for (int objeto : std::as_const(imagenes_))
        imagenes += " /I" + QByteArray::number(objeto) + " " + QByteArray::number(objeto) + " 0 R";
    empieza_objeto(recursos);
    escribe("<< /ProcSet [/PDF /Text /ImageB] /Font <<" + fuentes + " >> /XObject <<" + imagenes + " >> >>\nendobj\n");
    empieza_objeto(arbol);
    escribe("<< /Type /Pages /Count " + QByteArray::number(hojas.size()) + " /Kids [" + hojas.join(' ') +
            "] >>\nendobj\n");
    empieza_objeto(catalogo);
    escribe("<< /Type /Catalog /Pages " + QByteArray::number(arbol) + " 0 R >>\nendobj\n");
    empieza_objeto(info);
    escribe("<< /Title " + cadena(doc_.titulo) + " /Creator " + cadena("Tornavel") + " /Producer " +
            cadena("Tornavel") + " /CreationDate (D:" +
            QDateTime::currentDateTimeUtc().toString("yyyyMMddHHmmss").toLatin1() + "Z) >>\nendobj\n");

    const qint64 xref = posicion_;
    QByteArray tabla = "xref\n0 " + QByteArray::number(objetos_.size() + 1) + "\n0000000000 65535 f \n";
    for (const Objeto &o : objetos_)
        tabla += QByteArray::number(o.posicion).rightJustified(10, '0') + " 00000 n \n";
    tabla += "trailer\n<< /Size " + QByteArray::number(objetos_.size() + 1) + " /Root " +
             QByteArray::number(catalogo) + " 0 R /Info " + QByteArray::number(info) + " 0 R >>\nstartxref\n" +
             QByteArray::number(xref) + "\n%%EOF\n";
    escribe(tabla);
}

bool escribe_pdf(const Documento &documento, const QString &fichero) {
    QSaveFile f(fichero);
    if (!f.open(QIODevice::WriteOnly))
        throw ErrorInforme(QString("No se ha podido crear el fichero PDF:\n%1").arg(fichero));
    try {
        EscritorPdf(documento, f).escribe();
    } catch (const NoIncrustable &) {
        f.cancelWriting();
        return false;
    }
    if (!f.commit())
        throw ErrorInforme(QString("No se ha podido escribir el fichero PDF:\n%1").arg(fichero));
    return true;
}

} // namespace informes
