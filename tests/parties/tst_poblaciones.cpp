// The towns: the maintenance window and the search window of the party editor.
#include "app/MDIPrincipal.h"
#include "comun/entorno.h"
#include "data/declaraciones.h"
#include "parties/frmbuscacp.h"
#include "parties/frmcps.h"
#include "parties/pruebas_pantallas.h"
#include "tables/operaciones_tabla.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

namespace {

// if constexpr selects the constructor at compile time, so only frmbuscacp needs the (parent,
// origin query) form. An origin left empty is passed as it is.
template <typename T>
std::unique_ptr<T> abre(const QString &origen = {}) {
    std::unique_ptr<T> f;
    if constexpr (std::is_same_v<T, frmbuscacp>)
        f = std::make_unique<T>(nullptr, origen);
    else
        f = std::make_unique<T>();
    f->show();
    if (!QTest::qWaitForWindowActive(f.get()))
        qWarning("the window did not become active");
    return f;
}

// donde is raw SQL appended after " where". An empty string counts the whole table.
int pueblos(const QString &donde = {}) {
    return conexion.escalar("select count(*) from poblaciones" + (donde.isEmpty() ? QString() : " where " + donde)).toInt();
}

// Grid rows start at 1. It returns 0 when no listed row has that IdPoblacion.
int fila_de(Rejilla *g, int id) {
    for (int i = 1; i <= g->filas(); ++i)
        if (g->dato(i, "IdPoblacion").toInt() == id)
            return i;
    return 0;
}

// Looks up the index that escribe_en_celda and elige_en_celda expect for a column key.
int columna(Rejilla *g, const char *clave) { return g->indice_columna(clave); }

// A small table of towns keeps these tests quick.
void pocas_poblaciones() {
    // Ids 3 and 4 share 01118 in province 1, 7 holds 28001 like the company, 9 has an apostrophe
    // and an accent, and 12 has a null CP. The highest id is 12, so the first new town gets 13.
    conexion.execute("delete from poblaciones");
    conexion.execute("insert into poblaciones (IdPoblacion, Descripcion, CP, Idprovincia) values "
                     "(3, 'Bernedo', '01118', 1), (4, 'Lagrán', '01118', 1), (7, 'Madrid', '28001', 28), "
                     "(9, 'L''Alfàs del Pi', '03580', 3), (12, 'Sin código', null, 1)");
}

} // namespace

class tst_poblaciones : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void mantenimiento_carga();
    void alta_de_poblaciones_data();
    void alta_de_poblaciones();
    void id_en_tabla_vacia_y_siguiente();
    void alta_desde_el_menu_principal();
    void renombrar_conserva_id();
    void borrado_data();
    void borrado();
    void busqueda_data();
    void busqueda();
    void busqueda_doble_clic();
    void busqueda_solo_edita_nombres();

private:
    std::unique_ptr<Entorno> e_;
};

void tst_poblaciones::init() {
    e_ = std::make_unique<Entorno>();
    e_->crea_empresa("Taller"); // the company's own postal code is 28001
    pocas_poblaciones();
    // Reset so the search tests can tell whether a choice was made.
    idpoblacion_elegida = 0;
}

void tst_poblaciones::cleanup() { e_.reset(); }

// grid_activo points at the grid while the window is open and is cleared when side button 2 closes
// it. The province column is edited from a list: Madrid's row shows the name "Madrid" but holds
// the value 28.
void tst_poblaciones::mantenimiento_carga() {
    auto f = abre<frmcps>();
    Rejilla *g = f->GridCPS;
    QAbstractItemModelTester probador(g->modelo(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(f->windowTitle(), QString("Códigos Postales"));
    QCOMPARE(f->lbltitulo->text(), QString("MANTENIMIENTO DE CODIGOS POSTALES"));
    QCOMPARE(grid_activo.data(), g);
    QCOMPARE(g->filas(), 5);
    QVERIFY(!g->columna("IdPoblacion").visible());
    QCOMPARE(g->columna("Pueblo").titulo(), QString("Pueblo"));
    QCOMPARE(g->columna("CP").titulo(), QString("C.P."));
    QCOMPARE(g->columna("Provincia").tipo_edicion(), TipoEdicion::Lista);
    // ordered by name, the province shown by its name
    QCOMPARE(g->dato(1, "Pueblo").toString(), QString("Bernedo"));
    QVERIFY(g->fija_fila_actual(fila_de(g, 7)));
    QCOMPARE(g->texto("Provincia"), QString("Madrid"));
    QCOMPARE(g->valor("Provincia").toInt(), 28);
    QTest::mouseClick(f->XPSide->boton(2), Qt::LeftButton);
    QVERIFY(!f->isVisible());
    QVERIFY(grid_activo.isNull());
}

// A town is admitted with a name plus a postal code, a province or both. A name alone or a missing
// name is refused. The Alicante row checks that a quote in the name is stored correctly.
void tst_poblaciones::alta_de_poblaciones_data() {
    QTest::addColumn<QString>("pueblo");
    QTest::addColumn<QString>("cp");
    QTest::addColumn<QString>("provincia");
    QTest::addColumn<bool>("admitida");
    QTest::newRow("completa") << "Olmeda" << "19001" << "Guadalajara" << true;
    QTest::newRow("sin provincia") << "Olmeda" << "19001" << "" << true;
    QTest::newRow("sin codigo postal") << "Olmeda" << "" << "Guadalajara" << true;
    QTest::newRow("solo el nombre") << "Olmeda" << "" << "" << false;
    QTest::newRow("sin nombre") << "" << "19001" << "Guadalajara" << false;
    QTest::newRow("con comilla") << "Sant Joan d'Alacant" << "03550" << "Alicante/Alacant" << true;
}

// Cells are filled only for non-empty values, so skipped fields stay empty. An admitted row gets
// id 13 (12 + 1). A refused one shows "Campos vacios" titled Error with an exclamation icon and
// leaves five rows.
void tst_poblaciones::alta_de_poblaciones() {
    QFETCH(QString, pueblo);
    QFETCH(QString, cp);
    QFETCH(QString, provincia);
    QFETCH(bool, admitida);
    auto f = abre<frmcps>();
    Rejilla *g = f->GridCPS;
    if (!pueblo.isEmpty())
        QVERIFY(escribe_en_celda(g, Rejilla::FilaNueva, columna(g, "Pueblo"), pueblo));
    if (!cp.isEmpty())
        QVERIFY(escribe_en_celda(g, Rejilla::FilaNueva, columna(g, "CP"), cp));
    if (!provincia.isEmpty())
        QVERIFY(elige_en_celda(g, Rejilla::FilaNueva, columna(g, "Provincia"), provincia));
    intro_en_rejilla(g);
    if (admitida) {
        QVERIFY(e_->textos().isEmpty());
        QCOMPARE(pueblos(), 6);
        QCOMPARE(conexion.escalar("select descripcion from poblaciones where idpoblacion=13").toString(), pueblo);
        QCOMPARE(conexion.escalar("select cp from poblaciones where idpoblacion=13").toString(), cp);
        if (!provincia.isEmpty())
            QCOMPARE(conexion.escalar("select p.descripcion from poblaciones o inner join provincias p on "
                                      "o.idprovincia=p.idprovincia where o.idpoblacion=13").toString(),
                     provincia);
    } else {
        QCOMPARE(e_->textos(), QStringList{"Campos vacios"});
        QCOMPARE(e_->mostrados()[0].titulo, QString("Error"));
        QCOMPARE(e_->mostrados()[0].icono, mensajes::Icono::Exclamacion);
        QCOMPARE(pueblos(), 5);
    }
}

// On an empty table the ids start at 1 and go up by one.
void tst_poblaciones::id_en_tabla_vacia_y_siguiente() {
    conexion.execute("delete from poblaciones");
    auto f = abre<frmcps>();
    Rejilla *g = f->GridCPS;
    for (const char *nombre : {"Primera", "Segunda"}) {
        QVERIFY(escribe_en_celda(g, Rejilla::FilaNueva, columna(g, "Pueblo"), nombre));
        QVERIFY(escribe_en_celda(g, Rejilla::FilaNueva, columna(g, "CP"), "50001"));
        intro_en_rejilla(g);
    }
    QCOMPARE(pueblos("idpoblacion=1 and descripcion='Primera'"), 1);
    QCOMPARE(pueblos("idpoblacion=2 and descripcion='Segunda'"), 1);
    // the postal code takes digits only
    QVERIFY(escribe_en_celda(g, Rejilla::FilaNueva, columna(g, "CP"), "5a0-0.02", false));
    QCOMPARE(qobject_cast<QLineEdit *>(editor_abierto(g))->text(), QString("50002"));
}

// The callback runs while the menu action is handled, since vista is checked right after trigger.
// Escape closes the window, and the saved row gets id 13 with province 28.
void tst_poblaciones::alta_desde_el_menu_principal() {
    MDIPrincipal p;
    bool vista = false;
    cuando_aparezca<frmcps>([&](frmcps *f) {
        vista = true;
        Rejilla *g = f->GridCPS;
        QVERIFY(escribe_en_celda(g, Rejilla::FilaNueva, columna(g, "Pueblo"), "Nueva Población"));
        QVERIFY(escribe_en_celda(g, Rejilla::FilaNueva, columna(g, "CP"), "28999"));
        QVERIFY(elige_en_celda(g, Rejilla::FilaNueva, columna(g, "Provincia"), "Madrid"));
        intro_en_rejilla(g);
        QTest::keyClick(g->vista_tabla(), Qt::Key_Escape);
    });
    p.findChild<QAction *>("mnuCodigosPostales")->trigger();
    QVERIFY(vista);
    QCOMPARE(pueblos("idpoblacion=13 and descripcion='Nueva Población' and cp='28999' and idprovincia=28"), 1);
}

// On an existing row only the name can be edited: the postal code and province edits fail, and the
// update keeps id 4 with its old code and province.
void tst_poblaciones::renombrar_conserva_id() {
    auto f = abre<frmcps>();
    Rejilla *g = f->GridCPS;
    const int fila = fila_de(g, 4);
    QVERIFY(escribe_en_celda(g, fila, columna(g, "Pueblo"), "Lagrán de Álava"));
    // postal code and province cannot be changed in place
    QVERIFY(!escribe_en_celda(g, fila, columna(g, "CP"), "01119"));
    QVERIFY(!elige_en_celda(g, fila, columna(g, "Provincia"), "Madrid"));
    intro_en_rejilla(g);
    QCOMPARE(pueblos("idpoblacion=4 and descripcion='Lagrán de Álava' and cp='01118' and idprovincia=1"), 1);
    // a name rubbed out is refused
    QVERIFY(escribe_en_celda(g, fila_de(g, 4), columna(g, "Pueblo"), ""));
    intro_en_rejilla(g);
    QCOMPARE(e_->textos(), QStringList{"Campos vacios"});
    QCOMPARE(pueblos("idpoblacion=4 and descripcion='Lagrán de Álava'"), 1);
}

// The in-use check goes by postal code: 7 holds the company's 28001, 3 holds the client's 01118
// added in borrado, and 4 is blocked only because it shares 01118. A refusal is titled "Atención"
// and asks nothing. A question is titled "AVISO".
void tst_poblaciones::borrado_data() {
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<int>("respuesta");   // 0: none asked, 1: yes, 2: no
    QTest::addColumn<QString>("mensaje");
    QTest::addColumn<int>("quedan");
    const QString pregunta = "¿Está seguro de borrar el elemento seleccionado?";
    const QString en_uso = "No se puede borrar el código postal porque \n está siendo usado por el sistema";
    QTest::newRow("libre, si") << QList<int>{9} << 1 << pregunta << 4;
    QTest::newRow("libre, no") << QList<int>{9} << 2 << pregunta << 5;
    QTest::newRow("de una empresa") << QList<int>{7} << 0 << en_uso << 5;
    QTest::newRow("de un cliente") << QList<int>{3} << 0 << en_uso << 5;
    // the test is by postal code: a town sharing it is kept too
    QTest::newRow("mismo codigo") << QList<int>{4} << 0 << en_uso << 5;
    // When one selected town is in use, nothing is deleted. The message adds its "code name" line
    // after a blank line.
    QTest::newRow("varios, uno en uso") << QList<int>{9, 7} << 0 << en_uso + "\n\n28001 Madrid" << 5;
    QTest::newRow("varios libres") << QList<int>{9, 12} << 1 << pregunta << 3;
}

// The client is inserted before the window opens so the in-use check can see its postal code. Side
// button 0 deletes the selection, and afterwards the grid must hold as many rows as the table.
void tst_poblaciones::borrado() {
    QFETCH(QList<int>, ids);
    QFETCH(int, respuesta);
    QFETCH(QString, mensaje);
    QFETCH(int, quedan);
    conexion.execute("insert into generales (codgeneral, nombre, nif, cp, tipo) values (1, 'Cliente', 'A', '01118', 'cliente')");
    auto f = abre<frmcps>();
    Rejilla *g = f->GridCPS;
    QVERIFY(g->fija_fila_actual(fila_de(g, ids.first())));
    for (int id : ids)
        g->selecciona(fila_de(g, id));
    // The answer is queued before the click because the question appears during it.
    if (respuesta)
        e_->responde(respuesta == 1 ? mensajes::Respuesta::Si : mensajes::Respuesta::No);
    QTest::mouseClick(f->XPSide->boton(0), Qt::LeftButton);
    QCOMPARE(e_->textos(), QStringList{mensaje});
    QCOMPARE(e_->mostrados()[0].titulo, QString(respuesta ? "AVISO" : "Atención"));
    QCOMPARE(e_->mostrados()[0].icono, mensajes::Icono::Informacion);
    QCOMPARE(pueblos(), quedan);
    QCOMPARE(g->filas(), quedan);
}

// A name search ignores accents and keeps apostrophes. A code search matches the start of the
// code, so "0111" finds both 01118 towns. "%" is taken literally and finds nothing. Empty text
// lists all five towns, even the one with no code.
void tst_poblaciones::busqueda_data() {
    QTest::addColumn<bool>("por_cp");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("esperados");
    QTest::newRow("nombre sin acento") << false << "lagran" << QStringList{"Lagrán"};
    QTest::newRow("nombre en medio") << false << "alfas" << QStringList{"L'Alfàs del Pi"};
    QTest::newRow("nombre con comilla") << false << "l'alf" << QStringList{"L'Alfàs del Pi"};
    QTest::newRow("codigo postal") << true << "0111" << QStringList{"Bernedo", "Lagrán"};
    QTest::newRow("comodin literal") << true << "%" << QStringList{};
    QTest::newRow("vacio") << false << "" << QStringList{"Bernedo", "L'Alfàs del Pi", "Lagrán", "Madrid", "Sin código"};
}

// The search runs when cmdbuscar is clicked, not while typing. Searching by name is preselected.
void tst_poblaciones::busqueda() {
    QFETCH(bool, por_cp);
    QFETCH(QString, texto);
    QFETCH(QStringList, esperados);
    auto f = abre<frmbuscacp>();
    QCOMPARE(f->windowTitle(), QString("Búsqueda de C.P."));
    QVERIFY(f->optnombre->isChecked());
    QCOMPARE(f->GridCPS->filas(), 5);
    if (por_cp)
        QTest::mouseClick(f->optcp, Qt::LeftButton);
    QTest::keyClicks(f->txtbusqueda, texto);
    QTest::mouseClick(f->cmdbuscar, Qt::LeftButton);
    QStringList vistos;
    for (int i = 1; i <= f->GridCPS->filas(); ++i)
        vistos << f->GridCPS->dato(i, "Pueblo").toString();
    vistos.sort();
    QCOMPARE(vistos, esperados);
    QVERIFY(e_->textos().isEmpty());
}

void tst_poblaciones::busqueda_doble_clic() {
    // The origin query limits the list to the two towns with code 01118.
    auto f = abre<frmbuscacp>("select * from poblaciones where cp='01118'");
    QCOMPARE(f->GridCPS->filas(), 2);
    QCOMPARE(grid_activo.data(), f->GridCPS);
    // Enter on a town chooses it as a double-click does
    QVERIFY(f->GridCPS->fija_fila_actual(fila_de(f->GridCPS, 4)));
    f->GridCPS->vista_tabla()->setFocus();
    QTest::keyClick(f->GridCPS->vista_tabla(), Qt::Key_Return);
    QVERIFY(!f->isVisible());
    QCOMPARE(idpoblacion_elegida, 4);
    QVERIFY(grid_activo.isNull());

    // a town without postal code cannot be chosen
    idpoblacion_elegida = 0;
    auto g = abre<frmbuscacp>();
    QAbstractItemView *vista = g->GridCPS->vista_tabla();
    const int fila = fila_de(g->GridCPS, 12);
    // Computed after each change of the current row, so the double-click lands on that row's
    // postal code cell.
    auto celda = [&] {
        return vista->visualRect(vista->currentIndex().siblingAtColumn(columna(g->GridCPS, "CP"))).center();
    };
    QVERIFY(g->GridCPS->fija_fila_actual(fila));
    // Town 12 has no postal code, so the double-click keeps the window open and chooses nothing.
    QTest::mouseDClick(vista->viewport(), Qt::LeftButton, {}, celda());
    QVERIFY(g->isVisible());
    QCOMPARE(idpoblacion_elegida, 0);
    QVERIFY(g->GridCPS->fija_fila_actual(fila_de(g->GridCPS, 9)));
    QTest::mouseDClick(vista->viewport(), Qt::LeftButton, {}, celda());
    QVERIFY(!g->isVisible());
    QCOMPARE(idpoblacion_elegida, 9);
}

// The search window neither adds nor deletes rows, and only the name can be edited there. A rename
// is saved with its code unchanged.
void tst_poblaciones::busqueda_solo_edita_nombres() {
    auto f = abre<frmbuscacp>();
    Rejilla *g = f->GridCPS;
    QVERIFY(!g->fila_nueva_visible());
    QVERIFY(!g->permite_borrar());
    QVERIFY(!escribe_en_celda(g, fila_de(g, 7), columna(g, "CP"), "28002"));
    QVERIFY(escribe_en_celda(g, fila_de(g, 7), columna(g, "Pueblo"), "Madrid capital"));
    intro_en_rejilla(g);
    QCOMPARE(pueblos("idpoblacion=7 and descripcion='Madrid capital' and cp='28001'"), 1);
    // Delete on the grid deletes nothing here
    QTest::keyClick(g->vista_tabla(), Qt::Key_Delete);
    QCOMPARE(pueblos(), 5);
    QVERIFY(e_->textos().isEmpty());
}

QTEST_MAIN(tst_poblaciones)
#include "tst_poblaciones.moc"
