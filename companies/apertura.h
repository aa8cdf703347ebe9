#pragma once
// What the next fiscal year keeps of the old one: parties, tables and settings whole, no
// invoices, the due items not fully paid with their payments (their entry year set to the
// new one), no billing records but the last link of every issuer's chain.

#include <QString>

namespace apertura {

// The due items paid in full (idpendiente, idfactura, idorden, tipofactura) of the
// pagos_pendientes table named `tabla` ("pagos_pendientes", "viejo.pagos_pendientes"): what
// was paid is added up in cents (a sum of doubles such as 33.33 + 33.33 + 33.34 is not
// exactly 100), an item with no payment counts as paid nothing. These items and their
// payments do not pass to the new year.
QString pagados(const QString &tabla);

// Writes the new year's database file `destino` (which must not exist) from the company
// file `origen`, which is only read: the old file's own schema, version and numbering
// counters, with only the rows the new year keeps. `anyo` is the new year.
// Throws bd::ErrorBD; the half-written file is then the caller's to remove.
void construye(const QString &origen, const QString &destino, int anyo);

} // namespace apertura
