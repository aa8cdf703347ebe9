#pragma once
// The due schedule of an invoice: one due item ('F') per instalment of its payment
// method in pagos_pendientes, and the payment row ('P') of an invoice entered as paid.
// Shared by the received-invoice editor and the issued-invoice save.

#include "data/importe.h"

#include <QDate>
#include <QString>
#include <optional>

struct DatosVencimientos {
    qint64 idfactura = 0;
    qint64 codgeneral = 0;
    QString nombre;          // the party's name as the editor shows it
    QString numfactura;
    QDate fecha;             // invoice date
    Importe total;
    QString forma_pago;      // description; one that matches no method gives one due on the invoice date
    QString tipofactura;     // "recibida" or "emitida"
    // A new invoice marked as paid: a payment row for the whole total, dated that day.
    std::optional<QDate> pagada_el;
    // The issued-invoice save: due items carry "Cobro factura:<num>/<k>" as comment
    // and its collection row has no description.
    bool de_emision = false;
};

// Writes the due items (last instalment first) and the payment row, all or nothing
// (inside the caller's transaction when there is one).
void crea_vencimientos(const DatosVencimientos &d);

// Removes every row (due items and payments) of one invoice.
void borra_vencimientos(qint64 idfactura, const QString &tipofactura);

// True when any payment row exists against the invoice's due items.
bool hay_pagos(qint64 idfactura, const QString &tipofactura);

// "1º Pago de la factura A-17" (received) or "1º Cobro de la factura A-17" (issued).
QString texto_vencimiento(int n, const QString &tipofactura, const QString &numfactura);
