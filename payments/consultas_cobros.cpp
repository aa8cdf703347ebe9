/*
 * Builds the SQL text and report selection formulas for the collections and payments window from a
 * mode and a search filter, and caches what has been paid against each due item. Due items are
 * pagos_pendientes rows of tipo 'F', and payments are rows of tipo 'P' with the same idfactura and
 * idorden. The tipofactura value 'emitida' or 'recibida' separates the two modes.
 * PagadoPorVencimiento is filled a block of invoices at a time by carga, corrected one due item at
 * a time by recarga after a write, and read by pagado. cabecera_factura finds the header of a due
 * item's invoice in Emision_facturas or facturas.
 */
#include "payments/consultas_cobros.h"

#include "data/declaraciones.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The date is written month first between # marks; day 5 of month 3 gives #03/05/yyyy#, with the
// four-digit year.
QString fecha_filtro(const QDate &d) { return "#" + d.toString("MM/dd/yyyy") + "#"; }

// Case is ignored, so "Emitida" counts as issued; any other text, the empty string included,
// counts as received.
bool emitida(const QString &tipofactura) { return tipofactura.compare("emitida", Qt::CaseInsensitive) == 0; }

// The columns of a due item when the statement joins its invoice.
const char *const columnas_join =
    "SELECT pp.idpendiente as idpendiente,pp.idfactura as idfactura,pp.idorden as idorden,"
    "pp.numfactura as numfactura,pp.nombre as nombre,pp.tipo as tipo,pp.codgeneral as codgeneral,"
    "pp.idpago as idpago,pp.fecha as fecha,pp.cantidad as cantidad,pp.vencimiento as vencimiento,"
    "pp.tipofactura as tipofactura,pp.descripcion as descripcion,pp.comentario as comentario,"
    "pp.asiento as asiento from pagos_pendientes pp ";

// The typed number is quoted by bd::comillas and compared with the invoice header's number, not
// only with the due item's own copy.
QString con_numero(ModoCobros modo, const FiltroCobros &f) {
    const QString numero = bd::comillas(f.numero);
    QString sql = columnas_join;
    QString por_numero;
    if (modo == ModoCobros::Cobros) {
        // The issued invoice's own header: its Emision_facturas row, or the facturas row
        // of one booked without lines. The due item's copy of the number tells which.
        sql += "LEFT JOIN Emision_facturas e on e.idfactura = pp.idfactura and e.numfactura = pp.numfactura "
               "LEFT JOIN facturas f on f.Idfactura = pp.idfactura and f.Tipo = 'emitida' "
               "and f.Numfactura = pp.numfactura ";
        // Both joins are LEFT joins, so a due item matches when either header carries the number;
        // a due item with no header at all never matches.
        por_numero = "(e.numfactura=" + numero + " or f.Numfactura=" + numero + ")";
    } else {
        // In payments mode the join is INNER, so due items whose invoice has no facturas row are
        // dropped.
        sql += "INNER JOIN facturas f on pp.idfactura = f.Idfactura ";
        por_numero = "f.Numfactura=" + numero;
    }
    sql += "where ";
    // con_fechas is false when the number box is left, so a number typed there finds its invoice
    // at any due date.
    if (f.con_fechas)
        sql += "pp.vencimiento>=" + fecha_filtro(f.desde) + " and pp.vencimiento<=" + fecha_filtro(f.hasta) + " and ";
    sql += "pp.tipo='F' and " + por_numero;
    if (f.codgeneral)
        sql += " and pp.codgeneral = " + QString::number(*f.codgeneral);
    if (f.idpago)
        sql += " and pp.idpago=" + QString::number(*f.idpago);
    sql += " and pp.tipofactura = '" + tipofactura_de(modo) + "'";
    // With dates the rows follow invoice id; without dates they follow the number, so one
    // invoice's dues stay together.
    sql += f.con_fechas ? " order by pp.idfactura,pp.idorden" : " order by pp.numfactura,pp.idorden";
    return sql;
}

// Without a number the date range is always applied; the party and the payment method are added
// only when given, and the mode's tipofactura comes last.
QString sin_numero(ModoCobros modo, const FiltroCobros &f) {
    const QString fechas = "vencimiento>=" + fecha_filtro(f.desde) + " and vencimiento<=" + fecha_filtro(f.hasta);
    QString sql;
    if (modo == ModoCobros::Cobros) {
        sql = f.codgeneral ? "select * from pagos_pendientes where codgeneral=" + QString::number(*f.codgeneral) + " and " +
                                 fechas + " and tipo='F'"
                           : "select * from pagos_pendientes where " + fechas + " and tipo='F' ";
    } else {
        sql = f.codgeneral ? "select * from pagos_pendientes where codgeneral =" + QString::number(*f.codgeneral) + " and " +
                                 fechas + " and tipo='F'"
                           : "select * from pagos_pendientes where " + fechas + " and tipo='F'";
    }
    if (f.idpago)
        sql += " and idpago=" + QString::number(*f.idpago);
    return sql + " and tipofactura = '" + tipofactura_de(modo) + "' order by idfactura,idorden";
}

// The codes of a list of values, each once, in order; values that are no whole number are left out.
QStringList codigos_unicos(const QVariantList &valores) {
    QStringList r;
    QSet<qint64> vistos;
    for (const QVariant &v : valores) {
        // Null or invalid values are skipped before parsing, so empty cells of a grid add nothing.
        if (v.isNull() || !v.isValid())
            continue;
        bool ok = false;
        // Text is trimmed and parsed, so 7, "7" and " 7 " all give code 7 and count once; for
        // example 7, "3", 7, null, "x" give "7", "3".
        const qint64 c = v.toString().trimmed().toLongLong(&ok);
        if (!ok || vistos.contains(c))
            continue;
        vistos.insert(c);
        r << QString::number(c);
    }
    return r;
}

} // namespace

QString tipofactura_de(ModoCobros modo) { return modo == ModoCobros::Cobros ? "emitida" : "recibida"; }

QString sql_vencimientos(ModoCobros modo) {
    return "SELECT * from pagos_pendientes where tipo='F' and tipofactura = '" + tipofactura_de(modo) +
           "' order by idfactura,idorden";
}

// In collections mode there is no tipofactura condition, so payments of received invoices show as
// well.
QString sql_pagos_sin_vencimientos(ModoCobros modo) {
    return modo == ModoCobros::Cobros
               ? "SELECT * from pagos_pendientes where tipo='P' order by idfactura,idorden"
               : "SELECT * from pagos_pendientes where tipo='P' and tipofactura = 'recibida' order by idfactura,idorden";
}

QString sql_pagos_de(qint64 idfactura, qint64 idorden, const QString &tipofactura) {
    return "select * from pagos_pendientes where idfactura=" + QString::number(idfactura) +
           " and tipo='P' and idorden=" + QString::number(idorden) + " and tipofactura=" + bd::comillas(tipofactura);
}

QString sql_filtro(ModoCobros modo, const FiltroCobros &filtro) {
    // An empty number picks sin_numero, which always applies the dates; con_fechas matters only
    // when a number is given.
    return filtro.numero.isEmpty() ? sin_numero(modo, filtro) : con_numero(modo, filtro);
}

QString plantilla_listado(OpcionListado opcion, ModoCobros modo) {
    const bool cobros = modo == ModoCobros::Cobros;
    switch (opcion) {
    case OpcionListado::Pendientes:
        return cobros ? "pendientescobro.rpt" : "pendientespago.rpt";
    case OpcionListado::Recibos:
        if (cobros)
            return "reciboss.rpt";
        break;
    case OpcionListado::Todos:
        break;
    }
    return cobros ? "todoscobro.rpt" : "todospago.rpt";
}

QString sentencia_gen(const QVariantList &codigos) {
    const QStringList c = codigos_unicos(codigos);
    if (c.isEmpty())
        return {};
    // Codes 4, 9, 4 give "({generales.codgeneral}=4 or {generales.codgeneral}=9)"; the empty
    // result lets the caller refuse to print.
    return "({generales.codgeneral}=" + c.join(" or {generales.codgeneral}=") + ")";
}

// The same formula as sentencia_gen; the two options differ only in the template that
// plantilla_listado picks.
QString sentencia_pend(const QVariantList &codigos) { return sentencia_gen(codigos); }

QString sentencia_recibos(const QVariantList &idpendientes) {
    const QStringList ids = codigos_unicos(idpendientes);
    if (ids.isEmpty())
        return {};
    // Each unique payment id becomes one idpendiente term, joined by "or", followed by the tipo
    // 'P' term.
    return "({pagos_pendientes.idpendiente}= " + ids.join(" or {pagos_pendientes.idpendiente}=") +
           " and {pagos_pendientes.tipo}= 'P')";
}

QPair<QDate, QDate> rango_mes(const QDate &dia) {
    const QDate primero(dia.year(), dia.month(), 1);
    // The last day is the first of the next month minus one day, so QDate supplies the month
    // length: February of a leap year ends on day 29.
    return {primero, primero.addMonths(1).addDays(-1)};
}

QPair<QDate, QDate> rango_anyo(const QDate &dia) { return {QDate(dia.year(), 1, 1), QDate(dia.year(), 12, 31)}; }

int filtro_cantidad(int tecla, const QString &texto) {
    // A point is turned into a comma first, so both separators then follow the comma rule.
    if (tecla == '.')
        tecla = ',';
    if (tecla == ',')
        return (!texto.isEmpty() && !texto.contains(',')) ? tecla : 0;
    if (tecla == '-')
        return texto.isEmpty() ? tecla : 0;
    if (tecla == TeclaRetroceso || (tecla >= '0' && tecla <= '9'))
        return tecla;
    return 0;
}

// ---------------------------------------------------------------- paid amounts

PagadoPorVencimiento::Clave PagadoPorVencimiento::clave(qint64 idfactura, qint64 idorden, const QString &tipofactura) {
    // The key keeps only whether the type is issued, so any text other than "emitida" falls into
    // the received slot.
    return {idfactura, idorden, emitida(tipofactura)};
}

void PagadoPorVencimiento::carga(const QList<qint64> &idfacturas, const QString &tipofactura) {
    const bool es_emitida = emitida(tipofactura);
    QList<qint64> pendientes;
    QSet<qint64> vistas;
    for (qint64 id : idfacturas)
        if (!conocidas_.contains({id, es_emitida}) && !vistas.contains(id)) {
            vistas.insert(id);
            pendientes << id;
        }
    // The ids are written into the IN list itself, so each statement carries at most 500; 1200 new
    // ids take queries of 500, 500 and 200.
    constexpr int bloque = 500;
    for (int i = 0; i < pendientes.size(); i += bloque) {
        const QList<qint64> ids = pendientes.mid(i, bloque);
        QStringList lista;
        for (qint64 id : ids)
            lista << QString::number(id);
        QSqlQuery q(conexion.db());
        q.setForwardOnly(true);
        // Sums of whole cents: exact whatever the number of payments. "+tipo" keeps the
        // engine on the invoice index, which reads only these invoices' rows.
        q.prepare(bd::traduce_sql("select idfactura, idorden, sum(cast(round(cantidad*100) as integer)) from "
                                  "pagos_pendientes where +tipo='P' and tipofactura=? and idfactura in (" +
                                      lista.join(',') + ") group by idfactura, idorden",
                                  conexion.motor()));
        q.addBindValue(tipofactura);
        if (!q.exec())
            throw bd::ErrorBD(q.lastError().nativeErrorCode().toInt(), q.lastError().text());
        // Only due items that have payments get a sum; due items with none are absent, and pagado
        // reads them as 0.
        while (q.next())
            sumas_.insert({q.value(0).toLongLong(), q.value(1).toLongLong(), es_emitida}, q.value(2).toLongLong());
        // Each invoice of the block is marked as read once its query has run, including those
        // without payments, so conocida prevents a second read. When exec throws, that block stays
        // unread while earlier blocks stay recorded.
        for (qint64 id : ids)
            conocidas_.insert({id, es_emitida});
    }
}

bool PagadoPorVencimiento::conocida(qint64 idfactura, const QString &tipofactura) const {
    return conocidas_.contains({idfactura, emitida(tipofactura)});
}

void PagadoPorVencimiento::vacia() {
    sumas_.clear();
    conocidas_.clear();
}

void PagadoPorVencimiento::recarga(qint64 idfactura, qint64 idorden, const QString &tipofactura) {
    // An invoice not yet read is read whole by carga, which covers this due item too.
    if (!conocida(idfactura, tipofactura)) {
        carga({idfactura}, tipofactura);
        return;
    }
    // For an invoice already read only this due item is summed again; a null sum, meaning no
    // payments are left, removes the key so pagado gives 0.
    const QVariant v = conexion.escalar("select sum(cast(round(cantidad*100) as integer)) from pagos_pendientes "
                                        "where tipo='P' and idfactura=? and idorden=? and tipofactura=?",
                                        {idfactura, idorden, tipofactura});
    const Clave c = clave(idfactura, idorden, tipofactura);
    if (v.isNull() || !v.isValid())
        sumas_.remove(c);
    else
        sumas_.insert(c, v.toLongLong());
}

Importe PagadoPorVencimiento::pagado(qint64 idfactura, qint64 idorden, const QString &tipofactura) const {
    // A key not in sumas_ reads as 0 cents.
    return Importe::centimos(sumas_.value(clave(idfactura, idorden, tipofactura), 0));
}

// ---------------------------------------------------------------- invoice header

CabeceraFactura cabecera_factura(qint64 idfactura, const QString &tipofactura, const QString &numfactura) {
    // hallada stays false and the amounts stay at their defaults when no query finds a row.
    CabeceraFactura c;
    const QString id = QString::number(idfactura);
    auto lee_facturas = [&c](const QString &sql) {
        bd::Recordset rs(sql, conexion, bd::Cursor::SoloAvance);
        if (rs.EOF_())
            return false;
        c.hallada = true;
        c.base = Importe::desde_variant(rs.valor("Baseimp"));
        c.iva = Importe::desde_variant(rs.valor("IVA"));
        c.total = Importe::desde_variant(rs.valor("Total"));
        c.idpago = rs.valor("idpago").toLongLong();
        return true;
    };
    // A received invoice is looked up in facturas by id alone.
    if (!emitida(tipofactura)) {
        lee_facturas("select * from facturas where idfactura=" + id);
        return c;
    }
    auto lee_emision = [&c](const QString &sql) {
        bd::Recordset rs(sql, conexion, bd::Cursor::SoloAvance);
        if (rs.EOF_())
            return false;
        c.hallada = true;
        // The header of an issued invoice has two bases and two VAT amounts, which are added; the
        // total is taken as stored.
        c.base = Importe::desde_variant(rs.valor("Baseimp1")) + Importe::desde_variant(rs.valor("Baseimp2"));
        c.iva = Importe::desde_variant(rs.valor("iva1")) + Importe::desde_variant(rs.valor("iva2"));
        c.total = Importe::desde_variant(rs.valor("total"));
        c.idpago = rs.valor("idpago").toLongLong();
        return true;
    };
    const QString numero = bd::comillas(numfactura);
    // The search order for an issued invoice is: Emision_facturas by id and number, then the
    // issued facturas row by id and number, then Emision_facturas by id alone.
    if (lee_emision("select * from Emision_facturas where idfactura=" + id + " and numfactura=" + numero))
        return c;
    if (lee_facturas("select * from facturas where idfactura=" + id + " and Tipo='emitida' and Numfactura=" + numero))
        return c;
    lee_emision("select * from Emision_facturas where idfactura=" + id);
    return c;
}
