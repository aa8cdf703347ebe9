// Line amounts, base sums and the key filter of the lines grid.
#include "issued/calculo_lineas.h"
#include "issued/lineas_factura.h"

#include <QtTest>

// Data-driven checks of the line and base arithmetic: line amounts, sums of lines with their VAT,
// invoice totals with retention, and the per-column key filter of the lines grid.
class tst_calculo_lineas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void total_de_linea_data();
    void total_de_linea();
    void base_suma_sin_redondear();
    void totales_de_base_data();
    void totales_de_base();
    void valores_enormes_no_desbordan();
    void teclas_data();
    void teclas();
};

// The inputs are QVariants, so the rows mix numbers, comma-decimal text, empty variants and empty
// strings, all as a grid cell could hold them.
void tst_calculo_lineas::total_de_linea_data() {
    QTest::addColumn<QVariant>("precio");
    QTest::addColumn<QVariant>("cantidad");
    QTest::addColumn<QVariant>("dto");
    QTest::addColumn<qint64>("centimos");
    // 100 × 3 = 300, less 10 % = 270, which is 27000 cents.
    QTest::newRow("100 x 3 al 10 %") << QVariant(100.0) << QVariant(3.0) << QVariant(10.0) << qint64(27000);
    QTest::newRow("10 x 3 al 50 %") << QVariant(10) << QVariant(3) << QVariant(50) << qint64(1500);
    QTest::newRow("sin cantidad") << QVariant(10) << QVariant() << QVariant(50) << qint64(0);
    // An empty-string discount counts as no discount: 10 × 2 = 20, which is 2000 cents.
    QTest::newRow("dto vacio") << QVariant(10) << QVariant(2) << QVariant(QString()) << qint64(2000);
    // Text uses the decimal comma: "1,5" × 2 = 3, which is 300 cents.
    QTest::newRow("texto con coma") << QVariant("1,5") << QVariant("2") << QVariant() << qint64(300);
    QTest::newRow("0,333") << QVariant(0.333) << QVariant(1) << QVariant() << qint64(33);
    // exact halves go to the even cent; 2,675 as a double is below the half, read as decimal it is not
    QTest::newRow("0,125 a par") << QVariant(0.125) << QVariant(1) << QVariant() << qint64(12);
    // 13,5 cents is an exact half and goes to the even 14.
    QTest::newRow("0,135 a par") << QVariant(0.135) << QVariant(1) << QVariant() << qint64(14);
    QTest::newRow("2,675") << QVariant(2.675) << QVariant(1) << QVariant() << qint64(268);
    // −1000,5 cents is a half and goes to the even −1000, so negatives round the same way.
    QTest::newRow("negativa") << QVariant(-10.005) << QVariant(1) << QVariant() << qint64(-1000);
    // 9,99 × 7 = 69,93, less 33,333 % = 46,620…, which rounds to 4662 cents.
    QTest::newRow("dto 33,333") << QVariant(9.99) << QVariant(7) << QVariant(33.333) << qint64(4662);
}

void tst_calculo_lineas::total_de_linea() {
    QFETCH(QVariant, precio);
    QFETCH(QVariant, cantidad);
    QFETCH(QVariant, dto);
    QFETCH(qint64, centimos);
    // The comparison is in whole cents, so only the rounded result is checked.
    QCOMPARE(total_linea(precio, cantidad, dto).en_centimos(), centimos);
}

// SumaLineas adds the unrounded line amounts. Three lines of 0,333 give a base of 0,999, shown as
// "1", while each line alone rounds to 0,33.
void tst_calculo_lineas::base_suma_sin_redondear() {
    SumaLineas s;
    for (int i = 0; i < 3; ++i)
        s.agrega(0.333, 1, QVariant());
    QCOMPARE(s.base().texto(), QString("1"));
    QCOMPARE(total_linea(0.333, 1, QVariant()).texto(), QString("0,33"));
    // VAT from the unrounded sum: 0,999 × 21 % = 0,20979
    QCOMPARE(s.iva(21).texto(), QString("0,21"));

    SumaLineas vacia;
    // An empty sum gives zero for both the base and the VAT.
    QCOMPARE(vacia.base().en_centimos(), 0);
    QCOMPARE(vacia.iva(21).en_centimos(), 0);

    // 0,05 × 10 % = 0,005: an exact half goes to the even cent
    SumaLineas mitad;
    mitad.agrega(0.05, 1, QVariant());
    QCOMPARE(mitad.iva(10).en_centimos(), 0);
    SumaLineas mitad_impar;
    mitad_impar.agrega(0.15, 1, QVariant());
    // 0,15 × 10 % = 0,015, a half, which goes to the even 2 cents.
    QCOMPARE(mitad_impar.iva(10).en_centimos(), 2);
}

void tst_calculo_lineas::totales_de_base_data() {
    QTest::addColumn<qint64>("base");
    QTest::addColumn<qint64>("iva");
    QTest::addColumn<QString>("retencion");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("importe_ret");
    // 270 + 56,70 − 15 % of 270 (40,50) = 286,20, which texto() shows as "286,2".
    QTest::newRow("ejemplo 270 al 21 con 15") << qint64(27000) << qint64(5670) << "15" << "286,2" << "40,5";
    QTest::newRow("200 con iva 42 y 15 %") << qint64(20000) << qint64(4200) << "15" << "212" << "30";
    // An empty retention text means no retention, so the total is base plus VAT.
    QTest::newRow("sin retencion") << qint64(20000) << qint64(4200) << "" << "242" << "0";
    // 7,5 % of 100 = 7,5, so the total is 100 + 21 − 7,5 = 113,5.
    QTest::newRow("retencion con coma") << qint64(10000) << qint64(2100) << "7,5" << "113,5" << "7,5";
    // 1 cent at 50 %: the total rounds once, 1,005 to 1 (even), not 1,01 − 0 with the retention rounded first
    QTest::newRow("medio centimo") << qint64(1) << qint64(100) << "50" << "1" << "0";
    // 0,03 + 1 − 0,015 = 1,015, whose half goes to the even 1,02. The retention 0,015 rounds to
    // 0,02.
    QTest::newRow("medio centimo impar") << qint64(3) << qint64(100) << "50" << "1,02" << "0,02";
}

void tst_calculo_lineas::totales_de_base() {
    QFETCH(qint64, base);
    QFETCH(qint64, iva);
    QFETCH(QString, retencion);
    QFETCH(QString, total);
    QFETCH(QString, importe_ret);
    const Importe b = Importe::centimos(base), i = Importe::centimos(iva);
    QCOMPARE(total_base(b, i, retencion).texto(), total);
    QCOMPARE(importe_retencion(b, retencion).texto(), importe_ret);
}

void tst_calculo_lineas::valores_enormes_no_desbordan() {
    // Beyond the exact sums (more than 13 whole digits): computed from the decimal
    // values instead of wrapping around.
    QCOMPARE(total_linea(QVariant(1e14), QVariant(2), QVariant()).en_centimos(), qint64(2e16));
    SumaLineas s;
    s.agrega(QVariant(1e14), QVariant(2), QVariant());
    s.agrega(QVariant(1), QVariant(1), QVariant());
    // 2e14 euros is 2e16 cents, and the line of 1 euro adds 100 cents.
    QCOMPARE(s.base().en_centimos(), qint64(2e16) + 100);
    // 10 % of the whole base: 2e15 + 10 cents.
    QCOMPARE(s.iva(10).en_centimos(), qint64(2e15) + 10);
}

// A result of 0 means the key is refused; any other value is the key to insert, possibly replaced.
void tst_calculo_lineas::teclas_data() {
    QTest::addColumn<int>("columna");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("tecla");
    QTest::addColumn<int>("resultado");
    const int num = int(ColumnaLinea::Numero), imp = int(ColumnaLinea::Importe), libre = int(ColumnaLinea::Libre);
    // The number column takes digits only; letters and minus are refused.
    QTest::newRow("num digito") << num << "" << int('7') << int('7');
    QTest::newRow("num letra") << num << "" << int('a') << 0;
    QTest::newRow("num menos") << num << "" << int('-') << 0;
    // Backspace (8) passes through even in filtered columns.
    QTest::newRow("num retroceso") << num << "12" << 8 << 8;
    // In an amount column a point becomes the decimal comma.
    QTest::newRow("punto es coma") << imp << "1" << int('.') << int(',');
    // A comma is refused as the first character and refused again when the text already holds one.
    QTest::newRow("coma primera") << imp << "" << int(',') << 0;
    QTest::newRow("segunda coma") << imp << "1,5" << int(',') << 0;
    // Minus is accepted only at the start of an empty text.
    QTest::newRow("menos primero") << imp << "" << int('-') << int('-');
    QTest::newRow("menos despues") << imp << "3" << int('-') << 0;
    QTest::newRow("menos dos veces") << imp << "-" << int('-') << 0;
    QTest::newRow("letra en importe") << imp << "" << int('x') << 0;
    // Enter (13) passes through unchanged.
    QTest::newRow("enter pasa") << imp << "3" << 13 << 13;
    // The free column filters nothing.
    QTest::newRow("descripcion libre") << libre << "abc" << int('-') << int('-');
}

void tst_calculo_lineas::teclas() {
    QFETCH(int, columna);
    QFETCH(QString, texto);
    QFETCH(int, tecla);
    QFETCH(int, resultado);
    QCOMPARE(filtra_tecla_linea(ColumnaLinea(columna), tecla, texto), resultado);
}

// QTEST_GUILESS_MAIN is enough because the functions under test need no widgets.
QTEST_GUILESS_MAIN(tst_calculo_lineas)
#include "tst_calculo_lineas.moc"
