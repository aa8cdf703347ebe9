// A child query that reads the rows of all its parent rows at once and hands them out by
// their key fills the page exactly as a query run once per parent row: the collections and
// payments listings against their per-party form, and a three-level template over the edge
// cases (parents without rows, repeated and NULL keys, a real key for an integer column).
#include "comun/entorno.h"
#include "data/declaraciones.h"
#include "views/informe.h"
#include "views/informe_datos.h"
#include "views/informe_plantilla.h"

#include <QtTest>

namespace {

// The filled page, without the minute it was printed at (two runs may straddle one).
QString pagina(const QString &fichero, const QString &formula) {
    informes::Peticion p;
    p.fichero = fichero;
    p.formula = formula;
    const QString r = QString::fromUtf8(informes::rellena_pagina(informes::Plantilla::lee(fichero), p));
    return QString(r).replace(QRegularExpression("\\b\\d\\d:\\d\\d\\b"), "hh:mm");
}

void escribe(const QString &fichero, const QString &texto) {
    QFile f(fichero);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(texto.toUtf8());
}

// `texto` with its section [consulta nombre] (up to the next section) replaced by `seccion`.
QString con_seccion(const QString &texto, const QString &nombre, const QString &seccion) {
    const qsizetype desde = texto.indexOf("[consulta " + nombre + "]");
    const qsizetype hasta = texto.indexOf("\n[", desde + 1);
    if (desde < 0 || hasta < 0)
        return {};
    return texto.left(desde) + seccion + texto.mid(hasta + 1);
}

// The due items of a listing read once per party, as the listings did before.
QString vencimientos_por_parte(const QString &tipofactura, const QString &saldado, bool solo_pendientes) {
    return QString("[consulta vencimientos]\n"
                   "padre = partes\n"
                   "fechas = fecha, vencimiento\n"
                   "centimos = importe, cobrado, pendiente\n"
                   "sql =\n"
                   "  select v.*, v.importe - v.cobrado as pendiente,\n"
                   "         case when v.importe - v.cobrado = 0 then '%2' when v.cobrado = 0 then 'Pendiente' else 'Parcial' end as estado\n"
                   "    from (select pp.idfactura, pp.numfactura as factura, pp.fecha, pp.idorden as orden, pp.vencimiento,\n"
                   "                 fp.descripcion as forma_pago, round(pp.cantidad * 100) as importe,\n"
                   "                 coalesce((select sum(round(p.cantidad * 100)) from pagos_pendientes p\n"
                   "                            where p.tipo = 'P' and p.idfactura = pp.idfactura and p.idorden = pp.idorden\n"
                   "                              and p.tipofactura = pp.tipofactura), 0) as cobrado\n"
                   "            from pagos_pendientes pp left join formas_pago fp on fp.Idpago = pp.idpago\n"
                   "           where pp.tipo = 'F' and pp.tipofactura = '%1' and pp.codgeneral = :codgeneral) v\n"
                   "%3"
                   "   order by v.vencimiento, v.idfactura, v.orden\n\n")
        .arg(tipofactura, saldado, solo_pendientes ? "   where v.importe - v.cobrado <> 0\n" : "");
}

// Parties (one of them twice, the second time with a real code), their invoices and the
// payments of each invoice; `hijas` and `nietas` say which levels read their rows at once.
QString tres_niveles(bool hijas, bool nietas) {
    return QString("[consulta partes]\n"
                   "sql =\n"
                   "  select Codgeneral as codgeneral, Nombre as nombre from generales\n"
                   "  union all select 1.0, 'ANA (otra vez)'\n"
                   "  order by 2\n\n"
                   "[consulta facturas]\n"
                   "padre = partes\n"
                   "%1"
                   "importes = total\n"
                   "sql =\n"
                   "  select Codgeneral as codgeneral, Idfactura as idfactura, Numfactura as numero, Total as total\n"
                   "    from facturas %2\n"
                   "   order by Fecha, Idfactura\n\n"
                   "[consulta cobros]\n"
                   "padre = facturas\n"
                   "%3"
                   "centimos = cantidad\n"
                   "sql =\n"
                   "  select idfactura, idorden, round(cantidad * 100) as cantidad, codgeneral\n"
                   "    from pagos_pendientes where tipo = 'P' %4\n"
                   "   order by idorden, idpendiente\n\n"
                   "[pagina]\n"
                   "{{#partes}}P {{_n}} {{codgeneral}} {{nombre}}: {{facturas_filas}} {{facturas_suma_total}}\n"
                   "{{#facturas}}  F {{_n}} {{numero}} {{total}}: {{cobros_filas}} {{cobros_suma_cantidad}}\n"
                   "{{#cobros}}    C {{_n}} {{idorden}} {{cantidad}} {{codgeneral}}\n"
                   "{{/cobros}}{{/facturas}}{{/partes}}"
                   "T {{facturas_total_filas}} {{facturas_total_total}} {{cobros_total_filas}} {{cobros_total_cantidad}}\n")
        .arg(hijas ? "agrupa = codgeneral\n" : "", hijas ? "" : "where Codgeneral = :codgeneral",
             nietas ? "agrupa = idfactura\n" : "", nietas ? "" : "and idfactura = :idfactura");
}

} // namespace

class tst_informe_agrupadas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void listados_como_por_parte_data();
    void listados_como_por_parte();
    void tres_niveles_como_por_fila_data();
    void tres_niveles_como_por_fila();
    void agrupa_mal_escrito_data();
    void agrupa_mal_escrito();
    void valores_de_la_seleccion_data();
    void valores_de_la_seleccion();
    void columnas_nombradas_por_formulas_y_otras_marcas();

private:
    std::unique_ptr<Entorno> entorno_;
};

void tst_informe_agrupadas::initTestCase() {
    entorno_ = std::make_unique<Entorno>();
    entorno_->crea_empresa("Ferretería López", 2026);
    bd::Transaccion t(conexion);
    for (const auto &[cod, nombre, tipo] : {std::tuple{1, "ANA GARCÍA LÓPEZ", "cliente"}, {2, "BODEGAS RÍO SL", "cliente"},
                                            {3, "SIN FACTURAS SA", "cliente"}, {4, "ÚLTIMO CLIENTE SL", "cliente"},
                                            {5, "TALLERES O'NEILL SA", "cliente"},
                                            {10, "PAPELERÍA CENTRAL SL", "proveedor"}, {11, "SUMINISTROS NORTE SA", "proveedor"}})
        conexion.execute("insert into generales (Codgeneral, Nombre, NIF, Codcuenta, tipo) values (?,?,?,0,?)",
                         {cod, nombre, QString("B%1").arg(10000000 + cod), tipo});
    // invoice 9 belongs to a party no longer in the file, invoice 12 to none
    const QVariant sin;
    for (const auto &[id, cod, fecha, tipo, total] :
         {std::tuple{1, QVariant(1), "2026-01-15", "emitida", 121.0}, {2, QVariant(1), "2026-01-15", "emitida", 60.5},
          {5, QVariant(2), "2026-02-01", "emitida", 30.25}, {6, QVariant(2), "2026-01-10", "emitida", 12.1},
          {7, QVariant(4), "2026-03-01", "emitida", 50.0}, {9, QVariant(7), "2026-04-01", "emitida", 80.0},
          {12, sin, "2026-04-02", "emitida", 10.0}, {20, QVariant(10), "2026-03-05", "recibida", 302.5},
          {21, QVariant(11), "2026-04-12", "recibida", 110.0}})
        conexion.execute("insert into facturas (Idfactura, Numfactura, Codgeneral, Fecha, Tipo, Baseimp, Idtipoiva, IVA, "
                         "Total, idpago, Asiento, cuenta) values (?,?,?,?,?,?,3,0,?,1,1,0)",
                         {id, QString("N-%1").arg(id, 3, 10, QChar('0')), cod, fecha, tipo, total, total});
    auto pendiente = [](int idfactura, int orden, const QString &tipo, const QString &tipofac, const QVariant &cod,
                        const QString &nombre, const QString &venc, double cantidad) {
        conexion.execute("insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura, codgeneral, nombre, "
                         "numfactura, idpago, fecha, vencimiento, cantidad) values (?,?,?,?,?,?,?,1,?,?,?)",
                         {idfactura, orden, tipo, tipofac, cod, nombre, QString("N-%1").arg(idfactura, 3, 10, QChar('0')),
                          venc, venc, cantidad});
    };
    // customer 1: one due item partly collected, one pending, one invoice collected in full
    pendiente(1, 1, "F", "emitida", 1, "ANA GARCÍA LÓPEZ", "2026-02-15", 60.5);
    pendiente(1, 2, "F", "emitida", 1, "ANA GARCÍA LÓPEZ", "2026-03-15", 60.5);
    pendiente(1, 1, "P", "emitida", 1, "ANA GARCÍA LÓPEZ", "2026-02-20", 20.0);
    pendiente(1, 1, "P", "emitida", 1, "ANA GARCÍA LÓPEZ", "2026-02-25", 10.0);
    pendiente(2, 1, "F", "emitida", 1, "ANA GARCÍA LÓPEZ", "2026-02-15", 60.5);
    pendiente(2, 1, "P", "emitida", 1, "ANA GARCÍA LÓPEZ", "2026-02-15", 60.5);
    // customer 2: the same due item twice (an ordering tie), and an earlier one
    pendiente(5, 1, "F", "emitida", 2, "BODEGAS RÍO SL", "2026-03-03", 10.25);
    pendiente(5, 1, "F", "emitida", 2, "BODEGAS RÍO SL", "2026-03-03", 20.0);
    pendiente(6, 1, "F", "emitida", 2, "BODEGAS RÍO SL", "2026-01-10", 12.1);
    pendiente(7, 1, "F", "emitida", 4, "ÚLTIMO CLIENTE SL", "2026-03-31", 50.0);
    // a party gone from the file under two names: two rows of the listing with one code
    pendiente(9, 1, "F", "emitida", 7, "NOMBRE ANTIGUO", "2026-05-01", 40.0);
    pendiente(9, 2, "F", "emitida", 7, "NOMBRE NUEVO", "2026-06-01", 40.0);
    // a due item without a party code
    pendiente(12, 1, "F", "emitida", QVariant(), "SIN CÓDIGO", "2026-05-02", 10.0);
    pendiente(20, 1, "F", "recibida", 10, "PAPELERÍA CENTRAL SL", "2026-04-04", 302.5);
    pendiente(20, 1, "P", "recibida", 10, "PAPELERÍA CENTRAL SL", "2026-04-10", 100.0);
    pendiente(21, 1, "F", "recibida", 11, "SUMINISTROS NORTE SA", "2026-05-12", 110.0);
    pendiente(21, 1, "P", "recibida", 11, "SUMINISTROS NORTE SA", "2026-05-12", 110.0);
    t.confirma();
}

void tst_informe_agrupadas::cleanupTestCase() { entorno_.reset(); }

void tst_informe_agrupadas::listados_como_por_parte_data() {
    QTest::addColumn<QString>("plantilla");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("contiene");
    QStringList todos;
    for (int cod : {1, 2, 3, 4, 7, 10, 11, 1, 2})
        todos << QString("{generales.codgeneral}=%1").arg(cod);
    // the formula "Cobros y pagos" builds: every party of its list, long enough to be read as a list
    const QString lista = "(" + todos.join(" or ") + ")";
    const QString venc = "{pagos_pendientes.vencimiento} >= '2026-03-01'";
    for (const auto &[rpt, tipofac] : {std::pair{"pendientescobro.rpt", "emitida"}, {"todoscobro.rpt", "emitida"},
                                       {"pendientespago.rpt", "recibida"}, {"todospago.rpt", "recibida"}}) {
        const bool cobro = tipofac == QString("emitida");
        const QString una = cobro ? "N-005" : "N-020";
        QTest::addRow("%s sin fórmula", rpt) << rpt << "" << una;
        QTest::addRow("%s todas las partes de la lista", rpt) << rpt << lista << una;
        QTest::addRow("%s una parte", rpt) << rpt << (cobro ? "{generales.codgeneral}=2" : "{generales.codgeneral}=10")
                                           << una;
        // the selection picks the parties; each lists all its due items, before that day too
        QTest::addRow("%s por vencimiento", rpt) << rpt << venc << (cobro ? "15/02/2026" : "04/04/2026");
        QTest::addRow("%s ninguna", rpt) << rpt << "{generales.codgeneral}=99" << "";
    }
}

void tst_informe_agrupadas::listados_como_por_parte() {
    QFETCH(QString, plantilla);
    QFETCH(QString, formula);
    QFETCH(QString, contiene);
    const QString fichero = ruta_empresa + plantilla;
    // the shipped listing reads its due items once for every party
    QCOMPARE(informes::Plantilla::lee(fichero).consulta("vencimientos")->agrupa, QStringList{"codgeneral"});
    QFile f(fichero);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const bool cobro = plantilla.contains("cobro");
    const QString por_parte =
        con_seccion(QString::fromUtf8(f.readAll()), "vencimientos",
                    vencimientos_por_parte(cobro ? "emitida" : "recibida", cobro ? "Cobrado" : "Pagado",
                                           plantilla.startsWith("pendientes")));
    QVERIFY(!por_parte.isEmpty());
    escribe(ruta_empresa + "por_parte.rpt", por_parte);
    QVERIFY(informes::Plantilla::lee(ruta_empresa + "por_parte.rpt").consulta("vencimientos")->agrupa.isEmpty());

    QString agrupada = pagina(fichero, formula);
    QCOMPARE(agrupada.replace(plantilla, "por_parte.rpt"), pagina(ruta_empresa + "por_parte.rpt", formula));
    QVERIFY2(agrupada.contains(contiene), qPrintable(agrupada));
    if (contiene.isEmpty())
        QVERIFY(!agrupada.contains("N-0"));
}

void tst_informe_agrupadas::tres_niveles_como_por_fila_data() {
    QTest::addColumn<bool>("hijas");
    QTest::addColumn<bool>("nietas");
    QTest::newRow("facturas de una vez") << true << false;
    QTest::newRow("cobros de una vez") << false << true;
    QTest::newRow("las dos de una vez") << true << true;
}

void tst_informe_agrupadas::tres_niveles_como_por_fila() {
    QFETCH(bool, hijas);
    QFETCH(bool, nietas);
    escribe(ruta_empresa + "por_fila.rpt", tres_niveles(false, false));
    escribe(ruta_empresa + "agrupada.rpt", tres_niveles(hijas, nietas));
    const QString esperada = pagina(ruta_empresa + "por_fila.rpt", {});
    QCOMPARE(pagina(ruta_empresa + "agrupada.rpt", {}), esperada);
    // what both give: the repeated party (with its real code) gets the same rows, the party
    // without invoices none, and the rows of no party or of a party gone are left out
    const QStringList lineas = esperada.split('\n');
    QCOMPARE(lineas.count("P 1 1 ANA (otra vez): 2 181,50"), 1);
    QCOMPARE(lineas.count("P 2 1 ANA GARCÍA LÓPEZ: 2 181,50"), 1);
    QCOMPARE(lineas.count("  F 1 N-001 121,00: 2 30,00"), 2);
    QCOMPARE(lineas.count("    C 2 1 10,00 1"), 2);
    QVERIFY(lineas.contains("P 5 3 SIN FACTURAS SA: 0 0,00"));
    QVERIFY(!esperada.contains("N-009") && !esperada.contains("N-012"));
    QVERIFY2(lineas.contains("T 9 867,85 8 391,00"), qPrintable(esperada));
}

void tst_informe_agrupadas::agrupa_mal_escrito_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("mensaje");
    const QString padre = "[consulta partes]\nsql = select Codgeneral as codgeneral from generales\n";
    QTest::newRow("columna que la hija no da")
        << padre + "[consulta facturas]\npadre = partes\nagrupa = codgeneral\nsql = select Idfactura from facturas\n"
                   "[pagina]\n{{#partes}}{{#facturas}}x{{/facturas}}{{/partes}}\n"
        << "no devuelve la columna «codgeneral» por la que se agrupa";
    QTest::newRow("columna que el padre no da")
        << padre + "[consulta facturas]\npadre = partes\nagrupa = idfactura\nsql = select Idfactura as idfactura from facturas\n"
                   "[pagina]\n{{#partes}}{{#facturas}}x{{/facturas}}{{/partes}}\n"
        << "la consulta padre no tiene la columna «idfactura»";
    QTest::newRow("sin padre") << "[consulta facturas]\nagrupa = codgeneral\nsql = select 1 as codgeneral\n[pagina]\nx\n"
                               << "tiene «agrupa» sin «padre»";
    QTest::newRow("nombre que no es columna") << padre + "[consulta f]\npadre = partes\nagrupa = a b\nsql = select 1\n[pagina]\nx\n"
                                              << "«a b» no es un nombre de columna válido";
    QTest::newRow("padres sin agrupa")
        << padre + "[consulta facturas]\npadre = partes\nsql = select 1 as x where 1 in {padres}\n[pagina]\nx\n"
        << "«{padres}» sólo puede usarse en una consulta con «agrupa» de una sola columna";
    QTest::newRow("padres con dos columnas")
        << padre + "[consulta facturas]\npadre = partes\nagrupa = codgeneral, idfactura\n"
                   "sql = select Codgeneral as codgeneral, Idfactura as idfactura from facturas where Codgeneral in {padres}\n"
                   "[pagina]\nx\n"
        << "«{padres}» sólo puede usarse";
}

void tst_informe_agrupadas::agrupa_mal_escrito() {
    QFETCH(QString, texto);
    QFETCH(QString, mensaje);
    escribe(ruta_empresa + "mal.rpt", texto);
    try {
        pagina(ruta_empresa + "mal.rpt", {});
        QFAIL("el informe debía fallar");
    } catch (const informes::ErrorInforme &e) {
        QVERIFY2(e.mensaje().contains(mensaje), qPrintable(e.mensaje()));
    }
}

// The selection's values go into the statement as literals: texts quoted, numbers as they are.
void tst_informe_agrupadas::valores_de_la_seleccion_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QStringList>("salen");
    QStringList codigos;
    for (int cod : {2, 4, 5, 20, 21, 22, 23, 24, 25})
        codigos << QString("{generales.codgeneral}=%1").arg(cod);
    QTest::newRow("texto con comilla") << "{generales.Nombre}='TALLERES O''NEILL SA'" << QStringList{"NEILL"};
    QTest::newRow("texto con sql dentro") << "{generales.Nombre}='x'' or ''1''=''1'" << QStringList{};
    QTest::newRow("texto con fecha y nombre entre corchetes") << "{generales.Nombre}='#01/02/2026# [Nombre] \\'"
                                                               << QStringList{};
    QTest::newRow("muchos códigos") << codigos.join(" or ") << QStringList{"BODEGAS", "ÚLTIMO", "NEILL"};
    QTest::newRow("número con decimales") << "{generales.Codgeneral} < 2.5" << QStringList{"ANA", "BODEGAS"};
    QTest::newRow("número negativo") << "{generales.Codgeneral} > -1 and {generales.Codgeneral} <= 1"
                                     << QStringList{"ANA"};
}

void tst_informe_agrupadas::valores_de_la_seleccion() {
    QFETCH(QString, formula);
    QFETCH(QStringList, salen);
    const QString t = pagina(ruta_empresa + "listaclientes.rpt", formula);
    for (const QString &nombre : {"ANA", "BODEGAS", "SIN FACTURAS", "ÚLTIMO", "NEILL"})
        QVERIFY2(t.contains(nombre) == salen.contains(nombre), qPrintable(nombre + QString("\n") + t));
    QCOMPARE(conexion.escalar("select count(*) from generales").toInt(), 7);
}

// Columns the page names with other delimiters, or that only a formula field names (the
// template's or the caller's), are there.
void tst_informe_agrupadas::columnas_nombradas_por_formulas_y_otras_marcas() {
    escribe(ruta_empresa + "marcas.rpt",
            "[formulas]\nnifs = {{#clientes}}{{nif}} {{/clientes}}\n"
            "[consulta clientes]\nsql = select Codgeneral as codigo, Nombre as nombre, NIF as nif from generales\n"
            "  where tipo = 'cliente' and Codgeneral < 3 order by Codgeneral\n"
            "[pagina]\n{{=<% %>=}}<%#clientes%>[<%nombre%>]<%/clientes%> <%@nifs%>| <%@codigos%>\n");
    informes::Peticion p;
    p.fichero = ruta_empresa + "marcas.rpt";
    p.formulas["codigos"] = "{{#clientes}}{{codigo}},{{/clientes}}";
    const QString t = QString::fromUtf8(informes::rellena_pagina(informes::Plantilla::lee(p.fichero), p));
    QCOMPARE(t.trimmed(), QString("[ANA GARCÍA LÓPEZ][BODEGAS RÍO SL] B10000001 B10000002 | 1,2,"));
}

QTEST_MAIN(tst_informe_agrupadas)
#include "tst_informe_agrupadas.moc"
