// The shared routines: lookups, codes, dues, key filters, folders.
#include "comun/entorno.h"
#include "data/declaraciones.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QtTest>

class tst_declaraciones : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void siguiente_codigo_vacio_y_ultimo();
    void siguiente_codigo_no_numerico();
    void vencimientos_data();
    void vencimientos();
    void busquedas();
    void facturas_asociadas_y_pagos();
    void existe_valor_con_coma();
    void carga_combo_llena_codigos();
    void filtro_numeros_data();
    void filtro_numeros();
    void filtro_importes_data();
    void filtro_importes();
    void filtros_en_cajas();
    void borra_directorio_vacia_la_carpeta();

private:
    std::unique_ptr<Entorno> e_;
};

void tst_declaraciones::init() {
    e_ = std::make_unique<Entorno>();
    e_->crea_empresa("ACME");
}

void tst_declaraciones::cleanup() { e_.reset(); }

void tst_declaraciones::siguiente_codigo_vacio_y_ultimo() {
    QCOMPARE(siguiente_codigo("select * from facturas", 0), QString("1"));
    for (int id : {3, 14, 7})
        conexion.execute("insert into facturas (Idfactura) values (?)", {id});
    QCOMPARE(siguiente_codigo("select * from facturas", 0), QString("15"));
}

void tst_declaraciones::siguiente_codigo_no_numerico() {
    conexion.execute("insert into generales (Codgeneral, Nombre) values (1, 'ZETA')");
    e_->olvida();
    QCOMPARE(siguiente_codigo("select * from generales", 1), QString());
    QCOMPARE(e_->mostrados().size(), 1);
    QCOMPARE(e_->mostrados()[0].texto, QString("No se puede asignar un código automático\nPor favor asigne un código manualmente"));
    QCOMPARE(e_->mostrados()[0].titulo, QString("Error"));
    QCOMPARE(e_->mostrados()[0].icono, mensajes::Icono::Exclamacion);
}

void tst_declaraciones::vencimientos_data() {
    QTest::addColumn<QVariantList>("dias");
    QTest::addColumn<int>("cuantos");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("dias_n");
    QTest::newRow("corta en el primer cero") << QVariantList{30, 60, 0, 90, 0, 0} << 2 << 2 << 60;
    QTest::newRow("nulo no corta") << QVariantList{30, QVariant(), 45, 0, 0, 0} << 3 << 3 << 45;
    QTest::newRow("seis") << QVariantList{10, 20, 30, 40, 50, 60} << 6 << 7 << 60;
    QTest::newRow("primero cero") << QVariantList{0, 30, 0, 0, 0, 0} << 0 << 0 << 0;
}

void tst_declaraciones::vencimientos() {
    QFETCH(QVariantList, dias);
    QFETCH(int, cuantos);
    QFETCH(int, n);
    QFETCH(int, dias_n);
    QVariantList v{99, "PRUEBA"};
    v += dias;
    conexion.execute("insert into formas_pago values (?,?,?,?,?,?,?,?)", v);
    QCOMPARE(num_vencimientos(99), cuantos);
    QCOMPARE(dias_vencimiento(n, 99), dias_n);
    QCOMPARE(num_vencimientos(12345), 0);
    QCOMPARE(dias_vencimiento(1, 12345), 0);
}

void tst_declaraciones::busquedas() {
    QCOMPARE(id_tipoiva("IVA 21% REPERCUTIDO"), 3);
    QCOMPARE(id_tipoiva("no existe"), 0);
    QCOMPARE(id_tipoiva("O'Reilly"), 0); // an apostrophe is a value, not an SQL error
    QCOMPARE(desc_tipoiva(6), QString("IVA 21% SOPORTADO"));
    QCOMPARE(desc_tipoiva(77), QString("sin descripcion"));
    QCOMPARE(id_formapago("CONTADO"), 1);
    QCOMPARE(desc_formapago(99), QString("sin descripcion"));
    QCOMPARE(busca_valor("3", "idtipo", "tipoiva", "iva", "1"), QString("21"));
    QCOMPARE(busca_valor("IVA 21% SOPORTADO", "descripcion", "tipoiva", "idtipo", "0"), QString("6"));
    QCOMPARE(busca_valor("nada", "descripcion", "tipoiva", "idtipo", "0"), QString());
}

void tst_declaraciones::facturas_asociadas_y_pagos() {
    conexion.execute("insert into emision_facturas (idfactura, idfactura1, idfactura2) values (1, 10, NULL), (2, 11, 12), (3, NULL, NULL)");
    QCOMPARE(facturas_asociadas(1), qint64(10));
    QCOMPARE(facturas_asociadas(2), qint64(12));
    QCOMPARE(facturas_asociadas(3), qint64(0));
    QCOMPARE(facturas_asociadas(4), qint64(0));
    conexion.execute("insert into facturas (Idfactura, Numfactura) values (5, 'A-17')");
    conexion.execute("insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura) values (5, 1, 'F', 'recibida')");
    QVERIFY(!tiene_pagos(5));
    conexion.execute("insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura) values (5, 1, 'P', 'emitida')");
    QVERIFY(!tiene_pagos(5));
    conexion.execute("insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura) values (5, 1, 'P', 'recibida')");
    QVERIFY(tiene_pagos(5));
    QCOMPARE(concepto_pago("recibida", 2, 5), QString("2º Pago de la factura A-17"));
    QCOMPARE(concepto_pago("emitida", 2, 5), QString());
}

void tst_declaraciones::existe_valor_con_coma() {
    QVERIFY(existe_valor("21,0", "iva", "tipoiva"));
    QVERIFY(existe_valor("21", "iva", "tipoiva", "soportado", "tipo"));
    QVERIFY(!existe_valor("21", "iva", "tipoiva", "exento", "tipo"));
    QVERIFY(!existe_valor("1 or 1=1", "iva", "tipoiva"));
}

void tst_declaraciones::carga_combo_llena_codigos() {
    QComboBox c;
    c.addItem("viejo");
    carga_combo("select * from tipoiva where tipo <> 'soportado'", &c);
    QCOMPARE(c.count(), 5);
    const int i = c.findText("IVA 21% REPERCUTIDO");
    QVERIFY(i >= 0);
    QCOMPARE(c.itemData(i).toInt(), 3);
    carga_combo("select * from tipoiva where idtipo=1000", &c);
    QCOMPARE(c.count(), 0);
}

void tst_declaraciones::filtro_numeros_data() {
    QTest::addColumn<int>("tecla");
    QTest::addColumn<int>("resultado");
    QTest::newRow("cifra") << int('7') << int('7');
    QTest::newRow("retroceso") << int(TeclaRetroceso) << int(TeclaRetroceso);
    QTest::newRow("letra") << int('a') << 0;
    QTest::newRow("coma") << int(',') << 0;
    QTest::newRow("menos") << int('-') << 0;
}

void tst_declaraciones::filtro_numeros() {
    QFETCH(int, tecla);
    QFETCH(int, resultado);
    QCOMPARE(solo_numeros(tecla), resultado);
}

void tst_declaraciones::filtro_importes_data() {
    QTest::addColumn<int>("tecla");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("resultado");
    QTest::newRow("punto tras cifras") << int('.') << "12" << int(',');
    QTest::newRow("segunda coma") << int(',') << "12,5" << 0;
    QTest::newRow("coma al principio") << int(',') << "" << 0;
    QTest::newRow("menos nunca") << int('-') << "" << 0;
    QTest::newRow("cifra") << int('3') << "12" << int('3');
    QTest::newRow("enter descartado") << int(TeclaEnter) << "12" << 0;
    QTest::newRow("letra") << int('x') << "1" << 0;
}

void tst_declaraciones::filtro_importes() {
    QFETCH(int, tecla);
    QFETCH(QString, texto);
    QFETCH(int, resultado);
    QCOMPARE(solo_importes(tecla, texto), resultado);
}

void tst_declaraciones::filtros_en_cajas() {
    QWidget w;
    auto *numeros = new QLineEdit(&w);
    auto *importe = new QLineEdit(&w);
    auto *siguiente = new QLineEdit(&w);
    instala_solo_numeros(numeros);
    instala_solo_importes(importe);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    numeros->setFocus();
    QTest::keyClicks(numeros, "28a0-1");
    QCOMPARE(numeros->text(), QString("2801"));
    QTest::keyClick(numeros, Qt::Key_Return);
    QVERIFY(importe->hasFocus()); // Enter moved on as Tab
    QTest::keyClicks(importe, ",-12.5,3x");
    QCOMPARE(importe->text(), QString("12,53"));
    Q_UNUSED(siguiente);
}

void tst_declaraciones::borra_directorio_vacia_la_carpeta() {
    QTemporaryDir d;
    const QString c = d.path() + "/";
    QDir().mkpath(c + "sub/interior");
    QFile f(c + "sub/interior/a.txt");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QFile g(c + ".oculto");
    QVERIFY(g.open(QIODevice::WriteOnly));
    g.close();
    QFile h(c + "solo_lectura.mdb");
    QVERIFY(h.open(QIODevice::WriteOnly));
    h.close();
    h.setPermissions(QFile::ReadOwner);
    QVERIFY(borra_directorio(c));
    QVERIFY(QDir(c).exists());
    QVERIFY(QDir(c).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

QTEST_MAIN(tst_declaraciones)
#include "tst_declaraciones.moc"
