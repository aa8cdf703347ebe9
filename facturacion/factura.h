#pragma once
// An issued invoice as a value: header, lines, the VAT breakdown of its (up to two)
// bases, retention and total. calcula() works the amounts out of the lines; lee()
// and guarda() move the whole invoice between this value and the company database
// (emision_facturas, lineasfac, the VAT-book rows in facturas, pagos_pendientes).
// The editor keeps a draft and hands the value over; the printed invoice and the
// billing records read what guarda() stored.

#include "data/basedatos.h"
#include "data/importe.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>
#include <array>
#include <optional>
#include <stdexcept>

namespace facturacion {

// Invoice types of the billing-record schema: F1 ordinary, F2 simplified, R1–R4
// rectifying an ordinary invoice (by the legal ground), R5 rectifying a simplified one.
enum class TipoFactura { F1, F2, R1, R2, R3, R4, R5 };
QString codigo(TipoFactura t);
TipoFactura tipo_de_codigo(const QString &codigo);
bool es_rectificativa(TipoFactura t);

// How a rectifying invoice corrects the one it rectifies.
enum class Rectificacion { Ninguna, Sustitucion, Diferencias };
QString codigo(Rectificacion r);   // "", "S", "I"
Rectificacion rectificacion_de_codigo(const QString &codigo);

struct Linea {
    qint64 idlinea = 0;          // 0 for a line not stored yet
    int numero = 0;              // "Num.", over both bases
    QString descripcion;
    QVariant precio, cantidad, dto;
    int idiva = 0;               // the VAT type of its base
    Importe importe;             // worked out by calcula(), rounded to cents once
};

struct BaseIva {
    int idtipo = 0;              // VAT type; 0 while none is chosen
    QVariant porcentaje;         // its VAT percentage
    QVariant retencion;          // retention percentage as typed; null for none
    qint64 idfactura_libro = 0;  // its facturas row, 0 while it has none
    // Worked out by calcula():
    bool con_lineas = false;
    Importe base, cuota, importe_retencion, total;
};

struct FacturaEmitida {
    qint64 id = 0;               // emision_facturas.idfactura
    QString nif_emisor, nombre_emisor;
    QString serie;
    QString numero;              // the whole number as printed, series included
    QDate fecha;
    TipoFactura tipo = TipoFactura::F1;
    qint64 codgeneral = 0;
    QString nombre_cliente;
    qint64 idpago = 0;
    QVector<Linea> lineas;
    std::array<BaseIva, 2> bases;
    // Worked out by calcula():
    Importe cuota_total, retencion, total;
    // A new invoice entered as already collected, on that day.
    std::optional<QDate> cobrada_el;
    bool anulada = false;
    // A rectifying invoice: the invoice it rectifies (an issued invoice, or the VAT-book
    // row of one booked without lines) and how.
    Rectificacion rectificacion = Rectificacion::Ninguna;
    qint64 rectificada = 0;
    // A new invoice whose number is the one proposed for its series, not one typed: it gets
    // the next number of the series when it is saved, as another desk may have taken the
    // proposed one meanwhile.
    bool numero_propuesto = false;
    // The stored invoice as it was read for editing (firma()); saving refuses it when
    // another desk has changed or deleted it since. Empty for a new invoice.
    QString firma;
    qint64 rectificada_libro = 0;
};

// Line amounts, each base's base (the sum of its rounded line amounts), VAT quota,
// retention and total, and the invoice's totals. Lines go to the base whose VAT type
// they carry. Returns false when an amount is beyond what the program holds.
bool calcula(FacturaEmitida &f);

// A save refused for a reason the user can act on; what() is the message to show.
class Rechazo : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString texto() const { return QString::fromUtf8(what()); }
};

// The stored invoice, with its firma; throws bd::ErrorBD when it does not exist.
FacturaEmitida lee(bd::Conexion &cn, qint64 id);
// An issued invoice booked without lines (its one VAT-book row, id 0, no lines), for
// its annulment and its rectifying invoice; throws bd::ErrorBD when it does not exist.
FacturaEmitida lee_sin_lineas(bd::Conexion &cn, qint64 idfactura_libro);
// A line from the current row of a recordset on lineasfac (or a table of its columns).
Linea linea_de(const bd::Recordset &rs);
// The lines of a stored invoice, in their order.
QVector<Linea> lee_lineas(bd::Conexion &cn, qint64 id);

// The stored invoice (header and lines) as one text, empty when there is none. With
// bloquea, inside a transaction, its header stays locked on the server until the commit.
QString firma(bd::Conexion &cn, qint64 id, bool bloquea = false);
// "Otro puesto ha cambiado o borrado esta factura...": an invoice saved over another desk's change.
QString texto_cambiada();

// The id a new invoice gets: after every issued invoice and every issued due item.
qint64 siguiente_id(bd::Conexion &cn);
// Ids (of invoices and of VAT-book rows) fit eight digits.
inline constexpr qint64 IdMaximo = 99999999;
// "No se pueden dar de alta más facturas en este ejercicio: ... (99999999)."
QString texto_sin_ids();

// Writes the invoice in one transaction: its lines, one VAT-book row per base with
// lines, the header and the due schedule (and, on its first save, its billing
// record). A new invoice (id 0 or not stored yet) gets an id. Desks saving at once on
// a server take turns, so that ids, numbers and the records' chain stay unique and in
// order; an invoice another desk changed since it was read is refused with
// bd::ErrorConcurrencia. Refuses (Rechazo) an
// invoice with a collection, a number already used, a changed number of a recorded
// invoice, or an amount beyond what the program holds. Nothing is written when it
// throws.
void guarda(bd::Conexion &cn, FacturaEmitida &f);

// Annuls a recorded issued invoice in one transaction: its annulment record, the
// annulled mark on its header and VAT-book rows (the VAT books leave it out) and its
// pending due items removed. Refuses (Rechazo) an invoice already annulled or collected.
void anula(bd::Conexion &cn, qint64 id, const QString &motivo);
// The same for a recorded issued invoice booked without lines, by its VAT-book row.
void anula_sin_lineas(bd::Conexion &cn, qint64 idfactura_libro, const QString &motivo);

// The number the next invoice of a series gets: the highest number of the series with
// one added, keeping its width ("A-2026/0041" → "A-2026/0042"); the first of a new
// series is its name followed by 0001.
QString siguiente_numero(bd::Conexion &cn, const QString &serie);
// The series of the latest issued invoice ('' when none).
QString ultima_serie(bd::Conexion &cn);

// True when any due item of the issued invoice has been collected.
bool cobrada(bd::Conexion &cn, qint64 id);

} // namespace facturacion
