// The invoice editor driven as a person would: typing, tabbing out, clicking Aceptar;
// then the facturas row and the due schedule written.
#include "comun/entorno.h"
#include "data/declaraciones.h"
#include "parties/frmAltaGenerales.h"
#include "parties/frmbusqueda.h"
#include "parties/pruebas_pantallas.h"
#include "received/frmAltaFacturas.h"
#include "views/rejilla.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using mensajes::Respuesta;

namespace {

// Invoice date used by most tests. Every expected due date below is this date plus the days of the
// payment method, for example 30 and 60 days for "RECIBO A 30 Y 60 DIAS".
const QDate k10Marzo(2026, 3, 10);

// Suppliers 1 and 3, customer 2; a VAT type without percentage; two extra payment methods.
void prepara_datos() {
    // Party 2 is a customer. A received invoice must reject it as a supplier, and an issued
    // invoice accepts only it.
    conexion.execute("insert into generales (Codgeneral, Nombre, NIF, tipo) values "
                     "(1, 'Suministros Norte SL', 'B11111111', 'proveedor'),"
                     "(2, 'Talleres Sur SA', 'A22222222', 'cliente'),"
                     "(3, 'Ferretería Ñandú', 'B33333333', 'proveedor')");
    // The NULL percentage lets a test check that a VAT type without a rate is counted as 0 %.
    conexion.execute("insert into tipoiva (idtipo, Descripcion, Iva, Tipo) values (10, 'SIN PORCENTAJE', NULL, 'soportado')");
    // Method 6 has six dues 30 days apart. Method 7 has a zero in its second slot, which ends its
    // schedule after one due.
    conexion.execute("insert into formas_pago (Idpago, descripcion, vencimiento1, vencimiento2, vencimiento3, "
                     "vencimiento4, vencimiento5, vencimiento6) values "
                     "(6, 'SEIS PLAZOS', 30, 60, 90, 120, 150, 180), (7, 'TREINTA CERO SESENTA', 30, 0, 60, 0, 0, 0)");
}

// Opens the editor the way the program does. The three globals are assigned before construction,
// so the new editor is built for the requested mode, invoice kind and code. It is shown and made
// active only when puede_abrirse() allows it, so focus changes such as Tab behave as for a user.
// Otherwise the unshown editor is still returned for the caller to inspect.
std::unique_ptr<frmAltaFacturas> abre(const QString &modo, const QString &tipo, const QString &codigo = {}) {
    modo_edicion = modo;
    tipo_factura = tipo;
    codigo_seleccionado = codigo;
    auto f = std::make_unique<frmAltaFacturas>();
    if (f->puede_abrirse()) {
        f->show();
        QApplication::setActiveWindow(f.get());
        if (!QTest::qWaitForWindowActive(f.get()))
            qWarning("el editor no llegó a activarse");
    }
    return f;
}

// Selecting everything first makes the typed text replace what the field held. Focus stays in the
// field, so whatever is bound to leaving it has not run yet.
void teclea(QLineEdit *campo, const QString &texto) {
    campo->setFocus();
    campo->selectAll();
    QTest::keyClicks(campo, texto);
}

// Types into a field and leaves it with Tab, so that its computation runs.
void teclea_y_sal(QLineEdit *campo, const QString &texto) {
    teclea(campo, texto);
    QTest::keyClick(campo, Qt::Key_Tab);
}

// Fails the current test when the text is not one of the combo's entries. Focus is given first so
// that the change happens with the combo as the focused widget, as when a user picks an entry.
void elige(QComboBox *combo, const QString &texto) {
    const int i = combo->findText(texto);
    QVERIFY2(i >= 0, qPrintable(texto));
    combo->setFocus();
    combo->setCurrentIndex(i);
}

// Types a payment method description into the editable combo.
void escribe_forma_pago(frmAltaFacturas *f, const QString &texto) {
    // The text is typed into the combo's line edit rather than picked from the list. The editor
    // therefore has to match the description itself, and a description that matches nothing is
    // accepted too (see "forma de pago desconocida").
    f->combovenc->setFocus();
    f->combovenc->lineEdit()->selectAll();
    QTest::keyClicks(f->combovenc->lineEdit(), texto);
}

// Clicking the real button, rather than calling accept(), runs the same validation and saving that
// a user triggers.
void acepta(frmAltaFacturas *f) { QTest::mouseClick(f->cmdaceptar, Qt::LeftButton); }

// A whole new received invoice, as a person fills it in.
void rellena(frmAltaFacturas *f, const QString &num, const QString &codigo, const QDate &fecha,
             const QString &forma_pago, const QString &total) {
    // Number, date and payment method are set without leaving a field. Only the party code and the
    // total are left with Tab, so the party name is looked up and base and VAT are worked out from
    // the total. An empty payment method leaves the default, CONTADO.
    teclea(f->txtnumfac, num);
    f->DTPfecha->setDate(fecha);
    if (!forma_pago.isEmpty())
        escribe_forma_pago(f, forma_pago);
    teclea_y_sal(f->txtcodgeneral, codigo);
    teclea_y_sal(f->txttotal, total);
}

// Reads a single-value query as a 64-bit integer. Used for counts and ids.
qint64 cuenta(const QString &sql) { return conexion.escalar(sql).toLongLong(); }

// Due items of an invoice in the order they were written: "idorden|cantidad|vencimiento".
QStringList filas_de(qint64 id, const QString &tipo = "F") {
    QStringList r;
    // Returns the rows of kind tipo ('F' for due items, 'P' for payments) in idpendiente order,
    // which is the order the editor inserted them. Amounts are formatted with a decimal comma and
    // no trailing zeros, so 181.50 reads "181,5".
    bd::Recordset rs("select * from pagos_pendientes where idfactura = " + QString::number(id) + " and tipo = '" + tipo +
                         "' order by idpendiente",
                     conexion, bd::Cursor::ClavesLectura);
    for (; !rs.EOF_(); rs.MoveNext())
        r << rs.texto("idorden") + "|" + Importe::desde_variant(rs.valor("cantidad")).texto() + "|" +
                 rs.fecha("vencimiento").toString("yyyy-MM-dd");
    return r;
}

} // namespace

// Each slot drives the dialog through keyboard and mouse, then checks what was stored in facturas
// and pagos_pendientes. Data-driven slots take their rows from the matching _data function.
class tst_altafacturas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void importes_data();
    void importes();
    void signo_menos_y_campos_vacios();
    void ids_data();
    void ids();
    void id_maximo_se_rechaza();
    void vencimientos_data();
    void vencimientos();
    void importe_demasiado_grande();
    void pagada_lleva_su_fecha_de_pago();
    void edicion_rehace_el_calendario();
    void rechazos_de_edicion_data();
    void rechazos_de_edicion();
    void campos_requeridos_data();
    void campos_requeridos();
    void proveedor_inexistente();
    void busqueda_de_proveedor_data();
    void busqueda_de_proveedor();
    void alta_de_proveedor_con_mas();
    void modo_emitida();
    void fallo_a_medias_no_deja_nada();
    void cancelar_no_guarda();
    void importe_tecleado_y_alt_a_data();
    void importe_tecleado_y_alt_a();

private:
    // Test environment that owns the company database. It also collects the messages the editor
    // shows: they are read back with textos() and mostrados() and cleared with olvida().
    std::unique_ptr<Entorno> e_;
};

void tst_altafacturas::init() {
    // A fresh company for each test, so invoice ids start again at 1 and each test sees only the
    // fixture rows added by prepara_datos.
    e_ = std::make_unique<Entorno>();
    e_->crea_empresa("PRUEBAS");
    prepara_datos();
}

// Dropping the environment after each test discards its database and recorded messages before the
// next init.
void tst_altafacturas::cleanup() { e_.reset(); }

// Each row types either the base or the total, leaving the other empty. It expects the computed
// base, VAT and total both on screen and in the stored row.
void tst_altafacturas::importes_data() {
    QTest::addColumn<QString>("tipoiva");
    QTest::addColumn<QString>("retencion");
    QTest::addColumn<QString>("base");    // typed into the base, or empty
    QTest::addColumn<QString>("total");   // typed into the total, or empty
    QTest::addColumn<QString>("base_esperada");
    QTest::addColumn<QString>("iva_esperado");
    QTest::addColumn<QString>("total_esperado");

    const QString iva21 = "IVA 21% SOPORTADO";
    // 121 at 21 % splits back into base 100 and VAT 21.
    QTest::newRow("total 121 al 21 %") << iva21 << "" << "" << "121" << "100" << "21" << "121";
    // Base 100 plus VAT 21 less the retention 15 gives 106. The next row types that 106 as the
    // total and gets base 100 back.
    QTest::newRow("base 100 con retencion 15") << iva21 << "15" << "100" << "" << "100" << "21" << "106";
    QTest::newRow("total con retencion hacia atras") << iva21 << "15" << "" << "106" << "100" << "21" << "106";
    // 0,5 × 21 % = 0,105, rounded to the even cent 0,10. In the next row, 1,5 × 21 % = 0,315
    // rounds to the even cent 0,32.
    QTest::newRow("medio centimo al par, abajo") << iva21 << "" << "0,5" << "" << "0,5" << "0,1" << "0,6";
    QTest::newRow("medio centimo al par, arriba") << iva21 << "" << "1,5" << "" << "1,5" << "0,32" << "1,82";
    // 12,5 × 21 % = 2,625, rounded to the even 2,62, for a total of 15,12.
    QTest::newRow("punto se escribe como coma") << iva21 << "" << "12.5" << "" << "12,5" << "2,62" << "15,12";
    // 100 / 1,10 = 90,909…, rounded to 90,91. The VAT of 9,09 keeps the total at exactly 100.
    QTest::newRow("total al 10 % no cuadra al centimo") << "IVA 10% SOPORTADO" << "" << "" << "100" << "90,91" << "9,09" << "100";
    QTest::newRow("tipo sin porcentaje cuenta 0 %") << "SIN PORCENTAJE" << "" << "100" << "" << "100" << "0" << "100";
    // A negative base gives negative VAT and total with the same rounding: −50 × 21 % = −10,5.
    QTest::newRow("abono en negativo") << iva21 << "" << "-50" << "" << "-50" << "-10,5" << "-60,5";
}

void tst_altafacturas::importes() {
    QFETCH(QString, tipoiva);
    QFETCH(QString, retencion);
    QFETCH(QString, base);
    QFETCH(QString, total);
    QFETCH(QString, base_esperada);
    QFETCH(QString, iva_esperado);
    QFETCH(QString, total_esperado);

    auto f = abre("AÑADIR", "recibida");
    // A new invoice in an empty company proposes id 1.
    QCOMPARE(f->txtcodigo->text(), QString("1"));
    teclea(f->txtnumfac, "F-2026/7");
    f->DTPfecha->setDate(k10Marzo);
    teclea_y_sal(f->txtcodgeneral, "3");
    // Leaving the code field fills in the party's name in upper case.
    QCOMPARE(f->txtnombre->text(), QString("FERRETERÍA ÑANDÚ"));
    elige(f->combotipoiva, tipoiva);
    if (!retencion.isEmpty())
        teclea_y_sal(f->txtretencion, retencion);
    if (!base.isEmpty())
        teclea_y_sal(f->txtbaseimp, base);
    if (!total.isEmpty())
        teclea_y_sal(f->txttotal, total);
    QCOMPARE(f->txtbaseimp->text(), base_esperada);
    QCOMPARE(f->txtiva->text(), iva_esperado);
    QCOMPARE(f->txttotal->text(), total_esperado);

    acepta(f.get());
    // Accepting must show no message at all. The single stored row carries the typed values and
    // the chosen VAT type, with retention NULL when none was typed.
    QCOMPARE(e_->textos(), QStringList());
    QCOMPARE(f->result(), int(QDialog::Accepted));
    bd::Recordset rs("select * from facturas", conexion, bd::Cursor::ClavesLectura);
    QCOMPARE(rs.RecordCount(), 1);
    QCOMPARE(rs.valor("Idfactura").toLongLong(), 1);
    QCOMPARE(rs.texto("Numfactura"), QString("F-2026/7"));
    QCOMPARE(rs.valor("Codgeneral").toLongLong(), 3);
    QCOMPARE(rs.fecha("Fecha"), k10Marzo);
    QCOMPARE(rs.texto("Tipo"), QString("recibida"));
    QCOMPARE(Importe::desde_variant(rs.valor("Baseimp")).texto(), base_esperada);
    QCOMPARE(Importe::desde_variant(rs.valor("IVA")).texto(), iva_esperado);
    QCOMPARE(Importe::desde_variant(rs.valor("Total")).texto(), total_esperado);
    QCOMPARE(rs.valor("Idtipoiva").toInt(), id_tipoiva(tipoiva));
    QCOMPARE(rs.es_nulo("retencion"), retencion.isEmpty());
    if (!retencion.isEmpty())
        QCOMPARE(Importe::desde_variant(rs.valor("retencion")).texto(), retencion);
    // With no payment method typed, the default CONTADO is stored as idpago 1. A new invoice gets
    // Asiento 1 and cuenta 0.
    QCOMPARE(rs.valor("idpago").toInt(), 1);
    QCOMPARE(rs.valor("Asiento").toInt(), 1);
    QCOMPARE(rs.valor("cuenta").toInt(), 0);
    // CONTADO: one due item of the whole total on the invoice date
    QCOMPARE(filas_de(1), QStringList{"1|" + total_esperado + "|2026-03-10"});
}

void tst_altafacturas::signo_menos_y_campos_vacios() {
    auto f = abre("AÑADIR", "recibida");
    // the default VAT type is selected while base, VAT and total stay empty
    QCOMPARE(f->combotipoiva->currentText(), QString("IVA 21% SOPORTADO"));
    QCOMPARE(f->combovenc->currentText(), QString("CONTADO"));
    QVERIFY(f->txtiva->text().isEmpty() && f->txttotal->text().isEmpty());

    // one minus sign, always in front, wherever it is typed
    teclea(f->txtbaseimp, "10-0-");
    // The minus moves to the front of the digits and only one is kept: "10-0-" becomes "-100".
    QCOMPARE(f->txtbaseimp->text(), QString("-100"));
    teclea_y_sal(f->txtbaseimp, "-");
    // A bare minus leaves no amount and also empties VAT and total.
    QCOMPARE(f->txtbaseimp->text(), QString());
    QCOMPARE(f->txtiva->text(), QString());
    QCOMPARE(f->txttotal->text(), QString());
    teclea_y_sal(f->txtbaseimp, "-,");
    QVERIFY(f->txtbaseimp->text().isEmpty() && f->txttotal->text().isEmpty());
    // letters, a leading comma and a second comma never reach the amount
    teclea(f->txtretencion, ",1a,5-");
    // The trailing minus is dropped in the retention field, whereas the base field kept it.
    QCOMPARE(f->txtretencion->text(), QString("1,5"));
    f->txtretencion->clear();

    // choosing a VAT type with an empty base leaves VAT and total empty
    elige(f->combotipoiva, "IVA 10% SOPORTADO");
    QVERIFY(f->txtiva->text().isEmpty() && f->txttotal->text().isEmpty());

    // a typed total, then another VAT type: recomputed from the base the total gave
    elige(f->combotipoiva, "IVA 21% SOPORTADO");
    teclea_y_sal(f->txttotal, "121");
    // 121 typed as total at 21 % gives base 100. Switching to 10 % then recomputes VAT 10 and
    // total 110 from that base.
    QCOMPARE(f->txtbaseimp->text(), QString("100"));
    elige(f->combotipoiva, "IVA 10% SOPORTADO");
    QCOMPARE(f->txtiva->text(), QString("10"));
    QCOMPARE(f->txttotal->text(), QString("110"));
    // emptying the total empties base and VAT
    teclea_y_sal(f->txttotal, "-");
    QVERIFY(f->txtbaseimp->text().isEmpty() && f->txtiva->text().isEmpty());

    // Enter moves on like Tab, so the base is computed
    teclea(f->txtbaseimp, "100");
    QTest::keyClick(f->txtbaseimp, Qt::Key_Return);
    // Return moves focus on and runs the computation without accepting the dialog, which stays
    // visible.
    QVERIFY(!f->txtbaseimp->hasFocus());
    QCOMPARE(f->txttotal->text(), QString("110"));
    QVERIFY(f->isVisible());
}

// Each row sets invoice ids in facturas, due-item invoice ids with their invoice kind, and
// optionally an issued invoice with lines. It then gives the id the editor must propose.
void tst_altafacturas::ids_data() {
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QList<qint64>>("facturas");
    QTest::addColumn<QStringList>("pendientes");  // "idfactura|tipofactura"
    QTest::addColumn<qint64>("emision");          // an issued invoice with lines, 0 for none
    QTest::addColumn<qint64>("esperado");

    QTest::newRow("empresa vacia") << "recibida" << QList<qint64>{} << QStringList{} << qint64(0) << qint64(1);
    // The next id follows the largest existing id, 7, not the last one inserted, 5.
    QTest::newRow("tras la ultima factura") << "recibida" << QList<qint64>{3, 7, 5} << QStringList{} << qint64(0)
                                            << qint64(8);
    // Due items of received invoices count as well: 40 beats the invoices' 7, so 41.
    QTest::newRow("vencimientos recibidos mas altos") << "recibida" << QList<qint64>{3, 7} << QStringList{"40|recibida"}
                                                      << qint64(0) << qint64(41);
    // For a received invoice, neither issued due items (90) nor an issued invoice with lines (95)
    // count, so the id is 8.
    QTest::newRow("vencimientos emitidos no cuentan") << "recibida" << QList<qint64>{7} << QStringList{"90|emitida"}
                                                      << qint64(95) << qint64(8);
    // issued invoices booked here keep their due items apart from those of the invoices with lines
    QTest::newRow("emitida tras los vencimientos emitidos") << "emitida" << QList<qint64>{7} << QStringList{"90|emitida"}
                                                            << qint64(0) << qint64(91);
    // For an issued invoice, the invoices with lines count too: 95 beats 9 and 7, so 96.
    QTest::newRow("emitida tras la ultima emision") << "emitida" << QList<qint64>{7} << QStringList{"9|emitida"}
                                                    << qint64(95) << qint64(96);
}

void tst_altafacturas::ids() {
    QFETCH(QString, tipo);
    QFETCH(QList<qint64>, facturas);
    QFETCH(QStringList, pendientes);
    QFETCH(qint64, emision);
    QFETCH(qint64, esperado);
    // The fixture invoices are all stored as received; only their ids matter here.
    for (qint64 id : facturas)
        conexion.execute("insert into facturas (Idfactura, Numfactura, Codgeneral, Fecha, Tipo, Total) values "
                         "(?, 'X', 1, '2026-01-01', 'recibida', 10)",
                         {id});
    for (const QString &p : pendientes)
        conexion.execute("insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura, cantidad) values (?, 1, 'F', ?, 10)",
                         {p.section('|', 0, 0).toLongLong(), p.section('|', 1, 1)});

    if (emision)
        conexion.execute("insert into emision_facturas (idfactura, numfactura, codgeneral) values (?, 'L-1', 2)",
                         {emision});

    auto f = abre("AÑADIR", tipo);
    QCOMPARE(f->txtcodigo->text(), QString::number(esperado));
    // Supplier 1 for received and customer 2 for issued, each valid for its kind. 363 spread over
    // 30 and 60 days gives two dues of 181,5.
    rellena(f.get(), "N-1", tipo == "recibida" ? "1" : "2", k10Marzo, "RECIBO A 30 Y 60 DIAS", "363");
    acepta(f.get());
    QCOMPARE(f->result(), int(QDialog::Accepted));
    QCOMPARE(cuenta("select count(*) from facturas where Idfactura = " + QString::number(esperado) +
                    " and Numfactura = 'N-1'"),
             1);
    QCOMPARE(cuenta("select count(*) from pagos_pendientes where idfactura = " + QString::number(esperado) +
                    " and tipofactura = '" + tipo + "'"),
             2);
    // The dues are written last one first: instalment 2 at 60 days after the invoice date, then
    // instalment 1 at 30 days.
    QCOMPARE(filas_de(esperado), (QStringList{"2|181,5|2026-05-09", "1|181,5|2026-04-09"}));
}

void tst_altafacturas::id_maximo_se_rechaza() {
    // a year with more than 32767 invoices and due items goes on
    conexion.execute("insert into facturas (Idfactura, Numfactura, Codgeneral, Fecha, Tipo, Total) values "
                     "(40000, 'GRANDE', 1, '2026-01-01', 'recibida', 10)");
    {
        auto h = abre("AÑADIR", "recibida");
        QVERIFY(h->puede_abrirse());
        // Ids above 32767 are still proposed: 40000 leads to 40001.
        QCOMPARE(h->txtcodigo->text(), QString("40001"));
    }
    // With 99999999 taken, the editor has no id left to propose.
    conexion.execute("update facturas set Idfactura = 99999999, Numfactura = 'ULTIMA'");
    modo_edicion = "AÑADIR";
    tipo_factura = "recibida";
    frmAltaFacturas f;
    // exec() is called directly and must return Rejected without any user input. It shows exactly
    // one message, naming the id, and inserts nothing.
    QCOMPARE(f.exec(), int(QDialog::Rejected));
    QCOMPARE(e_->mostrados().size(), 1);
    QVERIFY(e_->mostrados()[0].texto.contains("99999999"));
    QCOMPARE(cuenta("select count(*) from facturas"), 1);

    // the highest id is still given out
    conexion.execute("update facturas set Idfactura = 99999998");
    // Clears the earlier message so that the next opening is judged on its own.
    e_->olvida();
    auto g = abre("AÑADIR", "recibida");
    QVERIFY(g->puede_abrirse());
    // One below the limit, 99999999 itself is still proposed.
    QCOMPARE(g->txtcodigo->text(), QString("99999999"));
}

void tst_altafacturas::vencimientos_data() {
    // The expected idpago is the method's id in the fixture company, or 0 when the typed
    // description matches none.
    QTest::addColumn<QString>("forma_pago");
    QTest::addColumn<QString>("total");
    QTest::addColumn<int>("idpago");
    QTest::addColumn<QStringList>("esperados");  // in the order written: last instalment first

    QTest::newRow("30 y 60 dias") << "RECIBO A 30 Y 60 DIAS" << "363" << 3
                                  << QStringList{"2|181,5|2026-05-09", "1|181,5|2026-04-09"};
    QTest::newRow("contado") << "CONTADO" << "363" << 1 << QStringList{"1|363|2026-03-10"};
    // the last due takes the remainder: the three add up to the total
    QTest::newRow("tres plazos, el ultimo con el resto")
        << "RECIBO A 30, 60 Y 90 DIAS" << "100" << 4
        << QStringList{"3|33,34|2026-06-08", "2|33,33|2026-05-09", "1|33,33|2026-04-09"};
    // 2420 / 3 = 806,666…, so the first two dues round to 806,67 and the last one takes the
    // remainder: 2420 − 1613,34 = 806,66.
    QTest::newRow("2.420 en tres") << "RECIBO A 30, 60 Y 90 DIAS" << "2420" << 4
                                   << QStringList{"3|806,66|2026-06-08", "2|806,67|2026-05-09", "1|806,67|2026-04-09"};
    // 60 split into six dues of 10, falling 30 to 180 days after the invoice date.
    QTest::newRow("seis plazos") << "SEIS PLAZOS" << "60" << 6
                                 << QStringList{"6|10|2026-09-06", "5|10|2026-08-07", "4|10|2026-07-08",
                                                "3|10|2026-06-08", "2|10|2026-05-09", "1|10|2026-04-09"};
    // Method 7 reads 30, 0, 60. The zero in the second slot ends the schedule, so the 60 after it
    // is never used and 50 falls due in one item at 30 days.
    QTest::newRow("el primer cero corta la lista") << "TREINTA CERO SESENTA" << "50" << 7
                                                   << QStringList{"1|50|2026-04-09"};
    // An unknown description stores idpago 0, and the whole total falls due on the invoice date,
    // as with CONTADO.
    QTest::newRow("forma de pago desconocida") << "A CONVENIR" << "80" << 0 << QStringList{"1|80|2026-03-10"};
}

void tst_altafacturas::vencimientos() {
    QFETCH(QString, forma_pago);
    QFETCH(QString, total);
    QFETCH(int, idpago);
    QFETCH(QStringList, esperados);

    auto f = abre("AÑADIR", "recibida");
    rellena(f.get(), "A-17", "3", k10Marzo, forma_pago, total);
    acepta(f.get());
    QCOMPARE(f->result(), int(QDialog::Accepted));
    QCOMPARE(cuenta("select idpago from facturas where Idfactura = 1"), idpago);
    QCOMPARE(filas_de(1), esperados);
    // No payment rows are written while the paid box stays unchecked.
    QCOMPARE(cuenta("select count(*) from pagos_pendientes where tipo <> 'F'"), 0);

    bd::Recordset rs("select * from pagos_pendientes order by idorden", conexion, bd::Cursor::ClavesLectura);
    // Each due item repeats the invoice's party, number, kind, date and payment method. It carries
    // its ordinal in the description and has no entry or comment yet.
    for (int i = 1; !rs.EOF_(); rs.MoveNext(), ++i) {
        QCOMPARE(rs.valor("idorden").toInt(), i);
        QCOMPARE(rs.texto("descripcion"), QString::number(i) + "º Pago de la factura A-17");
        QCOMPARE(rs.texto("tipofactura"), QString("recibida"));
        QCOMPARE(rs.valor("codgeneral").toLongLong(), 3);
        QCOMPARE(rs.texto("nombre"), QString("FERRETERÍA ÑANDÚ"));
        QCOMPARE(rs.texto("numfactura"), QString("A-17"));
        QCOMPARE(rs.fecha("fecha"), k10Marzo);
        QCOMPARE(rs.valor("idpago").toInt(), idpago);
        QVERIFY(rs.es_nulo("asiento") && rs.es_nulo("comentario"));
    }
}

// A typed total the program cannot hold is refused with the largest it takes, never
// read as 0 (it used to save the invoice with total 0 and a due of 0).
void tst_altafacturas::importe_demasiado_grande() {
    auto f = abre("AÑADIR", "recibida");
    rellena(f.get(), "A-17", "3", k10Marzo, "CONTADO", "1234567890123456");
    // The over-long text stays in the field, and leaving it shows a message quoting the largest
    // amount accepted.
    QCOMPARE(f->txttotal->text(), QString("1234567890123456"));
    QVERIFY(!e_->textos().isEmpty());
    QVERIFY(e_->textos().last().contains("9.999.999.999.999,99"));
    e_->olvida();
    acepta(f.get());
    // Accepting shows that one message again, keeps the dialog open and stores nothing.
    QCOMPARE(e_->textos().size(), 1);
    QVERIFY(e_->textos()[0].contains("9.999.999.999.999,99"));
    QVERIFY(f->isVisible());
    QCOMPARE(cuenta("select count(*) from facturas"), 0);
    QCOMPARE(cuenta("select count(*) from pagos_pendientes"), 0);
    // the largest it holds goes in
    e_->olvida();
    // Exactly the largest amount, 9.999.999.999.999,99, is accepted and stored unchanged.
    teclea_y_sal(f->txttotal, "9999999999999,99");
    acepta(f.get());
    QVERIFY(e_->textos().isEmpty());
    QCOMPARE(f->result(), int(QDialog::Accepted));
    QCOMPARE(Importe::desde_variant(conexion.escalar("select total from facturas")).texto(), QString("9999999999999,99"));
}

void tst_altafacturas::pagada_lleva_su_fecha_de_pago() {
    auto f = abre("AÑADIR", "recibida");
    // On a new invoice the paid box starts enabled and unchecked. Its date and label stay disabled
    // until it is ticked.
    QVERIFY(f->chkpagada->isEnabled());
    QVERIFY(!f->chkpagada->isChecked());
    QVERIFY(!f->DTPpagada->isEnabled() && !f->lblpagada->isEnabled());
    rellena(f.get(), "P-1", "1", k10Marzo, "RECIBO A 30, 60 Y 90 DIAS", "100");
    QTest::mouseClick(f->chkpagada, Qt::LeftButton);
    QVERIFY(f->DTPpagada->isEnabled() && f->lblpagada->isEnabled());
    // The payment date differs from the invoice date, so the test can show which of the two each
    // stored row takes.
    f->DTPpagada->setDate(QDate(2026, 3, 15));
    acepta(f.get());
    QCOMPARE(f->result(), int(QDialog::Accepted));

    // three due items, and one payment for the whole total against the first
    QCOMPARE(filas_de(1).size(), 3);
    // The payment row holds the whole total of 100 and the first due date, 30 days after the
    // invoice. Its own fecha is the payment date, and it is given entry 1.
    QCOMPARE(filas_de(1, "P"), QStringList{"1|100|2026-04-09"});
    bd::Recordset rs("select * from pagos_pendientes where tipo = 'P'", conexion, bd::Cursor::ClavesLectura);
    QCOMPARE(rs.fecha("fecha"), QDate(2026, 3, 15));
    QCOMPARE(rs.texto("descripcion"), QString("1º Pago de la factura P-1"));
    QCOMPARE(rs.valor("asiento").toInt(), 1);
    QCOMPARE(rs.texto("tipofactura"), QString("recibida"));
    QCOMPARE(rs.texto("nombre"), QString("SUMINISTROS NORTE SL"));
    QVERIFY(tiene_pagos(1));
}

void tst_altafacturas::edicion_rehace_el_calendario() {
    {
        auto f = abre("AÑADIR", "recibida");
        // The total is left empty here. The amounts come from the retention 15 and the base 100
        // typed next, giving a total of 106.
        rellena(f.get(), "E-5", "1", k10Marzo, "RECIBO A 30, 60 Y 90 DIAS", "");
        teclea_y_sal(f->txtretencion, "15");
        teclea_y_sal(f->txtbaseimp, "100");
        acepta(f.get());
        QCOMPARE(f->result(), int(QDialog::Accepted));
        QCOMPARE(filas_de(1).size(), 3);
    }
    // a stored VAT amount that disagrees: the editor shows the one recomputed from the base
    conexion.execute("update facturas set IVA = 99, Total = 999 where Idfactura = 1");

    auto f = abre("MODIFICAR", "recibida", "1");
    // In edit mode the title and every field come from the stored row. VAT and total, however, are
    // recomputed from base and retention: 21 and 106, not the stored 99 and 999.
    QCOMPARE(f->lbltitulo->text(), QString("  EDITAR FACTURA"));
    QCOMPARE(f->txtcodigo->text(), QString("1"));
    QCOMPARE(f->txtnumfac->text(), QString("E-5"));
    QCOMPARE(f->txtcodgeneral->text(), QString("1"));
    QCOMPARE(f->txtnombre->text(), QString("SUMINISTROS NORTE SL"));
    QCOMPARE(f->DTPfecha->date(), k10Marzo);
    QCOMPARE(f->txtbaseimp->text(), QString("100"));
    QCOMPARE(f->txtretencion->text(), QString("15"));
    QCOMPARE(f->txtiva->text(), QString("21"));
    QCOMPARE(f->txttotal->text(), QString("106"));
    QCOMPARE(f->combotipoiva->currentText(), QString("IVA 21% SOPORTADO"));
    QCOMPARE(f->combovenc->currentText(), QString("RECIBO A 30, 60 Y 90 DIAS"));
    // The paid box is disabled when editing.
    QVERIFY(!f->chkpagada->isEnabled());
    QVERIFY(!f->chkpagada->isChecked());

    escribe_forma_pago(f.get(), "CONTADO");
    f->DTPfecha->setDate(QDate(2026, 4, 1));
    f->txtretencion->clear();
    // clicking Aceptar straight from the base still computes before saving
    teclea(f->txtbaseimp, "200");
    // 200 at 21 % with no retention gives VAT 42 and total 242, even though the base field was
    // never left.
    acepta(f.get());
    QCOMPARE(e_->textos(), QStringList());
    QCOMPARE(f->result(), int(QDialog::Accepted));

    QCOMPARE(cuenta("select count(*) from facturas"), 1);
    bd::Recordset rs("select * from facturas", conexion, bd::Cursor::ClavesLectura);
    QCOMPARE(rs.valor("Idfactura").toInt(), 1);
    QCOMPARE(Importe::desde_variant(rs.valor("Total")).texto(), QString("242"));
    QCOMPARE(Importe::desde_variant(rs.valor("IVA")).texto(), QString("42"));
    QVERIFY(rs.es_nulo("retencion"));
    // The edited row is saved with Asiento NULL and with idpago 1, for CONTADO.
    QVERIFY(rs.es_nulo("Asiento"));
    QCOMPARE(rs.valor("idpago").toInt(), 1);
    // The old three-due schedule is replaced by one due of 242 on the new invoice date, and no
    // other due row remains.
    QCOMPARE(filas_de(1), QStringList{"1|242|2026-04-01"});
    QCOMPARE(cuenta("select count(*) from pagos_pendientes"), 1);
}

void tst_altafacturas::rechazos_de_edicion_data() {
    QTest::addColumn<QString>("preparacion");
    QTest::addColumn<QString>("mensaje");
    QTest::addColumn<QString>("titulo");

    // Each row inserts something that blocks editing invoice 1: either a payment row ('P') against
    // it, or an issued invoice with lines that refers to it through idfactura2.
    QTest::newRow("con un pago")
        << "insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura, cantidad) values (1, 1, 'P', 'recibida', 5)"
        << "No se puede editar la factura porque ya se ha pagado/cobrado uno o varios de los vencimientos"
        << "Atención";
    QTest::newRow("de una factura emitida")
        << "insert into emision_facturas (idfactura, numfactura, idfactura1, idfactura2) values (4, 'E-4', NULL, 1)"
        << "Edite esta factura desde la pantalla de emisión de facturas para realizar los cambios" << "Atención";
}

void tst_altafacturas::rechazos_de_edicion() {
    QFETCH(QString, preparacion);
    QFETCH(QString, mensaje);
    QFETCH(QString, titulo);
    {
        auto f = abre("AÑADIR", "recibida");
        rellena(f.get(), "R-1", "1", k10Marzo, "RECIBO A 30 Y 60 DIAS", "121");
        acepta(f.get());
        QCOMPARE(f->result(), int(QDialog::Accepted));
    }
    conexion.execute(preparacion);
    // Counted after the preparation, so the final check shows that the refused saves left the due
    // rows untouched.
    const qint64 filas = cuenta("select count(*) from pagos_pendientes");

    // refused on saving, even with nothing changed; the editor stays open
    auto f = abre("MODIFICAR", "recibida", "1");
    QVERIFY(!f->chkpagada->isEnabled());
    acepta(f.get());
    // Saving is refused with exactly this message, under the title Atención with the information
    // icon, and the dialog stays open.
    QCOMPARE(e_->textos(), QStringList{mensaje});
    QCOMPARE(e_->mostrados()[0].titulo, titulo);
    QCOMPARE(e_->mostrados()[0].icono, mensajes::Icono::Informacion);
    QVERIFY(f->isVisible());

    teclea_y_sal(f->txttotal, "500");
    acepta(f.get());
    QVERIFY(f->isVisible());
    // A changed total is refused the same way: the stored total stays 121 and no due row is added
    // or removed.
    QCOMPARE(Importe::desde_variant(conexion.escalar("select Total from facturas")).texto(), QString("121"));
    QCOMPARE(cuenta("select count(*) from pagos_pendientes"), filas);
}

void tst_altafacturas::campos_requeridos_data() {
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("total");
    // Each row leaves out one of number, party code or total. A number made only of spaces counts
    // as empty.
    QTest::newRow("sin numero") << "" << "1" << "121";
    QTest::newRow("sin proveedor") << "R-2" << "" << "121";
    QTest::newRow("sin total") << "R-2" << "1" << "";
    QTest::newRow("numero en blanco") << "   " << "1" << "121";
}

void tst_altafacturas::campos_requeridos() {
    QFETCH(QString, numero);
    QFETCH(QString, codigo);
    QFETCH(QString, total);
    auto f = abre("AÑADIR", "recibida");
    rellena(f.get(), numero, codigo, k10Marzo, "", total);
    acepta(f.get());
    // An empty payment method keeps CONTADO. The single message names all three fields, uses the
    // exclamation icon, and leaves the dialog open with nothing written.
    QCOMPARE(e_->textos(), QStringList{"Campos 'Número Factura', 'Cliente/proveedor' y 'Total' requeridos"});
    QCOMPARE(e_->mostrados()[0].titulo, QString("Atención"));
    QCOMPARE(e_->mostrados()[0].icono, mensajes::Icono::Exclamacion);
    QVERIFY(f->isVisible());
    QCOMPARE(cuenta("select count(*) from facturas"), 0);
    QCOMPARE(cuenta("select count(*) from pagos_pendientes"), 0);
}

void tst_altafacturas::proveedor_inexistente() {
    const QString no_existe = "El Código del Proveedor/Cliente introducido no existe";
    {
        auto f = abre("AÑADIR", "recibida");
        QCOMPARE(f->windowTitle(), QString("Facturas Recibidas"));
        QCOMPARE(f->lblgeneral->text(), QString("Proveedor:"));
        // The label's buddy is the code field, so the label's mnemonic moves focus there.
        QCOMPARE(f->lblgeneral->buddy(), f->txtcodgeneral);
        QCOMPARE(f->lbltitulo->text(), QString("  NUEVA FACTURA"));
        // letters never reach the code
        teclea_y_sal(f->txtcodgeneral, "1x");
        QCOMPARE(f->txtnombre->text(), QString("SUMINISTROS NORTE SL"));
        // An unknown code and a customer's code on a received invoice both show the same message
        // without an icon, and both empty the code and name fields.
        for (const QString &codigo : {QString("999"), QString("2")}) { // unknown, and a customer
            e_->olvida();
            teclea_y_sal(f->txtcodgeneral, codigo);
            QCOMPARE(e_->textos(), QStringList{no_existe});
            QCOMPARE(e_->mostrados()[0].titulo, QString("Tornavel"));
            QCOMPARE(e_->mostrados()[0].icono, mensajes::Icono::Ninguno);
            QVERIFY(f->txtcodgeneral->text().isEmpty());
            QVERIFY(f->txtnombre->text().isEmpty());
        }
        rellena(f.get(), "R-3", "1", k10Marzo, "", "50");
        acepta(f.get());
        QCOMPARE(f->result(), int(QDialog::Accepted));
    }
    // an edited invoice whose supplier was deleted
    conexion.execute("delete from generales where Codgeneral = 1");
    e_->olvida();
    auto f = abre("MODIFICAR", "recibida", "1");
    // Opening an edit whose stored supplier no longer exists shows the same message at once and
    // leaves the code empty.
    QCOMPARE(e_->textos(), QStringList{no_existe});
    QVERIFY(f->txtcodgeneral->text().isEmpty());
}

void tst_altafacturas::busqueda_de_proveedor_data() {
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("filas");   // rows offered before typing
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("nombre");
    // The search window lists suppliers for received invoices (two in the fixture) and customers
    // for issued ones (one). The typed text narrows the list to the expected single row.
    QTest::newRow("proveedores") << "recibida" << "Proveedores" << "ñan" << 2 << "3" << "FERRETERÍA ÑANDÚ";
    QTest::newRow("clientes") << "emitida" << "Clientes" << "sur" << 1 << "2" << "TALLERES SUR SA";
}

void tst_altafacturas::busqueda_de_proveedor() {
    QFETCH(QString, tipo);
    QFETCH(QString, titulo);
    QFETCH(QString, texto);
    QFETCH(int, filas);
    QFETCH(QString, codigo);
    QFETCH(QString, nombre);

    auto f = abre("AÑADIR", tipo);
    bool vista = false;
    // The handler is set up before the click that opens the search window. It checks the padded
    // title and the rows offered before and after typing, then closes with cmdsalir.
    cuando_aparezca<frmbusqueda>([&](frmbusqueda *b) {
        vista = true;
        QCOMPARE(b->lbltitulo->text(), "         " + titulo);
        QCOMPARE(b->GridEX->filas(), filas);
        teclea_texto(b->txtbusqueda, texto);
        QCOMPARE(b->GridEX->filas(), 1);
        QTest::mouseClick(b->cmdsalir, Qt::LeftButton);
    });
    QTest::mouseClick(f->cmdbuscageneral, Qt::LeftButton);
    QVERIFY(vista);
    // Closing through cmdsalir with one row left puts that party's code and name into the editor.
    QCOMPARE(f->txtcodgeneral->text(), codigo);
    QCOMPARE(f->txtnombre->text(), nombre);

    // F2 in the code opens it too; closing it without a choice keeps the party
    vista = false;
    cuando_aparezca<frmbusqueda>([&](frmbusqueda *b) {
        vista = true;
        // Escape closes the search window without a choice. Afterwards code and name are unchanged
        // and no message is shown.
        QTest::keyClick(b, Qt::Key_Escape);
    });
    f->txtcodgeneral->setFocus();
    QTest::keyClick(f->txtcodgeneral, Qt::Key_F2);
    QVERIFY(vista);
    QCOMPARE(f->txtcodgeneral->text(), codigo);
    QCOMPARE(f->txtnombre->text(), nombre);
    QCOMPARE(e_->textos(), QStringList());
}

void tst_altafacturas::alta_de_proveedor_con_mas() {
    {
        auto f = abre("AÑADIR", "recibida");
        rellena(f.get(), "M-1", "1", k10Marzo, "", "10");
        acepta(f.get());
    }
    // Opened in edit mode, so the check after the party form shows that the editor sets
    // modo_edicion back.
    auto f = abre("MODIFICAR", "recibida", "1");
    bool vista = false;
    cuando_aparezca<frmAltaGenerales>([&](frmAltaGenerales *g) {
        vista = true;
        // While the party form is open, the global mode reads AÑADIR and the form is titled for
        // suppliers, matching a received invoice.
        QCOMPARE(modo_edicion, QString("AÑADIR"));
        QCOMPARE(g->windowTitle(), QString("Proveedores"));
        teclea(g->txtnif, "B44444446");
        g->txtnombre->setFocus();
        teclea_texto(g->txtnombre, "Papelería Nueva");
        QTest::mouseClick(g->cmdaceptar, Qt::LeftButton);
    });
    QTest::mouseClick(f->cmdanadirgeneral, Qt::LeftButton);
    QVERIFY(vista);
    QCOMPARE(modo_edicion, QString("MODIFICAR"));
    // The new party is stored with kind 'proveedor'.
    QCOMPARE(conexion.escalar("select tipo from generales where Nombre = 'Papelería Nueva'").toString(),
             QString("proveedor"));
    // the new party is not put into the invoice
    QCOMPARE(f->txtcodgeneral->text(), QString("1"));
}

void tst_altafacturas::modo_emitida() {
    auto f = abre("AÑADIR", "emitida");
    QCOMPARE(f->windowTitle(), QString("Facturas Emitidas"));
    // For issued invoices the labels switch to customers, and the VAT list holds charged types and
    // the exempt one, with 21 % charged preselected.
    QCOMPARE(f->lblgeneral->text(), QString("Clientes"));
    QCOMPARE(f->combotipoiva->currentText(), QString("IVA 21% REPERCUTIDO"));
    QVERIFY(f->combotipoiva->findText("IVA 21% SOPORTADO") < 0);
    QVERIFY(f->combotipoiva->findText("EXENTO DE IVA") >= 0);
    // Supplier 1 is refused as a customer.
    teclea_y_sal(f->txtcodgeneral, "1"); // a supplier is no customer
    QCOMPARE(e_->textos(), QStringList{"El Código del Proveedor/Cliente introducido no existe"});
    rellena(f.get(), "E-1", "2", k10Marzo, "RECIBO A 30 Y 60 DIAS", "242");
    // 242 at 21 % gives base 200.
    QCOMPARE(f->txtbaseimp->text(), QString("200"));
    acepta(f.get());
    QCOMPARE(f->result(), int(QDialog::Accepted));

    QCOMPARE(conexion.escalar("select Tipo from facturas where Idfactura = 1").toString(), QString("emitida"));
    // The preselected VAT type is stored as id 3 of the fixture company.
    QCOMPARE(cuenta("select Idtipoiva from facturas where Idfactura = 1"), 3);
    // Due items of issued invoices are described as collections ("Cobro") instead of payments.
    QCOMPARE(conexion.escalar("select descripcion from pagos_pendientes where idorden = 2").toString(),
             QString("2º Cobro de la factura E-1"));
    QCOMPARE(cuenta("select count(*) from pagos_pendientes where tipofactura = 'emitida' and tipo = 'F'"), 2);
}

void tst_altafacturas::fallo_a_medias_no_deja_nada() {
    // the second due item cannot be written
    Entorno::falla_al_insertar("pagos_pendientes", "NEW.idorden = 1");
    {
        // Dues are written last one first, so the fault on idorden 1 hits the second insert, after
        // the invoice and the first due were already written.
        auto f = abre("AÑADIR", "recibida");
        rellena(f.get(), "T-1", "1", k10Marzo, "RECIBO A 30 Y 60 DIAS", "363");
        acepta(f.get());
        QCOMPARE(e_->mostrados().size(), 1);
        QVERIFY(e_->textos()[0].contains("disco lleno"));
        QCOMPARE(e_->mostrados()[0].icono, mensajes::Icono::Error);
        QVERIFY(f->isVisible());
        // Nothing of the half-finished save remains: neither the invoice row nor the due item
        // already written. The dialog stays open with one error message.
        QCOMPARE(cuenta("select count(*) from facturas"), 0);
        QCOMPARE(cuenta("select count(*) from pagos_pendientes"), 0);

        // once the fault is gone the same dialog saves
        Entorno::quita_fallo("pagos_pendientes");
        // The same dialog, still holding its fields, saves on a second Aceptar.
        acepta(f.get());
        QCOMPARE(f->result(), int(QDialog::Accepted));
        QCOMPARE(filas_de(1).size(), 2);
    }
    // an edit that fails keeps the invoice and its schedule as they were
    Entorno::falla_al_insertar("pagos_pendientes");
    e_->olvida();
    // Every insert into pagos_pendientes now fails, so rewriting the schedule during this edit
    // fails.
    auto f = abre("MODIFICAR", "recibida", "1");
    escribe_forma_pago(f.get(), "CONTADO");
    teclea_y_sal(f->txttotal, "1000");
    acepta(f.get());
    QCOMPARE(e_->mostrados().size(), 1);
    QVERIFY(f->isVisible());
    // The stored total and the two-due schedule keep their earlier values.
    QCOMPARE(Importe::desde_variant(conexion.escalar("select Total from facturas")).texto(), QString("363"));
    QCOMPARE(filas_de(1), (QStringList{"2|181,5|2026-05-09", "1|181,5|2026-04-09"}));
}

void tst_altafacturas::cancelar_no_guarda() {
    auto f = abre("AÑADIR", "recibida");
    rellena(f.get(), "C-1", "1", k10Marzo, "", "100");
    // an unknown code is not checked when the user cancels
    teclea(f->txtcodgeneral, "999");
    QTest::mouseClick(f->cmdcancelar, Qt::LeftButton);
    QCOMPARE(f->result(), int(QDialog::Rejected));
    QVERIFY(!f->isVisible());
    QCOMPARE(e_->textos(), QStringList());

    auto g = abre("AÑADIR", "recibida");
    rellena(g.get(), "C-2", "1", k10Marzo, "", "100");
    // Escape pressed in a field closes the dialog too, and neither attempt writes anything.
    QTest::keyClick(g->txttotal, Qt::Key_Escape);
    QVERIFY(!g->isVisible());
    QCOMPARE(cuenta("select count(*) from facturas"), 0);
    QCOMPARE(cuenta("select count(*) from pagos_pendientes"), 0);
}

// An amount typed and the invoice accepted at once with Alt+A, without leaving the
// field: the amounts are worked out as when the field is left, never stored half done
// (a total with a zero base and VAT).
void tst_altafacturas::importe_tecleado_y_alt_a_data() {
    // Each row names a field by its object name, the text typed into it without leaving it, and
    // the base|VAT|total expected in the stored row.
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("importes");  // base|IVA|total stored
    QTest::newRow("total") << "txttotal" << "121" << "100|21|121";
    QTest::newRow("base") << "txtbaseimp" << "200" << "200|42|242";
    // Retention 15 typed after base 100 was left with Tab gives 100 + 21 − 15 = 106.
    QTest::newRow("retención tras la base") << "txtretencion" << "15" << "100|21|106";
}

void tst_altafacturas::importe_tecleado_y_alt_a() {
    QFETCH(QString, campo);
    QFETCH(QString, texto);
    QFETCH(QString, importes);
    auto f = abre("AÑADIR", "recibida");
    teclea(f->txtnumfac, "F-9");
    teclea_y_sal(f->txtcodgeneral, "3");
    elige(f->combotipoiva, "IVA 21% SOPORTADO");
    if (campo == "txtretencion")
        teclea_y_sal(f->txtbaseimp, "100");
    // The field is found by object name, so the row values must match the editor's objectName
    // values.
    auto *caja = f->findChild<QLineEdit *>(campo);
    QVERIFY(caja);
    teclea(caja, texto);
    // Alt+A reaches Aceptar through its shortcut while focus stays in the field that was typed
    // into.
    QTest::keyClick(caja, Qt::Key_A, Qt::AltModifier);
    // the button is pressed as by the mouse, and let go a moment later
    QTRY_COMPARE(f->result(), int(QDialog::Accepted));
    QCOMPARE(e_->textos(), QStringList());
    bd::Recordset rs("select * from facturas", conexion, bd::Cursor::ClavesLectura);
    QCOMPARE(Importe::desde_variant(rs.valor("Baseimp")).texto() + "|" + Importe::desde_variant(rs.valor("IVA")).texto() +
                 "|" + Importe::desde_variant(rs.valor("Total")).texto(),
             importes);
    // The due items, a single one under the default CONTADO, add up to the stored total.
    QCOMPARE(Importe::desde_variant(conexion.escalar("select sum(cantidad) from pagos_pendientes")).texto(),
             importes.section('|', 2));
}

QTEST_MAIN(tst_altafacturas)
#include "tst_altafacturas.moc"
