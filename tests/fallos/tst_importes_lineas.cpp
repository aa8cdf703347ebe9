// Prices and quantities typed into the lines of an issued invoice as people type them:
// the right amount or a refusal, never another amount.
#include "issued/pruebas_emision.h"

class tst_importes_lineas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void precios_data();
    void precios();

private:
    std::unique_ptr<Entorno> e_;
};

void tst_importes_lineas::init() {
    e_ = std::make_unique<Entorno>();
    e_->crea_empresa("PRUEBAS");
    conexion.execute("insert into generales (Codgeneral, Nombre, NIF, tipo) values (1, 'Talleres Sur SA', 'A22222222', 'cliente')");
}

void tst_importes_lineas::cleanup() { e_.reset(); }

void tst_importes_lineas::precios_data() {
    QTest::addColumn<QString>("precio");
    QTest::addColumn<QString>("esperado");  // the line's price, or empty: no line with another price
    QTest::newRow("miles con punto") << "1.234,56" << "1234,56";
    QTest::newRow("punto decimal") << "12.5" << "12,5";
    QTest::newRow("exponente") << "1e9" << "19";
    QTest::newRow("solo menos") << "-" << "";
    QTest::newRow("solo coma") << "," << "";
    QTest::newRow("doce nueves") << "999999999999" << "999999999999";
}

void tst_importes_lineas::precios() {
    QFETCH(QString, precio);
    QFETCH(QString, esperado);
    auto f = abre("AÑADIR");
    cabecera(f.get(), "A-1", "1", QDate(2026, 3, 1));
    elige_tipo(f.get(), 1, kIva21);
    teclea_linea(f.get(), 1, "", "Tornillos", precio, "1");
    acepta(f.get());
    procesa_eventos();
    const QVariant guardado = conexion.escalar("select precio from lineasfac");
    if (esperado.isEmpty()) {
        // refused, or a line without a price (nothing owed for it)
        QVERIFY2(!guardado.isValid() || Importe::desde_variant(guardado) == Importe(),
                 qPrintable("se guardó " + guardado.toString()));
        return;
    }
    QVERIFY2(guardado.isValid(), qPrintable(e_->textos().join('\n')));
    QCOMPARE(Importe::desde_variant(guardado), Importe::analiza(esperado).value());
    QCOMPARE(Importe::desde_variant(conexion.escalar("select Baseimp1 from emision_facturas")),
             Importe::analiza(esperado).value());
}

QTEST_MAIN(tst_importes_lineas)
#include "tst_importes_lineas.moc"
