// An issued invoice saved and read through the invoicing core, without any screen:
// lines, VAT-book rows, header and due items land together or not at all; the
// stored figures are what the invoice, the VAT book and the due items show.
#include "comun/entorno.h"
#include "data/declaraciones.h"
#include "facturacion/factura.h"

#include "registros/registro.h"

#include <QtTest>

using namespace facturacion;

namespace {

qint64 cuenta(const QString &sql) { return conexion.escalar(sql).toLongLong(); }
QString importe(const QVariant &v) { return Importe::desde_variant(v).texto(); }

// A 2.000 + 420 invoice paid in three dues, with a 0,333 × 3 line and a second base.
FacturaEmitida ejemplo(const QString &numero) {
    FacturaEmitida f;
    f.serie = "A-2026/";
    f.numero = numero;
    f.fecha = QDate(2026, 3, 1);
    f.codgeneral = 1;
    f.nombre_cliente = "TALLERES SUR SA";
    f.idpago = 4;   // 30, 60 and 90 days
    f.bases[0].idtipo = 3;
    f.bases[0].porcentaje = 21;
    f.bases[0].retencion = "15";
    f.bases[1].idtipo = 2;
    f.bases[1].porcentaje = 10;
    f.lineas << Linea{0, 1, "Uno", 93.937, 6, QVariant(), 3, {}}
             << Linea{0, 2, "Tercio", 0.333, 3, QVariant(), 3, {}}
             << Linea{0, 3, "Dos", 100, 1, 10, 2, {}};
    return f;
}

} // namespace

class tst_factura : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void guarda_y_lee();
    void fallo_no_deja_nada();
    void rechazos();
    void edicion_reescribe();
    void cambiada_desde_que_se_leyo_data();
    void cambiada_desde_que_se_leyo();
    void numero_propuesto_ya_usado();

private:
    std::unique_ptr<Entorno> e_;
};

void tst_factura::init() {
    e_ = std::make_unique<Entorno>();
    e_->crea_empresa("PRUEBAS");
    // A company not yet in the VERI*FACTU mode: its invoices stay editable until recorded.
    registros::fija_modo_verifactu(conexion, false);
    conexion.execute("update empresas set cif='B12345678', nombre='Tornillos del Sur SL'");
    conexion.execute("insert into generales (Codgeneral, Nombre, tipo) values (1, 'Talleres Sur SA', 'cliente')");
}

void tst_factura::cleanup() { e_.reset(); }

void tst_factura::guarda_y_lee() {
    FacturaEmitida f = ejemplo("A-2026/001");
    guarda(conexion, f);
    QCOMPARE(f.id, 1);
    // 6 × 93,937 = 563,62 and 3 × 0,333 = 1: the base is what its printed lines add up to
    QCOMPARE(cuenta("select count(*) from lineasfac where idfactura=1"), 3);
    QCOMPARE(importe(conexion.escalar("select total from lineasfac where linea=1")), QString("563,62"));
    QCOMPARE(importe(conexion.escalar("select sum(total) from lineasfac where idiva=3")), QString("564,62"));
    bd::Recordset em("select * from emision_facturas", conexion, bd::Cursor::SoloAvance);
    QCOMPARE(importe(em.valor("Baseimp1")), QString("564,62"));
    QCOMPARE(importe(em.valor("iva1")), QString("118,57"));
    QCOMPARE(importe(em.valor("total1")), QString("598,5"));   // − 84,69 of retention
    QCOMPARE(importe(em.valor("Baseimp2")), QString("90"));
    QCOMPARE(importe(em.valor("total")), QString("697,5"));
    QCOMPARE(em.texto("serie"), QString("A-2026/"));
    QCOMPARE(em.texto("tipo_factura"), QString("F1"));
    // the VAT book holds the same retention as the invoice
    QCOMPARE(importe(conexion.escalar("select retencion from facturas where idfactura=?", {em.valor("idfactura1")})),
             QString("84,69"));
    QCOMPARE(cuenta("select count(*) from facturas where tipo='emitida' and anulada=0"), 2);
    // three dues that add up to the total
    QCOMPARE(importe(conexion.escalar("select sum(cantidad) from pagos_pendientes where idfactura=1")),
             QString("697,5"));
    QCOMPARE(importe(conexion.escalar("select cantidad from pagos_pendientes where idorden=3")), QString("232,5"));

    const FacturaEmitida leida = lee(conexion, 1);
    QCOMPARE(leida.numero, QString("A-2026/001"));
    QCOMPARE(leida.nif_emisor, QString("B12345678"));
    QCOMPARE(leida.nombre_emisor, QString("Tornillos del Sur SL"));
    QCOMPARE(leida.lineas.size(), 3);
    QCOMPARE(leida.lineas[0].precio.toDouble(), 93.937);
    QCOMPARE(leida.bases[0].importe_retencion.texto(), QString("84,69"));
    QCOMPARE(leida.cuota_total.texto(), QString("127,57"));
    QCOMPARE(leida.total.texto(), QString("697,5"));
    QVERIFY(leida.bases[0].con_lineas && leida.bases[1].con_lineas);
    // stored figures stand: an older invoice keeps the amounts it was saved with
    conexion.execute("update emision_facturas set total=700");
    QCOMPARE(lee(conexion, 1).total.texto(), QString("700"));
}

void tst_factura::fallo_no_deja_nada() {
    Entorno::falla_al_insertar("pagos_pendientes");
    FacturaEmitida f = ejemplo("A-2026/001");
    QVERIFY_THROWS_EXCEPTION(bd::ErrorBD, guarda(conexion, f));
    for (const char *tabla : {"lineasfac", "facturas", "emision_facturas", "pagos_pendientes"})
        QCOMPARE(cuenta(QString("select count(*) from ") + tabla), 0);
}

void tst_factura::rechazos() {
    FacturaEmitida f = ejemplo("A-2026/001");
    guarda(conexion, f);
    // a number is used once
    FacturaEmitida otra = ejemplo("A-2026/001");
    QVERIFY_THROWS_EXCEPTION(Rechazo, guarda(conexion, otra));
    // also against an issued invoice booked without lines
    conexion.execute("insert into facturas (idfactura, numfactura, tipo) values (50, 'A-2026/009', 'emitida')");
    FacturaEmitida tercera = ejemplo("A-2026/009");
    QVERIFY_THROWS_EXCEPTION(Rechazo, guarda(conexion, tercera));
    // an amount beyond what the program holds
    FacturaEmitida enorme = ejemplo("A-2026/002");
    enorme.lineas[0].precio = QVariant("1234567890123456");
    try {
        guarda(conexion, enorme);
        QFAIL("guardada");
    } catch (const Rechazo &r) {
        QVERIFY(r.texto().contains("9.999.999.999.999,99"));
    }
    // a collected invoice is not changed
    conexion.execute("insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura, cantidad) "
                     "values (1, 1, 'P', 'emitida', 10)");
    FacturaEmitida cobrada = lee(conexion, 1);
    cobrada.lineas.removeLast();
    QVERIFY_THROWS_EXCEPTION(Rechazo, guarda(conexion, cobrada));
    QCOMPARE(cuenta("select count(*) from lineasfac where idfactura=1"), 3);
    QCOMPARE(cuenta("select count(*) from emision_facturas"), 1);
}

void tst_factura::edicion_reescribe() {
    FacturaEmitida f = ejemplo("A-2026/001");
    guarda(conexion, f);
    const qint64 libro2 = f.bases[1].idfactura_libro;
    FacturaEmitida g = lee(conexion, 1);
    // base 2 loses its line; base 1 keeps its VAT-book row, base 2's goes
    g.lineas.removeLast();
    g.idpago = 1;
    guarda(conexion, g);
    QCOMPARE(g.id, 1);
    QCOMPARE(cuenta("select count(*) from emision_facturas"), 1);
    QCOMPARE(cuenta("select count(*) from facturas"), 1);
    QCOMPARE(cuenta("select count(*) from facturas where idfactura=" + QString::number(libro2)), 0);
    QVERIFY(conexion.escalar("select idfactura2 from emision_facturas").isNull());
    QCOMPARE(cuenta("select count(*) from lineasfac"), 2);
    // stored lines keep their ids
    QCOMPARE(conexion.escalar("select min(idlinea) from lineasfac").toLongLong(), 1);
    QCOMPARE(cuenta("select count(*) from pagos_pendientes"), 1);
    QCOMPARE(importe(conexion.escalar("select cantidad from pagos_pendientes")), QString("598,5"));
}

void tst_factura::cambiada_desde_que_se_leyo_data() {
    QTest::addColumn<QString>("cambio");
    QTest::addColumn<int>("lineas");
    QTest::newRow("la cabecera") << "update emision_facturas set fecha='2026-03-02'" << 3;
    QTest::newRow("una línea") << "update lineasfac set Descripcion='Otra' where linea=2" << 3;
    QTest::newRow("una línea menos") << "delete from lineasfac where linea=3" << 2;
    // saved again it would come back as a new invoice
    QTest::newRow("borrada") << "delete from emision_facturas" << 3;
}

// What another desk changed after this one read the invoice is not overwritten: the save is
// refused as a conflict and writes nothing.
void tst_factura::cambiada_desde_que_se_leyo() {
    QFETCH(QString, cambio);
    QFETCH(int, lineas);
    FacturaEmitida f = ejemplo("A-2026/001");
    guarda(conexion, f);
    FacturaEmitida leida = lee(conexion, f.id);
    conexion.execute(cambio);
    const qint64 cabeceras = cuenta("select count(*) from emision_facturas");
    leida.numero = "A-2026/077";
    leida.lineas.removeFirst();
    try {
        guarda(conexion, leida);
        QFAIL("guardada");
    } catch (const bd::ErrorBD &e) {
        QCOMPARE(e.numero(), int(bd::ErrorConcurrencia));
        QVERIFY2(e.descripcion().contains("Otro puesto ha cambiado o borrado esta factura"), qPrintable(e.descripcion()));
    }
    QCOMPARE(cuenta("select count(*) from emision_facturas"), cabeceras);
    QCOMPARE(cuenta("select count(*) from lineasfac"), lineas);
    QCOMPARE(cuenta("select count(*) from facturas where numfactura='A-2026/077'"), 0);
    // read again, it saves
    if (cabeceras > 0) {
        FacturaEmitida otra = lee(conexion, f.id);
        otra.numero = "A-2026/077";
        guarda(conexion, otra);
        QCOMPARE(conexion.escalar("select numfactura from emision_facturas").toString(), QString("A-2026/077"));
    }
}

// A number left as proposed goes on to the next free one when another desk took it; a number
// typed is the user's and is refused.
void tst_factura::numero_propuesto_ya_usado() {
    FacturaEmitida primera = ejemplo("A-2026/0001");
    guarda(conexion, primera);
    const QString propuesto = siguiente_numero(conexion, "A-2026/");
    QCOMPARE(propuesto, QString("A-2026/0002"));
    FacturaEmitida de_otro = ejemplo(propuesto);
    guarda(conexion, de_otro);

    FacturaEmitida tecleada = ejemplo(propuesto);
    QVERIFY_THROWS_EXCEPTION(Rechazo, guarda(conexion, tecleada));
    FacturaEmitida nueva = ejemplo(propuesto);
    nueva.numero_propuesto = true;
    guarda(conexion, nueva);
    QCOMPARE(nueva.numero, QString("A-2026/0003"));
    QCOMPARE(conexion.escalar("select numfactura from emision_facturas where idfactura=?", {nueva.id}).toString(),
             QString("A-2026/0003"));
    QCOMPARE(cuenta("select count(distinct numfactura) from emision_facturas"), 3);
    // an invoice edited keeps its number
    FacturaEmitida editada = lee(conexion, primera.id);
    editada.numero_propuesto = true;
    guarda(conexion, editada);
    QCOMPARE(editada.numero, QString("A-2026/0001"));
}

QTEST_GUILESS_MAIN(tst_factura)
#include "tst_factura.moc"
