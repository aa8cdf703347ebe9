#pragma once
// Statements, selection formulas and small rules of the collections and payments
// screen, kept apart from the window so that each can be checked on its own.

#include "data/importe.h"

#include <QDate>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <optional>

// Collections: due items of issued invoices. Payments: due items of received ones.
enum class ModoCobros { Cobros, Pagos };
enum class OpcionListado { Todos, Pendientes, Recibos };

// 'emitida' or 'recibida'.
QString tipofactura_de(ModoCobros modo);

// ---- record sources of the two grids
// Every due item of the mode.
QString sql_vencimientos(ModoCobros modo);
// The payments grid when the dues grid is empty: every payment in collections mode
// (of both kinds), the received invoices' payments in payments mode.
QString sql_pagos_sin_vencimientos(ModoCobros modo);
// The payments of one due item.
QString sql_pagos_de(qint64 idfactura, qint64 idorden, const QString &tipofactura);

// The search panel. Codes are numbers already parsed; the invoice number is any text.
struct FiltroCobros {
    QString numero;                   // invoice number as the user sees it; empty: any
    std::optional<qint64> codgeneral; // party
    std::optional<qint64> idpago;     // payment method
    bool con_fechas = true;           // leaving the number box searches every date
    QDate desde, hasta;               // due dates, both included
};
// The dues of the mode that pass the filter. An invoice number is looked for in the
// invoice's own header: Emision_facturas for issued invoices (or the facturas row of
// an issued invoice booked without lines), facturas for received ones.
QString sql_filtro(ModoCobros modo, const FiltroCobros &filtro);

// ---- listings
// The template of an option in a mode; receipts exist for collections only, so in
// payments mode they fall back to the full listing.
QString plantilla_listado(OpcionListado opcion, ModoCobros modo);
// One term per party code of the listed due items, each code once, in order of
// appearance; empty when there is none.
QString sentencia_gen(const QVariantList &codigos);
QString sentencia_pend(const QVariantList &codigos);
// The payment rows chosen for receipts; rows without an id are skipped.
QString sentencia_recibos(const QVariantList &idpendientes);

// ---- dates of the search panel
// First and last day of the month of a date.
QPair<QDate, QDate> rango_mes(const QDate &dia);
// 1 January and 31 December of the year of a date.
QPair<QDate, QDate> rango_anyo(const QDate &dia);

// ---- the amount box
// Key filter of the amount: a point becomes a comma; a comma needs digits before it
// and only one; a minus sign only in an empty box; otherwise digits and backspace.
// `texto` is what stays in the box besides the key (the selection is replaced).
// Returns the resulting key, 0 when refused.
int filtro_cantidad(int tecla, const QString &texto);

// ---- paid amounts
// What has been paid against each due item, in exact cents. Painting a row reads it
// from here; the sums are read a window of invoices at a time (one grouped query for
// the rows around the one painted) and kept until the next write.
class PagadoPorVencimiento {
public:
    // Reads the sums of every due item of these invoices (one query per 500 invoices).
    void carga(const QList<qint64> &idfacturas, const QString &tipofactura);
    // True when the sums of that invoice were read (a due item without payments included).
    bool conocida(qint64 idfactura, const QString &tipofactura) const;
    // Reads again the sum of one due item (after recording or cancelling a payment).
    void recarga(qint64 idfactura, qint64 idorden, const QString &tipofactura);
    Importe pagado(qint64 idfactura, qint64 idorden, const QString &tipofactura) const;
    void vacia();
    int facturas_leidas() const { return int(conocidas_.size()); }

private:
    struct Clave {
        qint64 idfactura;
        qint64 idorden;
        bool emitida;
        friend bool operator==(const Clave &, const Clave &) = default;
        friend size_t qHash(const Clave &c, size_t semilla = 0) {
            return qHashMulti(semilla, c.idfactura, c.idorden, c.emitida);
        }
    };
    static Clave clave(qint64 idfactura, qint64 idorden, const QString &tipofactura);
    QHash<Clave, qint64> sumas_;
    QSet<QPair<qint64, bool>> conocidas_;
};

// The header of the invoice a due item belongs to, for the invoice panel.
struct CabeceraFactura {
    bool hallada = false;
    Importe base, iva, total;
    qint64 idpago = 0;
};
// Issued invoices read their own header (Emision_facturas, both bases added), or the
// facturas row of an issued invoice booked without lines; received ones read facturas.
CabeceraFactura cabecera_factura(qint64 idfactura, const QString &tipofactura, const QString &numfactura);
