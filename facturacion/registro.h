#pragma once
// Where the invoicing core meets the billing records: the "registro de alta" of an
// issued invoice's first save and the "registro de anulación" of its annulment, both
// written by the caller's open transaction. With the company's VERI*FACTU mode off
// nothing is recorded and invoices stay editable.

#include "data/basedatos.h"
#include "facturacion/factura.h"

#include <QDate>
#include <QString>

namespace facturacion {

// Has the issued invoice (emision_facturas id) a billing record? Then it is never
// changed again: it is corrected by a rectifying invoice or annulled.
bool registrada(bd::Conexion &cn, qint64 id);
// The same for an issued invoice booked without lines (only its VAT-book row), by its number and date.
bool registrada(bd::Conexion &cn, const QString &numero, const QDate &fecha);

// Why a list does not delete a recorded invoice: it is annulled or rectified instead.
QString texto_registrada_no_se_borra();

// The alta of an invoice being issued, inside the caller's transaction. A refusal of
// the records layer comes back as a Rechazo.
void registra_alta(bd::Conexion &cn, const FacturaEmitida &f);
// The alta of an issued invoice booked without lines: one VAT rate.
void registra_alta_sin_lineas(bd::Conexion &cn, const QString &numero, const QDate &fecha, qint64 codgeneral,
                              int idtipoiva, Importe base, Importe cuota);
// The annulment of an issued invoice, inside the caller's transaction.
void registra_anulacion(bd::Conexion &cn, qint64 idfactura, const QString &numero, const QDate &fecha,
                        const QString &motivo);

} // namespace facturacion
