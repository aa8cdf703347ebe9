// The issued-invoice list opened from the main window as a person does: new invoices
// through its editor, editing, deleting with everything that hangs on an invoice,
// the date and quick filters, the F2 searches, printing an invoice and the listings.
#include "app/MDIPrincipal.h"
#include "issued/frmRectificativa.h"
#include "issued/frmfacturas2.h"
#include "lists/filtro_fechas.h"
#include "lists/frmperiodo.h"
#include "issued/pruebas_emision.h"
#include "registros/registro.h"
#include "parties/frmAltaGenerales.h"
#include "parties/frmbusqueda.h"
#include "parties/pruebas_pantallas.h"
#include "received/frmAltaFacturas.h"
#include "views/frmimpresion.h"
#include "views/informe.h"
#include "views/informe_documento.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>

using mensajes::Respuesta;

namespace {

// Customers 1 and 2 (one with 17 in its name), supplier 3.
void prepara_datos() {
    conexion.execute("insert into generales (Codgeneral, Nombre, NIF, Direccion, tipo) values "
                     "(1, 'Talleres Sur SA', 'A22222222', 'Calle Sol 4', 'cliente'),"
                     "(2, 'Bar 17 Hermanos', 'B17171717', NULL, 'cliente'),"
                     "(3, 'Suministros Norte SL', 'B11111111', NULL, 'proveedor')");
}

// A header without lines, straight into the table (for the lists' filters).
void cabecera_directa(int id, const QString &num, int cliente, const QString &fecha, double total) {
    conexion.execute("insert into emision_facturas (idfactura, numfactura, codgeneral, fecha, total, Baseimp1, iva1, "
                     "idtipoiva1, tipo, contabilizada) values (?,?,?,?,?,?,?,3,'emitida',0)",
                     {id, num, cliente, fecha, total, total / 1.21, total - total / 1.21});
}

// The numbers of the invoices the list shows, in its order.
QStringList numeros(frmfacturas2 *l) {
    QStringList r;
    for (int i = 1; i <= l->GridEx->filas(); ++i)
        r << l->GridEx->dato(i, "Numfactura").toString();
    return r;
}

// The report viewers open in the main window, oldest first.
QList<frmimpresion *> visores(MDIPrincipal *p) {
    QList<frmimpresion *> r;
    for (QMdiSubWindow *s : p->area()->subWindowList())
        if (auto *v = qobject_cast<frmimpresion *>(s->widget()))
            r << v;
    return r;
}

// Clicks the rows of those invoices, the first one alone and the rest with Ctrl held;
// the last one clicked is the current row.
void selecciona(frmfacturas2 *l, const QStringList &nums) {
    QAbstractItemView *v = l->GridEx->vista_tabla();
    const int columna = l->GridEx->indice_columna("Numfactura");
    bool primera = true;
    for (int i = 1; i <= l->GridEx->filas(); ++i)
        if (nums.contains(l->GridEx->dato(i, "Numfactura").toString())) {
            const QRect r = v->visualRect(v->model()->index(i - 1, columna));
            QTest::mouseClick(v->viewport(), Qt::LeftButton, primera ? Qt::NoModifier : Qt::ControlModifier,
                              r.center());
            primera = false;
        }
    QCOMPARE(l->GridEx->seleccionadas(), nums.size());
}

} // namespace

class tst_facturas2 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void abre_desde_el_menu();
    void nueva_y_editada_desde_la_lista();
    void nuevo_de_recibidas();
    void borrar_factura_con_dos_bases();
    void borrar_varias_seleccionadas();
    void filtros_de_fechas_y_rapido();
    void busquedas_con_f2();
    void imprimir_una_factura();
    void factura_impresa_suma();
    void numeracion_de_la_serie();
    void anular_y_rectificar();
    void listados_de_las_seleccionadas();

private:
    frmfacturas2 *lista();
    // A whole invoice typed in the editor that "nuevo" opens.
    void emite(const QString &num, const QDate &fecha, const QList<QStringList> &lineas, bool pagada = false);

    std::unique_ptr<Entorno> e_;
    std::unique_ptr<MDIPrincipal> p_;
};

void tst_facturas2::init() {
    e_ = std::make_unique<Entorno>();
    e_->crea_empresa("ACME");
    // A company not yet in the VERI*FACTU mode: its invoices stay editable until recorded.
    registros::fija_modo_verifactu(conexion, false);
    p_ = std::make_unique<MDIPrincipal>();
    p_->show();
    prepara_datos();
}

void tst_facturas2::cleanup() {
    p_.reset();
    e_.reset();
}

frmfacturas2 *tst_facturas2::lista() {
    p_->mnuEmisionFacturas_Click();
    return qobject_cast<frmfacturas2 *>(p_->hijo("frmfacturas2"));
}

void tst_facturas2::emite(const QString &num, const QDate &fecha, const QList<QStringList> &lineas, bool pagada) {
    bool visto = false;
    cuando_aparezca<frmAltaFacturas2>([&](frmAltaFacturas2 *f) {
        visto = true;
        cabecera(f, num, "1", fecha);
        // each line: base, VAT type, description, price, quantity, and the base's retention
        for (const QStringList &l : lineas) {
            const int base = l[0].toInt();
            if (combo(f, base)->currentText() != l[1])
                elige_tipo(f, base, l[1]);
            teclea_linea(f, base, "", l[2], l[3], l[4]);
            if (l.size() > 5)
                teclea_y_sal(base == 1 ? f->txtretencion : f->txtretencion2, l[5]);
        }
        if (pagada)
            QTest::mouseClick(f->chkpagada, Qt::LeftButton);
        acepta(f);
    });
    lista()->pulsa("nuevo");
    QVERIFY(visto);
}

void tst_facturas2::abre_desde_el_menu() {
    cabecera_directa(1, "A-1", 1, "2026-01-10", 121);
    cabecera_directa(2, "A-2", 2, "2026-03-05", 242);
    cabecera_directa(3, "A-3", 1, "2026-03-05", 50);
    frmfacturas2 *l = lista();
    QVERIFY(l);
    QCOMPARE(l->windowTitle(), QString("Facturas"));
    QCOMPARE(l->lbltitulo->text(), QString("EMISION DE FACTURAS"));
    QCOMPARE(grid_activo.data(), l->GridEx);
    // newest first, ties by id
    QCOMPARE(numeros(l), QStringList({"A-3", "A-2", "A-1"}));
    l->GridEx->fija_fila_actual(2);
    QCOMPARE(l->GridEx->texto("Codgeneral"), QString("Bar 17 Hermanos"));
    QStringList visibles;
    for (int c = 0; c < l->GridEx->columnas(); ++c)
        if (l->GridEx->columna(c).visible())
            visibles << l->GridEx->columna(c).titulo();
    QCOMPARE(visibles, QStringList({"Num. Factura", "Cliente", "Fecha", "Total"}));
    const int anyo = QDate::currentDate().year();
    QCOMPARE(l->DTPfini->date(), QDate(anyo, 1, 1));
    QCOMPARE(l->DTPffin->date(), QDate(anyo, 12, 31));
    QCOMPARE(l->dtfecha->date(), QDate::currentDate());
    // the menu's second entry brings the same window to the front
    QCOMPARE(lista(), l);
    // "Imprimir" has no list of its own here; "Nuevo" offers both kinds of invoice
    QVERIFY(!l->boton("imprimir")->menu());
    QStringList nuevas;
    for (QAction *a : l->boton("nuevo")->menu()->actions())
        nuevas << a->objectName();
    QCOMPARE(nuevas, QStringList({"facemitida", "facrecibida"}));
    // "Limpiar" lists them oldest first
    QTest::mouseClick(l->cmdlimpiar2, Qt::LeftButton);
    QCOMPARE(numeros(l), QStringList({"A-1", "A-2", "A-3"}));
    QVERIFY(e_->mostrados().isEmpty());
}

void tst_facturas2::nueva_y_editada_desde_la_lista() {
    frmfacturas2 *l = lista();
    QCOMPARE(l->GridEx->filas(), 0);
    // "editar" and printing on an empty list do nothing
    l->pulsa("editar");
    l->pulsa("preliminar");
    QVERIFY(visores(p_.get()).isEmpty());

    emite("A-17", QDate(2026, 3, 1), {{"1", kIva21, "Trabajo", "100", "1"}});
    // the editor refreshed the open list
    QCOMPARE(numeros(l), QStringList({"A-17"}));
    QCOMPARE(Importe::desde_variant(l->GridEx->dato(1, "Total")).texto(), QString("121"));

    // editing the current row, by the button and by a double click
    QString visto;
    cuando_aparezca<frmAltaFacturas2>([&](frmAltaFacturas2 *f) {
        visto = f->lbltitulo->text() + "|" + f->txtnumfac->text();
        teclea(f->txtnumfac, "A-18");
        acepta(f);
    });
    l->GridEx->fija_fila_actual(1);
    l->pulsa("editar");
    QCOMPARE(visto, QString("  EDITAR FACTURA|A-17"));
    QCOMPARE(numeros(l), QStringList({"A-18"}));
    QCOMPARE(conexion.escalar("select numfactura from facturas").toString(), QString("A-18"));
    cuando_aparezca<frmAltaFacturas2>([&](frmAltaFacturas2 *f) { visto = f->txtnumfac->text(); });
    Q_EMIT l->GridEx->doble_clic();
    QCOMPARE(visto, QString("A-18"));
    QCOMPARE(modo_edicion, QString("MODIFICAR"));

    // a customer created from the editor shows by name once the invoice is saved
    cuando_aparezca<frmAltaFacturas2>([&](frmAltaFacturas2 *f) {
        cuando_aparezca<frmAltaGenerales>([](frmAltaGenerales *g) {
            teclea_texto(g->txtnif, "B44444446");
            teclea_texto(g->txtnombre, "Nuevo Cliente");
            QTest::mouseClick(g->cmdaceptar, Qt::LeftButton);
        });
        QTest::mouseClick(f->cmdanadirgeneral, Qt::LeftButton);
        cabecera(f, "A-19", "4", QDate(2026, 3, 2));
        acepta(f);
    });
    l->pulsa("nuevo");
    QCOMPARE(numeros(l), QStringList({"A-19", "A-18"}));
    l->GridEx->fija_fila_actual(1);
    QCOMPARE(l->GridEx->texto("Codgeneral"), QString("Nuevo Cliente"));
}

void tst_facturas2::nuevo_de_recibidas() {
    frmfacturas2 *l = lista();
    for (const QString &tipo : {QString("emitida"), QString("recibida")}) {
        QString visto;
        cuando_aparezca<frmAltaFacturas>([&](frmAltaFacturas *f) { visto = f->windowTitle() + "|" + modo_edicion; });
        l->pulsa(tipo == "emitida" ? "facemitida" : "facrecibida");
        QCOMPARE(visto, (tipo == "emitida" ? QString("Facturas Emitidas") : QString("Facturas Recibidas")) + "|AÑADIR");
        QCOMPARE(tipo_factura, tipo);
    }
}

void tst_facturas2::borrar_factura_con_dos_bases() {
    emite("A-1", QDate(2026, 3, 1), {{"1", kIva21, "Uno", "100", "1"}, {"2", kIva10, "Dos", "10", "1"}});
    emite("A-2", QDate(2026, 3, 2), {{"1", kIva21, "Otra", "50", "1"}, {"2", kIva0, "Otra mas", "5", "1"}});
    QCOMPARE(cuenta("select count(*) from facturas"), 4);
    frmfacturas2 *l = lista();
    QCOMPARE(numeros(l), QStringList({"A-2", "A-1"}));

    // No keeps everything
    selecciona(l, {"A-1"});
    e_->responde(Respuesta::No);
    l->pulsa("borrar");
    QCOMPARE(e_->textos(), QStringList({"¿Está seguro de borrar el elemento seleccionado?"}));
    QCOMPARE(e_->mostrados()[0].titulo, QString("AVISO"));
    QCOMPARE(cuenta("select count(*) from emision_facturas"), 2);

    selecciona(l, {"A-1"});
    e_->responde(Respuesta::Si);
    l->pulsa("borrar");
    QCOMPARE(numeros(l), QStringList({"A-2"}));
    QCOMPARE(cuenta("select count(*) from emision_facturas where idfactura=1"), 0);
    QCOMPARE(cuenta("select count(*) from lineasfac where idfactura=1"), 0);
    QCOMPARE(cuenta("select count(*) from pagos_pendientes where idfactura=1"), 0);
    QCOMPARE(cuenta("select count(*) from facturas where idfactura in (1, 2)"), 0);
    // the other invoice keeps its VAT-book rows, lines and due items
    QCOMPARE(cuenta("select count(*) from facturas where idfactura in (3, 4)"), 2);
    QCOMPARE(cuenta("select count(*) from lineasfac where idfactura=2"), 2);
    QCOMPARE(cuenta("select count(*) from pagos_pendientes where idfactura=2"), 1);

    // a collected invoice stays, whatever is answered
    conexion.execute("insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura, cantidad) "
                     "values (2, 1, 'P', 'emitida', 10)");
    e_->olvida();
    selecciona(l, {"A-2"});
    QTest::keyClick(l->GridEx->vista_tabla(), Qt::Key_Delete);
    procesa_eventos();
    QCOMPARE(e_->textos(), QStringList({"No se puede borrar la factura porque ya se ha pagado/cobrado uno o varios "
                                        "de los vencimientos"}));
    QCOMPARE(e_->mostrados()[0].titulo, QString("Atención"));
    QCOMPARE(cuenta("select count(*) from emision_facturas"), 1);
    QCOMPARE(numeros(l), QStringList({"A-2"}));
}

void tst_facturas2::borrar_varias_seleccionadas() {
    emite("A-1", QDate(2026, 3, 1), {{"1", kIva21, "Uno", "100", "1"}});
    emite("A-2", QDate(2026, 3, 2), {{"2", kIva21, "Dos", "100", "1"}});
    emite("A-3", QDate(2026, 3, 3), {{"1", kIva21, "Tres", "100", "1"}}, true);
    frmfacturas2 *l = lista();
    // every selected invoice is tested: one collected keeps them all, and is named
    selecciona(l, {"A-2", "A-3"});
    l->pulsa("borrar");
    QCOMPARE(e_->mostrados().size(), 1);
    QVERIFY(e_->textos()[0].endsWith(":\nA-3"));
    QCOMPARE(cuenta("select count(*) from emision_facturas"), 3);
    // two without collections go together, each with its own rows
    e_->olvida();
    selecciona(l, {"A-1", "A-2"});
    e_->responde(Respuesta::Si);
    l->pulsa("borrar");
    QCOMPARE(e_->mostrados().size(), 1);
    QCOMPARE(numeros(l), QStringList({"A-3"}));
    QCOMPARE(cuenta("select count(*) from facturas"), 1);
    QCOMPARE(cuenta("select count(*) from lineasfac"), 1);
    QCOMPARE(cuenta("select count(*) from pagos_pendientes where idfactura<>3"), 0);
}

void tst_facturas2::filtros_de_fechas_y_rapido() {
    cabecera_directa(1, "A-17", 1, "2026-01-10", 121);
    cabecera_directa(2, "B-2", 2, "2026-02-05", 242);
    cabecera_directa(3, "C-3", 1, "2026-02-05", 50);
    cabecera_directa(4, "D-4", 1, "2026-04-01", 60);
    frmfacturas2 *l = lista();
    l->pulsa("buscar");
    QVERIFY(l->framefechas->isVisible());
    QVERIFY(l->cmdfiltrarfecha->isVisible());
    l->DTPfini->setDate(QDate(2026, 3, 1));
    l->DTPffin->setDate(QDate(2026, 2, 1));
    QTest::mouseClick(l->cmdfiltrarfecha, Qt::LeftButton);
    QCOMPARE(e_->textos(), QStringList({"La fecha de inicio no puede ser mayor que la fecha de fin"}));
    QCOMPARE(e_->mostrados()[0].icono, mensajes::Icono::Exclamacion);
    QCOMPARE(l->GridEx->filas(), 4);
    // oldest first, ties by id, both ends included
    l->DTPfini->setDate(QDate(2026, 1, 10));
    l->DTPffin->setDate(QDate(2026, 2, 5));
    QTest::mouseClick(l->cmdfiltrarfecha, Qt::LeftButton);
    QCOMPARE(numeros(l), QStringList({"A-17", "B-2", "C-3"}));
    // "M" and "A" only set the dates
    QTest::mouseClick(l->cmdmes, Qt::LeftButton);
    const QDate hoy = QDate::currentDate();
    QCOMPARE(l->DTPfini->date(), QDate(hoy.year(), hoy.month(), 1));
    QCOMPARE(l->DTPffin->date(), QDate(hoy.year(), hoy.month(), hoy.daysInMonth()));
    QCOMPARE(l->GridEx->filas(), 3);
    QTest::mouseClick(l->cmdano, Qt::LeftButton);
    QCOMPARE(l->DTPfini->date(), QDate(hoy.year(), 1, 1));
    QCOMPARE(l->DTPffin->date(), QDate(hoy.year(), 12, 31));

    // quick filter: the number or the customer's name holds the text
    l->txtfiltro->setFocus();
    QTest::keyClicks(l->txtfiltro, "17");
    QCOMPARE(numeros(l), QStringList({"A-17", "B-2"}));
    QTest::keyClicks(l->txtfiltro, "'");
    QCOMPARE(l->GridEx->filas(), 0);
    QVERIFY(e_->mostrados().size() == 1);
    QTest::mouseClick(l->cmdlimpiar2, Qt::LeftButton);
    QCOMPARE(l->GridEx->filas(), 4);

    // a search on the hidden amounts of the whole invoice
    const int c = l->cmbcolumna->findText("Base Imponible");
    QVERIFY(c > 0);
    l->cmbcolumna->setCurrentIndex(c);
    Q_EMIT l->cmbcolumna->activated(c);
    l->cmbsigno->setCurrentText(">");
    l->txtbusca->setFocus();
    QTest::keyClicks(l->txtbusca, "100");
    QTest::mouseClick(l->cmdanadir, Qt::LeftButton);
    QTest::mouseClick(l->cmdbuscar, Qt::LeftButton);
    QCOMPARE(numeros(l), QStringList({"B-2"}));
}

void tst_facturas2::busquedas_con_f2() {
    cabecera_directa(1, "A-1", 1, "2026-01-10", 121);
    cabecera_directa(2, "A-2", 2, "2026-02-05", 242);
    frmfacturas2 *l = lista();
    l->pulsa("buscar");
    const int c = l->cmbcolumna->findText("Cliente");
    l->cmbcolumna->setCurrentIndex(c);
    Q_EMIT l->cmbcolumna->activated(c);
    QCOMPARE(l->txtbusca->text(), QString("Pulse F2 para buscar"));
    QString titulo;
    int filas = 0;
    cuando_aparezca<frmbusqueda>([&](frmbusqueda *b) {
        titulo = b->lbltitulo->text().trimmed();
        filas = b->GridEX->filas();
        b->txtbusqueda->setFocus();
        teclea_texto(b->txtbusqueda, "bar");
        QTest::mouseClick(b->cmdsalir, Qt::LeftButton);
    });
    l->txtbusca->setFocus();
    QTest::keyClick(l->txtbusca, Qt::Key_F2);
    QCOMPARE(titulo, QString("Proveedores/Clientes"));
    QCOMPARE(filas, 3);   // customers and suppliers
    QCOMPARE(l->txtbusca->text(), QString("2"));
    QTest::mouseClick(l->cmdanadir, Qt::LeftButton);
    QTest::mouseClick(l->cmdbuscar, Qt::LeftButton);
    QCOMPARE(numeros(l), QStringList({"A-2"}));

    // the VAT type column searches the VAT types
    const int t = l->cmbcolumna->findText("Tipo de IVA");
    l->cmbcolumna->setCurrentIndex(t);
    Q_EMIT l->cmbcolumna->activated(t);
    cuando_aparezca<frmbusqueda>([&](frmbusqueda *b) {
        titulo = b->lbltitulo->text().trimmed();
        b->GridEX->fija_fila_actual(3);
        QTest::mouseClick(b->cmdsalir, Qt::LeftButton);
    });
    l->txtbusca->setFocus();
    QTest::keyClick(l->txtbusca, Qt::Key_F2);
    QCOMPARE(titulo, QString("tipos de iva"));
    QCOMPARE(l->txtbusca->text(), QString("3"));
}

void tst_facturas2::imprimir_una_factura() {
    emite("A-1", QDate(2026, 3, 1),
          {{"1", kIva21, "Trabajo", "200", "1", "15"}, {"2", kIva10, "Material", "25", "2"}});
    emite("A-2", QDate(2026, 3, 2), {{"1", kIva21, "Otro", "10", "1"}});
    frmfacturas2 *l = lista();
    // several selected: the current one is printed
    selecciona(l, {"A-2", "A-1"});
    QCOMPARE(l->GridEx->valor("Numfactura").toString(), QString("A-1"));
    QTest::mouseClick(l->boton("preliminar"), Qt::LeftButton);
    QCOMPARE(visores(p_.get()).size(), 1);
    frmimpresion *v = visores(p_.get()).last();
    QCOMPARE(v->peticion().fichero, ruta_empresa + "factura.rpt");
    QCOMPARE(v->peticion().formula, QString("{Emision_facturas.Idfactura}=1"));
    QVERIFY(!v->peticion().imprimir_directo);
    const QString texto = v->documento().texto();
    QVERIFY2(texto.contains("Número\tA-1") && !texto.contains("A-2"), qPrintable(texto));
    QVERIFY2(texto.contains("Talleres Sur SA"), qPrintable(texto));
    // each base with its own VAT and retention, and the invoice's total
    for (const QString &linea : {"1\tTrabajo\t1\t200,00\t200,00", "2\tMaterial\t2\t25,00\t50,00",
                                 "Base 1\t200,00\t21 %\t42,00\t15 %\t30,00\t212,00",
                                 "Base 2\t50,00\t10 %\t5,00\t55,00", "TOTAL FACTURA\n267,00 €"})
        QVERIFY2(texto.contains(linea), qPrintable(linea + "\n" + texto));
}

// The printed invoice adds up: prices with the decimals they have, each line rounded
// once, the base the sum of the printed lines, the same figures as the VAT book.
void tst_facturas2::factura_impresa_suma() {
    emite("A-3", QDate(2026, 3, 1),
          {{"1", kIva21, "Tablero", "93,937", "6"},
           {"1", kIva21, "Tercio", "0,333", "1"},
           {"1", kIva21, "Tercio", "0,333", "1"},
           {"1", kIva21, "Tercio", "0,333", "1", "15"}});
    frmfacturas2 *l = lista();
    QTest::mouseClick(l->boton("preliminar"), Qt::LeftButton);
    const QString texto = visores(p_.get()).last()->documento().texto();
    for (const QString &linea : {"1\tTablero\t6\t93,937\t563,62", "2\tTercio\t1\t0,333\t0,33",
                                 "Base imponible 1\t564,61",
                                 "Base 1\t564,61\t21 %\t118,57\t15 %\t84,69\t598,49", "TOTAL FACTURA\n598,49 €"})
        QVERIFY2(texto.contains(linea), qPrintable(linea + "\n" + texto));
    // the VAT book and the due item hold the same figures
    QCOMPARE(importe(conexion.escalar("select Baseimp from facturas")), QString("564,61"));
    QCOMPARE(importe(conexion.escalar("select retencion from facturas")), QString("84,69"));
    QCOMPARE(importe(conexion.escalar("select total from facturas")), QString("598,49"));
    QCOMPARE(importe(conexion.escalar("select sum(cantidad) from pagos_pendientes")), QString("598,49"));
}

// The editor proposes the next number of the series; a number already used is refused.
void tst_facturas2::numeracion_de_la_serie() {
    emite("A-0041", QDate(2026, 3, 1), {{"1", kIva21, "Uno", "10", "1"}});
    bool visto = false;
    cuando_aparezca<frmAltaFacturas2>([&](frmAltaFacturas2 *f) {
        visto = true;
        QCOMPARE(f->txtnumfac->text(), QString("A-0042"));
        // a new series starts at 0001
        teclea_y_sal(f->txtserie, "B-2026/");
        QCOMPARE(f->txtnumfac->text(), QString("B-2026/0001"));
        f->txtserie->setFocus();
        f->txtserie->selectAll();
        QTest::keyClick(f->txtserie, Qt::Key_Delete);
        QTest::keyClick(f->txtserie, Qt::Key_Tab);
        QCOMPARE(f->txtnumfac->text(), QString("A-0042"));
        // a number used once is never used again
        teclea(f->txtnumfac, "A-0041");
        teclea_y_sal(f->txtcodgeneral, "1");
        elige_tipo(f, 1, kIva21);
        teclea_linea(f, 1, "", "Dos", "10", "1");
        acepta(f);
        QVERIFY(f->isVisible());
        QVERIFY(e_->textos().last().contains("ya está usado"));
    });
    lista()->pulsa("nuevo");
    QVERIFY(visto);
    QCOMPARE(cuenta("select count(*) from emision_facturas"), 1);
}

// In the VERI*FACTU mode an issued invoice is recorded on its first save and never
// edited again: it is annulled (recorded, struck through in the list, out of the VAT
// books) or corrected by a rectifying invoice; deleting it is refused.
void tst_facturas2::anular_y_rectificar() {
    registros::fija_modo_verifactu(conexion, true);
    emite("A-1", QDate(2026, 3, 1), {{"1", kIva21, "Trabajo", "100", "1"}});
    emite("A-2", QDate(2026, 3, 2), {{"1", kIva21, "Material", "10", "1"}});
    QCOMPARE(registros::cuenta(conexion), 2);
    frmfacturas2 *l = lista();

    // read-only, annulled with a reason
    selecciona(l, {"A-1"});
    bool visto = false;
    cuando_aparezca<frmAltaFacturas2>([&](frmAltaFacturas2 *f) {
        visto = true;
        QVERIFY(f->solo_lectura());
        QVERIFY(e_->textos().last().contains("registro de facturación"));
        QVERIFY(!f->cmdaceptar->isEnabled());
        QVERIFY(f->cmdanular->isVisible() && f->cmdrectificar->isVisible());
        e_->responde(Respuesta::Si);
        e_->responde(Respuesta::Aceptar, "Emitida por error");
        QTest::mouseClick(f->cmdanular, Qt::LeftButton);
    });
    l->pulsa("editar");
    QVERIFY(visto);
    QCOMPARE(cuenta("select anulada from emision_facturas where numfactura='A-1'"), 1);
    QCOMPARE(cuenta("select count(*) from facturas where numfactura='A-1' and anulada=1"), 1);
    QCOMPARE(cuenta("select count(*) from pagos_pendientes where idfactura=1"), 0);
    QCOMPARE(registros::cuenta(conexion), 3);
    const auto ultimo = registros::ultimo(conexion, "B12345678");
    QVERIFY(ultimo && ultimo->tipo == registros::Tipo::Anulacion);
    QCOMPARE(ultimo->anulacion.motivo, QString("Emitida por error"));
    // struck through in the list
    l = lista();
    selecciona(l, {"A-1"});
    QAbstractItemView *v = l->GridEx->vista_tabla();
    const int fila = v->currentIndex().row();
    QVERIFY(v->model()->index(fila, l->GridEx->indice_columna("Numfactura")).data(Qt::FontRole).value<QFont>().strikeOut());

    // rectified by differences, prefilled from it
    selecciona(l, {"A-2"});
    visto = false;
    bool rectificada = false;
    cuando_aparezca<frmAltaFacturas2>([&](frmAltaFacturas2 *f) {
        visto = true;
        cuando_aparezca<frmRectificativa>([&](frmRectificativa *r) {
            QCOMPARE(r->combotipo->currentText().left(2), QString("R1"));
            r->comboforma->setCurrentIndex(r->comboforma->findData(int(facturacion::Rectificacion::Diferencias)));
            cuando_aparezca<frmAltaFacturas2>([&](frmAltaFacturas2 *n) {
                rectificada = true;
                QVERIFY(n->lbltitulo->text().contains("RECTIFICATIVA DE A-2"));
                QCOMPARE(n->txtnumfac->text(), QString("A-3"));
                QCOMPARE(n->txtnombre->text(), QString("TALLERES SUR SA"));
                QCOMPARE(n->txttotal->text(), QString("-12,1"));
                acepta(n);
            });
            QTest::mouseClick(r->cmdaceptar, Qt::LeftButton);
        });
        QTest::mouseClick(f->cmdrectificar, Qt::LeftButton);
    });
    l->pulsa("editar");
    QVERIFY(visto && rectificada);
    bd::Recordset r("select * from emision_facturas where numfactura='A-3'", conexion, bd::Cursor::SoloAvance);
    QVERIFY(!r.EOF_());
    QCOMPARE(r.texto("tipo_factura"), QString("R1"));
    QCOMPARE(r.texto("tipo_rectificacion"), QString("I"));
    QCOMPARE(r.valor("rectificada").toLongLong(), 2);
    QCOMPARE(importe(r.valor("total")), QString("-12,1"));
    QCOMPARE(registros::cuenta(conexion), 4);
    const auto alta = registros::ultimo(conexion, "B12345678");
    QVERIFY(alta && alta->tipo == registros::Tipo::Alta);
    QCOMPARE(alta->alta.tipo_factura, QString("R1"));
    QCOMPARE(alta->alta.rectificadas.size(), 1);
    QCOMPARE(alta->alta.rectificadas[0].num_serie, QString("A-2"));
    QVERIFY(registros::comprueba_cadena(conexion).integra());

    // a recorded invoice is not deleted
    l = lista();
    selecciona(l, {"A-2"});
    e_->olvida();
    QTest::mouseClick(l->boton("borrar"), Qt::LeftButton);
    procesa_eventos();
    QCOMPARE(e_->textos().size(), 1);
    QVERIFY(e_->textos()[0].contains("no se puede borrar"));
    QCOMPARE(cuenta("select count(*) from emision_facturas"), 3);
}

void tst_facturas2::listados_de_las_seleccionadas() {
    emite("A-1", QDate(2026, 3, 1), {{"1", kIva21, "Trabajo", "200", "1"}, {"2", kIva10, "Material", "50", "1"}});
    emite("A-2", QDate(2026, 3, 2), {{"2", kIva21, "Otro", "10", "1"}});
    emite("A-3", QDate(2026, 3, 3), {{"1", kIva21, "Tercera", "30", "1"}});
    // a received invoice shares the books, and an id with an issued header
    conexion.execute("insert into facturas (idfactura, numfactura, codgeneral, fecha, tipo, Baseimp, idtipoiva, iva, total) "
                     "values (9, 'R-1', 3, '2026-03-04', 'recibida', 100, 6, 21, 121)");
    frmfacturas2 *l = lista();
    auto pide = [&](const QString &clave) {
        const int antes = visores(p_.get()).size();
        l->pulsa(clave);
        return visores(p_.get()).size() > antes ? visores(p_.get()).last() : nullptr;
    };
    selecciona(l, {"A-1", "A-2"});
    // the VAT-book rows of the two invoices, not the rows that share their ids
    frmimpresion *v = pide("listafac");
    QVERIFY(v);
    QCOMPARE(v->peticion().fichero, ruta_empresa + "facturasiva.rpt");
    // in the list's order, newest first: A-2 (base 2 only) then A-1 (both bases)
    QCOMPARE(v->peticion().formula,
             QString("({facturas.idfactura}=3 or {facturas.idfactura}=1 or {facturas.idfactura}=2) "));
    const QString texto = v->documento().texto();
    QVERIFY2(texto.contains("A-1") && texto.contains("A-2") && !texto.contains("A-3") && !texto.contains("R-1"),
             qPrintable(texto));
    // the books and the 347 ask for their period and cover every invoice of it, whatever is selected
    auto pide_periodo = [&](const QString &clave) {
        cuando_aparezca<frmPeriodo>([](frmPeriodo *f) { QTest::mouseClick(f->cmdvista, Qt::LeftButton); });
        return pide(clave);
    };
    v = pide_periodo("librorepercutido");
    QCOMPARE(v->peticion().fichero, ruta_empresa + "ivarepercutido.rpt");
    QCOMPARE(v->peticion().formula, fiscal::Periodo::ano(2026).formula());
    const QString libro = v->documento().texto();
    // A-1 has two bases: two rows, one invoice
    QVERIFY2(libro.contains("A-3") && !libro.contains("R-1") && libro.contains("(3 facturas)"), qPrintable(libro));
    v = pide_periodo("librosoportado");
    QVERIFY2(v->documento().texto().contains("R-1") && v->documento().texto().contains("(1 factura)"),
             qPrintable(v->documento().texto()));
    QCOMPARE(pide_periodo("I347")->peticion().formula, fiscal::Periodo::ano(2026).formula());
    l->GridEx->limpia_seleccion();
    v = pide("listafac");
    QCOMPARE(v->peticion().formula, QString());
    QVERIFY(v->documento().texto().contains("R-1"));
    QVERIFY(e_->mostrados().isEmpty());
}

QTEST_MAIN(tst_facturas2)
#include "tst_facturas2.moc"
