#include "data/plegado.h"

#include <QList>
#include <array>
#include <unordered_map>

namespace plegado {

namespace {

// The fold of one code point by Unicode's rules: canonical decomposition, marks dropped,
// case folded. Most texts are ASCII and take the short way.
std::u32string pliega_lento(char32_t c) {
    QString d = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D);
    QString r;
    for (QChar q : d)
        if (q.category() != QChar::Mark_NonSpacing)
            r.append(q);
    const QList<uint> puntos = r.toCaseFolded().toUcs4();
    return std::u32string(puntos.begin(), puntos.end());
}

// Latin letters are looked up in a table built once; the rest are remembered per thread.
constexpr char32_t kTabla = 0x0250;

const std::array<std::u32string, kTabla> &tabla_latina() {
    static const std::array<std::u32string, kTabla> tabla = [] {
        std::array<std::u32string, kTabla> t;
        for (char32_t c = 0; c < kTabla; ++c)
            t[c] = c < 0x80 ? std::u32string(1, (c >= 'A' && c <= 'Z') ? c + 32 : c) : pliega_lento(c);
        return t;
    }();
    return tabla;
}

void agrega(char32_t c, std::u32string &destino) {
    if (c < 0x80) {
        destino.push_back((c >= 'A' && c <= 'Z') ? c + 32 : c);
        return;
    }
    if (c < kTabla) {
        destino += tabla_latina()[c];
        return;
    }
    thread_local std::unordered_map<char32_t, std::u32string> recordados;
    auto it = recordados.find(c);
    if (it == recordados.end())
        it = recordados.emplace(c, pliega_lento(c)).first;
    destino += it->second;
}

// One code point from UTF-8; malformed input yields U+FFFD and moves one byte on.
char32_t lee_punto(const unsigned char *&p, const unsigned char *fin) {
    const unsigned char b = *p;
    int largo = 0;
    char32_t c = 0;
    if (b < 0x80) {
        ++p;
        return b;
    } else if ((b & 0xE0) == 0xC0) {
        largo = 2;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        largo = 3;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        largo = 4;
        c = b & 0x07;
    } else {
        ++p;
        return 0xFFFD;
    }
    if (fin - p < largo) {
        ++p;
        return 0xFFFD;
    }
    for (int i = 1; i < largo; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            ++p;
            return 0xFFFD;
        }
        c = (c << 6) | (p[i] & 0x3F);
    }
    static constexpr char32_t minimo[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < minimo[largo] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++p;
        return 0xFFFD;
    }
    p += largo;
    return c;
}

} // namespace

void pliega_utf8(const char *texto, int bytes, std::u32string &destino) {
    auto *p = reinterpret_cast<const unsigned char *>(texto);
    const unsigned char *fin = p + bytes;
    while (p < fin)
        agrega(lee_punto(p, fin), destino);
}

QString pliega(const QString &texto) {
    std::u32string r;
    const QByteArray u = texto.toUtf8();
    pliega_utf8(u.constData(), int(u.size()), r);
    return QString::fromUcs4(r.data(), qsizetype(r.size()));
}

PatronLike::PatronLike(const char *patron_utf8, int bytes, char32_t escape) : escape_(escape) {
    std::u32string p;
    pliega_utf8(patron_utf8, bytes, p);
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == U'%') {
            if (piezas_.empty() || piezas_.back() != Pieza::Cualquiera) {
                piezas_.push_back(Pieza::Cualquiera);
                letras_.push_back(0);
            }
            continue;
        }
        if (p[i] == U'_') {
            piezas_.push_back(Pieza::Uno);
            letras_.push_back(0);
            continue;
        }
        if (escape_ != 0 && p[i] == escape_ && i + 1 < p.size())
            ++i;
        piezas_.push_back(Pieza::Literal);
        letras_.push_back(p[i]);
    }
}

// Greedy matching that goes back to the last '%' on a mismatch: linear for the usual
// "%text%" and never exponential.
bool PatronLike::coincide(const std::u32string &texto) const {
    const size_t m = piezas_.size(), n = texto.size();
    size_t p = 0, t = 0, comodin = SIZE_MAX, marca = 0;
    while (t < n) {
        if (p < m && (piezas_[p] == Pieza::Uno || (piezas_[p] == Pieza::Literal && letras_[p] == texto[t]))) {
            ++p;
            ++t;
        } else if (p < m && piezas_[p] == Pieza::Cualquiera) {
            comodin = p++;
            marca = t;
        } else if (comodin != SIZE_MAX) {
            p = comodin + 1;
            t = ++marca;
        } else {
            return false;
        }
    }
    while (p < m && piezas_[p] == Pieza::Cualquiera)
        ++p;
    return p == m;
}

bool PatronLike::coincide_utf8(const char *texto, int bytes) const {
    thread_local std::u32string plegado;
    plegado.clear();
    pliega_utf8(texto, bytes, plegado);
    return coincide(plegado);
}

} // namespace plegado
