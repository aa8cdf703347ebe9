/*
 * Works out VAT amounts and bases in whole cents, using 128-bit intermediates so that cents times
 * hundredths of a percent do not overflow 64 bits. Every division goes through divide_al_par.
 */
#include "received/calculo_factura.h"

#include <cmath>

namespace {

// n / d rounded to the nearest whole number, an exact half to the even one (d > 0).
qint64 divide_al_par(__int128 n, __int128 d) {
    const bool negativo = n < 0;
    if (negativo)
        n = -n;
    // Example: 350 / 100 gives q 3 and r2 100, which equals d, so the odd 3 becomes 4. For 250 /
    // 100, q is 2 and even, so it stays 2.
    __int128 q = n / d;
    const __int128 r2 = 2 * (n % d);
    if (r2 > d || (r2 == d && q % 2 == 1))
        ++q;
    return qint64(negativo ? -q : q);
}

// The percentage in hundredths of a percent: 21 → 2100, 10,5 → 1050.
qint64 centesimas(double pct) { return std::isfinite(pct) ? std::llround(pct * 100.0) : 0; }

} // namespace

Importe cuota_iva(Importe base, double pct) {
    return Importe::centimos(divide_al_par(__int128(base.en_centimos()) * centesimas(pct), 10000));
}

std::optional<Importe> base_de_total(Importe total, Importe retencion, double pct) {
    const qint64 divisor = 10000 + centesimas(pct);
    if (divisor == 0)
        return std::nullopt;
    __int128 n = __int128((total + retencion).en_centimos()) * 10000;
    __int128 d = divisor;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    return Importe::centimos(divide_al_par(n, d));
}

double porcentaje_de_texto(const QString &texto) {
    QString t = texto.trimmed();
    t.replace(',', '.');
    bool ok = false;
    const double pct = t.toDouble(&ok);
    return ok && std::isfinite(pct) ? pct : 0.0;
}
