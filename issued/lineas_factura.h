#pragma once
// Numbering and typing rules of the lines of an issued invoice. Line numbers run
// over the whole invoice, across both VAT bases.

#include <QString>

// What a column of the lines grid accepts while it is typed in.
enum class ColumnaLinea { Numero, Importe, Libre };

// Key filter of a lines-grid cell: the character that goes through, or 0 to drop it.
// "Num." takes digits; price, quantity and discount take digits, one decimal comma
// (a full stop becomes one, never first) and a leading minus sign. Backspace, Enter,
// Tab and Escape always pass.
int filtra_tecla_linea(ColumnaLinea columna, int tecla, const QString &texto_actual);

// The number a line added at the end of the invoice takes: the highest + 1, or 1.
int siguiente_linea(qint64 idfactura);

enum class Hueco { Abre, Cierra };
// Opens a place at a number (that line and the ones after it move down one) or
// closes the place a line leaves (the ones after it move up one).
void mueve_lineas(qint64 idfactura, int posicion, Hueco hueco);
