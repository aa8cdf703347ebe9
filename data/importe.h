#pragma once
// Money in exact cents. Computations round half-to-even to two decimals, as the
// program's amounts are always shown and stored with at most two decimals.

#include <QString>
#include <QVariant>
#include <compare>
#include <optional>

class Importe {
public:
    constexpr Importe() = default;
    static constexpr Importe centimos(qint64 c) { Importe i; i.c_ = c; return i; }
    // From a double, reading it as the decimal number it prints as (15 digits),
    // then rounding half-to-even to cents: 0.125 -> 0.12, 2.675 -> 2.68.
    static Importe desde_double(double d);
    // From a stored value (number, text with comma or point, or null → 0).
    static Importe desde_variant(const QVariant &v);
    // What a user typed: "1234,56", "1.234,56", "12.5", "-3". Nothing else.
    static std::optional<Importe> analiza(const QString &texto);

    qint64 en_centimos() const { return c_; }
    double a_double() const { return double(c_) / 100.0; }
    // Plain text with a decimal comma and no trailing zeros: "121,5", "33,33", "7".
    QString texto() const;
    // Two decimals always, with thousands separators: "1.234,50".
    QString texto_moneda() const;
    // For SQL: decimal point, "121.5".
    QString sql() const;

    bool es_cero() const { return c_ == 0; }
    friend constexpr auto operator<=>(Importe a, Importe b) = default;
    friend constexpr Importe operator+(Importe a, Importe b) { return centimos(a.c_ + b.c_); }
    friend constexpr Importe operator-(Importe a, Importe b) { return centimos(a.c_ - b.c_); }
    constexpr Importe operator-() const { return centimos(-c_); }
    Importe &operator+=(Importe o) { c_ += o.c_; return *this; }
    Importe &operator-=(Importe o) { c_ -= o.c_; return *this; }
    // Amount × factor (a percentage / 100, a quantity), rounded half-to-even to cents.
    Importe por(double factor) const;
    // Percentage of the amount: base.porcentaje(21) → 21 % of base, rounded.
    Importe porcentaje(double pct) const;
    // One n-th of the amount, rounded half-to-even to cents (100 / 3 → 33,33).
    Importe parte(int n) const;

private:
    qint64 c_ = 0;
};

// Half-to-even rounding of a decimal value to 2 decimals, returned as a double.
double redondea2(double d);
