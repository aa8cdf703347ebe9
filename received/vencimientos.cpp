#include "received/vencimientos.h"
#include "data/declaraciones.h"

QString texto_vencimiento(int n, const QString &tipofactura, const QString &numfactura) {
    return QString::number(n) + (tipofactura == "recibida" ? "º Pago de la factura " : "º Cobro de la factura ") +
           numfactura;
}

void crea_vencimientos(const DatosVencimientos &d) {
    const qint64 idpago = id_formapago(d.forma_pago);
    // A method whose first offset is 0 (or no method) still owes the total: one due item.
    const int n = std::max(1, num_vencimientos(idpago));
    const Importe plazo = d.total.parte(n);

    static const QString insertar =
        "insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura, codgeneral, nombre, numfactura, "
        "idpago, fecha, vencimiento, cantidad, descripcion, comentario, asiento) "
        "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

    bd::Transaccion t(conexion);
    QDate vencimiento1 = d.fecha;
    for (int i = n; i >= 1; --i) {
        const QDate vence = d.fecha.addDays(dias_vencimiento(i, idpago));
        if (i == 1)
            vencimiento1 = vence;
        const QVariant comentario =
            d.de_emision ? QVariant("Cobro factura:" + d.numfactura + "/" + QString::number(i)) : QVariant();
        conexion.execute(insertar, {d.idfactura, i, "F", d.tipofactura, d.codgeneral, d.nombre, d.numfactura, idpago,
                                    d.fecha, vence, plazo.a_double(), texto_vencimiento(i, d.tipofactura, d.numfactura),
                                    comentario, QVariant()});
    }
    if (d.pagada_el) {
        const QVariant descripcion =
            d.de_emision ? QVariant(QStringLiteral("")) : QVariant(texto_vencimiento(1, d.tipofactura, d.numfactura));
        conexion.execute(insertar, {d.idfactura, 1, "P", d.tipofactura, d.codgeneral, d.nombre, d.numfactura, idpago,
                                    *d.pagada_el, vencimiento1, d.total.a_double(), descripcion, QVariant(), 1});
    }
    t.confirma();
}

void borra_vencimientos(qint64 idfactura, const QString &tipofactura) {
    conexion.execute("delete from pagos_pendientes where idfactura = ? and tipofactura = ?", {idfactura, tipofactura});
}

bool hay_pagos(qint64 idfactura, const QString &tipofactura) {
    return conexion
        .escalar("select count(*) from pagos_pendientes where idfactura = ? and tipofactura = ? and tipo = 'P'",
                 {idfactura, tipofactura})
        .toLongLong() > 0;
}
