#pragma once
// VAT and totals of an invoice in exact cents, an exact half going to the even cent.
// Percentages count to two decimals (21, 10,5, 5,2, 1,75).

#include "data/importe.h"

#include <QString>
#include <optional>

// pct × base / 100.
Importe cuota_iva(Importe base, double pct);
// The base that gives this total with this VAT and retention: (total + ret) × 100 / (pct + 100).
// Empty when the percentage is -100 (no base can give the total).
std::optional<Importe> base_de_total(Importe total, Importe retencion, double pct);
// A VAT percentage as stored ("21", "10,5", "10.5"); empty or unreadable counts as 0 %.
double porcentaje_de_texto(const QString &texto);
