// The rules of the collections screen that need no window: listing formulas and
// templates, date ranges, the amount key filter, exact paid sums and invoice headers.
#include "comun/entorno.h"
#include "data/declaraciones.h"
#include "payments/consultas_cobros.h"

#include <QSqlQuery>
#include <QtTest>

Q_DECLARE_METATYPE(ModoCobros)
Q_DECLARE_METATYPE(OpcionListado)

class tst_consultas_cobros : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formulas_de_listado();
    void plantillas_por_opcion_y_modo_data();
    void plantillas_por_opcion_y_modo();
    void rangos_de_fechas();
    void tecla_de_cantidad_data();
    void tecla_de_cantidad();
    void pagado_en_centimos_exactos();
    void cabecera_de_la_factura_propia();
    void vencimientos_leidos_por_indice_data();
    void vencimientos_leidos_por_indice();
};

void tst_consultas_cobros::formulas_de_listado() {
    // the receipts example: payments 5 and 7
    QCOMPARE(sentencia_recibos({5, 7}),
             "({pagos_pendientes.idpendiente}= 5 or {pagos_pendientes.idpendiente}=7 and {pagos_pendientes.tipo}= 'P')");
    QCOMPARE(sentencia_recibos({QVariant(), 9}), "({pagos_pendientes.idpendiente}= 9 and {pagos_pendientes.tipo}= 'P')");
    QCOMPARE(sentencia_recibos({QVariant()}), QString());
    // three due items of parties 12, 12 and 40: the same selection, each party once
    QCOMPARE(sentencia_gen({12, 12, 40}), "({generales.codgeneral}=12 or {generales.codgeneral}=40)");
    QCOMPARE(sentencia_pend({"40", 12, 40}), "({generales.codgeneral}=40 or {generales.codgeneral}=12)");
    QCOMPARE(sentencia_gen({7}), "({generales.codgeneral}=7)");
    QCOMPARE(sentencia_gen({}), QString());
    // a code that is no number never reaches the formula
    QCOMPARE(sentencia_gen({"12) or (1=1", 3}), "({generales.codgeneral}=3)");
}

void tst_consultas_cobros::plantillas_por_opcion_y_modo_data() {
    QTest::addColumn<OpcionListado>("opcion");
    QTest::addColumn<ModoCobros>("modo");
    QTest::addColumn<QString>("plantilla");
    QTest::newRow("todos cobros") << OpcionListado::Todos << ModoCobros::Cobros << "todoscobro.rpt";
    QTest::newRow("todos pagos") << OpcionListado::Todos << ModoCobros::Pagos << "todospago.rpt";
    QTest::newRow("pendientes cobros") << OpcionListado::Pendientes << ModoCobros::Cobros << "pendientescobro.rpt";
    QTest::newRow("pendientes pagos") << OpcionListado::Pendientes << ModoCobros::Pagos << "pendientespago.rpt";
    QTest::newRow("recibos cobros") << OpcionListado::Recibos << ModoCobros::Cobros << "reciboss.rpt";
    QTest::newRow("recibos en pagos: todos") << OpcionListado::Recibos << ModoCobros::Pagos << "todospago.rpt";
}

void tst_consultas_cobros::plantillas_por_opcion_y_modo() {
    QFETCH(OpcionListado, opcion);
    QFETCH(ModoCobros, modo);
    QFETCH(QString, plantilla);
    QCOMPARE(plantilla_listado(opcion, modo), plantilla);
}

void tst_consultas_cobros::rangos_de_fechas() {
    QCOMPARE(rango_mes(QDate(2025, 12, 10)), qMakePair(QDate(2025, 12, 1), QDate(2025, 12, 31)));
    QCOMPARE(rango_mes(QDate(2024, 2, 29)), qMakePair(QDate(2024, 2, 1), QDate(2024, 2, 29)));
    QCOMPARE(rango_mes(QDate(2026, 4, 30)), qMakePair(QDate(2026, 4, 1), QDate(2026, 4, 30)));
    QCOMPARE(rango_anyo(QDate(2026, 7, 4)), qMakePair(QDate(2026, 1, 1), QDate(2026, 12, 31)));
}

void tst_consultas_cobros::tecla_de_cantidad_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("tecla");
    QTest::addColumn<int>("resultado");
    QTest::newRow("punto tras cifras es coma") << "12" << int('.') << int(',');
    QTest::newRow("coma en caja vacía") << "" << int(',') << 0;
    QTest::newRow("segunda coma") << "12,5" << int(',') << 0;
    QTest::newRow("segundo punto") << "12,5" << int('.') << 0;
    QTest::newRow("menos en caja vacía") << "" << int('-') << int('-');
    QTest::newRow("menos tras una cifra") << "1" << int('-') << 0;
    QTest::newRow("cifra") << "12" << int('7') << int('7');
    QTest::newRow("retroceso") << "12" << int(TeclaRetroceso) << int(TeclaRetroceso);
    QTest::newRow("letra") << "12" << int('a') << 0;
    QTest::newRow("espacio") << "12" << int(' ') << 0;
}

void tst_consultas_cobros::tecla_de_cantidad() {
    QFETCH(QString, texto);
    QFETCH(int, tecla);
    QFETCH(int, resultado);
    QCOMPARE(filtro_cantidad(tecla, texto), resultado);
}

void tst_consultas_cobros::pagado_en_centimos_exactos() {
    Entorno e;
    e.crea_empresa("Centimos");
    const char *pago = "insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura, cantidad) values (?,?,?,?,?)";
    conexion.execute(pago, {1, 1, "F", "emitida", 100});
    for (double c : {33.33, 33.33, 33.34})
        conexion.execute(pago, {1, 1, "P", "emitida", c});
    conexion.execute(pago, {1, 2, "P", "emitida", 0.1});
    conexion.execute(pago, {1, 2, "P", "emitida", 0.2});
    // the same invoice number among received invoices is another due item
    conexion.execute(pago, {1, 1, "P", "recibida", 5});

    PagadoPorVencimiento p;
    QVERIFY(!p.conocida(1, "emitida"));
    p.carga({1, 2}, "emitida");
    QVERIFY(p.conocida(1, "emitida"));
    QVERIFY(p.conocida(2, "emitida"));
    QVERIFY(!p.conocida(1, "recibida"));
    QCOMPARE(p.pagado(1, 1, "emitida"), Importe::centimos(10000));
    QCOMPARE(p.pagado(1, 2, "emitida"), Importe::centimos(30));
    QCOMPARE(p.pagado(1, 3, "emitida"), Importe());
    QCOMPARE(p.pagado(1, 1, "recibida"), Importe());

    // what is read stays until read again
    conexion.execute("delete from pagos_pendientes where idorden=2");
    QCOMPARE(p.pagado(1, 2, "emitida"), Importe::centimos(30));
    p.recarga(1, 2, "emitida");
    QCOMPARE(p.pagado(1, 2, "emitida"), Importe());
    p.recarga(1, 1, "recibida");
    QVERIFY(p.conocida(1, "recibida"));
    QCOMPARE(p.pagado(1, 1, "recibida"), Importe::centimos(500));
    p.vacia();
    QVERIFY(!p.conocida(1, "emitida"));
    QCOMPARE(p.pagado(1, 1, "emitida"), Importe());

    // many invoices at once, read in blocks
    QList<qint64> muchas;
    {
        bd::Transaccion t(conexion);
        for (int i = 1; i <= 1200; ++i) {
            conexion.execute(pago, {1000 + i, 1, "P", "emitida", 0.01 * i});
            muchas << 1000 + i;
        }
        t.confirma();
    }
    p.carga(muchas, "emitida");
    QCOMPARE(p.facturas_leidas(), 1200);
    QCOMPARE(p.pagado(1777, 1, "emitida").texto(), "7,77");
    QCOMPARE(p.pagado(2200, 1, "emitida").texto(), "12");
}

void tst_consultas_cobros::cabecera_de_la_factura_propia() {
    Entorno e;
    e.crea_empresa("Cabeceras");
    // issued invoice 3 (two bases) and a received invoice that happens to have id 3 too
    conexion.execute("insert into emision_facturas (idfactura, numfactura, codgeneral, idpago, Baseimp1, Baseimp2, iva1, iva2, total) "
                     "values (3, 'E-3', 12, 2, 100, 50, 21, 5, 176)");
    conexion.execute("insert into facturas (Idfactura, Numfactura, Codgeneral, Tipo, Baseimp, IVA, Total, idpago) "
                     "values (3, 'R-77', 50, 'recibida', 999, 209.79, 1208.79, 1)");
    // an issued invoice booked without lines lives in facturas
    conexion.execute("insert into facturas (Idfactura, Numfactura, Codgeneral, Tipo, Baseimp, IVA, Total, idpago) "
                     "values (8, 'D-8', 12, 'emitida', 10, 2.1, 12.1, 1)");

    CabeceraFactura c = cabecera_factura(3, "emitida", "E-3");
    QVERIFY(c.hallada);
    QCOMPARE(c.base.texto(), "150");
    QCOMPARE(c.iva.texto(), "26");
    QCOMPARE(c.total.texto(), "176");
    QCOMPARE(c.idpago, 2);

    c = cabecera_factura(3, "recibida", "R-77");
    QCOMPARE(c.total.texto(), "1208,79");

    c = cabecera_factura(8, "emitida", "D-8");
    QVERIFY(c.hallada);
    QCOMPARE(c.total.texto(), "12,1");

    QVERIFY(!cabecera_factura(99, "emitida", "X").hallada);
    QVERIFY(!cabecera_factura(99, "recibida", "X").hallada);
}

QTEST_MAIN(tst_consultas_cobros)
#include "tst_consultas_cobros.moc"

void tst_consultas_cobros::vencimientos_leidos_por_indice_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("indice");
    QTest::newRow("lista de cobros") << sql_vencimientos(ModoCobros::Cobros) << "pagos_tipo_factura";
    QTest::newRow("lista de pagos") << sql_vencimientos(ModoCobros::Pagos) << "pagos_tipo_factura";
    QTest::newRow("pagado de un vencimiento") << sql_pagos_de(7, 1, "emitida") << "pagos_tipo_factura";
    QTest::newRow("vencimientos de un cliente (listados)")
        << "select * from pagos_pendientes pp where pp.tipo = 'F' and pp.tipofactura = 'emitida' and pp.codgeneral = 5"
        << "pagos_codgeneral";
}

// What the screen and the listings read of the due items comes from an index, in the order
// shown: never a pass over every due item, never a sort of all of them.
void tst_consultas_cobros::vencimientos_leidos_por_indice() {
    if (Entorno::en_servidor())
        QSKIP("el plan que se comprueba es el del motor de los ficheros");
    QFETCH(QString, sql);
    QFETCH(QString, indice);
    Entorno e;
    e.crea_empresa("Indices");
    QSqlQuery q(conexion.db());
    QVERIFY(q.exec("EXPLAIN QUERY PLAN " + bd::traduce_sql(sql)));
    QStringList plan;
    while (q.next())
        plan << q.value(3).toString();
    QVERIFY2(plan.join('\n').contains("USING INDEX " + indice), qPrintable(plan.join('\n')));
    QVERIFY2(!plan.join('\n').contains("TEMP B-TREE"), qPrintable(plan.join('\n')));
}
