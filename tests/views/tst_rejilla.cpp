// The data grid as the screens drive it: binding, editing in place with its
// events, the new-record row, deleting, value lists, sorting, grouping,
// selection, saved layouts and row formatting.
#include "comun/entorno.h"
#include "data/declaraciones.h"
#include "views/rejilla.h"
#include "views/rutinas_rejilla.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

namespace {

// Exercises the data grid against a company database that init recreates before each test slot and
// cleanup destroys after it. Every slot starts from four VAT types, three payment methods and
// three received invoices, which this helper writes after emptying the tipoiva, formas_pago and
// poblaciones tables. Helpers in the anonymous namespaces design grids (columns, connection
// string, source statement) and drive cell editors with real key presses, so the view's own event
// handling is exercised. Data-driven slots pair with a _data slot that QtTest runs first. The
// quick-bind tests fill larger tables inside a transaction before binding.
void llena_fixture() {
    conexion.execute("delete from tipoiva");
    conexion.execute("delete from formas_pago");
    conexion.execute("delete from poblaciones");
    conexion.execute("insert into tipoiva (idtipo, Descripcion, Iva, Tipo) values "
                     "(1,'General',21,'repercutido'), (2,'Reducido',10,'repercutido'),"
                     "(3,'Superreducido',4,'soportado'), (10,'Exento',0,'exento')");
    conexion.execute("insert into formas_pago (Idpago, descripcion, vencimiento1) values "
                     "(1,'Contado',0), (2,'Giro 30 días',30), (3,'Giro 60',60)");
    conexion.execute("insert into facturas (Idfactura, Numfactura, Codgeneral, Fecha, Tipo, Baseimp, Total, idpago) values "
                     "(1,'A-1',1,'2026-03-05','recibida',100,121,2),"
                     "(2,'A-2',2,'2025-12-31','recibida',1000.5,1210.61,1),"
                     "(3,'A-3',1,'2026-01-15','recibida',9,10.89,3)");
}

// Columns 0 to 3 are idtipo, Descripcion, Iva and Tipo, and tests refer to them by number:
// grouping on 3 groups by Tipo, and sorting on 2 sorts by Iva. reenlaza comes last so the rows
// load into columns that already exist.
void disena_tipos(Rejilla &g) {
    g.agrega_columna("idtipo", "Codigo", "idtipo").fija_ancho(60);
    g.agrega_columna("Descripcion", "Descripcion", "Descripcion").fija_ancho(240);
    g.agrega_columna("Iva", "Porcentaje", "Iva");
    g.agrega_columna("Tipo", "Tipo", "Tipo");
    g.fija_cadena_conexion(cadena_conexion);
    g.fija_origen("select * from Tipoiva");
    g.reenlaza();
}

// Grid rows are 1-based and read in display order, so the list reflects any sort or grouping in
// effect. An empty grid gives an empty list.
QStringList columna_texto(const Rejilla &g, const QString &clave) {
    QStringList r;
    for (int f = 1; f <= g.filas(); ++f)
        r << g.dato(f, clave).toString();
    return r;
}

// The open cell editor (closed ones linger until deleted later).
QLineEdit *editor_de(Rejilla &g) {
    // Returns the first visible editor, or null when none is open; callers treat null as "no
    // editor was opened".
    for (QLineEdit *l : g.findChildren<QLineEdit *>())
        if (l->isVisible())
            return l;
    return nullptr;
}

// Opens the editor of a cell as F2 does, types a text and leaves the editor with Enter.
void escribe_en_celda(Rejilla &g, int fila, int columna, const QString &texto) {
    // A failed QVERIFY returns only from this helper, so the calling test goes on and reports the
    // failure later.
    QVERIFY(g.fija_fila_actual(fila));
    g.fija_columna_actual(columna);
    QTest::keyClick(g.vista_tabla(), Qt::Key_F2);
    QLineEdit *ed = editor_de(g);
    QVERIFY(ed);
    // Selecting all makes the typed text replace the cell's contents instead of being inserted
    // into them.
    ed->selectAll();
    // With no text to type, Backspace deletes the selection, so the cell is left empty.
    if (texto.isEmpty())
        QTest::keyClick(ed, Qt::Key_Backspace);
    QTest::keyClicks(ed, texto);
    // This Return only closes the editor. The row stays changed and unsaved until a second Return
    // on the view, or a move to another row, saves it.
    QTest::keyClick(ed, Qt::Key_Return);
    QCoreApplication::processEvents();   // the editor commits on a queued call
}

} // namespace

// QtTest runs the private slots in the order declared. It calls init before each slot and cleanup
// after it, and a slot ending in _data supplies rows to the slot of the same name.
class tst_rejilla : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void enlaza_y_muestra_en_espanol();
    void modelo_bajo_tester();
    void edita_celda_y_guarda();
    void filtro_de_teclas_al_editar();
    void cancela_guardado_desde_evento();
    void anade_por_fila_nueva();
    void teclea_fila_nueva_con_tab();
    void borra_seleccionadas_data();
    void borra_seleccionadas();
    void lista_de_valores_muestra_textos();
    void ordena_columna_dos_veces_data();
    void ordena_columna_dos_veces();
    void clic_en_cabecera_ordena();
    void agrupa_y_reagrupa();
    void agrupar_se_puede_rehusar();
    void selecciona_todo_e_invierte();
    void diseno_guardado_se_carga_en_rejilla_nueva();
    void formato_solo_de_filas_pintadas();
    void recargas_conservan_fila();
    void enlace_rapido_muestra_primeras_y_lee_el_resto();
    void enlace_rapido_lee_todo_cuando_hace_falta();
    void enlace_rapido_cambiado_mientras_lee_el_resto();
    void valores_como_se_leyeron_data();
    void valores_como_se_leyeron();
    void texto_repetido_cambiado_en_una_fila_data();
    void texto_repetido_cambiado_en_una_fila();
    void fila_guardada_mientras_lee_el_resto();

private:
    // Owns the per-slot environment. Tests queue answers to questions on it with responde and read
    // the messages shown with textos.
    std::unique_ptr<Entorno> e;
};

void tst_rejilla::init() {
    e = std::make_unique<Entorno>();
    e->crea_empresa("Prueba");
    llena_fixture();
}

void tst_rejilla::cleanup() { e.reset(); }

void tst_rejilla::enlaza_y_muestra_en_espanol() {
    Rejilla g;
    g.agrega_columna("Numfactura", "Nº Factura", "Numfactura");
    g.agrega_columna("Fecha", "Fecha", "Fecha");
    g.agrega_columna("Total", "Total", "Total");
    g.agrega_columna("Baseimp", "Base", "Baseimp").fija_formato(Formato::Moneda);
    g.fija_cadena_conexion(cadena_conexion);
    g.fija_origen("select * from facturas where fecha >= #01/01/2026# order by idfactura");
    g.reenlaza();
    // The filter keeps invoices dated on or after 2026-01-01: invoice 1 (2026-03-05) and invoice 3
    // (2026-01-15) pass, invoice 2 (2025-12-31) does not, so there are 2 rows.
    QCOMPARE(g.filas(), 2);
    QCOMPARE(g.tabla(), QString("facturas"));
    QCOMPARE(g.fila_actual(), 1);
    QCOMPARE(g.valor("Numfactura").toString(), QString("A-1"));
    // Dates stored as ISO text are shown day first: 2026-03-05 becomes 05/03/2026.
    QCOMPARE(g.texto("Fecha"), QString("05/03/2026"));
    // Without a format a whole number shows no decimals. With the Moneda format, 9 shows as "9,00"
    // and 10.89 uses a comma as "10,89".
    QCOMPARE(g.texto("Total"), QString("121"));
    QVERIFY(g.mueve_siguiente());
    QCOMPARE(g.texto("Total"), QString("10,89"));
    QCOMPARE(g.texto("Baseimp"), QString("9,00"));
    QCOMPARE(g.valor("Codgeneral").toInt(), 1);   // a field without a column
    QCOMPARE(g.columna("Fecha").tipo_orden(), TipoOrden::Fecha);
    QCOMPARE(g.columna("Total").tipo_orden(), TipoOrden::Numerico);
    // Model indexes are 0-based, so index(1, 2) is display row 2 in the Total column.
    QCOMPARE(g.modelo()->index(1, 2).data().toString(), QString("10,89"));
    QVERIFY(!g.mueve_siguiente());
    QVERIFY_THROWS_EXCEPTION(bd::ErrorBD, g.valor("no_existe"));
    // The navigator pattern is split at the bar, and the current row and row count go between the
    // pieces, giving "Concepto: 1 de 2".
    g.fija_navegador("Concepto:|de");
    QVERIFY(g.mueve_primera());
    QCOMPARE(g.findChild<QLabel *>("lblNavegador")->text(), QString("Concepto: 1 de 2"));

    // A statement the database refuses leaves the grid empty and reaches the screen.
    g.fija_origen("select * from no_existe");
    // The error reaches the caller, and the grid is left empty with no current row.
    QVERIFY_THROWS_EXCEPTION(bd::ErrorBD, g.reenlaza());
    QCOMPARE(g.filas(), 0);
    QCOMPARE(g.fila_actual(), 0);

    // A grid without designed columns shows every field.
    Rejilla libre;
    libre.fija_cadena_conexion(cadena_conexion);
    libre.fija_origen("select idpago, descripcion from formas_pago order by idpago");
    libre.reenlaza();
    // With no designed columns, each selected field becomes a column titled with its field name,
    // in select order.
    QCOMPARE(libre.columnas(), 2);
    QCOMPARE(libre.columna(1).titulo(), QString("descripcion"));
    QCOMPARE(libre.dato(2, "descripcion").toString(), QString("Giro 30 días"));
}

void tst_rejilla::modelo_bajo_tester() {
    Rejilla g;
    // The tester checks model invariants after every structural change that follows: sorting,
    // grouping, collapsing, the new-record row, deletes and removing columns.
    QAbstractItemModelTester tester(g.modelo(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    disena_tipos(g);
    g.fija_permite_borrar(true);
    g.fija_multiseleccion(true);
    g.fija_orden({{2, Orden::Descendente}});
    g.fija_grupos({{3, Orden::Ascendente}});
    g.contrae_todo();
    g.expande_todo();
    g.fija_fila_nueva(true);
    // The new row is reached through the FilaNueva constant rather than a row number, and
    // fija_valor fills it before it is saved.
    g.fija_fila_actual(Rejilla::FilaNueva);
    g.fija_valor("idtipo", 20);
    g.fija_valor("Descripcion", "Especial");
    g.fija_valor("Tipo", "exento");
    QVERIFY(g.guarda_fila());
    // The four fixture types plus the saved row 20 give 5 rows.
    QCOMPARE(g.filas(), 5);
    // Grouping is removed first so that rows 1 and 2 are plain data rows when they are selected.
    g.fija_grupos({});
    g.selecciona(1);
    g.selecciona(2);
    QVERIFY(g.borra_seleccionadas());
    // Deleting the two selected rows from 5 leaves 3.
    QCOMPARE(g.filas(), 3);
    g.fija_fila_nueva(false);
    g.quita_columnas();
    QCOMPARE(g.modelo()->columnCount(), 0);
}

void tst_rejilla::edita_celda_y_guarda() {
    Rejilla g;
    disena_tipos(g);
    g.fija_permite_editar(true);
    g.resize(600, 300);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    // The spies and the handler count events, so each save or change can be checked for firing
    // exactly once.
    QSignalSpy cambiada(&g, &Rejilla::celda_cambiada);
    int antes = 0;
    connect(&g, &Rejilla::antes_de_guardar, &g, [&](bool &) { ++antes; });
    QSignalSpy despues(&g, &Rejilla::despues_de_guardar);

    escribe_en_celda(g, 2, 1, "Tipo reducido");
    QCOMPARE(cambiada.count(), 1);
    // The signal's first argument is the 0-based column edited; 1 is Descripcion.
    QCOMPARE(cambiada.at(0).at(0).toInt(), 1);
    QVERIFY(g.fila_cambiada());
    // Closing the editor only changes the grid; the database still holds the old text until the
    // row is saved.
    QCOMPARE(conexion.escalar("select Descripcion from tipoiva where idtipo=2").toString(), QString("Reducido"));

    // Return on the view with a changed row saves it, firing antes_de_guardar and then
    // despues_de_guardar once each.
    QTest::keyClick(g.vista_tabla(), Qt::Key_Return);
    QCOMPARE(antes, 1);
    QCOMPARE(despues.count(), 1);
    QVERIFY(!g.fila_cambiada());
    QCOMPARE(conexion.escalar("select Descripcion from tipoiva where idtipo=2").toString(), QString("Tipo reducido"));
    QCOMPARE(g.dato(2, "Descripcion").toString(), QString("Tipo reducido"));

    // Leaving a changed row saves it too; a numeric column stores a number.
    escribe_en_celda(g, 3, 2, "4,5");
    QVERIFY(g.fija_fila_actual(1));
    QCOMPARE(conexion.escalar("select Iva from tipoiva where idtipo=3").toDouble(), 4.5);
    // SQLite's typeof confirms the value was stored as a number, not as the typed text.
    QCOMPARE(conexion.escalar("select typeof(Iva) from tipoiva where idtipo=3").toString(), QString("real"));

    // Text that is not a number leaves a numeric cell as it was; Escape drops a change.
    escribe_en_celda(g, 1, 2, "abc");
    QCOMPARE(g.dato(1, "Iva").toInt(), 21);
    escribe_en_celda(g, 1, 1, "Otro nombre");
    // Escape on the view discards the pending change to row 1 and restores the text that was read.
    QTest::keyClick(g.vista_tabla(), Qt::Key_Escape);
    QVERIFY(!g.fila_cambiada());
    QCOMPARE(g.dato(1, "Descripcion").toString(), QString("General"));

    // Check boxes and calendars write through the model as the delegate does.
    Rejilla f;
    f.agrega_columna("Numfactura", "Nº Factura", "Numfactura");
    f.agrega_columna("Fecha", "Fecha", "Fecha").fija_tipo_edicion(TipoEdicion::Calendario);
    f.agrega_columna("Asiento", "Contabilizada", "Asiento").fija_tipo_edicion(TipoEdicion::Casilla);
    f.fija_permite_editar(true);
    f.fija_cadena_conexion(cadena_conexion);
    f.fija_origen("select * from facturas order by idfactura");
    f.reenlaza();
    QSignalSpy cambio_casilla(&f, &Rejilla::celda_cambiada);
    // These calls go through setData the way the delegates' editors do. A QDate is stored as ISO
    // text and a Checked state is stored as 1.
    QVERIFY(f.modelo()->setData(f.modelo()->index(0, 1), QDate(2026, 2, 1)));
    QVERIFY(f.modelo()->setData(f.modelo()->index(0, 2), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(cambio_casilla.count(), 1);
    QCOMPARE(f.modelo()->index(0, 2).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(f.guarda_fila());
    QCOMPARE(conexion.escalar("select Fecha from facturas where idfactura=1").toString(), QString("2026-02-01"));
    QCOMPARE(conexion.escalar("select Asiento from facturas where idfactura=1").toInt(), 1);
    // After the save the stored date 2026-02-01 is shown day first.
    QCOMPARE(f.texto("Fecha"), QString("01/02/2026"));

    // With editing off only the screen's code writes.
    g.fija_permite_editar(false);
    g.fija_fila_actual(1);
    QTest::keyClick(g.vista_tabla(), Qt::Key_F2);
    QVERIFY(!editor_de(g));
}

void tst_rejilla::filtro_de_teclas_al_editar() {
    Rejilla g;
    disena_tipos(g);
    g.fija_permite_editar(true);
    g.show();
    // tecla_editando lets the screen replace each key typed into column 2. solo_importes is given
    // the editor's current text so it can decide on the key.
    connect(&g, &Rejilla::tecla_editando, &g, [&g](int columna, int &tecla) {
        if (columna == 2)
            tecla = solo_importes(tecla, g.texto_editando());
    });
    bool cancela_codigo = true;
    // antes_de_editar runs before an editor opens; setting cancelar keeps the Codigo column from
    // being edited.
    connect(&g, &Rejilla::antes_de_editar, &g, [&](int columna, bool &cancelar) {
        if (columna == 0)
            cancelar = cancela_codigo;
    });
    // Of "1.5-" the filtered keys leave the value 1.5; the trailing minus does not reach the cell.
    escribe_en_celda(g, 1, 2, "1.5-");
    QCOMPARE(g.valor("Iva").toDouble(), 1.5);
    QVERIFY(g.guarda_fila());
    QCOMPARE(conexion.escalar("select Iva from tipoiva where idtipo=1").toDouble(), 1.5);

    // The before-edit event keeps the editor closed.
    g.fija_columna_actual(0);
    // Column 0 is refused by the before-edit handler, so no editor appears.
    QTest::keyClick(g.vista_tabla(), Qt::Key_F2);
    QVERIFY(!editor_de(g));
}

void tst_rejilla::cancela_guardado_desde_evento() {
    Rejilla g;
    disena_tipos(g);
    g.fija_permite_editar(true);
    g.show();
    bool rehusa = true;
    // The handler refuses the save while Descripcion is empty and shows a message, which the
    // environment captures.
    connect(&g, &Rejilla::antes_de_guardar, &g, [&](bool &cancelar) {
        if (rehusa && g.valor("Descripcion").toString().isEmpty()) {
            mensajes::avisa("Campos vacios", "Error");
            cancelar = true;
        }
    });
    QSignalSpy despues(&g, &Rejilla::despues_de_guardar);
    // Clearing the text leaves the row changed, so guarda_fila runs the handler.
    escribe_en_celda(g, 2, 1, "");
    QVERIFY(!g.guarda_fila());
    QCOMPARE(e->textos(), QStringList{"Campos vacios"});
    QVERIFY(g.fila_cambiada());
    QCOMPARE(despues.count(), 0);
    QCOMPARE(conexion.escalar("select Descripcion from tipoiva where idtipo=2").toString(), QString("Reducido"));
    // The grid keeps the user on the row.
    QVERIFY(!g.fija_fila_actual(1));
    QCOMPARE(g.fila_actual(), 2);

    rehusa = false;
    // With the handler allowing it, leaving the row saves it, and the empty text is stored as
    // NULL.
    QVERIFY(g.fija_fila_actual(1));
    QVERIFY(conexion.escalar("select Descripcion from tipoiva where idtipo=2").isNull());
    QCOMPARE(despues.count(), 1);
}

void tst_rejilla::anade_por_fila_nueva() {
    Rejilla g;
    disena_tipos(g);
    g.fija_fila_nueva(true);
    g.show();
    QList<int> rellenadas;
    // rellenando_fila_nueva fires with the column being edited when the new row first gets a
    // value. Here it supplies the code if none is set.
    connect(&g, &Rejilla::rellenando_fila_nueva, &g, [&](int columna) {
        rellenadas << columna;
        if (g.valor("idtipo").isNull())
            g.fija_valor("idtipo", siguiente_codigo("select * from Tipoiva", 0));
    });
    // During the save the current row is still the new row, so values set here are stored with it.
    connect(&g, &Rejilla::antes_de_guardar, &g, [&](bool &) {
        QCOMPARE(g.fila_actual(), int(Rejilla::FilaNueva));
        g.fija_valor("Tipo", "exento");
    });
    g.fija_cabeceras_fila(true);
    // grab paints the widget, so the row headers and the new-record row are laid out before
    // typing.
    g.grab();
    escribe_en_celda(g, Rejilla::FilaNueva, 1, "Nuevo tipo");
    // Two cells are typed into the new row, yet the fill event fired only once, for column 1.
    QCOMPARE(rellenadas, QList<int>{1});
    // With codes 1, 2, 3 and 10 in the table, the next code given is 11.
    QCOMPARE(g.texto("idtipo"), QString("11"));
    escribe_en_celda(g, Rejilla::FilaNueva, 2, "7,5");
    // Closing the editors alone adds no row; the Return that follows saves it and makes 5 rows.
    QCOMPARE(g.filas(), 4);
    QTest::keyClick(g.vista_tabla(), Qt::Key_Return);
    QCOMPARE(g.filas(), 5);
    // After the save the cursor returns to a blank new row, not to the row just added.
    QCOMPARE(g.fila_actual(), int(Rejilla::FilaNueva));
    QVERIFY(g.valor("Descripcion").isNull());
    QCOMPARE(g.dato(5, "Descripcion").toString(), QString("Nuevo tipo"));
    bd::Recordset rs("select * from tipoiva where idtipo=11", conexion, bd::Cursor::SoloAvance);
    QVERIFY(!rs.EOF_());
    QCOMPARE(rs.texto("Descripcion"), QString("Nuevo tipo"));
    QCOMPARE(rs.valor("Iva").toDouble(), 7.5);
    QCOMPARE(rs.texto("Tipo"), QString("exento"));

    // Escape abandons a new row that was started.
    escribe_en_celda(g, Rejilla::FilaNueva, 1, "Abandonada");
    // Escape abandons the started new row, and nothing is written, so the table keeps 5 rows.
    QTest::keyClick(g.vista_tabla(), Qt::Key_Escape);
    QVERIFY(!g.fila_cambiada());
    QCOMPARE(conexion.escalar("select count(*) from tipoiva").toInt(), 5);

    // Clicking another row of a sorted grid saves the new row and lands on the row clicked.
    ordena_columna(&g, 0);
    ordena_columna(&g, 0);
    escribe_en_celda(g, Rejilla::FilaNueva, 1, "Por clic");
    QAbstractItemView *v = g.vista_tabla();
    QSignalSpy soltado(&g, &Rejilla::raton_soltado);
    const QPoint punto = v->visualRect(g.modelo()->index(3, 1)).center();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, punto);
    QCOMPARE(soltado.count(), 1);
    // raton_soltado's third argument is 1, and its second is a point that columna_en maps to
    // column 1, the same column as the click point mapped from the viewport.
    QCOMPARE(soltado.at(0).at(2).toInt(), 1);
    QCOMPARE(g.columna_en(soltado.at(0).at(1).toPoint()), 1);
    QCOMPARE(g.columna_en(v->viewport()->mapTo(&g, punto)), 1);
    QCOMPARE(conexion.escalar("select count(*) from tipoiva where Descripcion='Por clic'").toInt(), 1);
    QCOMPARE(g.filas(), 6);
    QCOMPARE(g.fila_actual(), 3);
    // The new row got code 12 and sits first in the descending order, ahead of 11, 10, 3, 2 and 1.
    QCOMPARE(columna_texto(g, "idtipo"), (QStringList{"12", "11", "10", "3", "2", "1"}));
}

// As a person types: keys go to whatever has the focus, Tab moves between cells, Enter saves the row.
void tst_rejilla::teclea_fila_nueva_con_tab() {
    Rejilla g;
    disena_tipos(g);
    g.fija_fila_nueva(true);
    connect(&g, &Rejilla::rellenando_fila_nueva, &g, [&](int) {
        if (g.valor("idtipo").isNull())
            g.fija_valor("idtipo", siguiente_codigo("select * from Tipoiva", 0));
    });
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    // An active window gives the grid focus, so focusWidget returns the view or its editor rather
    // than null.
    QApplication::setActiveWindow(&g);
    const int antes = g.filas();
    QVERIFY(g.fija_fila_actual(Rejilla::FilaNueva));
    g.fija_columna_actual(1);
    g.vista_tabla()->setFocus();
    // Each character goes to whichever widget has focus. The first one lands on the view, which
    // must open the editor for the rest. toLatin1 is enough for this ASCII text.
    auto teclea = [](const QString &texto) {
        for (QChar c : texto) {
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            QCoreApplication::processEvents();
        }
    };
    teclea("Tecleado");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    QCOMPARE(g.fila_actual(), int(Rejilla::FilaNueva)); // Tab moves along the row, it does not leave it
    QCOMPARE(g.columna_actual(), 2);
    teclea("12");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // The test accepts either behaviour of Return: if the first one only closed the editor, a
    // second one saves the row.
    if (g.fila_cambiada()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    QCOMPARE(g.filas(), antes + 1);
    bd::Recordset rs("select * from tipoiva where Descripcion='Tecleado'", conexion, bd::Cursor::SoloAvance);
    QVERIFY(!rs.EOF_());
    QCOMPARE(rs.valor("Iva").toDouble(), 12.0);
}

void tst_rejilla::borra_seleccionadas_data() {
    QTest::addColumn<bool>("cancelar");
    QTest::addColumn<QStringList>("quedan");
    // Refusing keeps all four codes. Accepting deletes the selected rows 1 and 3, which hold codes
    // 1 and 3, so 2 and 10 remain.
    QTest::newRow("cancelado") << true << QStringList{"1", "2", "3", "10"};
    QTest::newRow("aceptado") << false << QStringList{"2", "10"};
}

void tst_rejilla::borra_seleccionadas() {
    QFETCH(bool, cancelar);
    QFETCH(QStringList, quedan);
    Rejilla g;
    disena_tipos(g);
    g.fija_multiseleccion(true);
    QSignalSpy despues(&g, &Rejilla::despues_de_borrar);
    g.fija_permite_borrar(false);
    g.selecciona(1);
    // With deleting turned off, borra_seleccionadas returns false even though a row is selected.
    QVERIFY(!g.borra_seleccionadas());
    g.fija_permite_borrar(true);
    g.selecciona(3);
    // With multiselection, selecting row 3 adds it to row 1 instead of replacing it.
    QCOMPARE(g.filas_seleccionadas(), (QList<int>{1, 3}));
    connect(&g, &Rejilla::antes_de_borrar, &g, [&](bool &c) {
        // mensajes::pregunta returns the answer queued with responde, so a No cancels the delete
        // and a Si lets it go ahead.
        c = !mensajes::pregunta("¿Está seguro de borrar los elementos seleccionados?", "AVISO");
    });
    e->responde(cancelar ? mensajes::Respuesta::No : mensajes::Respuesta::Si);
    // The Delete key on the view starts the same delete as borra_seleccionadas, including the
    // before-delete event.
    QTest::keyClick(g.vista_tabla(), Qt::Key_Delete);
    QCOMPARE(despues.count(), cancelar ? 0 : 1);
    QStringList en_bd;
    bd::Recordset rs("select idtipo from tipoiva order by idtipo", conexion, bd::Cursor::SoloAvance);
    for (; !rs.EOF_(); rs.MoveNext())
        en_bd << rs.texto("idtipo");
    QCOMPARE(en_bd, quedan);
    QCOMPARE(columna_texto(g, "idtipo"), quedan);
    // Whether the delete was cancelled or done, row 1 is current afterwards.
    QCOMPARE(g.fila_actual(), 1);
}

void tst_rejilla::lista_de_valores_muestra_textos() {
    Rejilla g;
    g.agrega_columna("Numfactura", "Nº Factura", "Numfactura");
    g.agrega_columna("idpago", "Forma de pago", "idpago");
    g.fija_cadena_conexion(cadena_conexion);
    g.fija_origen("select * from facturas order by idfactura");
    g.reenlaza();
    // The statement's rows become id and text pairs for column 1 and turn it into a list column.
    // texto shows the text and valor keeps the id, so invoice 1's idpago 2 shows "Giro 30 días".
    carga_lista_columna("select * from formas_pago", conexion, &g, "idpago", 1);
    QCOMPARE(g.columna("idpago").tipo_edicion(), TipoEdicion::Lista);
    QCOMPARE(g.texto("idpago"), QString("Giro 30 días"));
    QCOMPARE(g.valor("idpago").toInt(), 2);
    QCOMPARE(g.modelo()->index(1, 1).data().toString(), QString("Contado"));
    // Sorting a list column follows the texts shown.
    ordena_columna(&g, 1);
    QCOMPARE(columna_texto(g, "Numfactura"), (QStringList{"A-2", "A-1", "A-3"}));
    // A value missing from the list shows as itself; a reload replaces the list.
    conexion.execute("update facturas set idpago=9 where idfactura=3");
    g.reenlaza();
    // The reload replaces the list with three pairs whose texts are NULL, so idpago 2 shows an
    // empty text, while 9, missing from the list, shows as "9".
    carga_lista_columna("select idpago, null from formas_pago", conexion, &g, "idpago", 1);
    QCOMPARE(g.columna("idpago").lista().size(), 3);
    QCOMPARE(g.texto("idpago"), QString());
    QVERIFY(g.fija_fila_actual(3));
    QCOMPARE(g.texto("idpago"), QString("9"));
}

void tst_rejilla::ordena_columna_dos_veces_data() {
    QTest::addColumn<QString>("origen");
    QTest::addColumn<QString>("clave");
    QTest::addColumn<QStringList>("ascendente");
    // The source is ordered by description, so the rows start out of code order. Sorted as text
    // the codes would read 1, 10, 2, 3, so 10 last proves a numeric sort.
    QTest::newRow("numerica") << "select * from tipoiva order by descripcion" << "idtipo"
                              << QStringList{"1", "2", "3", "10"};
    QTest::newRow("texto") << "select * from tipoiva" << "Descripcion"
                           << QStringList{"Exento", "General", "Reducido", "Superreducido"};
    QTest::newRow("fecha") << "select * from facturas" << "Fecha"
                           << QStringList{"2025-12-31", "2026-01-15", "2026-03-05"};
    QTest::newRow("importe") << "select * from facturas" << "Total" << QStringList{"10.89", "121", "1210.61"};
}

void tst_rejilla::ordena_columna_dos_veces() {
    QFETCH(QString, origen);
    QFETCH(QString, clave);
    QFETCH(QStringList, ascendente);
    Rejilla g;
    g.fija_cadena_conexion(cadena_conexion);
    g.fija_origen(origen);
    g.reenlaza();
    // Without designed columns the index is the field's position in the statement; a missing field
    // would give a negative index.
    const int c = g.indice_columna(clave);
    QVERIFY(c >= 0);
    QStringList descendente = ascendente;
    std::reverse(descendente.begin(), descendente.end());
    ordena_columna(&g, c);
    QCOMPARE(columna_texto(g, clave), ascendente);
    QCOMPARE(g.orden(), (QList<ClaveOrden>{{c, Orden::Ascendente}}));
    ordena_columna(&g, c);
    QCOMPARE(columna_texto(g, clave), descendente);
    // The third call goes back to ascending; it does not remove the sort.
    ordena_columna(&g, c);
    QCOMPARE(columna_texto(g, clave), ascendente);
    // Another column replaces the key; a column that may not sort is left alone.
    ordena_columna(&g, 0);
    QCOMPARE(g.orden().size(), 1);
    QCOMPARE(g.orden().first().columna, 0);
    // Once a column is marked not sortable, ordena_columna leaves the existing key on column 0
    // untouched.
    g.columna(c).fija_ordenable(false);
    ordena_columna(&g, c);
    QCOMPARE(g.orden().first().columna, 0);
}

void tst_rejilla::clic_en_cabecera_ordena() {
    Rejilla g;
    disena_tipos(g);
    g.resize(600, 300);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    // Clicking a header only emits cabecera_pulsada; sorting on a click happens because this
    // handler asks for it.
    connect(&g, &Rejilla::cabecera_pulsada, &g, [&g](int columna) { ordena_columna(&g, columna); });
    auto *vista = qobject_cast<QTreeView *>(g.vista_tabla());
    QHeaderView *cab = vista->header();
    // The point is 10 pixels into the Iva section, half-way down the header.
    const QPoint punto(cab->sectionViewportPosition(2) + 10, cab->height() / 2);
    QTest::mouseClick(cab->viewport(), Qt::LeftButton, {}, punto);
    QCOMPARE(columna_texto(g, "Iva"), (QStringList{"0", "4", "10", "21"}));
    QCOMPARE(cab->sortIndicatorOrder(), Qt::AscendingOrder);
    QTest::mouseClick(cab->viewport(), Qt::LeftButton, {}, punto);
    QCOMPARE(columna_texto(g, "Iva"), (QStringList{"21", "10", "4", "0"}));
    QCOMPARE(cab->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(cab->sortIndicatorSection(), 2);
}

void tst_rejilla::agrupa_y_reagrupa() {
    Rejilla g;
    disena_tipos(g);
    // formatear_fila also runs for group header rows. There the handler rewrites the title using
    // the row count and the Iva sum of the group.
    connect(&g, &Rejilla::formatear_fila, &g, [](FormatoFila &f) {
        if (f.es_grupo())
            f.fija_titulo(f.titulo_grupo() + ": " + QString::number(f.filas_grupo()) + " tipos, suma " +
                          QString::number(f.suma("Iva")));
    });
    g.fija_multiseleccion(true);
    QVERIFY(g.fija_fila_actual(3));
    // The current row 3 (code 3) counts as selected alongside row 1 (code 1).
    g.selecciona(1, true);
    g.fija_grupos({{3, Orden::Ascendente}});
    QAbstractItemModel *m = g.modelo();
    // Grouping by Tipo ascending gives three top-level rows: exento (code 10), repercutido (codes
    // 1 and 2, Iva 21 + 10 = 31) and soportado (code 3).
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(m->index(0, 0).data().toString(), QString("Tipo: exento: 1 tipos, suma 0"));
    QCOMPARE(m->index(1, 0).data().toString(), QString("Tipo: repercutido: 2 tipos, suma 31"));
    QCOMPARE(m->rowCount(m->index(1, 0)), 2);
    QCOMPARE(m->index(0, 1, m->index(2, 0)).data().toString(), QString("Superreducido"));
    // Row numbers follow the grouped order; the current row and the selection follow their rows.
    QCOMPARE(columna_texto(g, "idtipo"), (QStringList{"10", "1", "2", "3"}));
    QCOMPARE(g.valor("idtipo").toInt(), 3);
    QCOMPARE(g.fila_actual(), 4);
    QCOMPARE(g.filas_seleccionadas(), (QList<int>{2, 4}));

    // Regroup by two levels, descending, collapsed.
    g.fija_grupos({{3, Orden::Descendente}, {2, Orden::Ascendente}}, false);
    QCOMPARE(g.num_grupos(), 2);
    QCOMPARE(m->index(0, 0).data().toString(), QString("Tipo: soportado: 1 tipos, suma 4"));
    const QModelIndex repercutido = m->index(1, 0);
    QCOMPARE(m->rowCount(repercutido), 2);
    QCOMPARE(m->index(0, 0, repercutido).data().toString(), QString("Porcentaje: 10: 1 tipos, suma 10"));
    auto *vista = qobject_cast<QTreeView *>(g.vista_tabla());
    QVERIFY(vista);
    QVERIFY(!vista->isExpanded(repercutido));
    g.expande_todo();
    QVERIFY(vista->isExpanded(repercutido));
    // Removing level 0 drops the Tipo level and keeps the Iva level.
    g.quita_grupo(0);
    QCOMPARE(g.grupos(), (QList<ClaveOrden>{{2, Orden::Ascendente}}));
    g.limpia_grupos();
    QCOMPARE(m->rowCount(), 4);
}

void tst_rejilla::agrupar_se_puede_rehusar() {
    Rejilla g;
    disena_tipos(g);
    g.fija_caja_agrupar(true);
    bool buscando = true;
    // antes_de_agrupar lets the screen refuse a grouping from the group box; here it refuses while
    // a search is on.
    connect(&g, &Rejilla::antes_de_agrupar, &g, [&](bool &cancelar) {
        if (buscando) {
            mensajes::avisa("No puede agrupar mientras realiza una busqueda", "Error");
            cancelar = true;
        }
    });
    QVERIFY(!g.agrupa_desde_caja(3));
    QCOMPARE(g.num_grupos(), 0);
    QCOMPARE(e->textos(), QStringList{"No puede agrupar mientras realiza una busqueda"});
    buscando = false;
    // A column marked not groupable is refused.
    g.columna(1).fija_agrupable(false);
    QVERIFY(!g.agrupa_desde_caja(1));
    QVERIFY(g.agrupa_desde_caja(3));
    // Grouping again by a column that is already grouped is refused.
    QVERIFY(!g.agrupa_desde_caja(3));
    QCOMPARE(g.grupos(), (QList<ClaveOrden>{{3, Orden::Ascendente}}));
    QSignalSpy pulsada(&g, &Rejilla::cabecera_grupo_pulsada);
    auto botones = g.caja_agrupar_widget()->findChildren<QToolButton *>();
    QCOMPARE(botones.size(), 1);
    // The group box shows one button per level, with the column title and an arrow for the
    // direction.
    QCOMPARE(botones.first()->text(), QString("Tipo ▲"));
    botones.first()->click();
    QCOMPARE(pulsada.count(), 1);
    // A click on the button emits the level's 0-based index.
    QCOMPARE(pulsada.at(0).at(0).toInt(), 0);
}

void tst_rejilla::selecciona_todo_e_invierte() {
    Rejilla g;
    disena_tipos(g);
    g.fija_multiseleccion(true);
    QSignalSpy cambio(&g, &Rejilla::seleccion_cambiada);
    g.selecciona_todo();
    QCOMPARE(g.seleccionadas(), 4);
    QVERIFY(cambio.count() > 0);
    // Deselecting row 2 and inverting the selection leaves only row 2; two more inversions cancel
    // out.
    g.selecciona(2, false);
    g.invierte_seleccion();
    QCOMPARE(g.filas_seleccionadas(), QList<int>{2});
    g.invierte_seleccion();
    g.invierte_seleccion();
    QCOMPARE(g.filas_seleccionadas(), QList<int>{2});
    // Grouped, the selection spans the groups' rows.
    g.fija_grupos({{3, Orden::Ascendente}});
    g.selecciona_todo();
    // Grouped, selecting everything covers the 4 data rows, not the group header rows.
    QCOMPARE(g.filas_seleccionadas(), (QList<int>{1, 2, 3, 4}));
    g.selecciona(1, false);
    g.invierte_seleccion();
    QCOMPARE(g.filas_seleccionadas(), QList<int>{1});
    g.limpia_seleccion();
    QCOMPARE(g.seleccionadas(), 0);
}

void tst_rejilla::diseno_guardado_se_carga_en_rejilla_nueva() {
    const QString fichero = ruta_empresa + "MANTENIMIENTO DE TIPOS_prueba.ini";
    {
        Rejilla g;
        disena_tipos(g);
        // Moving Tipo to position 1 pushes idtipo to position 2, which the new grid must reproduce
        // after loading.
        g.columna("Tipo").fija_posicion(1);
        g.columna("Iva").fija_ancho(155);
        g.columna("Descripcion").fija_visible(false);
        g.fija_orden({{2, Orden::Descendente}});
        g.fija_grupos({{3, Orden::Ascendente}}, false);
        g.fija_vista(VistaRejilla::Tarjetas);
        g.fija_ancho_tarjeta(320);
        g.fija_lineas(EstiloLinea::Punteado);
        g.fija_fondo_par(QColor(1, 2, 3));
        // The grid is destroyed at the end of this block, so the second grid gets the settings
        // only from the file.
        QVERIFY(g.guarda_diseno(fichero));
    }
    Rejilla nueva;
    disena_tipos(nueva);
    QVERIFY(nueva.carga_diseno(fichero));
    QCOMPARE(nueva.columna("Tipo").posicion(), 1);
    QCOMPARE(nueva.columna("idtipo").posicion(), 2);
    QCOMPARE(nueva.columna("Iva").ancho(), 155);
    QVERIFY(!nueva.columna("Descripcion").visible());
    QCOMPARE(nueva.orden(), (QList<ClaveOrden>{{2, Orden::Descendente}}));
    QCOMPARE(nueva.grupos(), (QList<ClaveOrden>{{3, Orden::Ascendente}}));
    QCOMPARE(nueva.vista(), VistaRejilla::Tarjetas);
    QCOMPARE(nueva.ancho_tarjeta(), 320);
    QCOMPARE(nueva.lineas(), EstiloLinea::Punteado);
    QCOMPARE(nueva.fondo_par(), QColor(1, 2, 3));
    // The loaded grouping and sort order are applied to the rows: exento (code 10) comes first,
    // then repercutido sorted by Iva descending (21 is code 1, 10 is code 2), then soportado (code
    // 3).
    QCOMPARE(columna_texto(nueva, "idtipo"), (QStringList{"10", "1", "2", "3"}));
    // A missing file makes carga_diseno return false.
    QVERIFY(!nueva.carga_diseno(ruta_empresa + "no_existe.ini"));
}

void tst_rejilla::formato_solo_de_filas_pintadas() {
    {
        // The 3000 rows are inserted in one transaction and committed only by confirma.
        bd::Transaccion t(conexion);
        for (int i = 1; i <= 3000; ++i)
            conexion.execute("insert into poblaciones (IdPoblacion, Descripcion, CP, Idprovincia) values (?,?,?,?)",
                             {i, QString("Pueblo %1").arg(i), QString("%1").arg(10000 + i), i % 50});
        t.confirma();
    }
    Rejilla g;
    g.agrega_columna("IdPoblacion", "IdPoblacion", "IdPoblacion");
    g.agrega_columna("Descripcion", "Pueblo", "Descripcion");
    // Estado has no field, so its value exists only through the formatting handler.
    g.agrega_columna("Estado", "Estado");
    g.define_estilo("pagado", {QColor(128, 255, 128), {}, false});
    // The style's third member sets bold. Row 1 (IdPoblacion 1, odd) gets sinpagar, which is why
    // its font is bold.
    g.define_estilo("sinpagar", {QColor(Qt::white), {}, true});
    int formateadas = 0;
    connect(&g, &Rejilla::formatear_fila, &g, [&](FormatoFila &f) {
        ++formateadas;
        const bool par = f.valor("IdPoblacion").toInt() % 2 == 0;
        f.fija_estilo(par ? "pagado" : "sinpagar");
        f.fija_valor("Estado", par ? "Cobrado" : "Pendiente");
    });
    g.fija_cadena_conexion(cadena_conexion);
    g.fija_origen("select * from poblaciones order by IdPoblacion");
    g.reenlaza();
    g.resize(500, 250);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.grab();
    QVERIFY(formateadas > 0);
    // Formatting runs only for rows that are painted, so a window 250 pixels high formats far
    // fewer than the 3000 rows.
    QVERIFY2(formateadas < 100, qPrintable(QString::number(formateadas)));
    QCOMPARE(g.dato(2, "Estado").toString(), QString("Cobrado"));
    QCOMPARE(g.modelo()->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(128, 255, 128));
    QVERIFY(g.modelo()->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
    // Unbound cells can be read for any row; refresca() asks the screen again.
    QCOMPARE(g.dato(2999, "Estado").toString(), QString("Pendiente"));
    const int antes = formateadas;
    // refresca makes the next paint call the handler again, so the count grows.
    g.refresca();
    g.grab();
    QVERIFY(formateadas > antes);
}

void tst_rejilla::recargas_conservan_fila() {
    Rejilla g;
    disena_tipos(g);
    ordena_columna(&g, 0);
    QVERIFY(g.fija_fila_actual(3));
    conexion.execute("insert into tipoiva (idtipo, Descripcion, Iva, Tipo) values (4,'Nuevo',5,'soportado')");
    // A plain rebind picks up the inserted code 4 (5 rows) and keeps row 3 current, but drops the
    // sort.
    refresca_grid(&g);
    QCOMPARE(g.filas(), 5);
    QCOMPARE(g.fila_actual(), 3);
    QVERIFY(g.orden().isEmpty());   // a plain rebind drops the user's sort
    ordena_columna(&g, 0);
    // recarga_grid keeps the sort, and conserva_orden reports it.
    recarga_grid(&g);
    QVERIFY(g.conserva_orden());
    QCOMPARE(g.fila_actual(), 3);
    ordena_columna(&g, 0);
    ordena_columna(&g, 0);
    recarga_grid(&g);
    QCOMPARE(g.orden(), (QList<ClaveOrden>{{0, Orden::Descendente}}));
    // Two sorts leave idtipo descending, and the reload keeps it: 10, 4, 3, 2, 1, with row 3 still
    // current.
    QCOMPARE(columna_texto(g, "idtipo"), (QStringList{"10", "4", "3", "2", "1"}));
    QCOMPARE(g.fila_actual(), 3);
}

namespace {

// Many more invoices than a screen shows.
constexpr int kMuchas = 1000;

// Invoice numbers are zero-padded to four digits, F-0001 to F-1000, and Total equals the id.
void llena_muchas() {
    conexion.execute("delete from facturas");
    bd::Transaccion t(conexion);
    for (int i = 1; i <= kMuchas; ++i)
        conexion.execute("insert into facturas (Idfactura, Numfactura, Codgeneral, Fecha, Tipo, Total) "
                         "values (?, ?, 1, '2026-01-01', 'recibida', ?)",
                         {i, QString("F-%1").arg(i, 4, 10, QChar('0')), i});
    t.confirma();
}

// The grid is only designed, not bound, so each test chooses how to bind it.
void disena_muchas(Rejilla &g) {
    g.agrega_columna("Idfactura", "Id", "Idfactura");
    g.agrega_columna("Numfactura", "Numero", "Numfactura");
    g.fija_multiseleccion(true);
    g.fija_cadena_conexion(cadena_conexion);
    g.fija_origen("select * from facturas order by Idfactura");
}

} // namespace

// A quick bind shows the first rows at once; the rest come a moment later, appended
// under the rows shown: the current row, the selection and the scroll stay.
void tst_rejilla::enlace_rapido_muestra_primeras_y_lee_el_resto() {
    llena_muchas();
    Rejilla g;
    // The tester watches the rows being appended in the background.
    QAbstractItemModelTester tester(g.modelo(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    disena_muchas(g);
    g.resize(600, 400);
    g.show();
    g.reenlaza_rapido();
    const int primeras = g.modelo()->rowCount();
    // The first batch must fill more than a screen but stop short of all 1000 rows.
    QVERIFY(primeras > 20);
    QVERIFY(primeras < kMuchas);
    QVERIFY(g.fija_fila_actual(5));
    g.selecciona(7);
    // QTRY_COMPARE waits for the rest to arrive, polling until its timeout.
    QTRY_COMPARE(g.modelo()->rowCount(), kMuchas);
    QCOMPARE(g.fila_actual(), 5);
    // The current row 5 counts as selected alongside row 7.
    QCOMPARE(g.filas_seleccionadas(), (QList<int>{5, 7}));
    QCOMPARE(g.dato(kMuchas, "Numfactura").toString(), QString("F-1000"));

    // reaching the end of the rows shown reads the rest at once
    g.reenlaza_rapido();
    // Each quick bind starts over with just the first batch.
    QCOMPARE(g.modelo()->rowCount(), primeras);
    QScrollBar *barra = g.vista_tabla()->verticalScrollBar();
    // The count is checked at once, without waiting: reaching the bottom has already read the
    // rest.
    barra->setValue(barra->maximum());
    QCOMPARE(g.modelo()->rowCount(), kMuchas);

    // and so does Ctrl+A
    g.reenlaza_rapido();
    g.vista_tabla()->setFocus();
    QTest::keyClick(g.vista_tabla(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(g.seleccionadas(), kMuchas);
}

// Whatever needs every row reads them before answering: counts, rows past those shown,
// sorting, select all; sorted grids read every row at once; rows changed in between are
// read again from the start.
void tst_rejilla::enlace_rapido_lee_todo_cuando_hace_falta() {
    llena_muchas();
    Rejilla g;
    QAbstractItemModelTester tester(g.modelo(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    disena_muchas(g);
    g.reenlaza_rapido();
    // Asking for the row count reads all the remaining rows before answering.
    QCOMPARE(g.filas(), kMuchas);

    g.reenlaza_rapido();
    QCOMPARE(g.dato(kMuchas - 1, "Idfactura").toInt(), kMuchas - 1);

    g.reenlaza_rapido();
    g.selecciona_todo();
    QCOMPARE(g.seleccionadas(), kMuchas);

    g.reenlaza_rapido();
    QPrinter pdf(QPrinter::ScreenResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(QDir(e->carpeta()).filePath("rejilla.pdf"));
    // imprime returns the number of rows printed, which needs every row.
    QCOMPARE(g.imprime(&pdf, false), kMuchas);

    g.reenlaza_rapido();
    // Adding a sort reads every row at once so the sort covers them all; row 1 then holds the
    // highest id.
    g.agrega_orden(0, Orden::Descendente);
    QCOMPARE(g.modelo()->rowCount(), kMuchas);
    QCOMPARE(g.dato(1, "Idfactura").toInt(), kMuchas);
    // With conserva_orden set, the quick bind keeps the sort and so also reads every row at once.
    g.fija_conserva_orden(true);
    g.reenlaza_rapido();
    QCOMPARE(g.modelo()->rowCount(), kMuchas);
    QCOMPARE(g.dato(1, "Idfactura").toInt(), kMuchas);
    g.limpia_orden();

    g.reenlaza_rapido();
    // The database changes after the first batch has been read. Reading the rest starts over, so
    // the grid shows 1, 3, 4 and ends with 5000 (999 + 1 = 1000 rows).
    conexion.execute("delete from facturas where Idfactura = 2");
    conexion.execute("insert into facturas (Idfactura, Numfactura, Codgeneral, Tipo) values (5000, 'X', 1, 'recibida')");
    QCOMPARE(g.filas(), kMuchas);
    QStringList ids;
    for (int f = 1; f <= 3; ++f)
        ids << g.dato(f, "Idfactura").toString();
    QCOMPARE(ids, (QStringList{"1", "3", "4"}));
    QCOMPARE(g.dato(kMuchas, "Idfactura").toInt(), 5000);
}

// The rest is read apart while the window goes on answering: a new statement (the next key
// of a quick filter) in the middle of it shows the new rows only, and a grid closed in the
// middle of it goes without waiting for the old read.
void tst_rejilla::enlace_rapido_cambiado_mientras_lee_el_resto() {
    llena_muchas();
    // Each wait starts the second statement at a different point of the first one's background
    // read.
    for (int espera : {0, 300, 310, 330}) {
        Rejilla g;
        QAbstractItemModelTester tester(g.modelo(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        disena_muchas(g);
        g.reenlaza_rapido();
        QTest::qWait(espera);
        g.fija_origen("select * from facturas where Idfactura > 990 order by Idfactura");
        g.reenlaza_rapido();
        QTest::qWait(400);
        // Only the rows of the new statement appear: ids 991 to 1000.
        QCOMPARE(g.modelo()->rowCount(), 10);
        QCOMPARE(g.dato(1, "Idfactura").toInt(), 991);

        g.fija_origen("select * from facturas order by Idfactura");
        g.reenlaza_rapido();
        // The grid is destroyed at the end of the loop body while its last read may still be
        // running.
        QTest::qWait(espera);
    }
}

namespace {

// Due items of one invoice, as "Cobros y pagos" lists them: more than a quick bind shows at
// first, all with the same party, description and comment.
constexpr int kVencimientos = 450;
// Repeated twice so each row carries a long text identical to the one in every other row.
const QString kComentarioLargo = QString("Cobro por domiciliación bancaria, remesa de la Peña Ñandú € nº 2026/0001").repeated(2);

// The 450 rows differ only in idorden, so every other field holds the same value in each row.
void llena_vencimientos() {
    bd::Transaccion t(conexion);
    for (int i = 1; i <= kVencimientos; ++i)
        conexion.execute("insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura, codgeneral, nombre, "
                         "numfactura, vencimiento, cantidad, descripcion, comentario) "
                         "values (1, ?, 'F', 'emitida', 1, 'GARCÍA LÓPEZ, ANA', 'F26-000001', '2026-01-31', 10.5, "
                         "'Cobro de la factura F26-000001', ?)",
                         {i, kComentarioLargo});
    t.confirma();
}

// Columns 0 to 4 are idorden, vencimiento, cantidad, descripcion and comentario; the data rows of
// the repeated-text test refer to them by these numbers.
void disena_vencimientos(Rejilla &g) {
    g.agrega_columna("idorden", "Orden", "idorden");
    g.agrega_columna("vencimiento", "Vencimiento", "vencimiento");
    g.agrega_columna("cantidad", "Importe", "cantidad").fija_formato(Formato::Moneda);
    g.agrega_columna("descripcion", "Descripción", "descripcion");
    g.agrega_columna("comentario", "Comentario", "comentario");
    g.fija_cadena_conexion(cadena_conexion);
    g.fija_origen("select * from pagos_pendientes order by idorden");
}

} // namespace

// Each kind of value a cell can hold comes back as it was read and is shown as always, in a
// row of the first page and in one read with the rest: NULL apart from an empty text, a
// text in a column of numbers and a number in one of texts, a day apart from a text that
// only looks like one.
void tst_rejilla::valores_como_se_leyeron_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("literal");   // as written in the statement that stores it
    QTest::addColumn<QVariant>("dato");
    QTest::addColumn<QString>("texto");
    // A valid ISO day shows day first. Texts that only look like days, such as an impossible date
    // or one without zeros, are shown as stored.
    QTest::newRow("fecha") << "vencimiento" << "'2026-03-05'" << QVariant("2026-03-05") << "05/03/2026";
    QTest::newRow("fecha nula") << "vencimiento" << "null" << QVariant() << "";
    QTest::newRow("fecha vacía") << "vencimiento" << "''" << QVariant(QString("")) << "";
    QTest::newRow("fecha imposible") << "vencimiento" << "'2026-02-30'" << QVariant("2026-02-30") << "2026-02-30";
    QTest::newRow("fecha con hora") << "vencimiento" << "'2026-03-05 10:30'" << QVariant("2026-03-05 10:30")
                                    << "05/03/2026";
    QTest::newRow("fecha sin ceros") << "vencimiento" << "'2026-3-5'" << QVariant("2026-3-5") << "2026-3-5";
    // Moneda adds a thousands dot and two decimals: 1234.5 shows as "1.234,50".
    QTest::newRow("importe") << "cantidad" << "1234.5" << QVariant(1234.5) << "1.234,50";
    QTest::newRow("importe entero") << "cantidad" << "7" << QVariant(qlonglong(7)) << "7,00";
    QTest::newRow("importe negativo") << "cantidad" << "-0.25" << QVariant(-0.25) << "-0,25";
    QTest::newRow("importe nulo") << "cantidad" << "null" << QVariant() << "";
    QTest::newRow("texto en columna de números") << "cantidad" << "'abc'" << QVariant("abc") << "abc";
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so it must come back as a
    // 64-bit integer.
    QTest::newRow("entero grande") << "idfactura" << "9007199254740993" << QVariant(qlonglong(9007199254740993LL))
                                   << "9007199254740993";
    QTest::newRow("texto vacío") << "descripcion" << "''" << QVariant(QString("")) << "";
    QTest::newRow("texto nulo") << "descripcion" << "null" << QVariant() << "";
    QTest::newRow("texto con acentos") << "descripcion" << "'Peña Ñandú €'" << QVariant("Peña Ñandú €") << "Peña Ñandú €";
    const QString largo = kComentarioLargo + "fin";
    QTest::newRow("texto largo") << "descripcion" << "'" + largo + "'" << QVariant(largo) << largo;
    // 8000 repeats of ten digits make an 80,000-character text.
    const QString enorme = QString("0123456789").repeated(8000);
    QTest::newRow("texto enorme") << "descripcion" << "'" + enorme + "'" << QVariant(enorme) << enorme;
}

void tst_rejilla::valores_como_se_leyeron() {
    QFETCH(QString, campo);
    QFETCH(QString, literal);
    QFETCH(QVariant, dato);
    QFETCH(QString, texto);
    llena_vencimientos();
    // the same value in the first row, shown at once, and in the last, read with the rest
    for (int orden : {1, kVencimientos})
        conexion.execute("update pagos_pendientes set " + campo + " = " + literal + " where idorden = " +
                         QString::number(orden));
    Rejilla g;
    disena_vencimientos(g);
    // Fields that are not designed columns, such as idfactura, are added so that dato and texto
    // can reach them.
    if (g.indice_columna(campo) < 0)
        g.agrega_columna(campo, campo, campo);
    g.reenlaza_rapido();
    // Checked right after the quick bind: fewer than 450 rows have been read at that point.
    QVERIFY(g.filas_leidas() < kVencimientos);
    QTRY_COMPARE(g.filas_leidas(), kVencimientos);
    for (int fila : {1, kVencimientos}) {
        const QVariant v = g.dato(fila, campo);
        QCOMPARE(v.isNull(), dato.isNull());
        // The type is compared only for non-null values, so an integer 7 must not come back as a
        // double.
        if (!dato.isNull())
            QCOMPARE(v.typeId(), dato.typeId());
        QCOMPARE(v, dato);
        QVERIFY(g.fija_fila_actual(fila));
        QCOMPARE(g.texto(campo), texto);
    }
    // the rows between keep what they had
    QCOMPARE(g.dato(2, "vencimiento").toString(), QString("2026-01-31"));
    QCOMPARE(g.dato(kVencimientos - 1, "descripcion").toString(), QString("Cobro de la factura F26-000001"));
    QCOMPARE(g.dato(kVencimientos - 1, "comentario").toString(), kComentarioLargo);
}

// A text many rows share, changed by the user in one row only: that row changes, on the
// screen and in the file, and every other row keeps the text.
void tst_rejilla::texto_repetido_cambiado_en_una_fila_data() {
    QTest::addColumn<int>("columna");
    QTest::addColumn<int>("fila");
    QTest::addColumn<QString>("nuevo");
    // The column numbers follow disena_vencimientos: 3 is descripcion, 4 comentario and 1
    // vencimiento. Rows 2 and 449 are in the first batch and in the rest.
    QTest::newRow("corto") << 3 << 2 << "Cobro parcial";
    QTest::newRow("largo") << 4 << 2 << QString("Remesa devuelta por el banco, vuelve a cobrarse en la remesa siguiente");
    QTest::newRow("largo a vacío") << 4 << kVencimientos - 1 << "";
    QTest::newRow("fecha") << 1 << kVencimientos - 1 << "28/02/2026";
}

void tst_rejilla::texto_repetido_cambiado_en_una_fila() {
    QFETCH(int, columna);
    QFETCH(int, fila);
    QFETCH(QString, nuevo);
    llena_vencimientos();
    Rejilla g;
    disena_vencimientos(g);
    g.fija_permite_editar(true);
    g.resize(800, 400);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.reenlaza_rapido();
    const QString campo = g.columna(columna).campo();
    const QString antes = g.dato(1, campo).toString();
    escribe_en_celda(g, fila, columna, nuevo);
    QTest::keyClick(g.vista_tabla(), Qt::Key_Return);
    QVERIFY(!g.fila_cambiada());
    // A typed date is stored in ISO form, so "28/02/2026" is saved as 2026-02-28 and shown again
    // as typed.
    const QString guardado = columna == 1 ? QString("2026-02-28") : nuevo;
    QCOMPARE(g.dato(fila, campo).toString(), guardado);
    QVERIFY(g.fija_fila_actual(fila));
    QCOMPARE(g.texto(campo), nuevo);
    const QString sql = "select count(*) from pagos_pendientes where " + campo;
    // An emptied cell is stored as NULL, so it is counted with "is null" rather than compared with
    // an empty string.
    if (nuevo.isEmpty())
        QCOMPARE(conexion.escalar(sql + " is null").toInt(), 1);
    else
        QCOMPARE(conexion.escalar(sql + " = ?", {guardado}).toInt(), 1);
    // Each of the other 449 rows must still hold the shared text in the database.
    QCOMPARE(conexion.escalar(sql + " = ?", {antes}).toInt(), kVencimientos - 1);
    for (int otra = 1; otra <= kVencimientos; ++otra)
        if (otra != fila)
            QCOMPARE(g.dato(otra, campo).toString(), antes);

    // and after reading everything again
    g.reenlaza();
    QCOMPARE(g.dato(fila, campo).toString(), guardado);
    // After a full rebind a neighbouring row, 3 when row 2 was edited and 2 otherwise, still has
    // the old text.
    QCOMPARE(g.dato(fila == 2 ? 3 : 2, campo).toString(), antes);
}

// A row of the first page saved by the screen while the rest is read apart keeps what was
// saved once the rest arrives; the rows around it keep theirs.
void tst_rejilla::fila_guardada_mientras_lee_el_resto() {
    llena_vencimientos();
    Rejilla g;
    disena_vencimientos(g);
    g.reenlaza_rapido();
    QVERIFY(g.filas_leidas() < kVencimientos);
    QVERIFY(g.fija_fila_actual(3));
    g.fija_valor("descripcion", "Cobrado en caja");
    // "12,5" is read with a comma decimal and saved as 12.5.
    g.fija_valor("cantidad", "12,5");
    QVERIFY(g.guarda_fila());
    // The background read must finish without overwriting row 3 with the values it had before the
    // save.
    QTRY_COMPARE(g.filas_leidas(), kVencimientos);
    QCOMPARE(g.dato(3, "descripcion").toString(), QString("Cobrado en caja"));
    QCOMPARE(g.dato(3, "cantidad").toDouble(), 12.5);
    for (int fila : {1, 2, 4, kVencimientos}) {
        QCOMPARE(g.dato(fila, "descripcion").toString(), QString("Cobro de la factura F26-000001"));
        QCOMPARE(g.dato(fila, "vencimiento").toString(), QString("2026-01-31"));
        QCOMPARE(g.dato(fila, "idorden").toInt(), fila);
    }
    QCOMPARE(conexion.escalar("select descripcion from pagos_pendientes where idorden = 3").toString(),
             QString("Cobrado en caja"));
}

// QTEST_MAIN creates the application object and runs the slots. The moc include is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_rejilla)
#include "tst_rejilla.moc"
