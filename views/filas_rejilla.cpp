#include "views/filas_rejilla.h"

#include <QDate>
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace {

// Texts up to this length are looked up among those already met in their column; the lookup
// stops growing at kMaxCompartidos texts, which a column of unique descriptions reaches soon
// while party names, kinds and states stay well below it.
constexpr qsizetype kCorto = 64;
constexpr size_t kMaxCompartidos = 32768;
// Unshared texts go into blocks of this size; longer ones are kept as they are.
constexpr std::uint32_t kBloque = 1u << 20;
constexpr qsizetype kLargo = 1 << 16;

// 'yyyy-MM-dd' with a four-digit year: the day it names, written back the same way.
template <typename C>
bool dia_iso(const C *s, qsizetype n, std::int64_t *dia) {
    if (n != 10 || s[4] != '-' || s[7] != '-' || s[0] == '0')
        return false;
    int cifras[8];
    int k = 0;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        cifras[k++] = int(s[i] - '0');
    }
    const QDate f(cifras[0] * 1000 + cifras[1] * 100 + cifras[2] * 10 + cifras[3], cifras[4] * 10 + cifras[5],
                  cifras[6] * 10 + cifras[7]);
    if (!f.isValid())
        return false;
    *dia = f.toJulianDay();
    return true;
}

QString texto_dia(std::int64_t dia) {
    const QDate f = QDate::fromJulianDay(dia);
    const int y = f.year(), m = f.month(), d = f.day();
    const char16_t s[10] = {char16_t('0' + y / 1000), char16_t('0' + y / 100 % 10), char16_t('0' + y / 10 % 10),
                            char16_t('0' + y % 10), u'-', char16_t('0' + m / 10), char16_t('0' + m % 10), u'-',
                            char16_t('0' + d / 10), char16_t('0' + d % 10)};
    return QString(reinterpret_cast<const QChar *>(s), 10);
}

} // namespace

FilasRejilla::FilasRejilla(int campos) : columnas_(std::max(0, campos)) {}

void FilasRejilla::reserva(size_t filas) {
    for (Columna &c : columnas_) {
        c.clase.reserve(filas);
        c.dato.reserve(filas);
    }
}

QVariant FilasRejilla::valor(int fila, int campo) const {
    const Columna &c = columnas_[campo];
    const std::uint64_t x = c.dato[fila];
    switch (c.clase[fila]) {
    case Entero:
        return qlonglong(std::int64_t(x));
    case Real:
        return std::bit_cast<double>(x);
    case Dia:
        return texto_dia(std::int64_t(x));
    case Compartido:
        return c.compartidos[x];
    case Utf8:
        return QString::fromUtf8(c.bloques[x >> 44].get() + ((x >> 24) & (kBloque - 1)), qsizetype(x & 0xFFFFFF));
    case Otro:
        return c.otros[x];
    default:
        return {};
    }
}

bool FilasRejilla::nulo(int fila, int campo) const { return columnas_[campo].clase[fila] == Nulo; }

QVector<QVariant> FilasRejilla::fila(int fila) const {
    QVector<QVariant> r(campos());
    for (int i = 0; i < campos(); ++i)
        r[i] = valor(fila, i);
    return r;
}

void FilasRejilla::fija(int fila, int campo, const QVariant &v) {
    Columna &c = columnas_[campo];
    const Celda x = codifica(c, v);
    c.clase[fila] = x.clase;
    c.dato[fila] = x.dato;
}

void FilasRejilla::pon_nulo(int campo) { pon_celda(columnas_[campo], {Nulo, 0}); }

void FilasRejilla::pon_entero(int campo, qint64 v) { pon_celda(columnas_[campo], {Entero, std::uint64_t(v)}); }

void FilasRejilla::pon_real(int campo, double v) { pon_celda(columnas_[campo], {Real, std::bit_cast<std::uint64_t>(v)}); }

void FilasRejilla::pon_texto(int campo, const char *utf8, qsizetype bytes) {
    Columna &c = columnas_[campo];
    pon_celda(c, codifica_utf8(c, utf8, bytes));
}

void FilasRejilla::pon(int campo, const QVariant &v) {
    Columna &c = columnas_[campo];
    pon_celda(c, codifica(c, v));
}

void FilasRejilla::agrega(const QVector<QVariant> &fila) {
    for (int i = 0; i < campos(); ++i)
        pon(i, i < fila.size() ? fila[i] : QVariant());
    cierra_fila();
}

void FilasRejilla::agrega_nulas(int n) {
    for (Columna &c : columnas_) {
        c.clase.insert(c.clase.end(), size_t(n), Nulo);
        c.dato.insert(c.dato.end(), size_t(n), 0);
    }
    filas_ += n;
}

void FilasRejilla::elimina(const std::vector<bool> &quitar) {
    int j = 0;
    for (int i = 0; i < filas_; ++i) {
        if (i < int(quitar.size()) && quitar[i])
            continue;
        if (i != j)
            for (Columna &c : columnas_) {
                c.clase[j] = c.clase[i];
                c.dato[j] = c.dato[i];
            }
        ++j;
    }
    for (Columna &c : columnas_) {
        c.clase.resize(j);
        c.dato.resize(j);
    }
    filas_ = j;
}

void FilasRejilla::termina_lectura() {
    for (Columna &c : columnas_) {
        c.indice = {};
        c.busca = false;
    }
}

FilasRejilla::Celda FilasRejilla::codifica(Columna &c, const QVariant &v) {
    if (!v.isValid() || v.isNull())
        return {Nulo, 0};
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return {Entero, std::uint64_t(v.toLongLong())};
    case QMetaType::ULongLong:
        if (v.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            return {Entero, v.toULongLong()};
        return otro(c, v);
    case QMetaType::Double:
    case QMetaType::Float:
        return {Real, std::bit_cast<std::uint64_t>(v.toDouble())};
    case QMetaType::QString:
        return codifica_texto(c, v.toString());
    default:
        return otro(c, v);
    }
}

FilasRejilla::Celda FilasRejilla::codifica_texto(Columna &c, const QString &s) {
    std::int64_t dia;
    if (dia_iso(s.utf16(), s.size(), &dia))
        return {Dia, std::uint64_t(dia)};
    if (s.size() <= kCorto && c.busca)
        if (const Celda x = comparte(c, s); x.clase == Compartido)
            return x;
    const QByteArray utf8 = s.toUtf8();
    return codifica_utf8(c, utf8.constData(), utf8.size());
}

FilasRejilla::Celda FilasRejilla::codifica_utf8(Columna &c, const char *utf8, qsizetype bytes) {
    std::int64_t dia;
    if (dia_iso(utf8, bytes, &dia))
        return {Dia, std::uint64_t(dia)};
    if (bytes <= kCorto && c.busca)
        if (const Celda x = comparte(c, QString::fromUtf8(utf8, bytes)); x.clase == Compartido)
            return x;
    if (bytes > kLargo)
        return otro(c, QString::fromUtf8(utf8, bytes));
    if (c.bloques.empty() || c.usado + std::uint32_t(bytes) > kBloque) {
        c.bloques.push_back(std::make_unique<char[]>(kBloque));
        c.usado = 0;
    }
    std::memcpy(c.bloques.back().get() + c.usado, utf8, size_t(bytes));
    const std::uint64_t x = (std::uint64_t(c.bloques.size() - 1) << 44) | (std::uint64_t(c.usado) << 24) | std::uint64_t(bytes);
    c.usado += std::uint32_t(bytes);
    return {Utf8, x};
}

// A text met before in the column, or one more to look for; Utf8 when the column holds
// as many as it may (the caller stores the text itself).
FilasRejilla::Celda FilasRejilla::comparte(Columna &c, const QString &s) {
    const auto it = c.indice.constFind(s);
    if (it != c.indice.constEnd())
        return {Compartido, *it};
    if (c.compartidos.size() >= kMaxCompartidos)
        return {Utf8, 0};
    c.indice.insert(s, std::uint32_t(c.compartidos.size()));
    c.compartidos.push_back(s);
    return {Compartido, c.compartidos.size() - 1};
}

FilasRejilla::Celda FilasRejilla::otro(Columna &c, const QVariant &v) {
    c.otros.push_back(v);
    return {Otro, c.otros.size() - 1};
}
