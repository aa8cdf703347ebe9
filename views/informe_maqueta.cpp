/*
 * Turns a filled page's markup into a Documento of positioned drawing items. The markup is first
 * read into a tree of Nodo by the Lector template. LectorRapido is tried first; it throws Abandona
 * on anything outside the XML it handles, and the same Lector then reads again over
 * QXmlStreamReader. Maquetador holds what all layout shares: fonts, their metrics and the cache of
 * broken paragraphs. Each Flujo places nodes downward from a y, starting pages when paginated.
 * maqueta lays out the header and footer before the body, because their heights fix the body area
 * (tope to fondo) that pagination checks against.
 */
#include "views/informe_maqueta.h"
#include "views/informe.h"
#include "views/informe_documento.h"
#include "views/informe_plantilla.h"

#include "data/importe.h"
#include "registros/qr.h"

#include <QColor>
#include <QFontMetricsF>
#include <QHash>
#include <QPageSize>
#include <QStringDecoder>
#include <QTextLayout>
#include <QXmlStreamReader>
#include <cmath>
#include <memory_resource>
#include <unordered_map>

namespace informes {

namespace {

// ------------------------------------------------------------------ the markup tree

struct Estilo {
    // Font size in points, 4 to 72 when read from a tam attribute; the root style starts from the
    // template's size, not from this default.
    double tam = 9;
    bool negrita = false;
    bool cursiva = false;
    QRgb color = 0xff000000;
    // Always one of Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter, the only values alineacion
    // returns.
    int alinea = Qt::AlignLeft;
};

// Only Detalle rows count for striping and for the carried sums; Total and Grupo rows default to
// bold and to their own grey background.
enum class TipoFila : quint8 { Detalle, Total, Grupo, Nota };

struct Celda {
    QString texto;
    // Columns the cell covers, 1 to 200 when read; layout clips it at the table's last column.
    int span = 1;
    int alinea = 0;      // 0: the column's
    qint8 negrita = -1;  // -1: the row's
    QRgb color = 0;      // 0: the table's
};

struct Fila {
    TipoFila tipo = TipoFila::Detalle;
    qint8 negrita = -1;  // -1: as the row type says
    // 0 means no background of its own, and dibuja then picks one by the row type.
    QRgb fondo = 0;
    // Body rows build this from the table's monotonic buffer, so their cells are freed all at once
    // with the table; header rows use the default allocator.
    std::pmr::vector<Celda> celdas;

    Fila() = default;
    // Used for body rows, with the owning Tabla's memoria as the resource.
    explicit Fila(std::pmr::memory_resource *memoria) : celdas(memoria) {}
};

// The rows of a table in blocks of a fixed size: a listing has hundreds of thousands, and one
// array would be copied whole each time it grew, on a heap the filled page has just left in pieces.
class Filas {
public:
    bool empty() const { return n_ == 0; }
    size_t size() const { return n_; }
    // Row i lives in block i / kBloque at slot i % kBloque: with kBloque 1024, row 2500 is in
    // block 2, slot 452.
    const Fila &operator[](size_t i) const { return bloques_[i / kBloque][i % kBloque]; }
    // Needs at least one row; with none, n_ - 1 wraps around.
    const Fila &back() const { return (*this)[n_ - 1]; }
    void push_back(Fila &&f) {
        // A new block is started, reserved to its full size, whenever the count reaches a multiple
        // of kBloque, so no block ever grows past its reservation.
        if (n_ % kBloque == 0)
            bloques_.emplace_back().reserve(kBloque);
        bloques_.back().push_back(std::move(f));
        ++n_;
    }

private:
    static constexpr size_t kBloque = 1024;
    std::vector<std::vector<Fila>> bloques_;
    size_t n_ = 0;
};

struct Columna {
    // A relative weight: tabla gives each column its share of the sum of all weights, so weights 1
    // and 3 take a quarter and three quarters of the table.
    double ancho = 1;
    int alinea = 0;  // 0: left, or right for summed columns
    bool suma = false;
};

struct Tabla {
    enum class Borde { No, Lineas, Rejilla };
    // the cells of its rows, in a few large pieces (first: it goes last)
    std::pmr::monotonic_buffer_resource memoria;
    std::vector<Columna> columnas;
    std::vector<Fila> encabezado;
    Filas filas;
    Borde borde = Borde::Lineas;
    bool rayado = false;
    // With a summed column, a page break inside the table gets a carried-total row labelled sigue
    // at the foot, and one labelled anterior under the header on the next page.
    bool arrastre = false;
    QString sigue = "Suma y sigue";
    QString anterior = "Suma anterior";
    Estilo estilo;
    // Read as 1 to 100; the table's width is this share of the flow's width, starting at its left
    // edge.
    double ancho = 100;  // percentage of the width available
};

// One element of the page. Which fields matter depends on tipo, and tabla is set only for a Tabla
// node.
struct Nodo {
    enum class Tipo { Texto, Tabla, Bloque, Columnas, Espacio, Linea, Salto, QrTributario };
    Tipo tipo = Tipo::Texto;
    Estilo estilo;
    QString texto;
    double alto = 0;        // Espacio: height; Bloque: least height (mm)
    double grosor = 0.5;    // Linea, frame of a Bloque (points)
    QRgb color = 0xff000000;
    double relleno = 0;     // Bloque: inner margin (mm)
    double ancho = 1;       // relative width inside Columnas
    double separacion = 4;  // Columnas: gap between blocks (mm)
    double antes = 0, despues = 0;  // Texto: space before and after (mm)
    // Bloque: draw a frame of color and grosor around it.
    bool borde = false;
    // Bloque: keep it whole on one page even without frame or background.
    bool junto = false;
    // 0 means none, for a text line's band or a block's area.
    QRgb fondo = 0;
    std::vector<Nodo> hijos;
    std::unique_ptr<Tabla> tabla;
};

// ------------------------------------------------------------------ reading the markup

bool es_si(QStringView v) {
    // True for si, sí, true, 1 or yes in any case and with surrounding blanks; every other value,
    // an empty one included, is false.
    const QString t = v.toString().trimmed().toLower();
    return t == "si" || t == "sí" || t == "true" || t == "1" || t == "yes";
}

// Names are a few letters: compared here rather than through a call for each of a listing's rows.
bool iguales(QStringView a, QStringView b) {
    // Unequal sizes end it at once; otherwise one pass over the UTF-16 units, with no case
    // folding.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// A reader of the page markup for what a filled page holds (elements, attributes, text with the
// predefined entities and character references, comments), with the calls of QXmlStreamReader the
// reading below makes, several times quicker than it on a listing's tens of megabytes. It gives up
// on anything else (another encoding, a CDATA section, a DOCTYPE, a processing instruction, a
// namespace, anything malformed) by throwing Abandona: the markup is then read with
// QXmlStreamReader, which words every error as before.
class LectorRapido {
public:
    // Carries no message: maqueta catches it and reads the whole markup again with
    // QXmlStreamReader.
    struct Abandona {};

    class Atributos {
    public:
        // Lets fila and tabla skip every attribute lookup on the many rows and cells that carry
        // none.
        bool isEmpty() const { return n_ == 0; }
        bool hasAttribute(QStringView nombre) const { return busca(nombre) != nullptr; }
        // An absent attribute gives an empty view, which Lector turns into an empty string.
        QStringView value(QStringView nombre) const {
            const auto *a = busca(nombre);
            return a ? QStringView(a->second) : QStringView();
        }

    private:
        friend class LectorRapido;
        // A linear scan over the n_ live entries; apertura rejects a repeated name, so the first
        // match is the only one.
        const std::pair<QStringView, QString> *busca(QStringView nombre) const {
            for (size_t i = 0; i < n_; ++i)
                if (v_[i].first == nombre)
                    return &v_[i];
            return nullptr;
        }
        // kept between elements, so that their strings are reused
        std::vector<std::pair<QStringView, QString>> v_;
        // Live entries of the current element; v_ may hold more, left from an earlier element with
        // more attributes.
        size_t n_ = 0;
    };

    // Decodes the whole input up front; every view handed out (names, texts, attribute names)
    // points into doc_ and lives as long as the reader.
    explicit LectorRapido(const QByteArray &marcado) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        doc_ = utf8(marcado);
        // Invalid UTF-8 is left to the full reader.
        if (utf8.hasError())
            throw Abandona();
        p_ = doc_.constData();
        fin_ = p_ + doc_.size();
        // a declaration may only say version 1.0 and UTF-8
        if (QStringView(p_, fin_).startsWith(u"<?xml")) {
            const QChar *q = busca(p_, u"?>");
            // A declaration with no closing ?> or with no blank after <?xml gives up.
            if (q == fin_ || !es_blanco(p_[5]))
                throw Abandona();
            // Split on spaces only: a tab or line end inside the declaration leaves a part
            // matching none of the accepted forms, so it gives up.
            const QList<QStringView> partes = QStringView(p_ + 5, q).split(u' ', Qt::SkipEmptyParts);
            for (QStringView parte : partes) {
                // Quotes are dropped and case folded, so version='1.0' and encoding="UTF-8" both
                // match; a blank around '=' splits the pair into parts that match nothing.
                const QString t = parte.toString().remove('"').remove('\'').toLower();
                if (t != u"version=1.0" && t != u"encoding=utf-8" && t != u"standalone=yes" && t != u"standalone=no")
                    throw Abandona();
            }
            // The version pair must come first, as the XML declaration requires.
            if (partes.isEmpty() || !partes[0].startsWith(u"version="))
                throw Abandona();
            // Reading resumes right after the ?>.
            p_ = q + 2;
        }
    }

    // True only once EndDocument has been returned.
    bool atEnd() const { return fin_doc_; }
    // Never an error: every problem throws Abandona instead. These three exist only for Lector's
    // calls; the line number is always 0, so messages built from this reader carry no real line.
    bool hasError() const { return false; }
    QString errorString() const { return {}; }
    qint64 lineNumber() const { return 0; }
    bool isStartElement() const { return tipo_ == QXmlStreamReader::StartElement; }
    bool isEndElement() const { return tipo_ == QXmlStreamReader::EndElement; }
    bool isCharacters() const { return tipo_ == QXmlStreamReader::Characters; }
    QStringView name() const { return nombre_; }
    QStringView text() const { return texto_; }
    const Atributos &attributes() const { return atributos_; }

    // As QXmlStreamReader's.
    bool readNextStartElement() {
        // Text, comments and whitespace are stepped over; false on an end tag (the end of the
        // current element) or at the end of the document.
        while (readNext() != QXmlStreamReader::Invalid) {
            if (isEndElement() || tipo_ == QXmlStreamReader::EndDocument)
                return false;
            if (isStartElement())
                return true;
        }
        return false;
    }

    void skipCurrentElement() {
        // Counts depth from the current start element and returns just past its matching end,
        // nested elements included; on an empty element the pending end brings it to 0 at once.
        int nivel = 1;
        while (nivel && readNext() != QXmlStreamReader::Invalid) {
            if (isEndElement())
                --nivel;
            else if (isStartElement())
                ++nivel;
        }
    }

    QXmlStreamReader::TokenType readNext() {
        // After the end every call gives Invalid.
        if (fin_doc_)
            return tipo_ = QXmlStreamReader::Invalid;
        // The previous element's attributes are forgotten here, though their strings stay in v_
        // for reuse.
        atributos_.n_ = 0;
        // An element written <x/> gave its StartElement last time; its EndElement comes now, with
        // no input read.
        if (vacio_) {
            // <x/> gives its start and its end
            vacio_ = false;
            nombre_ = abiertos_.back();
            abiertos_.pop_back();
            return tipo_ = QXmlStreamReader::EndElement;
        }
        for (;;) {
            if (p_ == fin_) {
                // Input ends: valid only when a root was read and every element was closed.
                if (!abiertos_.empty() || !raiz_)
                    throw Abandona();
                fin_doc_ = true;
                return tipo_ = QXmlStreamReader::EndDocument;
            }
            if (*p_ != u'<') {
                lee_texto();
                // outside the root only blanks may go
                if (abiertos_.empty() && !en_blanco(texto_))
                    throw Abandona();
                return tipo_ = QXmlStreamReader::Characters;
            }
            // Comments are skipped. When no -- follows, busca returns fin_, fin_ - q is 0 and the
            // check gives up; -- not followed by > gives up too.
            if (fin_ - p_ >= 4 && QStringView(p_, 4) == u"<!--") {
                const QChar *q = busca(p_ + 4, u"--");
                if (fin_ - q < 3 || q[2] != u'>')
                    throw Abandona();
                p_ = q + 3;
                continue;
            }
            // Anything else after '<', such as <! or <?, reaches nombre in apertura and fails
            // there, since it does not start a name.
            if (fin_ - p_ >= 2 && p_[1] == u'/')
                return cierre();
            return apertura();
        }
    }

private:
    // A carriage return is not among these; comprueba and nombre give up on it, so input with CRLF
    // line ends goes to the full reader.
    static bool es_blanco(QChar c) { return c == u' ' || c == u'\n' || c == u'\t'; }
    static bool en_blanco(QStringView t) {
        for (QChar c : t)
            if (!es_blanco(c))
                return false;
        return true;
    }
    static bool inicio_nombre(QChar c) {
        // ASCII letters and underscore only: a name with other letters, or with a colon for a
        // namespace, gives up.
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_';
    }
    static bool sigue_nombre(QChar c) {
        const char16_t u = c.unicode();
        return inicio_nombre(c) || (u >= u'0' && u <= u'9') || u == u'-' || u == u'.';
    }

    // The first `que` from `desde`, or the end.
    const QChar *busca(const QChar *desde, QStringView que) const {
        // On a miss it returns fin_, which callers test for.
        const qsizetype i = QStringView(desde, fin_).indexOf(que);
        return i < 0 ? fin_ : desde + i;
    }

    void blancos() {
        while (p_ < fin_ && es_blanco(*p_))
            ++p_;
    }

    // Throws when no name starts at p_; the result views doc_.
    QStringView nombre() {
        const QChar *ini = p_;
        if (p_ == fin_ || !inicio_nombre(*p_))
            throw Abandona();
        while (p_ < fin_ && sigue_nombre(*p_))
            ++p_;
        return QStringView(ini, p_);
    }

    // Appends to `destino` the character an entity stands for, `p_` on its '&'.
    void entidad(QString &destino) {
        const QChar *fin = p_ + 1;
        // Looks for the ';' within 11 characters after the '&'; an unterminated reference gives
        // up.
        while (fin < fin_ && fin - p_ < 12 && *fin != u';')
            ++fin;
        if (fin == fin_ || *fin != u';')
            throw Abandona();
        const QStringView e(p_ + 1, fin);
        if (e == u"amp")
            destino += u'&';
        else if (e == u"lt")
            destino += u'<';
        else if (e == u"gt")
            destino += u'>';
        else if (e == u"quot")
            destino += u'"';
        else if (e == u"apos")
            destino += u'\'';
        else if (e.startsWith(u'#')) {
            // Only a lower-case x marks hexadecimal: &#X41; reaches the decimal branch and fails
            // at the 'X'.
            const bool hex = e.startsWith(u"#x");
            const QStringView cifras = e.mid(hex ? 2 : 1);
            char32_t c = 0;
            for (QChar d : cifras) {
                const char16_t u = d.unicode();
                const int v = u >= u'0' && u <= u'9'            ? u - u'0'
                              : hex && u >= u'a' && u <= u'f' ? u - u'a' + 10
                              : hex && u >= u'A' && u <= u'F' ? u - u'A' + 10
                                                              : -1;
                // The value is checked before each digit is added, so it never overflows char32_t:
                // once past 0x10ffff it gives up at the next digit.
                if (v < 0 || c > 0x10ffff)
                    throw Abandona();
                c = c * (hex ? 16 : 10) + char32_t(v);
            }
            // control characters and lone halves of a pair are left to the full reader
            if (cifras.isEmpty() || c < 0x20 || (c >= 0xd800 && c < 0xe000) || c == 0xfffe || c == 0xffff || c > 0x10ffff)
                throw Abandona();
            // A character above 0xffff becomes a surrogate pair in destino.
            destino += QChar::fromUcs4(c);
        } else {
            throw Abandona();
        }
        // Leaves p_ just past the ';'.
        p_ = fin + 1;
    }

    // A character XML allows and this reader takes as it comes.
    static void comprueba(QChar c) {
        const char16_t u = c.unicode();
        // Line feed and tab are the only control characters taken; carriage return and the rest
        // give up.
        if ((u < 0x20 && u != u'\n' && u != u'\t') || u == 0xfffe || u == 0xffff)
            throw Abandona();
    }

    void lee_texto() {
        // Without '&' the text stays a view into doc_ with no copy; with one, entities are
        // expanded into trozo_, which texto_ then views until the next text read.
        const QChar *ini = p_;
        bool entidades = false;
        for (; p_ < fin_ && *p_ != u'<'; ++p_) {
            comprueba(*p_);
            if (*p_ == u'&')
                entidades = true;
            else if (*p_ == u'>' && p_ - ini >= 2 && p_[-1] == u']' && p_[-2] == u']')
                throw Abandona();
        }
        if (!entidades) {
            texto_ = QStringView(ini, p_);
            return;
        }
        const QChar *fin = p_;
        trozo_.clear();
        // Second pass over the same span, now copying plain runs and expanding each reference.
        for (p_ = ini; p_ < fin;) {
            if (*p_ == u'&') {
                entidad(trozo_);
            } else {
                const QChar *q = p_;
                while (q < fin && *q != u'&')
                    ++q;
                trozo_.append(QStringView(p_, q));
                p_ = q;
            }
        }
        p_ = fin;
        texto_ = trozo_;
    }

    QXmlStreamReader::TokenType apertura() {
        // Steps over the '<'; p_ then stands on the element's name.
        ++p_;
        nombre_ = nombre();
        if (abiertos_.empty()) {
            // one root only
            if (raiz_)
                throw Abandona();
            raiz_ = true;
        }
        for (;;) {
            // Where this round began: used to require blanks before each attribute.
            const QChar *antes = p_;
            blancos();
            if (p_ == fin_)
                throw Abandona();
            if (*p_ == u'>') {
                ++p_;
                break;
            }
            if (*p_ == u'/') {
                if (fin_ - p_ < 2 || p_[1] != u'>')
                    throw Abandona();
                p_ += 2;
                vacio_ = true;
                break;
            }
            // attributes go apart by blanks
            if (p_ == antes)
                throw Abandona();
            const QStringView n = nombre();
            // Names starting with xml (such as xmlns or xml:lang) and a repeated attribute give
            // up.
            if (n.startsWith(u"xml") || atributos_.hasAttribute(n))
                throw Abandona();
            blancos();
            if (p_ == fin_ || *p_ != u'=')
                throw Abandona();
            ++p_;
            blancos();
            if (p_ == fin_ || (*p_ != u'"' && *p_ != u'\''))
                throw Abandona();
            const QChar comilla = *p_++;
            // The kept vector grows only when this element has more attributes than any before it.
            if (atributos_.n_ == atributos_.v_.size())
                atributos_.v_.emplace_back();
            auto &a = atributos_.v_[atributos_.n_++];
            a.first = n;
            // Clearing keeps the string's capacity for the next value.
            a.second.clear();
            while (p_ < fin_ && *p_ != comilla) {
                // blanks other than spaces change inside a value: left to the full reader
                if (*p_ == u'<' || *p_ == u'\n' || *p_ == u'\t')
                    throw Abandona();
                comprueba(*p_);
                if (*p_ == u'&') {
                    entidad(a.second);
                } else {
                    a.second += *p_;
                    ++p_;
                }
            }
            if (p_ == fin_)
                throw Abandona();
            ++p_;
        }
        // The open stack holds views into doc_, not copies; an empty element is pushed too and
        // popped by the next readNext.
        abiertos_.push_back(nombre_);
        return tipo_ = QXmlStreamReader::StartElement;
    }

    QXmlStreamReader::TokenType cierre() {
        p_ += 2;
        nombre_ = nombre();
        blancos();
        // The name must match the innermost open element exactly; blanks before the '>' are
        // allowed.
        if (p_ == fin_ || *p_ != u'>' || abiertos_.empty() || !iguales(abiertos_.back(), nombre_))
            throw Abandona();
        ++p_;
        abiertos_.pop_back();
        return tipo_ = QXmlStreamReader::EndElement;
    }

    QString doc_;
    const QChar *p_ = nullptr, *fin_ = nullptr;
    QXmlStreamReader::TokenType tipo_ = QXmlStreamReader::NoToken;
    QStringView nombre_, texto_;
    QString trozo_;  // a text with entities, as it reads
    Atributos atributos_;
    std::vector<QStringView> abiertos_;
    // vacio_: an end is owed for <x/>; raiz_: the root was seen; fin_doc_: EndDocument was given.
    bool vacio_ = false, raiz_ = false, fin_doc_ = false;
};

// Reads the markup into the tree above with `Xml`: LectorRapido, or QXmlStreamReader.
template <class Xml>
class Lector {
public:
    Lector(const QByteArray &marcado, const Plantilla &p) : r_(marcado), p_(p) {
        // Only the size comes from the template; the other root style values are Estilo's
        // defaults.
        base_.tam = p.tam;
    }

    std::vector<Nodo> cabecera, cuerpo, pie;

    // Skips to the first start element, which must be <informe>. Its children cabecera, pie and
    // cuerpo each apply their own style attributes to the blocks they hold, and any other child is
    // one body node. A repeated cabecera, pie or cuerpo appends to the same list.
    void lee() {
        while (!r_.atEnd() && !r_.isStartElement())
            r_.readNext();
        if (r_.hasError())
            falla(r_.errorString());
        if (!r_.isStartElement() || r_.name() != u"informe")
            falla("la página debe empezar por <informe>");
        while (r_.readNextStartElement()) {
            if (r_.name() == u"cabecera")
                bloques(cabecera, estilo(base_));
            else if (r_.name() == u"pie")
                bloques(pie, estilo(base_));
            else if (r_.name() == u"cuerpo")
                bloques(cuerpo, estilo(base_));
            else
                cuerpo.push_back(elemento(base_));
        }
        if (r_.hasError())
            falla(r_.errorString());
    }

private:
    // With LectorRapido the line is always 0; maqueta then reads again with QXmlStreamReader so
    // the same message gives the real line.
    [[noreturn]] void falla(const QString &detalle) const {
        throw ErrorInforme(QString("La plantilla «%1» tiene un error en la página (línea %2 del resultado): %3.")
                               .arg(p_.nombre_fichero)
                               .arg(r_.lineNumber())
                               .arg(detalle));
    }

    // An absent attribute reads as an empty string.
    QString attr(QStringView nombre) const { return r_.attributes().value(nombre.toString()).toString(); }
    bool tiene(QStringView nombre) const { return r_.attributes().hasAttribute(nombre.toString()); }

    double numero(QStringView nombre, double defecto, double minimo, double maximo) const {
        if (!tiene(nombre))
            return defecto;
        bool ok = false;
        // A comma is taken as the decimal point, so "2,5" reads as 2.5; a value that does not
        // parse or is out of range fails, with the bounds in the message.
        const double d = attr(nombre).trimmed().replace(',', '.').toDouble(&ok);
        if (!ok || d < minimo || d > maximo)
            falla(QString("el atributo %1 de <%2> debe ser un número entre %3 y %4")
                      .arg(nombre.toString(), r_.name().toString())
                      .arg(minimo)
                      .arg(maximo));
        return d;
    }

    QRgb color(QStringView nombre, QRgb defecto) const {
        if (!tiene(nombre))
            return defecto;
        // The text is trimmed first; the colour keeps its alpha in the QRgb.
        const QColor c = QColor::fromString(attr(nombre).trimmed());
        if (!c.isValid())
            falla(QString("el color «%1» no es válido").arg(attr(nombre)));
        return c.rgba();
    }

    int alineacion(QStringView nombre, int defecto) const {
        if (!tiene(nombre))
            return defecto;
        const QString v = attr(nombre).trimmed().toLower();
        if (v == "izquierda")
            return Qt::AlignLeft;
        if (v == "derecha")
            return Qt::AlignRight;
        if (v == "centro" || v == "centrado")
            return Qt::AlignHCenter;
        // No return follows: falla is [[noreturn]].
        falla(QString("la alineación «%1» no es válida (izquierda, centro o derecha)").arg(v));
    }

    Estilo estilo(const Estilo &padre) const {
        // Every attribute absent here keeps the parent's value.
        Estilo e = padre;
        e.tam = numero(u"tam", padre.tam, 4, 72);
        if (tiene(u"negrita"))
            e.negrita = es_si(attr(u"negrita"));
        if (tiene(u"cursiva"))
            e.cursiva = es_si(attr(u"cursiva"));
        e.color = color(u"color", padre.color);
        e.alinea = alineacion(u"alinea", padre.alinea);
        return e;
    }

    // Text up to the end of the current element: blanks collapse, <br/> breaks the line.
    QString contenido() {
        QString crudo;
        bool hecho = false;  // one piece so far, with no blanks to collapse
        while (!r_.atEnd()) {
            r_.readNext();
            if (r_.isCharacters()) {
                // The first piece: when simplified() would not change it, it goes through comun
                // and is returned as is, so repeated cell texts share one string.
                if (crudo.isNull()) {
                    const QStringView t = r_.text();
                    hecho = sin_blancos_de_sobra(t);
                    crudo = hecho ? comun(t) : t.toString();
                } else {
                    // Any later piece means the joined text must be collapsed below.
                    crudo += r_.text();
                    hecho = false;
                }
            } else if (r_.isStartElement()) {
                if (r_.name() != u"br")
                    falla(QString("dentro de un texto sólo puede ir <br/>, no <%1>").arg(r_.name().toString()));
                // <br/> adds only a line end; anything inside it is skipped.
                r_.skipCurrentElement();
                crudo += '\n';
                hecho = false;
            } else if (r_.isEndElement()) {
                break;
            }
        }
        if (r_.hasError())
            falla(r_.errorString());
        if (hecho)
            return crudo;
        // One line: simplified() trims it and turns each run of blanks into one space.
        if (!crudo.contains('\n'))
            return std::move(crudo).simplified();
        // Each line is collapsed on its own, so the <br/> breaks survive.
        QStringList lineas = crudo.split('\n');
        for (QString &l : lineas)
            l = l.simplified();
        return lineas.join('\n');
    }

    // True when simplified() would leave the text as it is.
    static bool sin_blancos_de_sobra(QStringView t) {
        // "a b" passes; " a", "a  b", "a\tb" and "a " fail. An empty text ends with blanco still
        // true and fails, going the longer way.
        bool blanco = true;  // none at the start
        for (QChar c : t) {
            if (c.isSpace()) {
                if (blanco || c != u' ')
                    return false;
                blanco = true;
            } else {
                blanco = false;
            }
        }
        return !blanco;
    }

    // The same text as a recent cell, kept once: a listing repeats its dates, states, payment
    // terms and amounts in thousands of rows. A few thousand places by the text's hash, each
    // holding the last text that fell there.
    QString comun(QStringView t) {
        // 4096 slots, a power of two, so masking the hash with size - 1 picks a slot.
        if (vistos_.empty())
            vistos_.resize(4096);
        QString &v = vistos_[qHash(t) & (vistos_.size() - 1)];
        // On a hit the kept string is returned and shares its data; on a miss the slot takes this
        // text, dropping the one it held.
        if (v != t)
            v = t.toString();
        return v;
    }

    void bloques(std::vector<Nodo> &destino, const Estilo &e) {
        // Reads every child element up to the end of the current one.
        while (r_.readNextStartElement())
            destino.push_back(elemento(e));
        if (r_.hasError())
            falla(r_.errorString());
    }

    // Attributes are read before the content, since they belong to the start element the reader
    // stands on and are gone once it reads on.
    Nodo elemento(const Estilo &padre) {
        Nodo n;
        const QStringView nombre = r_.name();
        if (nombre == u"texto") {
            n.tipo = Nodo::Tipo::Texto;
            n.estilo = estilo(padre);
            n.antes = numero(u"antes", 0, 0, 200);
            n.despues = numero(u"despues", 0, 0, 200);
            n.fondo = color(u"fondo", 0);
            n.texto = contenido();
        } else if (nombre == u"tabla") {
            n.tipo = Nodo::Tipo::Tabla;
            n.tabla = tabla(padre);
        } else if (nombre == u"bloque") {
            n.tipo = Nodo::Tipo::Bloque;
            n.estilo = estilo(padre);
            n.borde = tiene(u"borde") && es_si(attr(u"borde"));
            n.junto = tiene(u"junto") && es_si(attr(u"junto"));
            n.fondo = color(u"fondo", 0);
            n.color = color(u"color_borde", 0xff606060);
            n.grosor = numero(u"grosor", 0.6, 0.1, 10);
            // The inner margin defaults to 2 mm when there is a frame or a background, and to 0
            // otherwise.
            n.relleno = numero(u"relleno", n.borde || n.fondo ? 2 : 0, 0, 100);
            n.alto = numero(u"alto", 0, 0, 400);
            n.ancho = numero(u"ancho", 1, 0.01, 1000);
            bloques(n.hijos, n.estilo);
        } else if (nombre == u"columnas") {
            n.tipo = Nodo::Tipo::Columnas;
            n.estilo = estilo(padre);
            n.separacion = numero(u"separacion", 4, 0, 100);
            bloques(n.hijos, n.estilo);
        } else if (nombre == u"espacio") {
            n.tipo = Nodo::Tipo::Espacio;
            n.alto = numero(u"alto", 4, 0, 400);
            // Spaces, lines and breaks carry nothing inside; any content is skipped.
            r_.skipCurrentElement();
        } else if (nombre == u"linea") {
            n.tipo = Nodo::Tipo::Linea;
            n.grosor = numero(u"grosor", 0.5, 0.1, 10);
            n.color = color(u"color", 0xff000000);
            r_.skipCurrentElement();
        } else if (nombre == u"salto") {
            n.tipo = Nodo::Tipo::Salto;
            r_.skipCurrentElement();
        } else if (nombre == u"qr_tributario") {
            // the invoice's verification address is built here, from the record's values
            n.tipo = Nodo::Tipo::QrTributario;
            n.estilo = estilo(padre);
            // The QR side in mm, 30 to 40, is kept in alto.
            n.alto = numero(u"lado", registros::lado_qr_mm, 30, 40);
            n.texto = registros::url_qr(attr(u"nif"), attr(u"numserie"),
                                        attr(u"fecha"), attr(u"importe"));
            r_.skipCurrentElement();
        } else {
            falla(QString("no se conoce el elemento <%1>").arg(nombre.toString()));
        }
        return n;
    }

    void fila(Fila &f, const Tabla &t) {
        // a row has at most one cell per declared column
        f.celdas.reserve(t.columnas.empty() ? 8 : t.columnas.size());
        while (r_.readNextStartElement()) {
            // Compared with iguales, the direct loop above, since this runs once per cell of a
            // listing.
            if (!iguales(r_.name(), u"c"))
                falla(QString("dentro de una fila sólo puede ir <c>, no <%1>").arg(r_.name().toString()));
            Celda c;
            // most cells carry no attributes: skip looking for each one
            if (!r_.attributes().isEmpty()) {
                c.span = int(numero(u"span", 1, 1, 200));
                c.alinea = alineacion(u"alinea", 0);
                c.negrita = tiene(u"negrita") ? (es_si(attr(u"negrita")) ? 1 : 0) : -1;
                c.color = color(u"color", 0);
            }
            c.texto = contenido();
            f.celdas.push_back(std::move(c));
        }
        if (r_.hasError())
            falla(r_.errorString());
        // Checked only against declared columns: without them the column count is later taken from
        // the widest row. Cells spanning 2 and 2 in a 3-column table use 4 and fail.
        if (!t.columnas.empty()) {
            size_t usadas = 0;
            for (const Celda &c : f.celdas)
                usadas += size_t(c.span);
            if (usadas > t.columnas.size())
                falla(QString("una fila tiene %1 celdas y la tabla %2 columnas").arg(usadas).arg(t.columnas.size()));
        }
    }

    std::unique_ptr<Tabla> tabla(const Estilo &padre) {
        auto t = std::make_unique<Tabla>();
        t->estilo = estilo(padre);
        if (tiene(u"borde")) {
            const QString b = attr(u"borde").trimmed().toLower();
            if (b == "no")
                t->borde = Tabla::Borde::No;
            else if (b == "rejilla")
                t->borde = Tabla::Borde::Rejilla;
            else if (b == "lineas" || b == "si")
                t->borde = Tabla::Borde::Lineas;
            else
                falla(QString("el borde de una tabla es no, lineas o rejilla, no «%1»").arg(b));
        }
        t->rayado = tiene(u"rayado") && es_si(attr(u"rayado"));
        t->arrastre = tiene(u"arrastre") && es_si(attr(u"arrastre"));
        if (tiene(u"sigue"))
            t->sigue = attr(u"sigue");
        if (tiene(u"anterior"))
            t->anterior = attr(u"anterior");
        t->ancho = numero(u"ancho", 100, 1, 100);
        while (r_.readNextStartElement()) {
            const QStringView n = r_.name();
            if (iguales(n, u"columna")) {
                // Widths and the row-width check in fila need the full column list, so a column
                // after a row fails.
                if (!t->filas.empty() || !t->encabezado.empty())
                    falla("las <columna> de una tabla van antes de sus filas");
                Columna c;
                c.ancho = numero(u"ancho", 1, 0.01, 1000);
                c.suma = tiene(u"suma") && es_si(attr(u"suma"));
                // A summed column defaults to right alignment; otherwise 0 leaves the choice to
                // the table's style when drawn.
                c.alinea = alineacion(u"alinea", c.suma ? int(Qt::AlignRight) : 0);
                t->columnas.push_back(c);
                r_.skipCurrentElement();
            } else if (iguales(n, u"encabezado")) {
                Fila f;
                f.negrita = tiene(u"negrita") ? (es_si(attr(u"negrita")) ? 1 : 0) : -1;
                f.fondo = color(u"fondo", 0);
                fila(f, *t);
                t->encabezado.push_back(std::move(f));
            } else if (iguales(n, u"fila")) {
                Fila f(&t->memoria);
                // Most body rows carry no attributes: no lookup is made for them.
                if (r_.attributes().isEmpty()) {
                    fila(f, *t);
                    t->filas.push_back(std::move(f));
                    continue;
                }
                if (tiene(u"tipo")) {
                    const QString tipo = attr(u"tipo").trimmed().toLower();
                    if (tipo == "total")
                        f.tipo = TipoFila::Total;
                    else if (tipo == "grupo")
                        f.tipo = TipoFila::Grupo;
                    else if (tipo == "nota")
                        f.tipo = TipoFila::Nota;
                    else if (tipo != "detalle")
                        falla(QString("el tipo de fila es detalle, total, grupo o nota, no «%1»").arg(tipo));
                }
                f.negrita = tiene(u"negrita") ? (es_si(attr(u"negrita")) ? 1 : 0) : -1;
                f.fondo = color(u"fondo", 0);
                fila(f, *t);
                t->filas.push_back(std::move(f));
            } else {
                falla(QString("dentro de una tabla sólo van <columna>, <encabezado> y <fila>, no <%1>").arg(n.toString()));
            }
        }
        if (r_.hasError())
            falla(r_.errorString());
        if (t->columnas.empty()) {
            // without declared columns, as many equal columns as the widest row has cells
            size_t n = 0;
            auto cuenta = [&n](const Fila &f) {
                size_t usadas = 0;
                for (const Celda &c : f.celdas)
                    usadas += size_t(c.span);
                n = std::max(n, usadas);
            };
            for (const Fila &f : t->encabezado)
                cuenta(f);
            for (size_t i = 0; i < t->filas.size(); ++i)
                cuenta(t->filas[i]);
            // At least one column, even for a table with no cells.
            t->columnas.resize(std::max<size_t>(n, 1));
        }
        return t;
    }

    Xml r_;
    // comun's slots, created on first use.
    std::vector<QString> vistos_;
    const Plantilla &p_;
    Estilo base_;
};

// ------------------------------------------------------------------ laying out

constexpr double mm = kUnidadesPorMm;
// 10 units per point; mm, 720 / 25.4, is about 28.35 units.
constexpr double pt = kUnidadesPorPulgada / 72.0;
constexpr QRgb kGrisCabecera = 0xffe3e6ea;
constexpr QRgb kGrisTotal = 0xffeff1f3;
constexpr QRgb kGrisGrupo = 0xfff3f4f6;
constexpr QRgb kGrisRayado = 0xfff8f9fa;
constexpr QRgb kGrisLinea = 0xff7a7f87;

// Whole cents of a shown amount ("1.234,56", "-7", "0,5"); false when it is no amount.
bool centimos_de(const QString &t, qint64 &c) {
    qint64 entero = 0, dec = 0;
    int decimales = -1;
    bool negativo = false, digitos = false;
    for (int i = 0; i < t.size(); ++i) {
        const QChar ch = t[i];
        if (ch.isDigit()) {
            digitos = true;
            if (decimales < 0) {
                entero = entero * 10 + ch.digitValue();
                // The integer part is capped so that times 100 it stays well inside qint64.
                if (entero > 100000000000000LL)
                    return false;
            } else if (decimales < 2) {
                dec = dec * 10 + ch.digitValue();
                ++decimales;
            } else {
                return false;
            }
        } else if (ch == '.' && decimales < 0) {
            continue;
        } else if (ch == ',' && decimales < 0) {
            decimales = 0;
        } else if (ch == '-' && i == 0) {
            negativo = true;
        } else if (ch.isSpace() || ch == QChar(0x20ac)) {
            continue;
        } else {
            return false;
        }
    }
    if (!digitos)
        return false;
    // One decimal means tenths: "0,5" has dec 5, which becomes 50 cents.
    if (decimales == 1)
        dec *= 10;
    c = entero * 100 + dec;
    if (negativo)
        c = -c;
    return true;
}

class Maquetador {
public:
    Maquetador(const Plantilla &p, Documento &d) : p_(p), doc(d) {}

    int fuente(const Estilo &e) {
        // One index per size, weight and slant: 9 pt bold gives lround(90) * 4 + 1 = 361; sizes
        // closer than 0.1 pt share a font.
        const int clave = int(std::lround(e.tam * 10)) * 4 + (e.negrita ? 1 : 0) + (e.cursiva ? 2 : 0);
        const auto it = indices_.constFind(clave);
        if (it != indices_.constEnd())
            return *it;
        // Trazo::fuente is a quint8, so the number of fonts is capped below 256.
        if (doc.fuentes.size() >= 250)
            throw ErrorInforme(QString("La plantilla «%1» usa demasiados tamaños de letra.").arg(p_.nombre_fichero));
        QFont f;
        f.setFamilies({p_.fuente, "DejaVu Sans", "Liberation Sans", "Arial", "Helvetica"});
        // sizes in the layout unit: the same metrics on the screen, the printer and the PDF
        f.setPixelSize(int(std::lround(e.tam * pt)));
        f.setBold(e.negrita);
        f.setItalic(e.cursiva);
        f.setHintingPreference(QFont::PreferNoHinting);
        doc.fuentes.push_back(f);
        // metricas_ and doc.ascensos follow doc.fuentes index for index.
        metricas_.emplace_back(f);
        doc.ascensos.push_back(float(metricas_.back().ascent()));
        const int i = int(doc.fuentes.size()) - 1;
        indices_.insert(clave, i);
        return i;
    }

    // The line height of font f, in units.
    double linea(int f) const { return metricas_[size_t(f)].lineSpacing(); }

    // measured as the page draws it, once per text and font
    double anchura(int f, const QString &t) const { return doc.anchura(f, t); }

    // Height of a text in a width; `ajusta` says whether it needs more than one line,
    // `avance` gets the width of a text that fits on one.
    double alto(int f, const QString &t, double w, bool &ajusta, float &avance) {
        // A text with no line end is measured first; if it fits, it is one line and its width is
        // kept for the drawing.
        if (!t.contains('\n')) {
            avance = float(anchura(f, t));
            if (avance <= w) {
                ajusta = false;
                return linea(f);
            }
        }
        // A line end or a too-wide text goes through the cached breaking; avance is then left as
        // the caller set it.
        ajusta = true;
        // broken as it will be drawn: a word longer than the width (an e-mail address, an invoice
        // number) goes on over several lines instead of running past the column
        return double(rotas(f, t, w).lineas.size()) * linea(f);
    }

    // The lines a paragraph breaks into in a width.
    QStringList lineas(int f, const QString &texto, double w) {
        // A single line that fits is returned as is, without going through the cache.
        if (!texto.contains('\n') && anchura(f, texto) <= w)
            return {texto};
        return rotas(f, texto, w).lineas;
    }

    struct Rotas {
        QStringList lineas;
        QString juntas;  // joined by '\n', as a wrapped cell is drawn
    };

    // A paragraph that does not fit on one line, broken once per font, width and text: a listing
    // repeats the same long payment terms in thousands of rows.
    const Rotas &rotas(int f, const QString &texto, double w) {
        // Keyed on font, exact width and text, so cells of one column share entries across rows.
        ClaveRotas clave{f, w, texto};
        auto it = rotas_.find(clave);
        if (it == rotas_.end()) {
            Rotas r;
            r.lineas = rompe(f, texto, w);
            r.juntas = r.lineas.join('\n');
            it = rotas_.emplace(std::move(clave), std::move(r)).first;
        }
        return it->second;
    }

    const Plantilla &p_;
    Documento &doc;
    double tope = 0, fondo = 0;  // body area of every page

private:
    // Line ends become LineSeparator, so QTextLayout breaks there inside one paragraph; each
    // laid-out line's text is taken back, separators removed and trimmed.
    QStringList rompe(int f, const QString &texto, double w) const {
        QStringList r;
        QString t = texto;
        t.replace('\n', QChar::LineSeparator);
        QTextLayout tl(t, doc.fuentes[size_t(f)]);
        QTextOption op;
        // Breaks at word boundaries, and inside a word only when a word is wider than the line.
        op.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        tl.setTextOption(op);
        tl.beginLayout();
        for (QTextLine l = tl.createLine(); l.isValid(); l = tl.createLine()) {
            // The line width is at least one unit, so a tiny or negative cell width still yields
            // lines.
            l.setLineWidth(std::max(w, 1.0));
            QString trozo = t.mid(l.textStart(), l.textLength());
            trozo.remove(QChar::LineSeparator);
            r << trozo.trimmed();
        }
        tl.endLayout();
        return r;
    }

    struct ClaveRotas {
        int fuente;
        double ancho;
        QString texto;
        // Widths compare exactly: a column's width, computed the same way for each row, hits the
        // same entry.
        bool operator==(const ClaveRotas &o) const { return fuente == o.fuente && ancho == o.ancho && texto == o.texto; }
    };
    struct HashRotas {
        size_t operator()(const ClaveRotas &c) const { return qHashMulti(0, c.fuente, c.ancho, c.texto); }
    };

    // The key built in fuente to its index in doc.fuentes.
    QHash<int, int> indices_;
    std::unordered_map<ClaveRotas, Rotas, HashRotas> rotas_;
    std::vector<QFontMetricsF> metricas_;
};

// Places nodes downward from y between x_ and x_ + ancho_ into d_. A paginated flow moves d_ to a
// new page of doc.paginas when an item does not fit above fondo; an unpaginated one (header,
// footer, a block composed apart) just keeps growing.
class Flujo {
public:
    Flujo(Maquetador &m, std::vector<Trazo> *destino, double x, double ancho, double y, bool paginado)
        : y(y), m_(m), d_(destino), x_(x), ancho_(ancho), paginado_(paginado) {}

    void coloca(const std::vector<Nodo> &nodos) {
        for (const Nodo &n : nodos)
            coloca(n);
    }

    void coloca(const Nodo &n) {
        switch (n.tipo) {
        case Nodo::Tipo::Texto: texto(n); break;
        case Nodo::Tipo::Tabla: tabla(*n.tabla); break;
        case Nodo::Tipo::Bloque: bloque(n); break;
        case Nodo::Tipo::Columnas: columnas(n); break;
        case Nodo::Tipo::Espacio:
            // Space that runs past the bottom starts a new page and is not carried over: y
            // restarts at tope.
            y += n.alto * mm;
            if (paginado_ && y > m_.fondo)
                nueva_pagina();
            break;
        case Nodo::Tipo::Linea: {
            const double g = n.grosor * pt;
            // A rule takes its pen width plus 1 mm of band.
            if (no_cabe(g + 1 * mm))
                nueva_pagina();
            Trazo t;
            t.tipo = Trazo::Tipo::Linea;
            t.color = n.color;
            t.grosor = float(g);
            t.x = float(x_);
            // The rule's centre sits 0.5 mm plus half the pen below the band's top.
            t.y = float(y + 0.5 * mm + g / 2);
            t.w = float(ancho_);
            d_->push_back(std::move(t));
            y += g + 1 * mm;
            break;
        }
        case Nodo::Tipo::Salto:
            // A break already at the top of a page does nothing, so it never leaves an empty page.
            if (paginado_ && y > m_.tope + 0.01)
                nueva_pagina();
            break;
        case Nodo::Tipo::QrTributario: qr_tributario(n); break;
        }
    }

    double y;

private:
    // Never true at a page's top (y within 0.01 of tope), so an item taller than the body area is
    // placed anyway rather than opening empty pages forever.
    bool no_cabe(double alto) const { return paginado_ && y + alto > m_.fondo && y > m_.tope + 0.01; }

    // d_ is reset right after the emplace_back, since that may move the existing page vectors.
    void nueva_pagina() {
        // the pages of a listing hold about as many items each: room for them at once
        const size_t antes = d_->size();
        m_.doc.paginas.emplace_back().reserve(antes);
        d_ = &m_.doc.paginas.back();
        y = m_.tope;
    }

    // `avance` is the width of a one-line text when the caller measured it already.
    void emite_texto(int f, const Estilo &e, double x, double yy, double w, double h, int banderas, const QString &t,
                     double avance = -1) {
        Trazo tr;
        if (!(banderas & Qt::TextWordWrap))
            tr.grosor = float(avance >= 0 ? avance : m_.anchura(f, t));
        tr.tipo = Trazo::Tipo::Texto;
        tr.fuente = quint8(f);
        tr.banderas = quint16(banderas);
        tr.color = e.color;
        tr.x = float(x);
        tr.y = float(yy);
        tr.w = float(w);
        tr.h = float(h);
        // Checks for '{' before the costlier substring search, as most texts have none.
        tr.campos = t.contains(u'{') && t.contains(u"{pagina");
        tr.texto = t;
        d_->push_back(std::move(tr));
    }

    void emite_relleno(double x, double yy, double w, double h, QRgb c) {
        Trazo t;
        t.tipo = Trazo::Tipo::Relleno;
        t.color = c;
        t.x = float(x);
        t.y = float(yy);
        t.w = float(w);
        t.h = float(h);
        d_->push_back(std::move(t));
    }

    void emite_linea(double x, double yy, double w, double grosor, QRgb c) {
        Trazo t;
        t.tipo = Trazo::Tipo::Linea;
        t.color = c;
        t.grosor = float(grosor);
        t.x = float(x);
        t.y = float(yy);
        t.w = float(w);
        d_->push_back(std::move(t));
    }

    // An empty text adds nothing, not even its space before and after.
    void texto(const Nodo &n) {
        if (n.texto.isEmpty())
            return;
        const int f = m_.fuente(n.estilo);
        const double lh = m_.linea(f);
        y += n.antes * mm;
        const QStringList lineas = m_.lineas(f, n.texto, ancho_);
        // The background covers all the lines, so it is measured and placed before them.
        if (n.fondo) {
            if (no_cabe(lh * lineas.size()))
                nueva_pagina();
            emite_relleno(x_, y, ancho_, lh * lineas.size(), n.fondo);
        }
        for (const QString &l : lineas) {
            if (no_cabe(lh))
                nueva_pagina();
            // Each line is its own Trazo, one line height tall.
            emite_texto(f, n.estilo, x_, y, ancho_, lh, n.estilo.alinea | Qt::AlignTop, l);
            y += lh;
        }
        y += n.despues * mm;
    }

    // The legend above, the symbol, the legend below: never split between pages.
    void qr_tributario(const Nodo &n) {
        const int f = m_.fuente(n.estilo);
        const double lh = m_.linea(f), lado = n.alto * mm;
        // Room for two legend lines and the symbol's side, all moved to the next page together.
        if (no_cabe(2 * lh + lado))
            nueva_pagina();
        const int al = n.estilo.alinea | Qt::AlignTop;
        emite_texto(f, n.estilo, x_, y, ancho_, lh, al, registros::texto_qr_encima);
        y += lh;
        Trazo t;
        t.tipo = Trazo::Tipo::Qr;
        // The symbol's x follows the node's alignment, like the legends around it.
        t.x = float(n.estilo.alinea & Qt::AlignRight     ? x_ + ancho_ - lado
                    : n.estilo.alinea & Qt::AlignHCenter ? x_ + (ancho_ - lado) / 2
                                                         : x_);
        t.y = float(y);
        t.w = t.h = float(lado);
        t.texto = n.texto;
        d_->push_back(std::move(t));
        y += lado;
        emite_texto(f, n.estilo, x_, y, ancho_, lh, al, registros::texto_qr_debajo);
        y += lh;
    }

    // A block laid out on its own, from y = 0, into `trazos`; returns its height.
    double compone(const Nodo &n, double x, double ancho, std::vector<Trazo> &trazos) {
        // A node other than a block gets a subflow with no padding; its height is where the
        // subflow's y ended.
        if (n.tipo != Nodo::Tipo::Bloque) {
            Flujo sub(m_, &trazos, x, ancho, 0, false);
            sub.coloca(n);
            return sub.y;
        }
        const double r = n.relleno * mm;
        Flujo sub(m_, &trazos, x + r, ancho - 2 * r, r, false);
        sub.coloca(n.hijos);
        // Contents start r inside every edge; the height is at least alto mm. With relleno 2 mm
        // and contents 100 units tall, it is 100 + 2 × 2 mm.
        return std::max(sub.y + r, n.alto * mm);
    }

    void emite(const Nodo &n, double x, double yy, double ancho, double alto, const std::vector<Trazo> &trazos) {
        // Background first, contents shifted to yy, frame last so it is drawn over them.
        const bool decorado = n.tipo == Nodo::Tipo::Bloque;
        if (decorado && n.fondo)
            emite_relleno(x, yy, ancho, alto, n.fondo);
        for (Trazo t : trazos) {
            t.y += float(yy);
            d_->push_back(std::move(t));
        }
        if (decorado && n.borde) {
            Trazo t;
            t.tipo = Trazo::Tipo::Marco;
            t.color = n.color;
            t.grosor = float(n.grosor * pt);
            t.x = float(x);
            t.y = float(yy);
            t.w = float(ancho);
            t.h = float(alto);
            d_->push_back(std::move(t));
        }
    }

    void bloque(const Nodo &n) {
        // A block with no frame, background, junto or height is not kept whole.
        if (!n.borde && !n.fondo && !n.junto && n.alto <= 0) {
            // a plain block only indents its contents, which flow across pages
            const double r = n.relleno * mm;
            const double x = x_, ancho = ancho_;
            x_ += r;
            ancho_ -= 2 * r;
            y += r;
            coloca(n.hijos);
            y += r;
            x_ = x;
            ancho_ = ancho;
            return;
        }
        // A decorated, junto or sized block is composed apart and placed whole, moved to the next
        // page if it does not fit; it is never split.
        std::vector<Trazo> trazos;
        const double alto = compone(n, x_, ancho_, trazos);
        if (no_cabe(alto))
            nueva_pagina();
        emite(n, x_, y, ancho_, alto, trazos);
        y += alto;
    }

    void columnas(const Nodo &n) {
        if (n.hijos.empty())
            return;
        double total = 0;
        // A block child weighs its ancho, any other child 1.
        for (const Nodo &h : n.hijos)
            total += h.tipo == Nodo::Tipo::Bloque ? h.ancho : 1;
        const double sep = n.separacion * mm;
        // Gaps between children come off first, leaving at least one unit. Children of weights 2,
        // 1 and a plain node (1) get 2/4, 1/4 and 1/4 of it.
        const double util = std::max(1.0, ancho_ - sep * double(n.hijos.size() - 1));
        std::vector<std::vector<Trazo>> partes(n.hijos.size());
        std::vector<double> xs(n.hijos.size()), anchos(n.hijos.size());
        double alto = 0, x = x_;
        for (size_t i = 0; i < n.hijos.size(); ++i) {
            const Nodo &h = n.hijos[i];
            anchos[i] = util * (h.tipo == Nodo::Tipo::Bloque ? h.ancho : 1) / total;
            xs[i] = x;
            // The row of columns is as tall as its tallest child.
            alto = std::max(alto, compone(h, x, anchos[i], partes[i]));
            x += anchos[i] + sep;
        }
        if (no_cabe(alto))
            nueva_pagina();
        // side by side blocks share one height, so their frames line up
        for (size_t i = 0; i < n.hijos.size(); ++i)
            emite(n.hijos[i], xs[i], y, anchos[i], alto, partes[i]);
        y += alto;
    }

    // ---------------------------------------------------------------- tables

    struct Medida {
        // Height of the row in units, with its vertical padding.
        float alto = 0;
        quint64 ajustes = 0;  // bit i: cell i needs several lines
        size_t avances = 0;   // where the widths of its one-line cells start in avances_
    };
    // Widths of the measured cells of every row of the current table, one per cell; tabla clears
    // it at the end.
    std::vector<float> avances_;

    void tabla(const Tabla &t) {
        const size_t ncol = t.columnas.size();
        // The table's width, a share of the flow's width.
        const double total = ancho_ * t.ancho / 100.0;
        double suma_anchos = 0;
        for (const Columna &c : t.columnas)
            suma_anchos += c.ancho;
        std::vector<double> cx(ncol + 1);
        cx[0] = x_;
        for (size_t i = 0; i < ncol; ++i)
            cx[i + 1] = cx[i] + total * t.columnas[i].ancho / suma_anchos;
        // Horizontal and vertical cell padding.
        const double ph = 0.9 * mm, pv = 0.45 * mm;

        Estilo normal = t.estilo, resaltado = t.estilo;
        resaltado.negrita = true;
        const int f_normal = m_.fuente(normal);
        const int f_negrita = m_.fuente(resaltado);
        auto fuente_de = [&](const Fila &f, bool cabecera) {
            // A row's own bold setting wins; otherwise header, total and group rows are bold.
            if (f.negrita >= 0)
                return f.negrita ? f_negrita : f_normal;
            return (cabecera || f.tipo == TipoFila::Total || f.tipo == TipoFila::Grupo) ? f_negrita : f_normal;
        };
        auto mide = [&](const Fila &f, bool cabecera) {
            Medida m;
            m.avances = avances_.size();
            const int fu = fuente_de(f, cabecera);
            double alto = m_.linea(fu);
            size_t c = 0;
            // Cells beyond the last column are ignored and a span is clipped at it.
            for (size_t i = 0; i < f.celdas.size() && c < ncol; ++i) {
                const Celda &ce = f.celdas[i];
                const size_t fin = std::min(ncol, c + size_t(ce.span));
                bool ajusta = false;
                float avance = 0;
                const int fc = ce.negrita < 0 ? fu : (ce.negrita ? f_negrita : f_normal);
                if (!ce.texto.isEmpty())
                    alto = std::max(alto, m_.alto(fc, ce.texto, cx[fin] - cx[c] - 2 * ph, ajusta, avance));
                // Every cell pushes one width, empty cells too, so the width of cell i is at
                // m.avances + i.
                avances_.push_back(avance);
                // Only the first 64 cells can be marked, the bits of a quint64; later cells are
                // drawn as single lines.
                if (ajusta && i < 64)
                    m.ajustes |= quint64(1) << i;
                c = fin;
            }
            // The tallest cell's height plus the vertical padding above and below.
            m.alto = float(alto + 2 * pv);
            return m;
        };
        auto dibuja = [&](const Fila &f, const Medida &m, bool cabecera, bool impar) {
            const double h = m.alto;
            QRgb fondo = f.fondo;
            if (!fondo) {
                if (cabecera)
                    fondo = kGrisCabecera;
                else if (f.tipo == TipoFila::Total)
                    fondo = kGrisTotal;
                else if (f.tipo == TipoFila::Grupo)
                    fondo = kGrisGrupo;
                else if (t.rayado && impar && f.tipo == TipoFila::Detalle)
                    fondo = kGrisRayado;
            }
            // Backgrounds are drawn only when the table has borders.
            if (fondo && t.borde != Tabla::Borde::No)
                emite_relleno(cx[0], y, total, h, fondo);
            const int fu = fuente_de(f, cabecera);
            size_t c = 0;
            for (size_t i = 0; i < f.celdas.size() && c < ncol; ++i) {
                const Celda &ce = f.celdas[i];
                const size_t fin = std::min(ncol, c + size_t(ce.span));
                if (!ce.texto.isEmpty()) {
                    // Alignment is the cell's, else the column's, else right for a header over a
                    // summed column, else the table's style.
                    int al = ce.alinea ? ce.alinea : t.columnas[c].alinea;
                    if (!al)
                        al = cabecera && t.columnas[c].suma ? int(Qt::AlignRight) : t.estilo.alinea;
                    const bool ajusta = i < 64 && (m.ajustes >> i) & 1;
                    Estilo e = t.estilo;
                    if (ce.color)
                        e.color = ce.color;
                    const int fc = ce.negrita < 0 ? fu : (ce.negrita ? f_negrita : f_normal);
                    const double ancho_celda = cx[fin] - cx[c] - 2 * ph;
                    // a text that wraps is drawn in the lines it was measured in, long words broken
                    if (ajusta)
                        emite_texto(fc, e, cx[c] + ph, y + pv, ancho_celda, h - 2 * pv,
                                    al | Qt::AlignTop | Qt::TextWordWrap, m_.rotas(fc, ce.texto, ancho_celda).juntas);
                    else
                        emite_texto(fc, e, cx[c] + ph, y + pv, ancho_celda, h - 2 * pv, al | Qt::AlignTop, ce.texto,
                                    double(avances_[m.avances + i]));
                }
                // With a grid, every cell gets a frame over its full span and row height.
                if (t.borde == Tabla::Borde::Rejilla) {
                    Trazo tr;
                    tr.tipo = Trazo::Tipo::Marco;
                    tr.color = kGrisLinea;
                    tr.grosor = float(0.4 * pt);
                    tr.x = float(cx[c]);
                    tr.y = float(y);
                    tr.w = float(cx[fin] - cx[c]);
                    tr.h = float(h);
                    d_->push_back(std::move(tr));
                }
                c = fin;
            }
            // With lines, a header row gets rules at its top and bottom, a total row one at its
            // top.
            if (t.borde == Tabla::Borde::Lineas) {
                if (cabecera) {
                    emite_linea(cx[0], y + 0.4 * pt, total, 0.8 * pt, 0xff000000);
                    emite_linea(cx[0], y + h - 0.4 * pt, total, 0.8 * pt, 0xff000000);
                } else if (f.tipo == TipoFila::Total) {
                    emite_linea(cx[0], y + 0.3 * pt, total, 0.6 * pt, 0xff000000);
                }
            }
            y += h;
        };

        // running sums of the summed columns, for the carried totals at page breaks
        bool hay_suma = false;
        // The first summed column: carried-total rows put their label in the columns before it.
        size_t primera_suma = ncol;
        for (size_t i = 0; i < ncol; ++i)
            if (t.columnas[i].suma) {
                hay_suma = true;
                primera_suma = std::min(primera_suma, i);
            }
        // Only a paginated flow breaks pages, so only it carries totals.
        const bool arrastra = t.arrastre && hay_suma && paginado_;
        std::vector<qint64> sumas(ncol, 0);
        auto fila_arrastre = [&](const QString &etiqueta) {
            Fila f;
            f.tipo = TipoFila::Total;
            // When the first column is summed there is no label cell.
            if (primera_suma > 0)
                f.celdas.push_back({etiqueta, int(primera_suma), 0});
            for (size_t i = primera_suma; i < ncol; ++i)
                f.celdas.push_back({t.columnas[i].suma ? Importe::centimos(sumas[i]).texto_moneda() : QString(), 1, 0});
            return f;
        };
        // a carried total is measured and drawn at once: its widths are not kept
        auto dibuja_arrastre = [&](const QString &etiqueta) {
            const Fila f = fila_arrastre(etiqueta);
            const Medida m = mide(f, false);
            dibuja(f, m, false, false);
            // The carried row's widths are dropped so the rows' own widths keep their indices.
            avances_.resize(m.avances);
        };
        // Room kept below each row for the sigue row, so it always fits on the page.
        double reserva = 0;
        if (arrastra) {
            const Medida m = mide(fila_arrastre(t.sigue), false);
            reserva = m.alto;
            avances_.resize(m.avances);
        }

        // at most one width per column and row, in one piece
        avances_.reserve(avances_.size() + (t.encabezado.size() + t.filas.size()) * ncol);
        std::vector<Medida> enc(t.encabezado.size());
        double alto_enc = 0;
        for (size_t i = 0; i < t.encabezado.size(); ++i) {
            enc[i] = mide(t.encabezado[i], true);
            alto_enc += enc[i].alto;
        }
        std::vector<Medida> medidas(t.filas.size());
        for (size_t i = 0; i < t.filas.size(); ++i)
            medidas[i] = mide(t.filas[i], false);

        // Where rows start on the current page: a break needs at least one row below it.
        double inicio = y;
        auto cabecera = [&](bool continua) {
            for (size_t i = 0; i < t.encabezado.size(); ++i)
                dibuja(t.encabezado[i], enc[i], true, false);
            if (continua && arrastra)
                dibuja_arrastre(t.anterior);
            inicio = y;
        };
        auto cierra = [&] {
            if (t.borde == Tabla::Borde::Lineas)
                emite_linea(cx[0], y, total, 0.6 * pt, 0xff000000);
        };

        const double primera = t.filas.empty() ? 0 : medidas[0].alto;
        // The header, the first row and the carried-total reserve move to a new page together.
        if (no_cabe(alto_enc + primera + reserva))
            nueva_pagina();
        cabecera(false);
        size_t detalle = 0;
        for (size_t i = 0; i < t.filas.size(); ++i) {
            const Fila &f = t.filas[i];
            double necesita = medidas[i].alto + reserva;
            // a group heading does not stay alone at the foot of a page
            if (f.tipo == TipoFila::Grupo && i + 1 < t.filas.size())
                necesita += medidas[i + 1].alto;
            // Breaks only after at least one row on this page, so a row taller than the page is
            // drawn anyway.
            if (paginado_ && y + necesita > m_.fondo && y > inicio + 0.01) {
                if (arrastra)
                    dibuja_arrastre(t.sigue);
                cierra();
                nueva_pagina();
                cabecera(true);
            }
            // Striping counts detail rows only, so group and total rows do not shift the pattern.
            dibuja(f, medidas[i], false, detalle % 2 == 1);
            if (f.tipo == TipoFila::Detalle) {
                ++detalle;
                if (hay_suma) {
                    size_t c = 0;
                    // Adds each cell of a summed column that reads as an amount; c steps by the
                    // span so cells stay under their columns.
                    for (size_t k = 0; k < f.celdas.size() && c < ncol; ++k) {
                        qint64 cent = 0;
                        if (t.columnas[c].suma && centimos_de(f.celdas[k].texto, cent))
                            sumas[c] += cent;
                        c += size_t(f.celdas[k].span);
                    }
                }
            }
        }
        // A table ending in a total row already has its rule; otherwise a closing rule is drawn.
        if (!t.filas.empty() && t.filas.back().tipo != TipoFila::Total)
            cierra();
        // 1 mm gap after each table.
        y += 1 * mm;
        avances_.clear();
    }

    Maquetador &m_;
    std::vector<Trazo> *d_;
    double x_, ancho_;
    bool paginado_;
};

// Any other name, an empty one included, gives A4.
QPageSize::PageSizeId papel(const QString &nombre) {
    if (nombre == "A5")
        return QPageSize::A5;
    if (nombre == "CARTA")
        return QPageSize::Letter;
    return QPageSize::A4;
}

} // namespace

std::unique_ptr<Documento> maqueta(const QByteArray &marcado, const Plantilla &p) {
    std::vector<Nodo> en_cabecera, en_cuerpo, en_pie;
    auto lee = [&](auto &lector) {
        lector.lee();
        en_cabecera = std::move(lector.cabecera);
        en_cuerpo = std::move(lector.cuerpo);
        en_pie = std::move(lector.pie);
    };
    try {
        Lector<LectorRapido> rapido(marcado, p);
        lee(rapido);
    } catch (const LectorRapido::Abandona &) {
        Lector<QXmlStreamReader> lector(marcado, p);
        lee(lector);
    } catch (const ErrorInforme &) {
        // the full reader says where the error is
        Lector<QXmlStreamReader> lector(marcado, p);
        lee(lector);
    }

    auto doc = std::make_unique<Documento>();
    doc->titulo = p.titulo.isEmpty() ? p.nombre_fichero : p.titulo;
    const QPageSize tamano(papel(p.papel));
    // The page layout carries no margins: they are already in the items' positions.
    doc->disposicion = QPageLayout(tamano, p.horizontal ? QPageLayout::Landscape : QPageLayout::Portrait,
                                   QMarginsF(0, 0, 0, 0));
    // Size in inches times 720: A4, 210 mm or about 8.27 in wide, is about 5953 units.
    const QSizeF pulgadas = tamano.size(QPageSize::Inch);
    doc->ancho = pulgadas.width() * kUnidadesPorPulgada;
    doc->alto = pulgadas.height() * kUnidadesPorPulgada;
    // The paper is given upright, so landscape swaps width and height.
    if (p.horizontal)
        std::swap(doc->ancho, doc->alto);

    Maquetador m(p, *doc);
    // Template margins are in mm, in the order top, right, bottom, left.
    const double arriba = p.margenes[0] * mm, derecha = p.margenes[1] * mm, abajo = p.margenes[2] * mm,
                 izquierda = p.margenes[3] * mm;
    const double ancho = doc->ancho - izquierda - derecha;
    // Less than 20 mm of width between the margins fails.
    if (ancho < 20 * mm)
        throw ErrorInforme(QString("Los márgenes de la plantilla «%1» no dejan sitio en el papel.").arg(p.nombre_fichero));

    // The header flows down from the top margin, unpaginated, into doc->cabecera.
    Flujo cabecera(m, &doc->cabecera, izquierda, ancho, arriba, false);
    cabecera.coloca(en_cabecera);
    std::vector<Trazo> pie;
    // The footer is laid out from y = 0 only to learn its height, then shifted so it ends at the
    // bottom margin.
    Flujo fp(m, &pie, izquierda, ancho, 0, false);
    fp.coloca(en_pie);
    const double alto_pie = fp.y;
    const double y_pie = doc->alto - abajo - alto_pie;
    for (Trazo &t : pie)
        t.y += float(y_pie);
    doc->pie = std::move(pie);

    // A 3 mm gap separates the body from a header or footer, when there is one.
    m.tope = cabecera.y + (en_cabecera.empty() ? 0 : 3 * mm);
    m.fondo = y_pie - (en_pie.empty() ? 0 : 3 * mm);
    // A body area under 30 mm fails.
    if (m.fondo - m.tope < 30 * mm)
        throw ErrorInforme(QString("La cabecera y el pie de la plantilla «%1» no dejan sitio para el informe.")
                               .arg(p.nombre_fichero));

    doc->paginas.emplace_back();
    // The body starts on a first page at tope and opens further pages as it fills.
    Flujo cuerpo(m, &doc->paginas.back(), izquierda, ancho, m.tope, true);
    cuerpo.coloca(en_cuerpo);
    // a page break at the very end leaves nothing behind it
    while (doc->paginas.size() > 1 && doc->paginas.back().empty())
        doc->paginas.pop_back();
    return doc;
}

} // namespace informes
