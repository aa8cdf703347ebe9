#include "views/informe_documento.h"
#include "views/escritor_pdf.h"
#include "views/informe.h"
#include "registros/qr.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QPrinter>
#include <QTextLayout>
#include <array>
#include <cmath>
#include <limits>

namespace informes {

QString Documento::con_campos(const Trazo &t, int pagina) const {
    if (!t.campos)
        return t.texto;
    QString r = t.texto;
    r.replace("{pagina}", QString::number(pagina + 1));
    r.replace("{paginas}", QString::number(num_paginas()));
    return r;
}

// Per font: the glyph and advance of each character a quick text may hold, the kerning of the
// pairs met so far, and the texts that had to be shaped in full.
struct Documento::Letras {
    static constexpr int kEuro = 256;
    QRawFont cruda;
    std::array<quint32, 257> glifo{};  // 0: not in the font, or not a character of a quick text
    std::array<float, 257> avance{};
    std::vector<float> ajustes;        // kerning after the first character of a pair, NaN until asked
    QHash<QString, QList<QGlyphRun>> formados;
    QHash<QString, float> anchos;      // of the texts shaped in full

    explicit Letras(const QFont &f) : cruda(QRawFont::fromFont(f)) {
        QString letras;
        for (char16_t c = 0x20; c < 0x100; ++c)
            // control characters, and the soft hyphen that shaping leaves out
            letras += (c >= 0x7f && c < 0xa0) || c == 0xad ? QChar(u' ') : QChar(c);
        letras += QChar(0x20ac);
        const QList<quint32> g = cruda.glyphIndexesForString(letras);
        if (g.size() != letras.size())
            return;
        const QList<QPointF> a = cruda.advancesForGlyphIndexes(g);
        for (qsizetype i = 0; i < g.size(); ++i) {
            const int c = i + 1 == g.size() ? kEuro : int(i) + 0x20;
            if ((c >= 0x7f && c < 0xa0) || c == 0xad)
                continue;
            glifo[size_t(c)] = g[i];
            avance[size_t(c)] = float(a[i].x());
        }
    }

    // of two characters of the table above, looked up directly: it is asked for every pair of every text
    float ajuste(size_t a, size_t b) {
        if (ajustes.empty())
            ajustes.assign(glifo.size() * glifo.size(), std::numeric_limits<float>::quiet_NaN());
        float &k = ajustes[a * glifo.size() + b];
        if (std::isnan(k)) {
            const QList<quint32> par{glifo[a], glifo[b]};
            const QList<QPointF> con = cruda.advancesForGlyphIndexes(par, QRawFont::KernedAdvances);
            const QList<QPointF> sin = cruda.advancesForGlyphIndexes(par);
            k = con.size() == 2 && sin.size() == 2 ? float(con[0].x() - sin[0].x()) : 0.0f;
        }
        return k;
    }
};

Documento::Documento() = default;
Documento::~Documento() = default;

Documento::Letras &Documento::letras(int fuente) const {
    if (letras_.size() < fuentes.size())
        letras_.resize(fuentes.size());
    auto &l = letras_[size_t(fuente)];
    if (!l)
        l = std::make_unique<Letras>(fuentes[size_t(fuente)]);
    return *l;
}

const QRawFont &Documento::cruda(int fuente) const { return letras(fuente).cruda; }

bool Documento::glifos_directos(int fuente, const QString &texto, QList<quint32> *glifos, QList<float> *xs,
                                float &ancho) const {
    Letras &l = letras(fuente);
    if (!l.cruda.isValid() || texto.size() > 200)
        return false;
    const qsizetype n = texto.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = texto[i].unicode();
        const size_t k = c < 0x100 ? c : c == 0x20ac ? size_t(Letras::kEuro) : 0;
        if (!l.glifo[k])
            return false;
        // the standard ligatures (ff, fi, fl, ffi, ffl) join letters into one glyph
        if (c == u'f' && i + 1 < n && texto[i + 1].isLetter())
            return false;
    }
    float x = 0;
    size_t anterior = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = texto[i].unicode();
        const size_t k = c < 0x100 ? c : size_t(Letras::kEuro);
        if (anterior)
            x += l.ajuste(anterior, k);
        if (glifos) {
            glifos->push_back(l.glifo[k]);
            xs->push_back(x);
        }
        x += l.avance[k];
        anterior = k;
    }
    ancho = x;
    return true;
}

const QList<QGlyphRun> &Documento::glifos(int fuente, const QString &texto) const {
    Letras &l = letras(fuente);
    auto it = l.formados.find(texto);
    if (it != l.formados.end())
        return *it;
    // the glyphs of one line from its top left corner, at the font's ascent
    QTextLayout capa(texto, fuentes[size_t(fuente)]);
    capa.beginLayout();
    const QTextLine linea = capa.createLine();
    capa.endLayout();
    l.anchos.insert(texto, float(linea.horizontalAdvance()));
    return *l.formados.insert(texto, capa.glyphRuns());
}

float Documento::anchura(int fuente, const QString &texto) const {
    float ancho = 0;
    if (glifos_directos(fuente, texto, nullptr, nullptr, ancho))
        return ancho;
    glifos(fuente, texto);
    return letras(fuente).anchos.value(texto);
}

namespace {

// One-line texts of a page gathered into as few glyph runs as the fonts and colours allow: a
// PDF writes each drawing call with its own state, and a listing has thousands on a page.
class Tanda {
public:
    explicit Tanda(QPainter &p) : p_(p) {}
    ~Tanda() { vacia(); }

    void anade(const QGlyphRun &g, QPointF en, QRgb color) {
        const QRawFont fuente = g.rawFont();
        if (!glifos_.isEmpty() && (color != color_ || fuente != fuente_))
            vacia();
        fuente_ = fuente;
        color_ = color;
        glifos_ += g.glyphIndexes();
        for (const QPointF &q : g.positions())
            posiciones_.push_back(redondea(q + en));
    }

    void anade(const QRawFont &fuente, const QList<quint32> &glifos, const QList<float> &xs, QPointF en, QRgb color) {
        if (!glifos_.isEmpty() && (color != color_ || fuente != fuente_))
            vacia();
        fuente_ = fuente;
        color_ = color;
        glifos_ += glifos;
        for (float x : xs)
            posiciones_.push_back(redondea(QPointF(en.x() + x, en.y())));
    }

    void vacia() {
        if (glifos_.isEmpty())
            return;
        QGlyphRun g;
        g.setRawFont(fuente_);
        g.setGlyphIndexes(glifos_);
        g.setPositions(posiciones_);
        p_.setPen(QColor::fromRgba(color_));
        p_.drawGlyphRun(QPointF(0, 0), g);
        glifos_.clear();
        posiciones_.clear();
    }

private:
    // Glyphs on whole units (1/720 inch, far below what the eye or a printer tells apart): a
    // PDF writes the position of every glyph, and whole numbers are half as long to write and
    // to compress.
    static QPointF redondea(QPointF q) { return {std::round(q.x()), std::round(q.y())}; }

    QPainter &p_;
    QRawFont fuente_;
    QRgb color_ = 0;
    QList<quint32> glifos_;
    QList<QPointF> posiciones_;
};

} // namespace

void Documento::dibuja(QPainter &p, int pagina) const {
    if (pagina < 0 || pagina >= num_paginas())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const std::vector<Trazo> *partes[] = {&cabecera, &paginas[size_t(pagina)], &pie};
    // Shapes first, then texts: a background is always laid out before the texts over it and
    // no shape goes over a text, so the page looks the same while the texts can go together.
    for (const auto *trazos : partes)
        for (const Trazo &t : *trazos) {
            switch (t.tipo) {
            case Trazo::Tipo::Relleno:
                p.fillRect(QRectF(t.x, t.y, t.w, t.h), QColor::fromRgba(t.color));
                break;
            case Trazo::Tipo::Linea:
                p.setPen(QPen(QColor::fromRgba(t.color), t.grosor, Qt::SolidLine, Qt::FlatCap));
                p.drawLine(QPointF(t.x, t.y), QPointF(t.x + t.w, t.y + t.h));
                break;
            case Trazo::Tipo::Qr:
                // one image pixel per module, scaled without smoothing: sharp edges at any size
                p.save();
                p.setRenderHint(QPainter::SmoothPixmapTransform, false);
                p.drawImage(QRectF(t.x, t.y, t.w, t.h), registros::imagen_qr(t.texto));
                p.restore();
                break;
            case Trazo::Tipo::Marco:
                p.setPen(QPen(QColor::fromRgba(t.color), t.grosor));
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRectF(t.x, t.y, t.w, t.h));
                break;
            case Trazo::Tipo::Texto:
                break;
            }
        }
    Tanda tanda(p);
    QList<quint32> glifos_texto;
    QList<float> xs_texto;
    for (const auto *trazos : partes)
        for (const Trazo &t : *trazos) {
            if (t.tipo != Trazo::Tipo::Texto)
                continue;
            if (t.en_caja()) {
                // drawn in its box, after the texts gathered before it so that the order stays
                tanda.vacia();
                p.setFont(fuentes[t.fuente]);
                p.setPen(QColor::fromRgba(t.color));
                p.drawText(QRectF(t.x, t.y, t.w, t.h), t.banderas, con_campos(t, pagina));
                continue;
            }
            // one line measured when laid out: drawn on its baseline
            const float x = t.x_linea();
            float ancho = 0;
            glifos_texto.clear();
            xs_texto.clear();
            if (glifos_directos(t.fuente, t.texto, &glifos_texto, &xs_texto, ancho))
                tanda.anade(letras(t.fuente).cruda, glifos_texto, xs_texto, QPointF(x, t.y + ascensos[t.fuente]), t.color);
            else
                for (const QGlyphRun &g : glifos(t.fuente, t.texto))
                    tanda.anade(g, QPointF(x, t.y), t.color);
        }
    tanda.vacia();
    p.restore();
}

void Documento::dibuja_en(QPainter &p, const QPaintDevice &dispositivo, int pagina) const {
    p.save();
    p.scale(dispositivo.logicalDpiX() / kUnidadesPorPulgada, dispositivo.logicalDpiY() / kUnidadesPorPulgada);
    dibuja(p, pagina);
    p.restore();
}

QString Documento::texto_pagina(int pagina) const {
    if (pagina < 0 || pagina >= num_paginas())
        return {};
    QString r;
    bool primera = true;
    float y = 0;
    auto recorre = [&](const std::vector<Trazo> &trazos) {
        for (const Trazo &t : trazos) {
            if (t.tipo != Trazo::Tipo::Texto)
                continue;
            if (!primera)
                r += std::fabs(t.y - y) > 1.0f ? '\n' : '\t';
            QString texto = con_campos(t, pagina);
            texto.replace('\n', ' ');
            r += texto;
            y = t.y;
            primera = false;
        }
    };
    recorre(cabecera);
    recorre(paginas[size_t(pagina)]);
    recorre(pie);
    return r;
}

QString Documento::texto() const {
    QStringList r;
    for (int i = 0; i < num_paginas(); ++i)
        r << texto_pagina(i);
    return r.join("\n\f");
}

void Documento::exporta_pdf(const QString &fichero) const {
    if (escribe_pdf(*this, fichero))
        return;
    // a font with PostScript outlines: Qt converts and embeds it
    QPdfWriter pdf(fichero);
    pdf.setPageLayout(disposicion);
    pdf.setResolution(1200);
    pdf.setTitle(titulo);
    pdf.setCreator("Tornavel");
    QPainter p;
    if (!p.begin(&pdf))
        throw ErrorInforme(QString("No se ha podido crear el fichero PDF:\n%1").arg(fichero));
    for (int i = 0; i < num_paginas(); ++i) {
        if (i > 0)
            pdf.newPage();
        dibuja_en(p, pdf, i);
    }
    p.end();
    if (!QFileInfo(fichero).isFile() || QFileInfo(fichero).size() == 0)
        throw ErrorInforme(QString("No se ha podido escribir el fichero PDF:\n%1").arg(fichero));
}

void Documento::imprime(QPrinter &impresora) const {
    impresora.setFullPage(true);
    impresora.setDocName(titulo);
    int desde = 1, hasta = num_paginas();
    if (impresora.printRange() == QPrinter::PageRange && impresora.fromPage() > 0) {
        desde = qMax(1, impresora.fromPage());
        hasta = qMin(num_paginas(), impresora.toPage() > 0 ? impresora.toPage() : num_paginas());
    }
    if (desde > hasta)
        throw ErrorInforme(QString("El informe sólo tiene %1 páginas.").arg(num_paginas()));
    // a driver that cannot make the copies itself gets each one sent
    const int copias = impresora.supportsMultipleCopies() ? 1 : qMax(1, impresora.copyCount());
    QPainter p;
    if (!p.begin(&impresora))
        throw ErrorInforme("No se ha podido empezar la impresión. Compruebe que la impresora está disponible.");
    bool primera = true;
    for (int c = 0; c < copias; ++c)
        for (int i = desde; i <= hasta; ++i) {
            if (!primera)
                impresora.newPage();
            primera = false;
            dibuja_en(p, impresora, i - 1);
        }
    p.end();
}

} // namespace informes
