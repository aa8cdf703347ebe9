#include "facturacion/factura.h"
#include "data/declaraciones.h"
#include "facturacion/calculo.h"
#include "facturacion/registro.h"
#include "facturacion/vencimientos.h"

#include <QRegularExpression>
#include <algorithm>

namespace facturacion {

namespace {

// The VAT-book rows that belong to no issued invoice with lines.
const char *const kSinLineas = "idfactura not in (select coalesce(idfactura1,0) from emision_facturas union "
                               "select coalesce(idfactura2,0) from emision_facturas)";

const char *const kCodigos[] = {"F1", "F2", "R1", "R2", "R3", "R4", "R5"};

QVariant nulo_si_cero(qint64 v) { return v == 0 ? QVariant() : QVariant(v); }
// Text columns that hold '' rather than null (a null QString binds as null).
QVariant texto(const QString &t) { return t.isNull() ? QVariant(QStringLiteral("")) : QVariant(t); }

// The percentage of a VAT type, null when the type does not exist.
QVariant porcentaje_tipo(bd::Conexion &cn, int idtipo) {
    if (idtipo == 0)
        return {};
    return cn.escalar("select iva from tipoiva where idtipo=?", {idtipo});
}

qint64 siguiente_id_libro(bd::Conexion &cn) {
    // The ids of VAT-book rows follow both the invoices and every due item.
    const qint64 facturas = cn.escalar("select max(idfactura) from facturas").toLongLong();
    const qint64 pendientes = cn.escalar("select max(idfactura) from pagos_pendientes").toLongLong();
    return std::max(facturas, pendientes) + 1;
}

void guarda_lineas(bd::Conexion &cn, const FacturaEmitida &f) {
    cn.execute("delete from lineasfac where idfactura=?", {f.id});
    for (const Linea &l : f.lineas) {
        const QVariantList valores{f.id,  l.numero, l.descripcion, l.precio, l.cantidad,
                                   l.dto, l.idiva,  l.importe.a_double()};
        // A new line leaves its id to the engine: a server's identity column takes no null.
        if (l.idlinea == 0)
            cn.execute("insert into lineasfac (idfactura, linea, Descripcion, precio, cantidad, dto, idiva, total) "
                       "values (?,?,?,?,?,?,?,?)",
                       valores);
        else
            cn.execute("insert into lineasfac (idlinea, idfactura, linea, Descripcion, precio, cantidad, dto, idiva, "
                       "total) values (?,?,?,?,?,?,?,?,?)",
                       QVariantList{l.idlinea} + valores);
    }
}

void guarda_libro(bd::Conexion &cn, FacturaEmitida &f) {
    qint64 siguiente = siguiente_id_libro(cn);
    for (BaseIva &b : f.bases) {
        const bool existe =
            b.idfactura_libro != 0 &&
            cn.escalar("select idfactura from facturas where idfactura=?", {b.idfactura_libro}).isValid();
        if (!b.con_lineas) {
            // A base left without lines leaves the VAT books too.
            if (existe)
                cn.execute("delete from facturas where idfactura=?", {b.idfactura_libro});
            b.idfactura_libro = 0;
            continue;
        }
        const QVariant retencion = b.retencion.isNull() ? QVariant() : QVariant(b.importe_retencion.a_double());
        const QVariantList columnas{f.numero,       f.codgeneral,        f.fecha,        b.base.a_double(),
                                    b.idtipo,       f.idpago,            b.cuota.a_double(), b.total.a_double(),
                                    retencion,      int(f.anulada)};
        if (existe) {
            cn.execute("update facturas set numfactura=?, codgeneral=?, fecha=?, Baseimp=?, idtipoiva=?, idpago=?, "
                       "iva=?, total=?, retencion=?, anulada=?, cuenta=0 where idfactura=?",
                       QVariantList(columnas) << b.idfactura_libro);
            continue;
        }
        if (siguiente > IdMaximo)
            throw Rechazo(texto_sin_ids().toStdString());
        cn.execute("insert into facturas (numfactura, codgeneral, fecha, Baseimp, idtipoiva, idpago, iva, total, "
                   "retencion, anulada, idfactura, tipo, asiento, cuenta) values (?,?,?,?,?,?,?,?,?,?,?,'emitida',1,0)",
                   QVariantList(columnas) << siguiente);
        b.idfactura_libro = siguiente++;
    }
}

void guarda_cabecera(bd::Conexion &cn, const FacturaEmitida &f, bool nueva) {
    QVariantList v{f.idpago, f.numero, texto(f.serie), f.codgeneral, f.fecha};
    for (const BaseIva &b : f.bases)
        v << b.base.a_double() << b.cuota.a_double() << b.total.a_double() << b.idtipo
          << (b.retencion.isNull() ? QVariant() : QVariant(porcentaje(b.retencion)))
          << nulo_si_cero(b.idfactura_libro);
    v << f.total.a_double() << codigo(f.tipo) << nulo_si_cero(f.rectificada) << nulo_si_cero(f.rectificada_libro)
      << texto(codigo(f.rectificacion)) << int(f.anulada) << f.id;
    if (nueva)
        cn.execute("insert into emision_facturas (idpago, numfactura, serie, codgeneral, fecha, "
                   "Baseimp1, iva1, total1, idtipoiva1, retencion1, idfactura1, "
                   "Baseimp2, iva2, total2, idtipoiva2, retencion2, idfactura2, "
                   "total, tipo_factura, rectificada, rectificada_libro, tipo_rectificacion, anulada, idfactura, "
                   "cuenta1, cuenta2, contabilizada, tipo) "
                   "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,0,0,0,'emitida')",
                   v);
    else
        cn.execute("update emision_facturas set idpago=?, numfactura=?, serie=?, codgeneral=?, fecha=?, "
                   "Baseimp1=?, iva1=?, total1=?, idtipoiva1=?, retencion1=?, idfactura1=?, "
                   "Baseimp2=?, iva2=?, total2=?, idtipoiva2=?, retencion2=?, idfactura2=?, "
                   "total=?, tipo_factura=?, rectificada=?, rectificada_libro=?, tipo_rectificacion=?, anulada=?, "
                   "cuenta1=0, cuenta2=0, contabilizada=0, tipo='emitida' where idfactura=?",
                   v);
}

// Who issues the invoice and the customer's name, as the printed invoice shows them.
void nombres(bd::Conexion &cn, FacturaEmitida &f) {
    f.nombre_cliente = cn.escalar("select nombre from generales where codgeneral=?", {f.codgeneral}).toString().toUpper();
    f.nif_emisor = cn.escalar("select cif from empresas").toString().trimmed().toUpper();
    f.nombre_emisor = cn.escalar("select nombre from empresas").toString().trimmed();
}

// The annulment of an issued invoice however it was booked: its record, the annulled
// mark on its VAT-book rows and its pending due items (those of id `vencimientos`) gone.
void anula_factura(bd::Conexion &cn, const FacturaEmitida &f, qint64 vencimientos, const QString &motivo) {
    if (f.anulada)
        throw Rechazo("La factura ya está anulada.");
    if (hay_pagos(cn, vencimientos, "emitida"))
        throw Rechazo("La factura tiene cobros: no puede anularse. Corríjala con una factura rectificativa.");
    registra_anulacion(cn, f.id, f.numero, f.fecha, motivo);
    for (const BaseIva &b : f.bases)
        if (b.idfactura_libro != 0)
            cn.execute("update facturas set anulada=1, motivo_anulacion=? where idfactura=?",
                       {texto(motivo), b.idfactura_libro});
    // Nothing is owed on an annulled invoice.
    borra_vencimientos(cn, vencimientos, "emitida");
}

} // namespace

QString codigo(TipoFactura t) { return kCodigos[int(t)]; }

TipoFactura tipo_de_codigo(const QString &c) {
    for (int i = 0; i < 7; ++i)
        if (c.compare(kCodigos[i], Qt::CaseInsensitive) == 0)
            return TipoFactura(i);
    return TipoFactura::F1;
}

bool es_rectificativa(TipoFactura t) { return t >= TipoFactura::R1; }

QString codigo(Rectificacion r) {
    switch (r) {
    case Rectificacion::Sustitucion:
        return "S";
    case Rectificacion::Diferencias:
        return "I";
    case Rectificacion::Ninguna:
        break;
    }
    return {};
}

Rectificacion rectificacion_de_codigo(const QString &c) {
    if (c == "S")
        return Rectificacion::Sustitucion;
    if (c == "I")
        return Rectificacion::Diferencias;
    return Rectificacion::Ninguna;
}

bool calcula(FacturaEmitida &f) {
    bool cabe_todo = true;
    for (BaseIva &b : f.bases) {
        b.con_lineas = false;
        b.base = Importe();
    }
    for (Linea &l : f.lineas) {
        const auto importe = importe_linea(l.precio, l.cantidad, l.dto);
        cabe_todo = cabe_todo && importe.has_value();
        l.importe = importe.value_or(Importe());
        for (BaseIva &b : f.bases)
            if (b.idtipo != 0 && b.idtipo == l.idiva) {
                b.con_lineas = true;
                b.base += l.importe;
                break;
            }
    }
    f.cuota_total = f.retencion = f.total = Importe();
    for (BaseIva &b : f.bases) {
        b.cuota = b.idtipo == 0 ? Importe() : cuota_iva(b.base, b.porcentaje);
        b.importe_retencion = importe_retencion(b.base, b.retencion);
        b.total = b.base + b.cuota - b.importe_retencion;
        cabe_todo = cabe_todo && cabe(b.base) && cabe(b.total);
        f.cuota_total += b.cuota;
        f.retencion += b.importe_retencion;
        f.total += b.total;
    }
    return cabe_todo && cabe(f.total);
}

QVector<Linea> lee_lineas(bd::Conexion &cn, qint64 id) {
    QVector<Linea> r;
    bd::Recordset rs("select * from lineasfac where idfactura=" + QString::number(id) + " order by linea, idlinea",
                     cn, bd::Cursor::SoloAvance);
    for (; !rs.EOF_(); rs.MoveNext())
        r << linea_de(rs);
    return r;
}

Linea linea_de(const bd::Recordset &rs) {
    Linea l;
    l.idlinea = rs.valor("idlinea").toLongLong();
    l.numero = rs.valor("linea").toInt();
    l.descripcion = rs.texto("Descripcion");
    l.precio = rs.valor("precio");
    l.cantidad = rs.valor("cantidad");
    l.dto = rs.valor("dto");
    l.idiva = rs.valor("idiva").toInt();
    // What was stored stands: older invoices keep their amounts.
    l.importe = Importe::desde_variant(rs.valor("total"));
    return l;
}

FacturaEmitida lee(bd::Conexion &cn, qint64 id) {
    bd::Recordset rs("select * from emision_facturas where idfactura=" + QString::number(id), cn,
                     bd::Cursor::SoloAvance);
    if (rs.EOF_())
        throw bd::ErrorBD(bd::ErrorSinFila, "La factura ya no existe.");
    FacturaEmitida f;
    f.id = id;
    f.serie = rs.texto("serie");
    f.numero = rs.texto("numfactura");
    f.fecha = rs.fecha("fecha");
    f.tipo = tipo_de_codigo(rs.texto("tipo_factura"));
    f.codgeneral = rs.valor("codgeneral").toLongLong();
    f.idpago = rs.valor("idpago").toLongLong();
    f.anulada = rs.valor("anulada").toInt() != 0;
    f.rectificacion = rectificacion_de_codigo(rs.texto("tipo_rectificacion"));
    f.rectificada = rs.valor("rectificada").toLongLong();
    f.rectificada_libro = rs.valor("rectificada_libro").toLongLong();
    for (int i = 0; i < 2; ++i) {
        const QString n = QString::number(i + 1);
        BaseIva &b = f.bases[i];
        b.idtipo = rs.valor("idtipoiva" + n).toInt();
        b.porcentaje = porcentaje_tipo(cn, b.idtipo);
        b.retencion = rs.valor("retencion" + n);
        b.idfactura_libro = rs.valor("idfactura" + n).toLongLong();
        // The stored figures, one for each amount, as the VAT book and the due items have them.
        b.base = Importe::desde_variant(rs.valor("Baseimp" + n));
        b.cuota = Importe::desde_variant(rs.valor("iva" + n));
        b.total = Importe::desde_variant(rs.valor("total" + n));
        b.importe_retencion = b.base + b.cuota - b.total;
        f.cuota_total += b.cuota;
        f.retencion += b.importe_retencion;
    }
    f.total = Importe::desde_variant(rs.valor("total"));
    nombres(cn, f);
    f.lineas = lee_lineas(cn, id);
    for (BaseIva &b : f.bases)
        b.con_lineas = std::any_of(f.lineas.cbegin(), f.lineas.cend(),
                                   [&b](const Linea &l) { return b.idtipo != 0 && l.idiva == b.idtipo; });
    f.firma = firma(cn, id);
    return f;
}

QString firma(bd::Conexion &cn, qint64 id, bool bloquea) {
    QString r = cn.firma_fila("emision_facturas", "idfactura", id, bloquea);
    if (r.isEmpty())
        return r;
    bd::Recordset rs("select * from lineasfac where idfactura=" + QString::number(id) + " order by idlinea", cn,
                     bd::Cursor::SoloAvance);
    for (; !rs.EOF_(); rs.MoveNext())
        for (int i = 0; i < rs.campos(); ++i)
            r += QChar(0x1e) + rs.texto(rs.nombre_campo(i));
    return r;
}

QString texto_cambiada() {
    return "Otro puesto ha cambiado o borrado esta factura mientras la tenía abierta. No se ha guardado nada: "
           "ciérrela y vuelva a abrirla para ver los datos actuales.";
}

FacturaEmitida lee_sin_lineas(bd::Conexion &cn, qint64 idfactura_libro) {
    bd::Recordset rs("select * from facturas where tipo='emitida' and idfactura=" + QString::number(idfactura_libro),
                     cn, bd::Cursor::SoloAvance);
    if (rs.EOF_())
        throw bd::ErrorBD(bd::ErrorSinFila, "La factura ya no existe.");
    FacturaEmitida f;
    f.numero = rs.texto("numfactura");
    f.fecha = rs.fecha("fecha");
    f.codgeneral = rs.valor("codgeneral").toLongLong();
    f.idpago = rs.valor("idpago").toLongLong();
    f.anulada = rs.valor("anulada").toInt() != 0;
    BaseIva &b = f.bases[0];
    b.idtipo = rs.valor("idtipoiva").toInt();
    b.porcentaje = porcentaje_tipo(cn, b.idtipo);
    b.idfactura_libro = idfactura_libro;
    // booked as amounts: the retention is an amount here, not a percentage
    b.base = Importe::desde_variant(rs.valor("Baseimp"));
    b.cuota = Importe::desde_variant(rs.valor("iva"));
    b.importe_retencion = Importe::desde_variant(rs.valor("retencion"));
    b.total = Importe::desde_variant(rs.valor("total"));
    f.cuota_total = b.cuota;
    f.retencion = b.importe_retencion;
    f.total = b.total;
    nombres(cn, f);
    return f;
}

qint64 siguiente_id(bd::Conexion &cn) {
    const qint64 ultima = cn.escalar("select max(idfactura) from emision_facturas").toLongLong();
    const qint64 cobros =
        cn.escalar("select max(idfactura) from pagos_pendientes where tipofactura='emitida'").toLongLong();
    return std::max(ultima, cobros) + 1;
}

QString texto_sin_ids() {
    return QString("No se pueden dar de alta más facturas en este ejercicio: se ha llegado al número de factura "
                   "máximo (%1).")
        .arg(IdMaximo);
}

bool cobrada(bd::Conexion &cn, qint64 id) { return hay_pagos(cn, id, "emitida"); }

void anula(bd::Conexion &cn, qint64 id, const QString &motivo) {
    bd::Transaccion t(cn);
    // A second desk annulling at once finds it annulled.
    cn.reserva_numeracion();
    anula_factura(cn, lee(cn, id), id, motivo);
    cn.execute("update emision_facturas set anulada=1, motivo_anulacion=? where idfactura=?", {texto(motivo), id});
    t.confirma();
}

void anula_sin_lineas(bd::Conexion &cn, qint64 idfactura_libro, const QString &motivo) {
    bd::Transaccion t(cn);
    cn.reserva_numeracion();
    const FacturaEmitida f = lee_sin_lineas(cn, idfactura_libro);
    if (!registrada(cn, f.numero, f.fecha))
        throw Rechazo("La factura no tiene registro de facturación: no hace falta anularla, puede borrarse.");
    anula_factura(cn, f, idfactura_libro, motivo);
    t.confirma();
}

QString ultima_serie(bd::Conexion &cn) {
    return cn.escalar("select serie from emision_facturas order by fecha desc, idfactura desc limit 1").toString();
}

QString siguiente_numero(bd::Conexion &cn, const QString &serie) {
    static const QRegularExpression cifras_finales(R"((\d+)$)");
    QString mejor_prefijo = serie;
    qint64 mayor = 0;
    int ancho = 4;
    // The invoices of the series, and those booked without lines (which have no series).
    bd::Recordset rs("select numfactura from emision_facturas where serie=" + bd::comillas(serie) +
                         " union select numfactura from facturas where tipo='emitida' and " + kSinLineas,
                     cn, bd::Cursor::SoloAvance);
    for (; !rs.EOF_(); rs.MoveNext()) {
        const QString numero = rs.texto("numfactura").trimmed();
        if (!numero.startsWith(serie, Qt::CaseInsensitive))
            continue;
        const auto m = cifras_finales.match(numero);
        if (!m.hasMatch())
            continue;
        const qint64 n = m.captured(1).toLongLong();
        if (n >= mayor) {
            mayor = n;
            ancho = int(m.captured(1).size());
            mejor_prefijo = numero.left(m.capturedStart(1));
        }
    }
    return mejor_prefijo + QString::number(mayor + 1).rightJustified(ancho, '0');
}

void guarda(bd::Conexion &cn, FacturaEmitida &f) {
    if (!calcula(f))
        throw Rechazo(texto_importe_excesivo().toStdString());
    if (f.nif_emisor.isEmpty())
        f.nif_emisor = cn.escalar("select cif from empresas").toString().trimmed().toUpper();
    if (f.nombre_emisor.isEmpty())
        f.nombre_emisor = cn.escalar("select nombre from empresas").toString().trimmed();

    bd::Transaccion t(cn);
    // Every number below is read after the other desks' saves have ended.
    cn.reserva_numeracion();
    if (!f.firma.isEmpty() && firma(cn, f.id, true) != f.firma)
        throw bd::ErrorBD(bd::ErrorConcurrencia, texto_cambiada());
    if (f.id == 0)
        f.id = siguiente_id(cn);
    if (f.id > IdMaximo)
        throw Rechazo(texto_sin_ids().toStdString());
    bd::Recordset antes("select numfactura, idfactura1, idfactura2 from emision_facturas where idfactura=" +
                            QString::number(f.id),
                        cn, bd::Cursor::SoloAvance);
    const bool nueva = antes.EOF_();
    if (!nueva) {
        if (cobrada(cn, f.id))
            throw Rechazo("No se puede modificar porque ya se ha efectuado un pago de esta factura");
        if (registrada(cn, f.id))
            throw Rechazo("La factura ya tiene su registro de facturación: no puede modificarse. "
                          "Corríjala con una factura rectificativa o anúlela.");
        // The VAT-book rows of the invoice are the ones its header links.
        f.bases[0].idfactura_libro = antes.valor("idfactura1").toLongLong();
        f.bases[1].idfactura_libro = antes.valor("idfactura2").toLongLong();
    }
    if (nueva && f.numero_propuesto)
        f.numero = siguiente_numero(cn, f.serie);
    // An invoice number is used once: by no other issued invoice, whichever editor booked it.
    const bool repetido =
        cn.escalar("select count(*) from emision_facturas where numfactura=? and idfactura<>?", {f.numero, f.id})
                .toLongLong() > 0 ||
        cn.escalar(QString("select count(*) from facturas where tipo='emitida' and numfactura=? and ") + kSinLineas,
                   {f.numero})
                .toLongLong() > 0;
    if (repetido)
        throw Rechazo(QString("El número de factura %1 ya está usado por otra factura emitida.").arg(f.numero)
                          .toStdString());

    guarda_lineas(cn, f);
    guarda_libro(cn, f);
    guarda_cabecera(cn, f, nueva);

    borra_vencimientos(cn, f.id, "emitida");
    DatosVencimientos v;
    v.idfactura = f.id;
    v.codgeneral = f.codgeneral;
    v.nombre = f.nombre_cliente;
    v.numfactura = f.numero;
    v.fecha = f.fecha;
    v.total = f.total;
    v.idpago = f.idpago;
    v.tipofactura = "emitida";
    v.de_emision = true;
    if (nueva)
        v.pagada_el = f.cobrada_el;
    crea_vencimientos(cn, v);

    if (nueva)
        registra_alta(cn, f);
    t.confirma();
}

} // namespace facturacion
