// Amounts typed as people type them: thousands separators, exponents, lone signs, a
// lone comma, twelve digits. Either a clear refusal or the right amount, never another.
#include "comun/entorno.h"
#include "data/declaraciones.h"
#include "data/importe.h"
#include "received/frmAltaFacturas.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
void teclea(QLineEdit *campo, const QString &texto, bool sal = false) {
    campo->setFocus();
    campo->selectAll();
    QTest::keyClicks(campo, texto);
    if (sal)
        QTest::keyClick(campo, Qt::Key_Tab);
}
} // namespace

class tst_importes_tecleados : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void en_la_factura_data();
    void en_la_factura();

private:
    std::unique_ptr<Entorno> e_;
};

void tst_importes_tecleados::init() {
    e_ = std::make_unique<Entorno>();
    e_->crea_empresa("PRUEBAS");
    conexion.execute("insert into generales (Codgeneral, Nombre, NIF, tipo) values (1, 'Suministros Norte SL', "
                     "'B11111111', 'proveedor')");
}

void tst_importes_tecleados::cleanup() { e_.reset(); }

void tst_importes_tecleados::en_la_factura_data() {
    QTest::addColumn<bool>("en_total");    // typed into the total, else into the base (IVA 21 %)
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");  // the amount stored in that column, or empty: refused
    for (bool total : {true, false}) {
        const QString c = total ? "total " : "base ";
        QTest::newRow(qPrintable(c + "miles con punto")) << total << "1.234,56" << "1234,56";
        QTest::newRow(qPrintable(c + "miles y millones")) << total << "1.234.567,8" << "1234567,8";
        QTest::newRow(qPrintable(c + "punto decimal")) << total << "12.5" << "12,5";
        // the letter never enters the field: what is saved is what the field shows
        QTest::newRow(qPrintable(c + "exponente")) << total << "1e9" << "19";
        QTest::newRow(qPrintable(c + "solo menos")) << total << "-" << "";
        QTest::newRow(qPrintable(c + "solo coma")) << total << "," << "";
        QTest::newRow(qPrintable(c + "doce nueves")) << total << "999999999999" << "999999999999";
        // kept in cents, half to even, and shown so on leaving the field
        QTest::newRow(qPrintable(c + "tres decimales")) << total << "10,005" << "10";
    }
}

void tst_importes_tecleados::en_la_factura() {
    QFETCH(bool, en_total);
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    modo_edicion = "AÑADIR";
    tipo_factura = "recibida";
    frmAltaFacturas f;
    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    teclea(f.txtnumfac, "R-1");
    f.combotipoiva->setCurrentIndex(f.combotipoiva->findText("IVA 21% SOPORTADO"));
    teclea(f.txtcodgeneral, "1", true);
    teclea(en_total ? f.txttotal : f.txtbaseimp, texto, true);
    QTest::mouseClick(f.cmdaceptar, Qt::LeftButton);
    procesa_eventos();

    const QVariant guardado = conexion.escalar(QString("select %1 from facturas").arg(en_total ? "Total" : "Baseimp"));
    if (esperado.isEmpty()) {
        QVERIFY2(!guardado.isValid(), qPrintable("se guardó " + guardado.toString()));
        QVERIFY2(!e_->textos().isEmpty(), "rechazado sin decir nada");
        return;
    }
    QVERIFY2(guardado.isValid(), qPrintable(e_->textos().join('\n')));
    QCOMPARE(Importe::desde_variant(guardado), Importe::analiza(esperado).value());
}

QTEST_MAIN(tst_importes_tecleados)
#include "tst_importes_tecleados.moc"
