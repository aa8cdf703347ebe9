// Amounts in cents: rounding, text, parsing.
#include "data/importe.h"

#include <QtTest>

class tst_importe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void redondeo_data();
    void redondeo();
    void analiza_data();
    void analiza();
    void operaciones();
};

void tst_importe::redondeo_data() {
    QTest::addColumn<double>("valor");
    QTest::addColumn<QString>("texto");
    QTest::newRow("medio a par abajo") << 0.125 << "0,12";
    QTest::newRow("medio a par arriba") << 0.135 << "0,14";
    QTest::newRow("2,675 leido como decimal") << 2.675 << "2,68";
    QTest::newRow("sin ceros finales") << 121.50 << "121,5";
    QTest::newRow("entero") << 7.0 << "7";
    QTest::newRow("ruido binario") << 0.1 + 0.2 << "0,3";
    QTest::newRow("negativo") << -33.335 << "-33,34";
    QTest::newRow("tercio") << 100.0 / 3 << "33,33";
}

void tst_importe::redondeo() {
    QFETCH(double, valor);
    QFETCH(QString, texto);
    QCOMPARE(Importe::desde_double(valor).texto(), texto);
}

void tst_importe::analiza_data() {
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<bool>("vale");
    QTest::addColumn<qint64>("centimos");
    QTest::newRow("coma") << "1234,56" << true << qint64(123456);
    QTest::newRow("miles y coma") << "1.234,56" << true << qint64(123456);
    QTest::newRow("punto decimal") << "12.5" << true << qint64(1250);
    QTest::newRow("negativo") << "-3" << true << qint64(-300);
    QTest::newRow("redondeo") << "0,125" << true << qint64(12);
    QTest::newRow("coma sola") << "," << false << qint64(0);
    QTest::newRow("menos solo") << "-" << false << qint64(0);
    QTest::newRow("exponente") << "1e9" << false << qint64(0);
    QTest::newRow("texto") << "doce" << false << qint64(0);
    QTest::newRow("vacio") << "" << false << qint64(0);
    QTest::newRow("demasiado grande") << "99999999999999" << false << qint64(0);
    QTest::newRow("grande pero valido") << "999999999999" << true << qint64(99999999999900);
}

void tst_importe::analiza() {
    QFETCH(QString, tecleado);
    QFETCH(bool, vale);
    QFETCH(qint64, centimos);
    auto i = Importe::analiza(tecleado);
    QCOMPARE(i.has_value(), vale);
    if (vale)
        QCOMPARE(i->en_centimos(), centimos);
}

void tst_importe::operaciones() {
    const Importe base = Importe::centimos(10000);
    QCOMPARE(base.porcentaje(21).texto(), QString("21"));
    QCOMPARE(Importe::desde_double(121).por(100.0 / 121.0).texto(), QString("100"));
    QCOMPARE(base.parte(3).texto(), QString("33,33"));
    QCOMPARE(Importe::desde_double(363).parte(2).texto(), QString("181,5"));
    QCOMPARE(Importe::centimos(5).parte(2).en_centimos(), qint64(2)); // 2,5 cents → 2
    QCOMPARE(Importe::centimos(7).parte(2).en_centimos(), qint64(4)); // 3,5 cents → 4
    Importe pagado = Importe::desde_double(33.33) + Importe::desde_double(33.33) + Importe::desde_double(33.34);
    QVERIFY(pagado == Importe::desde_double(100));
    QCOMPARE(Importe::desde_double(1234.5).texto_moneda(), QString("1.234,50"));
    QCOMPARE(Importe::desde_double(1234567.891).texto_moneda(), QString("1.234.567,89"));
    QCOMPARE(Importe::desde_double(-0.5).sql(), QString("-0.50"));
}

QTEST_APPLESS_MAIN(tst_importe)
#include "tst_importe.moc"
