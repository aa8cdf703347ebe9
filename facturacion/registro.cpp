#include "facturacion/registro.h"
#include "registros/registro.h"

namespace facturacion {

namespace {

QString nif_emisor(bd::Conexion &cn) { return cn.escalar("select cif from empresas").toString().trimmed().toUpper(); }

registros::IdFactura id_factura(bd::Conexion &cn, const QString &numero, const QDate &fecha) {
    return {nif_emisor(cn), numero.trimmed(), fecha};
}

// One line of the tax breakdown: a VAT rate, or an exempt operation.
registros::Detalle detalle(bd::Conexion &cn, int idtipoiva, Importe base, Importe cuota) {
    registros::Detalle d;
    d.base = base;
    const QString clase = cn.escalar("select tipo from tipoiva where idtipo=?", {idtipoiva}).toString();
    if (clase.compare("exento", Qt::CaseInsensitive) == 0) {
        d.calificacion.clear();
        d.exenta = "E1";
        return d;
    }
    d.tipo = Importe::desde_variant(cn.escalar("select iva from tipoiva where idtipo=?", {idtipoiva}));
    d.cuota = cuota;
    return d;
}

registros::Destinatario destinatario(bd::Conexion &cn, qint64 codgeneral) {
    registros::Destinatario d;
    bd::Recordset rs("select Nombre, NIF from generales where Codgeneral=" + QString::number(codgeneral), cn,
                     bd::Cursor::SoloAvance);
    if (!rs.EOF_()) {
        d.nombre = rs.texto("Nombre").trimmed();
        d.nif = rs.texto("NIF").trimmed().toUpper();
    }
    return d;
}

// A refusal of the records layer is said to the user as it is, without an error number.
template <typename F> void sin_numero(F &&f) {
    try {
        f();
    } catch (const registros::ErrorRegistro &e) {
        throw Rechazo(e.descripcion().toStdString());
    }
}

} // namespace

bool registrada(bd::Conexion &cn, qint64 id) { return registros::tiene_registro(cn, id); }

QString texto_registrada_no_se_borra() {
    return "La factura tiene su registro de facturación y no se puede borrar: ábrala para anularla o rectificarla";
}

bool registrada(bd::Conexion &cn, const QString &numero, const QDate &fecha) {
    return registros::tiene_registro(cn, id_factura(cn, numero, fecha));
}

void registra_alta(bd::Conexion &cn, const FacturaEmitida &f) {
    registros::DatosAlta a;
    a.idfactura = f.id;
    a.id = {f.nif_emisor, f.numero.trimmed(), f.fecha};
    a.nombre_emisor = f.nombre_emisor;
    a.tipo_factura = codigo(f.tipo);
    a.tipo_rectificativa = codigo(f.rectificacion);
    if (f.rectificada != 0 || f.rectificada_libro != 0) {
        const FacturaEmitida r = f.rectificada != 0 ? lee(cn, f.rectificada) : lee_sin_lineas(cn, f.rectificada_libro);
        a.rectificadas << registros::IdFactura{r.nif_emisor, r.numero.trimmed(), r.fecha};
        if (f.rectificacion == Rectificacion::Sustitucion) {
            Importe base;
            for (const BaseIva &b : r.bases)
                base += b.base;
            a.base_rectificada = base;
            a.cuota_rectificada = r.cuota_total;
        }
    }
    QStringList conceptos;
    for (const Linea &l : f.lineas)
        if (!l.descripcion.trimmed().isEmpty())
            conceptos << l.descripcion.trimmed();
    a.descripcion = (conceptos.isEmpty() ? "Factura " + f.numero : conceptos.join(", ")).left(500);
    if (f.tipo != TipoFactura::F2 && f.tipo != TipoFactura::R5)
        a.destinatarios << destinatario(cn, f.codgeneral);
    Importe bases;
    for (const BaseIva &b : f.bases)
        if (b.con_lineas) {
            a.desglose << detalle(cn, b.idtipo, b.base, b.cuota);
            bases += b.base;
        }
    if (a.desglose.isEmpty())
        a.desglose << detalle(cn, f.bases[0].idtipo, Importe(), Importe());
    a.cuota_total = f.cuota_total;
    // The tax agency's total is bases plus quotas: a retention does not reduce it.
    a.importe_total = bases + f.cuota_total;
    sin_numero([&] { registros::registra_alta(cn, a); });
}

void registra_alta_sin_lineas(bd::Conexion &cn, const QString &numero, const QDate &fecha, qint64 codgeneral,
                              int idtipoiva, Importe base, Importe cuota) {
    registros::DatosAlta a;
    a.id = id_factura(cn, numero, fecha);
    a.nombre_emisor = cn.escalar("select nombre from empresas").toString().trimmed();
    a.descripcion = "Factura " + numero.trimmed();
    a.destinatarios << destinatario(cn, codgeneral);
    a.desglose << detalle(cn, idtipoiva, base, cuota);
    a.cuota_total = cuota;
    a.importe_total = base + cuota;
    sin_numero([&] { registros::registra_alta(cn, a); });
}

void registra_anulacion(bd::Conexion &cn, qint64 idfactura, const QString &numero, const QDate &fecha,
                        const QString &motivo) {
    registros::DatosAnulacion d;
    d.idfactura = idfactura;
    d.id = id_factura(cn, numero, fecha);
    d.motivo = motivo;
    sin_numero([&] { registros::registra_anulacion(cn, d); });
}

} // namespace facturacion
