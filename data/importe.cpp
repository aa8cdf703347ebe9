#include "data/importe.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// Rounds the decimal text of |d| (as printed with 15 significant digits) to cents.
qint64 a_centimos(double d) {
    if (!std::isfinite(d))
        return 0;
    const bool negativo = d < 0;
    QString s = QString::number(std::fabs(d), 'f', 12);
    // Keep 15 significant digits so that binary noise does not decide the rounding.
    QString g = QString::number(std::fabs(d), 'g', 15);
    if (!g.contains('e'))
        s = g;
    int punto = s.indexOf('.');
    QString entera = punto < 0 ? s : s.left(punto);
    QString fraccion = punto < 0 ? QString() : s.mid(punto + 1);
    while (fraccion.size() < 3)
        fraccion += '0';
    qint64 c = entera.toLongLong() * 100 + fraccion.left(2).toLongLong();
    const QChar tercera = fraccion[2];
    const QString resto = fraccion.mid(3);
    const bool resto_cero = resto.count('0') == resto.size();
    if (tercera > '5' || (tercera == '5' && !resto_cero))
        ++c;
    else if (tercera == '5' && resto_cero && (c % 2) == 1)
        ++c;
    return negativo ? -c : c;
}

} // namespace

Importe Importe::desde_double(double d) { return centimos(a_centimos(d)); }

Importe Importe::desde_variant(const QVariant &v) {
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QString) {
        auto i = analiza(v.toString());
        return i ? *i : Importe();
    }
    return desde_double(v.toDouble());
}

std::optional<Importe> Importe::analiza(const QString &texto) {
    QString t = texto.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    static const QRegularExpression miles(R"(^-?\d{1,3}(\.\d{3})+(,\d*)?$)");
    static const QRegularExpression simple(R"(^-?\d+([.,]\d*)?$|^-?[.,]\d+$)");
    if (miles.match(t).hasMatch()) {
        t.remove('.');
    } else if (!simple.match(t).hasMatch()) {
        return std::nullopt;
    }
    t.replace(',', '.');
    bool ok = false;
    double d = t.toDouble(&ok);
    if (!ok || std::fabs(d) >= 1e13)
        return std::nullopt;
    return desde_double(d);
}

QString Importe::texto() const {
    const qint64 a = c_ < 0 ? -c_ : c_;
    QString s = QString::number(a / 100);
    const int cent = int(a % 100);
    if (cent != 0) {
        s += ',';
        s += QString::number(cent).rightJustified(2, '0');
        if (s.endsWith('0'))
            s.chop(1);
    }
    return c_ < 0 ? "-" + s : s;
}

QString Importe::texto_moneda() const {
    const qint64 a = c_ < 0 ? -c_ : c_;
    QString entera = QString::number(a / 100);
    for (int i = entera.size() - 3; i > 0; i -= 3)
        entera.insert(i, '.');
    return QString(c_ < 0 ? "-" : "") + entera + "," + QString::number(a % 100).rightJustified(2, '0');
}

QString Importe::sql() const {
    const qint64 a = c_ < 0 ? -c_ : c_;
    QString s = QString::number(a / 100) + "." + QString::number(a % 100).rightJustified(2, '0');
    return c_ < 0 ? "-" + s : s;
}

Importe Importe::por(double factor) const {
    // cents × factor, read as decimal and rounded half-to-even to a whole cent
    return centimos(a_centimos(double(c_) * factor / 100.0));
}

Importe Importe::porcentaje(double pct) const { return por(pct / 100.0); }

Importe Importe::parte(int n) const {
    if (n <= 0)
        return {};
    const qint64 a = c_ < 0 ? -c_ : c_;
    qint64 q = a / n;
    const qint64 r2 = 2 * (a % n);
    if (r2 > n || (r2 == n && q % 2 == 1))
        ++q;
    return centimos(c_ < 0 ? -q : q);
}

double redondea2(double d) { return double(a_centimos(d)) / 100.0; }
