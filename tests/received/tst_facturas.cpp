// The invoice list opened from the main window as a person does: the type selector,
// the date filter, the editor calls, deletion with the due items, the F2 searches
// and the invoice list, VAT books and Modelo 347.
#include "app/MDIPrincipal.h"
#include "comun/entorno.h"
#include "data/declaraciones.h"
#include "parties/frmbusqueda.h"
#include "parties/pruebas_pantallas.h"
#include "issued/frmAltaFacturas2.h"
#include "issued/frmRectificativa.h"
#include "received/frmAltaFacturas.h"
#include "received/frmfacturas.h"
#include "registros/registro.h"
#include "lists/frmperiodo.h"
#include "app/elige_fichero.h"
#include "views/frmimpresion.h"
#include "views/informe.h"

#include <QComboBox>
#include <QProcess>
#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>
#include "views/informe_documento.h"
#include "views/rejilla.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using mensajes::Respuesta;

namespace {

// Suppliers 1 and 3, customer 2; a method of 30 and 60 days is seeded as code 3.
void prepara_datos() {
    // Codes 1 and 3 are suppliers and 2 a customer; the tests type these codes into the editors
    // and match names by them. Code 3's name holds non-ASCII letters, which the quick filter and
    // the F2 search later type as they stand.
    conexion.execute("insert into generales (Codgeneral, Nombre, NIF, tipo) values "
                     "(1, 'Suministros Norte SL', 'B11111111', 'proveedor'),"
                     "(2, 'Talleres Sur SA', 'A22222222', 'cliente'),"
                     "(3, 'Ferretería Ñandú', 'B33333333', 'proveedor')");
}

// An invoice straight into the table, with one due item.
void factura(int id, const QString &num, int codigo, const QString &fecha, const QString &tipo, double base,
             int idtipoiva = 6) {
    // VAT is always 21% of the base, whatever idtipoiva is passed: a base of 100 gives IVA 21 and
    // Total 121, the figures the editor tests expect back.
    const double iva = base * 0.21;
    // The bound list follows the column order of the placeholders. Idpago, Asiento and cuenta are
    // fixed in the SQL text, so every invoice made here shares them.
    conexion.execute("insert into facturas (Idfactura, Numfactura, Codgeneral, Fecha, Tipo, Baseimp, Idtipoiva, IVA, "
                     "Total, idpago, Asiento, cuenta) values (?,?,?,?,?,?,?,?,?,1,1,0)",
                     {id, num, codigo, fecha, tipo, base, idtipoiva, iva, base + iva});
    // Exactly one due item of tipo 'F', order 1, due on the invoice date, for the full total. The
    // deletion checks rely on each invoice having this single own 'F' row.
    conexion.execute("insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura, codgeneral, numfactura, "
                     "fecha, vencimiento, cantidad) values (?, 1, 'F', ?, ?, ?, ?, ?, ?)",
                     {id, tipo, codigo, num, fecha, fecha, base + iva});
}

// The invoice numbers the list shows, in its order.
QStringList numeros(frmfacturas *l) {
    QStringList r;
    // Grid rows are numbered from 1 to filas() inclusive, so an empty list gives an empty
    // QStringList.
    for (int i = 1; i <= l->GridEx->filas(); ++i)
        r << l->GridEx->dato(i, "Numfactura").toString();
    return r;
}

// Clicks the rows of those invoices, the first alone and the rest with Ctrl held.
void selecciona(frmfacturas *l, const QStringList &nums) {
    QAbstractItemView *v = l->GridEx->vista_tabla();
    const int columna = l->GridEx->indice_columna("Numfactura");
    bool primera = true;
    for (int i = 1; i <= l->GridEx->filas(); ++i)
        if (nums.contains(l->GridEx->dato(i, "Numfactura").toString())) {
            // visualRect works on the view's 0-based model rows, hence i - 1 against the grid's
            // 1-based rows.
            const QRect r = v->visualRect(v->model()->index(i - 1, columna));
            // A plain click on the first match replaces whatever was selected before; each later
            // match is added with Ctrl, so the final selection is exactly the matched rows.
            QTest::mouseClick(v->viewport(), Qt::LeftButton, primera ? Qt::NoModifier : Qt::ControlModifier, r.center());
            primera = false;
        }
    // Fails when a requested number is not in the list, or when two rows share a number and both
    // get selected.
    QCOMPARE(l->GridEx->seleccionadas(), nums.size());
}

// setCurrentIndex alone does not emit activated, which Qt sends only on user action, so the signal
// is emitted by hand to reach the form's handler for a chosen type.
void elige_tipo(frmfacturas *l, const QString &texto) {
    const int i = l->combotipo->findText(texto);
    QVERIFY(i >= 0);
    l->combotipo->setCurrentIndex(i);
    Q_EMIT l->combotipo->activated(i);
}

// Index 0 is refused, so this helper can only pick entries after the first one; the signal is
// emitted by hand for the same reason as in elige_tipo.
void elige_columna(frmfacturas *l, const QString &titulo) {
    const int i = l->cmbcolumna->findText(titulo);
    QVERIFY(i > 0);
    l->cmbcolumna->setCurrentIndex(i);
    Q_EMIT l->cmbcolumna->activated(i);
}

// Collects the MDI children that are print viewers. subWindowList keeps creation order by default,
// so last() is the newest viewer.
QList<frmimpresion *> visores(MDIPrincipal *p) {
    QList<frmimpresion *> r;
    for (QMdiSubWindow *s : p->area()->subWindowList())
        if (auto *v = qobject_cast<frmimpresion *>(s->widget()))
            r << v;
    return r;
}

// Runs a single-value query and reads it as an integer; used for count(*) and id lookups.
qint64 cuenta(const QString &sql) { return conexion.escalar(sql).toLongLong(); }

// selectAll makes the typed text replace any value the editor filled in. The Tab moves focus away,
// so whatever the form does on leaving the field runs before the next step.
void teclea_y_sal(QLineEdit *campo, const QString &texto) {
    campo->setFocus();
    campo->selectAll();
    QTest::keyClicks(campo, texto);
    QTest::keyClick(campo, Qt::Key_Tab);
}

} // namespace

// Qt Test runs the private slots in declaration order, with init() before and cleanup() after each
// one. Slots ending in _data feed rows to the slot of the same name.
class tst_facturas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Builds a fresh environment with one company, shows the main window and seeds the parties, so
    // every test starts from the same database.
    void init();
    // Tears down in reverse: the window first, then the environment it was built on.
    void cleanup();
    void abre_desde_el_menu();
    void activacion_relee_solo_si_algo_cambio();
    void nueva_y_editada_desde_la_lista();
    void selector_de_tipo();
    void filtro_de_fechas();
    void boton_mes_data();
    void boton_mes();
    void emitida_sin_lineas_se_edita_aqui();
    void borrar_data();
    void borrar();
    void emitida_registrada_se_anula_o_rectifica();
    void busquedas_con_f2();
    void informes_de_las_seleccionadas();
    void imprimir_todas();
    void libro_de_iva_soportado_en_pdf();
    void libro_del_ano_tras_guardar_una();

private:
    // Opens the invoice list through the menu handler and returns it. A second call reuses the
    // open window, and comes back null if the child is not a frmfacturas.
    frmfacturas *lista();
    std::unique_ptr<Entorno> e_;
    std::unique_ptr<MDIPrincipal> p_;
};

void tst_facturas::init() {
    // A new Entorno per test, so tables and recorded messages never carry over between tests.
    e_ = std::make_unique<Entorno>();
    e_->crea_empresa("ACME");
    // The main window is built after the company exists and shown so that clicks and focus reach
    // its children.
    p_ = std::make_unique<MDIPrincipal>();
    p_->show();
    // Parties are seeded after the window is up; each test writes its invoices before or after
    // opening the list as it needs.
    prepara_datos();
}

void tst_facturas::cleanup() {
    // Drops the printer and PDF dialog overrides that some tests install, so later tests get the
    // defaults.
    informes::fija_dialogos({});
    p_.reset();
    // Lets events queued while the window is destroyed be handled while the environment still
    // exists.
    procesa_eventos();
    e_.reset();
}

frmfacturas *tst_facturas::lista() {
    // hijo() looks the child up by name; qobject_cast yields null if it is not the list form.
    p_->mnuFacturas_Click();
    return qobject_cast<frmfacturas *>(p_->hijo("frmfacturas"));
}

void tst_facturas::abre_desde_el_menu() {
    // E-1 has the earliest date, so it comes first. R-2 (id 1) and R-1 (id 3) share a date and are
    // ordered by id.
    factura(1, "R-2", 1, "2026-03-05", "recibida", 100);
    factura(2, "E-1", 2, "2026-03-01", "emitida", 50, 3);
    factura(3, "R-1", 1, "2026-03-05", "recibida", 10);

    QAction *entrada = nullptr;
    // Finds the menu entry by its text; if two matched, the last one would be kept.
    for (QAction *a : p_->mnuGestion->actions())
        if (a->text() == "Facturas")
            entrada = a;
    QVERIFY(entrada);
    QCOMPARE(entrada->shortcut(), QKeySequence("Ctrl+F"));
    entrada->trigger();
    auto *l = qobject_cast<frmfacturas *>(p_->hijo("frmfacturas"));
    QVERIFY(l);
    // The tester checks the grid model's consistency for as long as probador lives, and reports
    // any breach as a test failure.
    QAbstractItemModelTester probador(l->GridEx->modelo(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(l->windowTitle(), QString("Facturas"));
    QCOMPARE(l->lbltitulo->text(), QString("GESTIÓN DE FACTURAS"));
    // Opening the list makes its grid the one held in grid_activo.
    QCOMPARE(grid_activo.data(), l->GridEx);
    QCOMPARE(l->combotipo->currentText(), QString("Todas"));
    // Three entries: Todas, Recibidas and Emitidas, the texts elige_tipo uses later.
    QCOMPARE(l->combotipo->count(), 3);
    // The default range follows the real clock, so the year is read at run time rather than fixed.
    const int anyo = QDate::currentDate().year();
    QCOMPARE(l->DTPfini->date(), QDate(anyo, 1, 1));
    QCOMPARE(l->DTPffin->date(), QDate(anyo, 12, 31));
    QCOMPARE(l->dtfecha->date(), QDate::currentDate());
    QCOMPARE(numeros(l).first(), QString("E-1"));
    QCOMPARE(numeros(l).size(), 3);

    // names in place of codes; received in red and issued in blue
    for (int i = 1; i <= l->GridEx->filas(); ++i) {
        // Received rows were written with code 1 and the issued one with code 2, so the code alone
        // tells which name to expect.
        const bool recibida = l->GridEx->dato(i, "Tipo").toString() == "recibida";
        QCOMPARE(l->GridEx->columna("Codgeneral").texto_de(l->GridEx->dato(i, "Codgeneral")),
                 QString(recibida ? "Suministros Norte SL" : "Talleres Sur SA"));
        const QModelIndex celda = l->GridEx->modelo()->index(i - 1, l->GridEx->indice_columna("Tipo"));
        // The Tipo cell's foreground brush carries the colour: red for received, blue for issued.
        QCOMPARE(celda.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(recibida ? Qt::red : Qt::blue));
    }
    // VAT type 6, the default in factura(), is shown by its description instead of the number.
    QCOMPARE(l->GridEx->columna("Idtipoiva").texto_de(6), QString("IVA 21% SOPORTADO"));
    // The id column is kept in the model but not shown.
    QVERIFY(!l->GridEx->columna("Idfactura").visible());

    // the side pane's entry opens the same window, which shows what changed meanwhile
    factura(4, "R-9", 3, "2026-12-01", "recibida", 1);
    // Triggering the entry again reuses the one subwindow; because a write happened meanwhile, the
    // same form shows the new row.
    p_->mnuFacturas_Click();
    QCOMPARE(p_->area()->subWindowList().size(), 1);
    QCOMPARE(numeros(l).last(), QString("R-9"));
}

// Coming back to the list reads it again only when something was written meanwhile, by this
// program or by another desk; otherwise the rows, the current row and the selection stay.
void tst_facturas::activacion_relee_solo_si_algo_cambio() {
    factura(1, "R-1", 1, "2026-03-05", "recibida", 100);
    factura(2, "R-2", 1, "2026-03-06", "recibida", 10);
    frmfacturas *l = lista();
    QVERIFY(l);
    QCOMPARE(numeros(l), (QStringList{"R-1", "R-2"}));
    // Row 2 becomes current so the test can check it survives, or is restored after, a reload.
    l->GridEx->mueve_a(2);
    // Each reload of the list shows up as one modelReset on the grid's model.
    QSignalSpy lecturas(l->GridEx->modelo(), &QAbstractItemModel::modelReset);

    p_->mnuFacturas_Click();
    // With nothing written since the last read, activation must not reset the model and row 2
    // stays current.
    l->activa();
    QCOMPARE(lecturas.count(), 0);
    QCOMPARE(l->GridEx->fila_actual(), 2);

    // another program's write is seen
    {
        // A second connection opened in its own scope is closed before activation; its write
        // stands for another desk's work.
        bd::Conexion otra;
        otra.open(cadena_conexion);
        otra.execute("update facturas set Numfactura = 'R-2B' where Idfactura = 2");
    }
    l->activa();
    QCOMPARE(lecturas.count(), 1);
    QCOMPARE(numeros(l), (QStringList{"R-1", "R-2B"}));
    // After the reload the current row is back at 2, now showing the renamed invoice.
    QCOMPARE(l->GridEx->fila_actual(), 2);

    // and so is this program's own
    factura(3, "R-3", 3, "2026-03-07", "recibida", 1);
    // A write through this program's own connection is detected the same way.
    l->activa();
    QCOMPARE(lecturas.count(), 2);
    QCOMPARE(numeros(l).last(), QString("R-3"));
    // A second activation with no new write must not reload again, so the count stays at 2.
    l->activa();
    QCOMPARE(lecturas.count(), 2);
}

void tst_facturas::nueva_y_editada_desde_la_lista() {
    factura(1, "E-1", 2, "2026-03-01", "emitida", 50, 3);
    // the VAT-book row of an issued invoice with lines
    conexion.execute("insert into emision_facturas (idfactura, numfactura, idfactura1) values (1, 'E-1', 1)");
    frmfacturas *l = lista();
    QCOMPARE(l->GridEx->filas(), 1);

    // cuando_aparezca runs the callback when the editor shows; the flag proves it ran, since the
    // assertions inside are skipped if no editor opens.
    bool visto = false;
    cuando_aparezca<frmAltaFacturas>([&](frmAltaFacturas *f) {
        visto = true;
        QCOMPARE(f->windowTitle(), QString("Facturas Recibidas"));
        QCOMPARE(f->lbltitulo->text(), QString("  NUEVA FACTURA"));
        // With only id 1 in the table, the new invoice is offered id 2.
        QCOMPARE(f->txtcodigo->text(), QString("2"));
        f->txtnumfac->setFocus();
        QTest::keyClicks(f->txtnumfac, "N-7");
        f->DTPfecha->setDate(QDate(2026, 3, 10));
        teclea_y_sal(f->txtcodgeneral, "1");
        // A total of 121 is entered; on editing the base reads back as 100, that is 121 / 1.21.
        teclea_y_sal(f->txttotal, "121");
        QTest::mouseClick(f->cmdaceptar, Qt::LeftButton);
    });
    l->pulsa("facrecibida");
    QVERIFY(visto);
    // the editor refreshed the list
    QCOMPARE(numeros(l), (QStringList{"E-1", "N-7"}));

    // editing the received one, through the button and by a double click
    l->GridEx->fija_fila_actual(2);
    visto = false;
    cuando_aparezca<frmAltaFacturas>([&](frmAltaFacturas *f) {
        visto = true;
        QCOMPARE(f->lbltitulo->text(), QString("  EDITAR FACTURA"));
        QCOMPARE(f->txtcodigo->text(), QString("2"));
        QCOMPARE(f->txtbaseimp->text(), QString("100"));
        // Changing the total to 242 must be stored and seen in the grid's Total after the editor
        // closes.
        teclea_y_sal(f->txttotal, "242");
        QTest::mouseClick(f->cmdaceptar, Qt::LeftButton);
    });
    l->pulsa("editar");
    QVERIFY(visto);
    QCOMPARE(Importe::desde_variant(l->GridEx->dato(2, "Total")).texto(), QString("242"));

    visto = false;
    cuando_aparezca<frmAltaFacturas>([&](frmAltaFacturas *f) {
        visto = true;
        QCOMPARE(f->txtnumfac->text(), QString("N-7"));
    });
    QAbstractItemView *v = l->GridEx->vista_tabla();
    // Model row 1 is grid row 2, N-7; a double click on it opens the same editor as the button.
    const QRect r = v->visualRect(v->model()->index(1, l->GridEx->indice_columna("Numfactura")));
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QVERIFY(visto);

    // issued invoices with lines are not handled here
    l->GridEx->fija_fila_actual(1);
    l->pulsa("editar");
    QCOMPARE(e_->textos(), QStringList{"Edite esta factura desde la pantalla de emisión de facturas"});
    QCOMPARE(e_->mostrados()[0].titulo, QString("Atención"));
    // Clears the recorded messages so the next comparison sees only the new one.
    e_->olvida();
    l->pulsa("facemitida");
    QCOMPARE(e_->textos(), QStringList{"Vaya a 'Emisión de facturas' para dar de alta este tipo de facturas"});
    QCOMPARE(e_->mostrados()[0].titulo, QString("Tornavel"));
    // Both notices go through the environment's record, and no modal dialog is left open.
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_facturas::selector_de_tipo() {
    factura(1, "R-1", 1, "2026-03-05", "recibida", 100);
    factura(2, "E-1", 2, "2026-03-01", "emitida", 50, 3);
    factura(3, "R-2", 3, "2026-02-01", "recibida", 10);
    frmfacturas *l = lista();

    // a quick filter, then a type: only that type, and the filter box emptied
    l->txtfiltro->setFocus();
    // "sur" matches only customer 2's name, so only E-1 remains.
    QTest::keyClicks(l->txtfiltro, "sur");
    QCOMPARE(numeros(l), QStringList{"E-1"});
    // Choosing a type empties the quick filter and shows that type ordered by date: R-2 (1 Feb)
    // before R-1 (5 Mar).
    elige_tipo(l, "Recibidas");
    QCOMPARE(numeros(l), (QStringList{"R-2", "R-1"}));
    QVERIFY(l->txtfiltro->text().isEmpty());
    elige_tipo(l, "Emitidas");
    QCOMPARE(numeros(l), QStringList{"E-1"});
    // the quick filter finds by number or by name, whatever the type shown
    teclea_texto(l->txtfiltro, "ñandú");
    QCOMPARE(numeros(l), QStringList{"R-2"});
    // The clear button drops the filter and resets the type to Todas: R-2 on 1 Feb, E-1 on 1 Mar,
    // R-1 on 5 Mar.
    QTest::mouseClick(l->cmdlimpiar2, Qt::LeftButton);
    QCOMPARE(numeros(l), (QStringList{"R-2", "E-1", "R-1"}));
    QCOMPARE(l->combotipo->currentText(), QString("Todas"));
}

void tst_facturas::filtro_de_fechas() {
    // Rows are written with ids out of order. R-4 (id 4) and R-2 (id 2) share 10 March, and R-1
    // and R-5 fall just outside March on either side.
    factura(4, "R-4", 1, "2026-03-10", "recibida", 40);
    factura(2, "R-2", 1, "2026-03-10", "recibida", 20);
    factura(3, "E-3", 2, "2026-03-05", "emitida", 30, 3);
    factura(1, "R-1", 3, "2026-02-28", "recibida", 10);
    factura(5, "R-5", 3, "2026-04-01", "recibida", 50);
    frmfacturas *l = lista();
    l->pulsa("buscar");
    elige_tipo(l, "Recibidas");
    l->DTPfini->setDate(QDate(2026, 3, 1));
    l->DTPffin->setDate(QDate(2026, 3, 31));
    QTest::mouseClick(l->cmdfiltrarfecha, Qt::LeftButton);
    // oldest first, ties by id
    QCOMPARE(numeros(l), (QStringList{"R-2", "R-4"}));
    elige_tipo(l, "Todas");
    QTest::mouseClick(l->cmdfiltrarfecha, Qt::LeftButton);
    // With Todas, E-3 on 5 March comes before the two of 10 March.
    QCOMPARE(numeros(l), (QStringList{"E-3", "R-2", "R-4"}));
    elige_tipo(l, "Emitidas");
    QTest::mouseClick(l->cmdfiltrarfecha, Qt::LeftButton);
    QCOMPARE(numeros(l), QStringList{"E-3"});

    // a start after the end is refused and the list stays
    l->DTPfini->setDate(QDate(2026, 4, 1));
    QTest::mouseClick(l->cmdfiltrarfecha, Qt::LeftButton);
    QCOMPARE(e_->textos(), QStringList{"La fecha de inicio no puede ser mayor que la fecha de fin"});
    QCOMPARE(e_->mostrados()[0].titulo, QString("Atención"));
    QCOMPARE(e_->mostrados()[0].icono, mensajes::Icono::Exclamacion);
    // The Emitidas result from before the rejected click is still shown.
    QCOMPARE(numeros(l), QStringList{"E-3"});

    // "A" brings back the whole year
    l->fija_hoy(QDate(2026, 6, 15));
    QTest::mouseClick(l->cmdano, Qt::LeftButton);
    QCOMPARE(l->DTPfini->date(), QDate(2026, 1, 1));
    QCOMPARE(l->DTPffin->date(), QDate(2026, 12, 31));
    elige_tipo(l, "Recibidas");
    QTest::mouseClick(l->cmdfiltrarfecha, Qt::LeftButton);
    // The whole year of received invoices, from R-1 on 28 Feb to R-5 on 1 Apr.
    QCOMPARE(numeros(l), (QStringList{"R-1", "R-2", "R-4", "R-5"}));
}

void tst_facturas::boton_mes_data() {
    QTest::addColumn<QDate>("hoy");
    QTest::addColumn<QDate>("inicio");
    QTest::addColumn<QDate>("fin");
    // Leap-year February ends on the 29th.
    QTest::newRow("febrero bisiesto") << QDate(2024, 2, 10) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
    // Today already being the last day must still give the 1st to that same day.
    QTest::newRow("ultimo de febrero bisiesto") << QDate(2028, 2, 29) << QDate(2028, 2, 1) << QDate(2028, 2, 29);
    // A common-year February ends on the 28th, even when today is the 1st.
    QTest::newRow("febrero comun") << QDate(2026, 2, 1) << QDate(2026, 2, 1) << QDate(2026, 2, 28);
    // December's end is the 31st; the month does not roll over into the next year.
    QTest::newRow("diciembre") << QDate(2026, 12, 31) << QDate(2026, 12, 1) << QDate(2026, 12, 31);
    QTest::newRow("abril") << QDate(2026, 4, 30) << QDate(2026, 4, 1) << QDate(2026, 4, 30);
}

void tst_facturas::boton_mes() {
    QFETCH(QDate, hoy);
    QFETCH(QDate, inicio);
    QFETCH(QDate, fin);
    frmfacturas *l = lista();
    // The row count before the click; the month button must leave the list as it was.
    const int filas = l->GridEx->filas();
    l->fija_hoy(hoy);
    QTest::mouseClick(l->cmdmes, Qt::LeftButton);
    QCOMPARE(l->DTPfini->date(), inicio);
    QCOMPARE(l->DTPffin->date(), fin);
    // only the two dates change
    QCOMPARE(l->GridEx->filas(), filas);
}

// An issued invoice booked here ("Nuevo › Factura Emitida" of the issued list) opens
// again here, in the emitted mode, with the same collection check as the others.
void tst_facturas::emitida_sin_lineas_se_edita_aqui() {
    // An issued invoice with no line record, so this list's editor handles it in its issued mode.
    factura(5, "E-5", 2, "2026-03-01", "emitida", 100, 3);
    frmfacturas *l = lista();
    QCOMPARE(numeros(l), QStringList{"E-5"});
    l->GridEx->fija_fila_actual(1);
    bool visto = false;
    cuando_aparezca<frmAltaFacturas>([&](frmAltaFacturas *f) {
        visto = true;
        QCOMPARE(f->windowTitle(), QString("Facturas Emitidas"));
        QCOMPARE(f->lbltitulo->text(), QString("  EDITAR FACTURA"));
        QCOMPARE(f->txtnumfac->text(), QString("E-5"));
        // A total of 242 at the fixed 21% stores a base of 200, as the next two checks read back.
        teclea_y_sal(f->txttotal, "242");
        QTest::mouseClick(f->cmdaceptar, Qt::LeftButton);
    });
    l->pulsa("editar");
    QVERIFY(visto);
    QVERIFY(e_->textos().isEmpty());
    QCOMPARE(Importe::desde_variant(conexion.escalar("select Total from facturas where Idfactura=5")).texto(),
             QString("242"));
    QCOMPARE(Importe::desde_variant(conexion.escalar("select Baseimp from facturas where Idfactura=5")).texto(),
             QString("200"));
    // Still one issued invoice: the edit updated the row and added none.
    QCOMPARE(cuenta("select count(*) from facturas where Tipo='emitida'"), 1);
    // its due items were rebuilt, as an issued invoice's
    QCOMPARE(Importe::desde_variant(conexion.escalar("select sum(cantidad) from pagos_pendientes where "
                                                     "idfactura=5 and tipofactura='emitida' and tipo='F'"))
                 .texto(),
             QString("242"));

    // once collected, it is not changed
    conexion.execute("insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura, cantidad) "
                     "values (5, 1, 'P', 'emitida', 10)");
    visto = false;
    cuando_aparezca<frmAltaFacturas>([&](frmAltaFacturas *f) {
        visto = true;
        teclea_y_sal(f->txttotal, "121");
        QTest::mouseClick(f->cmdaceptar, Qt::LeftButton);
        // After the refused save the editor stays open, so the callback closes it with reject().
        QVERIFY(f->isVisible());
        f->reject();
    });
    l->pulsa("editar");
    QVERIFY(visto);
    QCOMPARE(e_->textos(),
             QStringList{"No se puede editar la factura porque ya se ha pagado/cobrado uno o varios de los vencimientos"});
    // The stored total is still the earlier 242, not the 121 typed in the refused edit.
    QCOMPARE(Importe::desde_variant(conexion.escalar("select Total from facturas where Idfactura=5")).texto(),
             QString("242"));
}

// Each row gives the invoices clicked, the answer to any question, the single message expected,
// and the numbers left in the list afterwards.
void tst_facturas::borrar_data() {
    QTest::addColumn<QStringList>("elegidas");
    QTest::addColumn<Respuesta>("respuesta");
    QTest::addColumn<QString>("mensaje");
    QTest::addColumn<QStringList>("quedan");

    const QString pagada = "No se puede borrar la factura porque ya se ha pagado/cobrado uno o varios de los vencimientos";
    const QString emitida = "Borre esta factura desde la pantalla de Emisión de Facturas";
    const QString pregunta = "¿Está seguro de borrar el elemento seleccionado?";
    QTest::newRow("una, si") << QStringList{"R-1"} << Respuesta::Si << pregunta << QStringList{"R-2", "R-3", "E-1"};
    QTest::newRow("una, no") << QStringList{"R-1"} << Respuesta::No << pregunta << QStringList{"R-1", "R-2", "R-3", "E-1"};
    QTest::newRow("pagada") << QStringList{"R-3"} << Respuesta::Si << pagada << QStringList{"R-1", "R-2", "R-3", "E-1"};
    QTest::newRow("emitida") << QStringList{"E-1"} << Respuesta::Si << emitida << QStringList{"R-1", "R-2", "R-3", "E-1"};
    QTest::newRow("dos recibidas") << QStringList{"R-1", "R-2"} << Respuesta::Si << pregunta << QStringList{"R-3", "E-1"};
    // R-3 has a 'P' due item. With several chosen, the refusal lists the blocking numbers after
    // ":\n" and nothing is deleted, not even R-1.
    QTest::newRow("varias, una pagada") << QStringList{"R-1", "R-3"} << Respuesta::Si << pagada + ":\nR-3"
                                        << QStringList{"R-1", "R-2", "R-3", "E-1"};
    // Same rule for an issued invoice in the selection: E-1 is named and R-2 stays too.
    QTest::newRow("varias, una emitida") << QStringList{"E-1", "R-2"} << Respuesta::Si << emitida + ":\nE-1"
                                         << QStringList{"R-1", "R-2", "R-3", "E-1"};
}

void tst_facturas::borrar() {
    QFETCH(QStringList, elegidas);
    QFETCH(Respuesta, respuesta);
    QFETCH(QString, mensaje);
    QFETCH(QStringList, quedan);

    // Dates rise with the ids, so the list order is R-1, R-2, R-3, E-1, the order the quedan
    // column uses.
    factura(1, "R-1", 1, "2026-03-01", "recibida", 10);
    factura(2, "R-2", 1, "2026-03-02", "recibida", 20);
    factura(3, "R-3", 3, "2026-03-03", "recibida", 30);
    factura(4, "E-1", 2, "2026-03-04", "emitida", 40, 3);
    // Links E-1 (id 4) to a line record, so this list refuses to delete it.
    conexion.execute("insert into emision_facturas (idfactura, numfactura, idfactura1) values (1, 'E-1', 4)");
    // A 'P' due item against R-3 marks it as paid.
    conexion.execute("insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura, cantidad) "
                     "values (3, 1, 'P', 'recibida', 5)");
    // a due item of another kind that shares an id
    conexion.execute("insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura, cantidad) "
                     "values (1, 1, 'F', 'emitida', 7)");

    frmfacturas *l = lista();
    selecciona(l, elegidas);
    // Sets the answer the next question will get, before the click that asks it.
    e_->responde(respuesta);
    QTest::mouseClick(l->boton("borrar"), Qt::LeftButton);
    procesa_eventos();
    // Exactly one message each time: either the confirmation question or the refusal.
    QCOMPARE(e_->textos(), QStringList{mensaje});
    QCOMPARE(numeros(l), quedan);

    // what is left in the database: the invoices shown, each with its own due item
    QStringList en_tabla;
    bd::Recordset rs("select * from facturas order by Idfactura", conexion, bd::Cursor::ClavesLectura);
    for (; !rs.EOF_(); rs.MoveNext()) {
        en_tabla << rs.texto("Numfactura");
        // Each invoice left keeps exactly one 'F' item of its own id and type; for R-1 the
        // 'emitida' item with the same id is not counted.
        QCOMPARE(cuenta("select count(*) from pagos_pendientes where tipo = 'F' and idfactura = " + rs.texto("Idfactura") +
                        " and tipofactura = '" + rs.texto("Tipo") + "'"),
                 1);
    }
    QCOMPARE(en_tabla.size(), quedan.size());
    // E-1 is always among those left, so received 'F' items equal what is left minus one: "una,
    // si" leaves 3 rows and 2 received items.
    QCOMPARE(cuenta("select count(*) from pagos_pendientes where tipo = 'F' and tipofactura = 'recibida'"),
             quedan.size() - 1);
    // The stray issued item for id 1 outlives any deletion of R-1.
    QCOMPARE(cuenta("select count(*) from pagos_pendientes where tipofactura = 'emitida' and idfactura = 1"), 1);
}

// Issued invoices booked here, once recorded, are never deleted: they are annulled or
// rectified from their editor, as those of "Emisión de facturas".
void tst_facturas::emitida_registrada_se_anula_o_rectifica() {
    // Turns on the billing-record mode for this company, so each issued invoice saved gets a
    // record.
    registros::fija_modo_verifactu(conexion, true);
    // Sets the two globals before the editor is built, then waits until it is the active window so
    // the typed keys reach it.
    auto emite = [this](const QString &numero, const QString &total) {
        modo_edicion = "AÑADIR";
        tipo_factura = "emitida";
        frmAltaFacturas f(p_.get());
        f.show();
        QApplication::setActiveWindow(&f);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        teclea_y_sal(f.txtnumfac, numero);
        teclea_y_sal(f.txtcodgeneral, "2");
        teclea_y_sal(f.txttotal, total);
        QTest::mouseClick(f.cmdaceptar, Qt::LeftButton);
        QCOMPARE(f.result(), int(QDialog::Accepted));
    };
    emite("E-1", "121");
    emite("E-2", "242");
    // One billing record for each of the two invoices saved.
    QCOMPARE(registros::cuenta(conexion), 2);
    frmfacturas *l = lista();
    // the records wait for a certificate, which is said once: the main window looks at the
    // records every 5 s, so the notice may take that long and more on a busy machine
    QTRY_VERIFY_WITH_TIMEOUT(e_->textos().join(" | ").contains("certificado electrónico"), 20000);
    QCOMPARE(e_->textos().size(), 1);
    e_->olvida();

    // Delete: refused, both stay
    selecciona(l, {"E-1", "E-2"});
    QTest::mouseClick(l->boton("borrar"), Qt::LeftButton);
    procesa_eventos();
    QCOMPARE(e_->textos(), QStringList{"La factura tiene su registro de facturación y no se puede borrar: ábrala "
                                       "para anularla o rectificarla:\nE-1\nE-2"});
    QCOMPARE(cuenta("select count(*) from facturas"), 2);
    QCOMPARE(cuenta("select count(*) from pagos_pendientes"), 2);

    // E-1: opens read-only and is annulled with a reason
    e_->olvida();
    selecciona(l, {"E-1"});
    bool visto = false;
    // Opening a recorded invoice gives a read-only editor with save disabled and the annul and
    // rectify buttons shown.
    cuando_aparezca<frmAltaFacturas>([&](frmAltaFacturas *f) {
        visto = true;
        QVERIFY(f->solo_lectura());
        QVERIFY(!f->cmdaceptar->isEnabled());
        QVERIFY(f->cmdanular->isVisible() && f->cmdrectificar->isVisible());
        // Two answers are queued in order: yes to the confirmation, then Aceptar with the reason
        // text.
        e_->responde(Respuesta::Si);
        e_->responde(Respuesta::Aceptar, "Cliente equivocado");
        QTest::mouseClick(f->cmdanular, Qt::LeftButton);
    });
    l->pulsa("editar");
    QVERIFY(visto);
    // The notice on opening, the question and the reason prompt make three messages.
    QCOMPARE(e_->textos().size(), 3);
    QVERIFY2(e_->textos()[0].startsWith("Esta factura ya tiene su registro de facturación"), qPrintable(e_->textos()[0]));
    // Annulment flags the row, removes its due items and adds a third billing record.
    QCOMPARE(cuenta("select anulada from facturas where numfactura='E-1'"), 1);
    QCOMPARE(cuenta("select count(*) from pagos_pendientes where numfactura='E-1'"), 0);
    QCOMPARE(registros::cuenta(conexion), 3);
    // registros::ultimo returns the newest record for the id given; it must be the annulment of
    // E-1 carrying the reason typed.
    const auto anulacion = registros::ultimo(conexion, "B12345678");
    QVERIFY(anulacion && anulacion->tipo == registros::Tipo::Anulacion);
    QCOMPARE(anulacion->anulacion.id.num_serie, QString("E-1"));
    QCOMPARE(anulacion->anulacion.motivo, QString("Cliente equivocado"));
    // struck through in the list, and not annulled twice
    l = lista();
    selecciona(l, {"E-1"});
    QAbstractItemView *v = l->GridEx->vista_tabla();
    QVERIFY(v->model()
                ->index(v->currentIndex().row(), l->GridEx->indice_columna("Numfactura"))
                .data(Qt::FontRole)
                .value<QFont>()
                .strikeOut());
    e_->olvida();
    visto = false;
    cuando_aparezca<frmAltaFacturas>([&](frmAltaFacturas *f) {
        visto = true;
        // An annulled invoice opens read-only again, without the annul button, so it cannot be
        // annulled twice.
        QVERIFY(f->solo_lectura() && !f->cmdanular->isVisible());
        f->reject();
    });
    l->pulsa("editar");
    QVERIFY(visto);
    QCOMPARE(e_->textos(), QStringList{"Esta factura está anulada: se abre solo para consultarla."});

    // E-2: rectified by substitution, its base as the one line of the new invoice
    selecciona(l, {"E-2"});
    visto = false;
    bool rectificada = false;
    cuando_aparezca<frmAltaFacturas>([&](frmAltaFacturas *f) {
        visto = true;
        // Each nested callback is registered before the click that opens its dialog: editor, then
        // rectification form, then new issued invoice.
        cuando_aparezca<frmRectificativa>([&](frmRectificativa *r) {
            // Substitution is the method already selected when the rectification form opens.
            QCOMPARE(r->comboforma->currentData().toInt(), int(facturacion::Rectificacion::Sustitucion));
            cuando_aparezca<frmAltaFacturas2>([&](frmAltaFacturas2 *n) {
                rectificada = true;
                QVERIFY(n->lbltitulo->text().contains("RECTIFICATIVA DE E-2"));
                // The new invoice is offered E-3 and E-2's total of 242.
                QCOMPARE(n->txtnumfac->text(), QString("E-3"));
                QCOMPARE(n->txttotal->text(), QString("242"));
                QTest::mouseClick(n->cmdaceptar, Qt::LeftButton);
            });
            QTest::mouseClick(r->cmdaceptar, Qt::LeftButton);
        });
        QTest::mouseClick(f->cmdrectificar, Qt::LeftButton);
    });
    l->pulsa("editar");
    QVERIFY(visto && rectificada);
    // The new invoice's line record has type R1, method S, and points at E-2's id in
    // rectificada_libro.
    bd::Recordset r("select * from emision_facturas where numfactura='E-3'", conexion, bd::Cursor::SoloAvance);
    QVERIFY(!r.EOF_());
    QCOMPARE(r.texto("tipo_factura"), QString("R1"));
    QCOMPARE(r.texto("tipo_rectificacion"), QString("S"));
    QCOMPARE(r.valor("rectificada_libro").toLongLong(),
             cuenta("select idfactura from facturas where numfactura='E-2'"));
    // A fourth record, an Alta of type R1 naming E-2 as the one rectified, and the record chain
    // still checks as whole.
    QCOMPARE(registros::cuenta(conexion), 4);
    const auto alta = registros::ultimo(conexion, "B12345678");
    QVERIFY(alta && alta->tipo == registros::Tipo::Alta);
    QCOMPARE(alta->alta.tipo_factura, QString("R1"));
    QCOMPARE(alta->alta.rectificadas.size(), 1);
    QCOMPARE(alta->alta.rectificadas[0].num_serie, QString("E-2"));
    QVERIFY(registros::comprueba_cadena(conexion).integra());
}

void tst_facturas::busquedas_con_f2() {
    factura(1, "R-1", 1, "2026-03-01", "recibida", 10);
    // R-2 belongs to supplier 3 and uses VAT type 5; both searches below must end at it alone.
    factura(2, "R-2", 3, "2026-03-02", "recibida", 20, 5);
    frmfacturas *l = lista();
    l->pulsa("buscar");

    elige_columna(l, "Proveedor/Cliente");
    // Picking this column makes the search box show the F2 prompt.
    QCOMPARE(l->txtbusca->text(), QString("Pulse F2 para buscar"));
    QString titulo;
    int filas = 0;
    // The search dialog lists all three parties; typing the name narrows it, and leaving with
    // cmdsalir puts code 3 in the search box.
    cuando_aparezca<frmbusqueda>([&](frmbusqueda *b) {
        titulo = b->lbltitulo->text().trimmed();
        filas = b->GridEX->filas();
        teclea_texto(b->txtbusqueda, "ñandú");
        QTest::mouseClick(b->cmdsalir, Qt::LeftButton);
    });
    l->txtbusca->setFocus();
    QTest::keyClick(l->txtbusca, Qt::Key_F2);
    QCOMPARE(titulo, QString("Proveedores/Clientes"));
    QCOMPARE(filas, 3);
    QCOMPARE(l->txtbusca->text(), QString("3"));
    // The code becomes a criterion, and searching leaves only R-2.
    QTest::mouseClick(l->cmdanadir, Qt::LeftButton);
    QTest::mouseClick(l->cmdbuscar, Qt::LeftButton);
    QCOMPARE(numeros(l), QStringList{"R-2"});

    // the VAT type column searches the VAT types, with F2 pressed anywhere in the window
    QTest::mouseClick(l->cmdlimpiar, Qt::LeftButton);
    elige_columna(l, "Tipo de IVA");
    titulo.clear();
    // The main window is made active so the F2 pressed on the grid is delivered.
    QApplication::setActiveWindow(p_.get());
    QVERIFY(QTest::qWaitForWindowActive(p_.get()));
    cuando_aparezca<frmbusqueda>([&](frmbusqueda *b) {
        titulo = b->lbltitulo->text().trimmed();
        teclea_texto(b->txtbusqueda, "10% sop");
        QTest::mouseClick(b->cmdsalir, Qt::LeftButton);
    });
    // F2 pressed on the grid, not on the search box, still opens the VAT-type search for the
    // chosen column.
    l->GridEx->vista_tabla()->setFocus();
    QTest::keyClick(l->GridEx->vista_tabla(), Qt::Key_F2);
    QCOMPARE(titulo, QString("tipos de iva"));
    QCOMPARE(l->txtbusca->text(), QString("5"));
    QTest::mouseClick(l->cmdanadir, Qt::LeftButton);
    QTest::mouseClick(l->cmdbuscar, Qt::LeftButton);
    QCOMPARE(numeros(l), QStringList{"R-2"});
}

void tst_facturas::informes_de_las_seleccionadas() {
    frmfacturas *l = lista();
    // with an empty list the invoice list does nothing
    l->pulsa("listafac");
    QVERIFY(visores(p_.get()).isEmpty());

    factura(1, "R-1", 1, "2026-03-01", "recibida", 100);
    factura(2, "E-1", 2, "2026-03-02", "emitida", 200, 3);
    factura(3, "R-2", 3, "2026-03-03", "recibida", 50);
    factura(4, "R-3", 3, "2026-07-03", "recibida", 70);
    // The invoices were written after the list opened, so it is read again by hand.
    l->recarga();
    // Returns the newest viewer, or null when pressing the key opened none.
    auto pide = [&](const QString &clave) -> frmimpresion * {
        const int antes = visores(p_.get()).size();
        l->pulsa(clave);
        return visores(p_.get()).size() > antes ? visores(p_.get()).last() : nullptr;
    };
    // the books and the 347 ask for their period and cover every invoice of it, whatever is selected
    auto pide_periodo = [&](const QString &clave, const std::function<void(frmPeriodo *)> &elige) {
        cuando_aparezca<frmPeriodo>([elige](frmPeriodo *f) {
            elige(f);
            QTest::mouseClick(f->cmdvista, Qt::LeftButton);
        });
        return pide(clave);
    };
    selecciona(l, {"R-1"});
    // Only R-1 is selected, yet the yearly book lists all three received invoices of 2026 and
    // leaves out E-1.
    frmimpresion *v = pide_periodo("librosoportado", [](frmPeriodo *f) { QVERIFY(f->optano->isChecked()); });
    QVERIFY(v);
    QCOMPARE(v->peticion().fichero, ruta_empresa + "ivasoportado.rpt");
    QCOMPARE(v->peticion().formula, fiscal::Periodo::ano(2026).formula());
    QVERIFY(!v->peticion().imprimir_directo);
    QString texto = v->documento().texto();
    QVERIFY2(texto.contains("R-1") && texto.contains("R-2") && texto.contains("R-3") && !texto.contains("E-1"),
             qPrintable(texto));
    QVERIFY2(texto.contains("(3 facturas)") && texto.contains("Periodo: Ejercicio 2026"), qPrintable(texto));

    // a quarter
    v = pide_periodo("librosoportado", [](frmPeriodo *f) { f->cmbtrimestre->setCurrentIndex(2); f->opttrimestre->setChecked(true); });
    texto = v->documento().texto();
    QVERIFY2(texto.contains("R-3") && !texto.contains("R-1") && texto.contains("(1 factura)"), qPrintable(texto));
    QVERIFY2(texto.contains("3.er trimestre de 2026"), qPrintable(texto));

    // an annulled invoice is left out
    conexion.execute("update facturas set anulada = 1 where Idfactura = 3");
    selecciona(l, {"E-1", "R-2"});
    v = pide_periodo("librosoportado", [](frmPeriodo *) {});
    texto = v->documento().texto();
    QVERIFY2(texto.contains("R-1") && !texto.contains("R-2") && texto.contains("(2 facturas)"), qPrintable(texto));
    // The issued book lists E-1 alone.
    v = pide_periodo("librorepercutido", [](frmPeriodo *) {});
    QCOMPARE(v->peticion().fichero, ruta_empresa + "ivarepercutido.rpt");
    texto = v->documento().texto();
    QVERIFY2(texto.contains("E-1") && !texto.contains("R-2") && texto.contains("(1 factura)"), qPrintable(texto));

    // the list's date filter is offered once it is in force
    l->DTPfini->setDate(QDate(2026, 3, 2));
    l->DTPffin->setDate(QDate(2026, 7, 31));
    v = pide_periodo("librosoportado", [](frmPeriodo *f) { QVERIFY(f->optfiltro->isHidden()); });
    QTest::mouseClick(l->cmdfiltrarfecha, Qt::LeftButton);
    v = pide_periodo("librosoportado", [](frmPeriodo *f) {
        QVERIFY(!f->optfiltro->isHidden());
        QVERIFY2(f->optfiltro->text().contains("del 02/03/2026 al 31/07/2026"), qPrintable(f->optfiltro->text()));
        f->optfiltro->setChecked(true);
    });
    // From 2 March to 31 July: R-3 on 3 July is in, R-1 on 1 March is out, and R-2 is annulled.
    texto = v->documento().texto();
    QVERIFY2(texto.contains("R-3") && !texto.contains("R-1"), qPrintable(texto));

    // the invoice list stays with the selected rows
    selecciona(l, {"E-1", "R-2"});
    // Unlike the books, the invoice list covers only the selected rows.
    v = pide("listafac");
    QCOMPARE(v->peticion().fichero, ruta_empresa + "facturasiva.rpt");
    // E-1 has id 2 and R-2 id 3; the ids are joined by " or " inside parentheses with a trailing
    // space.
    QCOMPARE(v->peticion().formula, QString("({facturas.idfactura}=2 or {facturas.idfactura}=3) "));
    // the 347 listing covers the year
    v = pide_periodo("I347", [](frmPeriodo *) {});
    QCOMPARE(v->peticion().fichero, ruta_empresa + "facturas347.rpt");
    QCOMPARE(v->peticion().formula, fiscal::Periodo::ano(2026).formula());
    // None of these reports raised a message.
    QVERIFY(e_->mostrados().isEmpty());
}

void tst_facturas::imprimir_todas() {
    factura(1, "R-1", 1, "2026-03-01", "recibida", 100);
    factura(2, "E-1", 2, "2026-03-02", "emitida", 200, 3);
    // a year's worth of invoices: the formula names every one of them
    {
        // The 598 extra rows go in one transaction, committed by confirma() before the list opens.
        bd::Transaccion t(conexion);
        for (int id = 3; id <= 600; ++id)
            conexion.execute("insert into facturas (Idfactura, Numfactura, Codgeneral, Fecha, Tipo, Baseimp, Idtipoiva, "
                             "IVA, Total) values (?, ?, 3, '2026-06-01', 'recibida', 10, 6, 2.1, 12.1)",
                             {id, QString("M-%1").arg(id)});
        t.confirma();
    }
    const QString impreso = e_->carpeta() + "impreso.pdf";
    int dialogos = 0;
    informes::Dialogos d;
    // A printer is always reported, and the printer dialog is answered by sending the output to a
    // PDF file while counting how often it is asked.
    d.hay_impresora = [] { return true; };
    d.elige_impresora = [&](QPrinter &impresora, QWidget *) {
        ++dialogos;
        impresora.setOutputFormat(QPrinter::PdfFormat);
        impresora.setOutputFileName(impreso);
        return true;
    };
    informes::fija_dialogos(d);

    frmfacturas *l = lista();
    // Only E-1 is selected, but printing covers every invoice, id 1 to 600.
    selecciona(l, {"E-1"});
    QTest::mouseClick(l->boton("imprimir"), Qt::LeftButton);
    QCOMPARE(dialogos, 1);
    // The print went straight to the file, with no viewer window and no message.
    QVERIFY(QFileInfo(impreso).size() > 0);
    QVERIFY(visores(p_.get()).isEmpty());
    QCOMPARE(e_->textos(), QStringList());
    QCOMPARE(fichero_informe, ruta_empresa + "facturasiva.rpt");
    QVERIFY(formula_seleccion.startsWith("({facturas.idfactura}=1 or {facturas.idfactura}=2 or {facturas.idfactura}=3 or"));
    QVERIFY(formula_seleccion.endsWith(" or {facturas.idfactura}=600) "));
    // 600 terms give 599 " or " separators.
    QCOMPARE(formula_seleccion.count(" or "), 599);
    QVERIFY(imprimir_directo);
    // Printing clears the selection.
    QCOMPARE(l->GridEx->seleccionadas(), 0);
    // Resets the global the print set, so later tests do not inherit it.
    imprimir_directo = false;
}

void tst_facturas::libro_de_iva_soportado_en_pdf() {
    // three received invoices with different payment methods, entered through the list
    struct Datos {
        const char *numero, *codigo, *forma_pago, *base;
    };
    // Bases are typed with a decimal comma, as the editor takes them.
    const Datos datos[] = {{"A-1", "1", "CONTADO", "100"},
                           {"A-2", "3", "RECIBO A 30 Y 60 DIAS", "250,5"},
                           {"A-3", "1", "RECIBO A 30, 60 Y 90 DIAS", "19,99"}};
    frmfacturas *l = lista();
    for (const Datos &d : datos) {
        cuando_aparezca<frmAltaFacturas>([&](frmAltaFacturas *f) {
            f->txtnumfac->setFocus();
            QTest::keyClicks(f->txtnumfac, d.numero);
            f->DTPfecha->setDate(QDate(2026, 5, 4));
            f->combovenc->setFocus();
            f->combovenc->lineEdit()->selectAll();
            QTest::keyClicks(f->combovenc->lineEdit(), d.forma_pago);
            teclea_y_sal(f->txtcodgeneral, d.codigo);
            teclea_y_sal(f->txtbaseimp, d.base);
            QTest::mouseClick(f->cmdaceptar, Qt::LeftButton);
        });
        l->pulsa("facrecibida");
    }
    QCOMPARE(numeros(l), (QStringList{"A-1", "A-2", "A-3"}));
    // Six due items: one for cash, two for 30 and 60 days, three for 30, 60 and 90.
    QCOMPARE(cuenta("select count(*) from pagos_pendientes"), 6);

    // Selects every row through the main window's menu before asking for the book.
    p_->mnuSeleccionarTodo_Click();
    cuando_aparezca<frmPeriodo>([](frmPeriodo *f) { QTest::mouseClick(f->cmdvista, Qt::LeftButton); });
    l->pulsa("librosoportado");
    QCOMPARE(visores(p_.get()).size(), 1);
    frmimpresion *v = visores(p_.get()).last();
    // 100 + 21; 250,5 + 52,6 (52,605 to the even cent); 19,99 + 4,2
    const QString texto = v->documento().texto();
    // 370,49 is the three bases added, 77,80 the three quotas and 448,29 the two together.
    QVERIFY2(texto.contains("370,49") && texto.contains("77,80") && texto.contains("448,29"), qPrintable(texto));

    const QString pdf = e_->carpeta() + "libro.pdf";
    informes::Dialogos d;
    // The PDF dialog is answered with a fixed path; the file must start with the five-byte "%PDF-"
    // header.
    d.elige_pdf = [&](QWidget *, const QString &) { return pdf; };
    informes::fija_dialogos(d);
    QVERIFY(informes::guarda_pdf(v->documento(), v));
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.read(5) == "%PDF-");
}

void tst_facturas::libro_del_ano_tras_guardar_una() {
    // invoices of the year already booked, one of them in another quarter
    factura(1, "V-1", 1, "2026-01-10", "recibida", 100);
    factura(2, "V-2", 3, "2026-11-20", "recibida", 40);
    factura(3, "E-9", 2, "2026-02-01", "emitida", 10, 3);
    frmfacturas *l = lista();
    cuando_aparezca<frmAltaFacturas>([&](frmAltaFacturas *f) {
        f->txtnumfac->setFocus();
        QTest::keyClicks(f->txtnumfac, "N-1");
        f->DTPfecha->setDate(QDate(2026, 5, 4));
        teclea_y_sal(f->txtcodgeneral, "1");
        teclea_y_sal(f->txtbaseimp, "10");
        QTest::mouseClick(f->cmdaceptar, Qt::LeftButton);
    });
    l->pulsa("facrecibida");
    // after saving, one row is selected: the book still lists every received invoice of the year
    l->GridEx->limpia_seleccion();
    l->GridEx->selecciona(1);
    QCOMPARE(l->GridEx->seleccionadas(), 1);
    cuando_aparezca<frmPeriodo>([](frmPeriodo *f) { QTest::mouseClick(f->cmdvista, Qt::LeftButton); });
    l->pulsa("librosoportado");
    QCOMPARE(visores(p_.get()).size(), 1);
    const QString texto = visores(p_.get()).last()->documento().texto();
    QVERIFY2(texto.contains("V-1") && texto.contains("V-2") && texto.contains("N-1") && !texto.contains("E-9"),
             qPrintable(texto));
    // V-1, N-1 and V-2 are the year's received invoices; E-9 is issued and left out.
    QVERIFY2(texto.contains("(3 facturas)"), qPrintable(texto));

    // the same book exported: the file the AEAT asks for, with its columns
    QString elegido;
    // The file chooser is replaced by one that keeps the suggested name and puts it in the
    // environment's folder.
    elige_fichero::fija_elector([&](const QString &, const QString &sugerido) {
        elegido = e_->carpeta() + QFileInfo(sugerido).fileName();
        return elegido;
    });
    // Excel is the format already chosen; exporting writes the file without a viewer.
    cuando_aparezca<frmPeriodo>([](frmPeriodo *f) {
        QCOMPARE(f->cmbformato->currentText(), QString("Excel (XLSX)"));
        QTest::mouseClick(f->cmdexportar, Qt::LeftButton);
    });
    l->pulsa("librosoportado");
    // Restores the normal chooser before the checks, so a failing check cannot leave it replaced.
    elige_fichero::fija_elector({});
    // The suggested name is compared as it stands.
    QCOMPARE(QFileInfo(elegido).fileName(), QString("2026B12345678RACME.xlsx"));
    QVERIFY(QFile::exists(elegido));
    QCOMPARE(e_->textos().size(), 1);
    QVERIFY2(e_->textos()[0].contains("3 facturas"), qPrintable(e_->textos()[0]));
    // An xlsx file is a zip; unzip -p writes the sheet's XML to standard output.
    QProcess unzip;
    unzip.start("unzip", {"-p", elegido, "xl/worksheets/sheet1.xml"});
    QVERIFY(unzip.waitForFinished(30000));
    const QString hoja = QString::fromUtf8(unzip.readAllStandardOutput());
    for (const char *columna : {"Fecha Expedición", "(Serie-Número)", "Nombre Expedidor", "Base Imponible",
                                "Cuota IVA Soportado", "Cuota Deducible"})
        QVERIFY2(hoja.contains(QString::fromUtf8(columna)), columna);
    QVERIFY(hoja.contains("N-1") && hoja.contains("V-2") && !hoja.contains("E-9"));
    // Because -p prints instead of extracting, no "xl" folder may be left in the environment's
    // folder.
    QCOMPARE(QFileInfo(e_->carpeta() + "xl").exists(), false);
}

// QTEST_MAIN builds the application object and runs the slots; the moc include is needed because
// the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(tst_facturas)
#include "tst_facturas.moc"
