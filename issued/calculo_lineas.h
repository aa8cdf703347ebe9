#pragma once
// Amounts of issued-invoice lines, computed in exact decimal.
//
// A line amount is quantity × (price − price × discount / 100). A base adds the
// unrounded amounts of its lines and rounds only the sum to cents (an exact half
// goes to the even cent), so three lines of 0,333 make a base of 1 while each
// line shows 0,33. Prices, quantities and discounts count to six decimals,
// percentages (VAT, retention) to four.

#include "data/importe.h"

#include <QString>
#include <QVariant>

// The amount of one line rounded to cents. Null, empty or unreadable values count as 0.
Importe total_linea(const QVariant &precio, const QVariant &cantidad, const QVariant &dto);

// The lines of one base, summed without rounding.
class SumaLineas {
public:
    void agrega(const QVariant &precio, const QVariant &cantidad, const QVariant &dto);
    // The sum rounded to cents.
    Importe base() const;
    // The sum × percentage / 100, rounded to cents.
    Importe iva(const QVariant &porcentaje) const;

private:
    __int128 suma_ = 0;          // in units of 10^-20
    long double aproximada_ = 0; // used only when a value is too large for the exact sum
    bool desbordada_ = false;
};

// A base's total: base + VAT − retention percentage × base / 100, rounded once.
Importe total_base(Importe base, Importe iva, const QVariant &retencion);
// The retention amount: percentage × base / 100, rounded to cents.
Importe importe_retencion(Importe base, const QVariant &retencion);
// A percentage as typed or stored ("15", "15,5", "15.5"); empty or unreadable is 0.
double porcentaje(const QVariant &valor);
