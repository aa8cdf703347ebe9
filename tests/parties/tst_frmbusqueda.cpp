// The search dialog: narrowing as the user types, choosing with keys, mouse or button.
#include "comun/entorno.h"
#include "data/declaraciones.h"
#include "parties/frmbusqueda.h"
#include "parties/pruebas_pantallas.h"
#include "views/rejilla.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Stores the request in the shared busqueda_* globals that the dialog reads when it is built, so
// each test calls this before abre; those values stay set, which is why a second abre in the same
// test shows the same query again.
void pide(const QString &sql, const QString &campo_codigo, const QString &cabecera_codigo, const QString &campo_nombre,
          const QString &cabecera_nombre, const QString &titulo, QLineEdit *destino) {
    busqueda_sql = sql;
    busqueda_campo_codigo = campo_codigo;
    busqueda_cabecera_codigo = cabecera_codigo;
    busqueda_campo_nombre = campo_nombre;
    busqueda_cabecera_nombre = cabecera_nombre;
    busqueda_titulo = titulo;
    busqueda_destino = destino;
}

// Fixes the request for the generales table: column 0 of the grid holds Codgeneral and column 1
// holds nombre, and carga_la_peticion checks the headers and the "Clientes" title that come from
// here.
void pide_partes(const QString &sql, QLineEdit *destino) {
    pide(sql, "Codgeneral", "Código", "nombre", "Nombre", "Clientes", destino);
}

// Failing to get focus only warns, so the focus check in carga_la_peticion still reports the real
// failure. The returned owner closes and destroys the dialog when the test ends.
std::unique_ptr<frmbusqueda> abre() {
    auto f = std::make_unique<frmbusqueda>();
    f->show();
    if (!QTest::qWaitForWindowActive(f.get()))
        qWarning("the search did not become active");
    return f;
}

// Grid rows are numbered from 1 and column 1 holds the name. The list is sorted, so comparisons
// don't depend on the order the query returns rows.
QStringList nombres(const Rejilla *g) {
    QStringList r;
    for (int i = 1; i <= g->filas(); ++i)
        r << g->dato(i, 1).toString();
    r.sort();
    return r;
}

// Clears the box with key events rather than setText so the dialog reacts to the change as if it
// were typed; with an empty texto this only clears.
void escribe(QLineEdit *caja, const QString &texto) {
    caja->selectAll();
    QTest::keyClick(caja, Qt::Key_Backspace);
    teclea_texto(caja, texto);
}

// Adds four clients and two suppliers with codes 1–5 and 12. The names carry accents, mixed case,
// an apostrophe, % and _, so each filter case has a row that matches it.
void con_partes() {
    conexion.execute("insert into generales (codgeneral, nombre, nif, tipo) values "
                     "(1, 'GARCÍA LÓPEZ, JUAN', 'A', 'cliente'), (2, 'Marisa Martín', 'B', 'cliente'), "
                     "(3, 'O''Brien Hnos', 'C', 'proveedor'), (4, '100% Algodón', 'D', 'cliente'), "
                     "(5, 'Proveedor Mar', 'E', 'proveedor'), (12, 'Ana_Ruiz', 'F', 'cliente')");
}

} // namespace

class tst_frmbusqueda : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void sentencia_data();
    void sentencia();
    void carga_la_peticion();
    void filtra_mientras_se_escribe_data();
    void filtra_mientras_se_escribe();
    void flechas_e_intro_eligen();
    void doble_clic_y_aceptar_eligen();
    void sin_eleccion_no_cambia_el_destino();
    void tipos_de_iva();

private:
    // Rebuilt for each test; textos() collects the messages shown while the test runs, so an empty
    // list means no error or question appeared.
    std::unique_ptr<Entorno> e_;
    // Starts as "antes" so a test can tell whether the dialog wrote a code into it.
    std::unique_ptr<QLineEdit> destino_;
};

void tst_frmbusqueda::init() {
    e_ = std::make_unique<Entorno>();
    e_->crea_empresa("Taller");
    con_partes();
    destino_ = std::make_unique<QLineEdit>();
    destino_->setText("antes");
    // Preset so the tests that cancel can check the dialog left the global result untouched.
    busqueda_resultado = "previo";
}

// Frees the destination before the environment, reversing the order init built them in.
void tst_frmbusqueda::cleanup() {
    destino_.reset();
    e_.reset();
}

// The cases set the rules: " where" is added unless the base already has a where word in any case,
// and " and" is added when it does. "somewhere_x" shows that a where inside a name doesn't count.
// The text is wrapped in %, a quote is doubled and % and _ are escaped with a backslash, so
// "o'b%_" becomes '%o''b\%\_%'. Empty text leaves the base query unchanged.
void tst_frmbusqueda::sentencia_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperada");
    QTest::newRow("sin where") << "select * from generales" << "mar"
                               << "select * from generales where nombre like '%mar%' escape '\\'";
    QTest::newRow("con where") << "select * from generales where tipo ='cliente'" << "mar"
                               << "select * from generales where tipo ='cliente' and nombre like '%mar%' escape '\\'";
    QTest::newRow("WHERE en mayusculas") << "SELECT * FROM generales WHERE tipo ='cliente'" << "mar"
                                         << "SELECT * FROM generales WHERE tipo ='cliente' and nombre like '%mar%' escape '\\'";
    QTest::newRow("where dentro de un nombre") << "select * from somewhere_x" << "a"
                                               << "select * from somewhere_x where nombre like '%a%' escape '\\'";
    QTest::newRow("comilla y comodines") << "select * from generales" << "o'b%_"
                                         << "select * from generales where nombre like '%o''b\\%\\_%' escape '\\'";
    QTest::newRow("vacio") << "select * from generales" << "" << "select * from generales";
}

// sentencia is called without a dialog, so only the string building is tested here.
void tst_frmbusqueda::sentencia() {
    QFETCH(QString, base);
    QFETCH(QString, texto);
    QFETCH(QString, esperada);
    QCOMPARE(frmbusqueda::sentencia(base, "nombre", texto), esperada);
}

// The model tester checks the grid's model for consistency for as long as the dialog lives. The
// two suppliers are left out by the base query, so four clients remain. The grid is read-only and
// typing starts in the search box.
void tst_frmbusqueda::carga_la_peticion() {
    pide_partes("select * from generales where tipo ='cliente'", destino_.get());
    auto f = abre();
    QAbstractItemModelTester probador(f->GridEX->modelo(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(f->windowTitle(), QString("Búsqueda Avanzada"));
    QCOMPARE(f->lbltitulo->text(), QString("         Clientes"));
    QCOMPARE(f->cmdsalir->text(), QString("&Aceptar"));
    QCOMPARE(f->GridEX->columnas(), 2);
    QCOMPARE(f->GridEX->columna(0).titulo(), QString("Código"));
    QCOMPARE(f->GridEX->columna(1).titulo(), QString("Nombre"));
    QCOMPARE(nombres(f->GridEX),
             (QStringList{"100% Algodón", "Ana_Ruiz", "GARCÍA LÓPEZ, JUAN", "Marisa Martín"}));
    QVERIFY(!f->GridEX->permite_editar());
    QCOMPARE(QApplication::focusWidget(), f->txtbusqueda);
}

// Matching ignores case and accents in both directions ("garcia" and "lópez" both find GARCÍA
// LÓPEZ) and can fall anywhere in the name. With the clients query, "mar" loses Proveedor Mar,
// which the unfiltered query keeps.
void tst_frmbusqueda::filtra_mientras_se_escribe_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("esperados");
    const QString clientes = "select * from generales where tipo ='cliente'";
    const QString todos = "select * from generales";
    QTest::newRow("sin acento ni mayusculas") << clientes << "garcia" << QStringList{"GARCÍA LÓPEZ, JUAN"};
    QTest::newRow("acento tecleado") << clientes << "lópez" << QStringList{"GARCÍA LÓPEZ, JUAN"};
    QTest::newRow("en medio del nombre") << clientes << "tin" << QStringList{"Marisa Martín"};
    // the kind of the base query still applies
    QTest::newRow("se suma con and") << clientes << "mar" << QStringList{"Marisa Martín"};
    QTest::newRow("sin filtro previo") << todos << "mar" << QStringList{"Marisa Martín", "Proveedor Mar"};
    QTest::newRow("comilla") << todos << "o'b" << QStringList{"O'Brien Hnos"};
    // % and _ are letters to look for, not wildcards
    QTest::newRow("porcentaje") << todos << "0%" << QStringList{"100% Algodón"};
    QTest::newRow("subrayado") << todos << "a_r" << QStringList{"Ana_Ruiz"};
    QTest::newRow("nada") << clientes << "zzz" << QStringList{};
}

// Takes the full list before typing so clearing the box can be checked against it. No message may
// appear while filtering.
void tst_frmbusqueda::filtra_mientras_se_escribe() {
    QFETCH(QString, base);
    QFETCH(QString, texto);
    QFETCH(QStringList, esperados);
    pide_partes(base, destino_.get());
    auto f = abre();
    const QStringList todos = nombres(f->GridEX);
    teclea_texto(f->txtbusqueda, texto);
    QCOMPARE(nombres(f->GridEX), esperados);
    // deleting the text lists every row of the base query again
    escribe(f->txtbusqueda, "");
    QCOMPARE(nombres(f->GridEX), todos);
    QVERIFY(e_->textos().isEmpty());
}

// "mar" leaves two rows with row 1 current. A second Down on the last row stays on row 2, and Up
// then Down comes back to it. Return accepts and copies column 0, the code, into both the
// destination and busqueda_resultado.
void tst_frmbusqueda::flechas_e_intro_eligen() {
    pide_partes("select * from generales", destino_.get());
    auto f = abre();
    QTest::keyClicks(f->txtbusqueda, "mar");
    QCOMPARE(f->GridEX->filas(), 2);
    QCOMPARE(f->GridEX->fila_actual(), 1);
    QTest::keyClick(f->txtbusqueda, Qt::Key_Down);
    QTest::keyClick(f->txtbusqueda, Qt::Key_Down); // stays on the last row
    QCOMPARE(f->GridEX->fila_actual(), 2);
    const QString esperado = f->GridEX->dato(2, 0).toString();
    QTest::keyClick(f->txtbusqueda, Qt::Key_Up);
    QTest::keyClick(f->txtbusqueda, Qt::Key_Down);
    QTest::keyClick(f->txtbusqueda, Qt::Key_Return);
    QVERIFY(!f->isVisible());
    QCOMPARE(f->result(), int(QDialog::Accepted));
    QCOMPARE(destino_->text(), esperado);
    QCOMPARE(busqueda_resultado, esperado);

    // Enter in the grid chooses its current row
    auto g = abre();
    // The apostrophe reaches the query and matches O'Brien Hnos, whose code is 3.
    QTest::keyClicks(g->txtbusqueda, "o'brien");
    g->GridEX->vista_tabla()->setFocus();
    QTest::keyClick(g->GridEX->vista_tabla(), Qt::Key_Return);
    QVERIFY(!g->isVisible());
    QCOMPARE(destino_->text(), QString("3"));
}

// "Ruiz" leaves only Ana_Ruiz, so a double-click on its name cell writes code 12.
void tst_frmbusqueda::doble_clic_y_aceptar_eligen() {
    pide_partes("select * from generales where tipo ='cliente'", destino_.get());
    auto f = abre();
    QTest::keyClicks(f->txtbusqueda, "Ruiz");
    QCOMPARE(f->GridEX->filas(), 1);
    QAbstractItemView *vista = f->GridEX->vista_tabla();
    const QRect celda = vista->visualRect(vista->model()->index(0, 1));
    QTest::mouseDClick(vista->viewport(), Qt::LeftButton, {}, celda.center());
    QVERIFY(!f->isVisible());
    QCOMPARE(destino_->text(), QString("12"));

    // With nothing typed, Aceptar takes the current row of the full list, which is row 1.
    auto g = abre();
    QTest::mouseClick(g->cmdsalir, Qt::LeftButton);
    QVERIFY(!g->isVisible());
    QCOMPARE(destino_->text(), g->GridEX->dato(1, 0).toString());
}

// With the list empty, Aceptar ends as Rejected and writes nothing. Escape does the same, and
// neither shows a message.
void tst_frmbusqueda::sin_eleccion_no_cambia_el_destino() {
    pide_partes("select * from generales where tipo ='cliente'", destino_.get());
    // "Aceptar" with nothing listed
    auto f = abre();
    QTest::keyClicks(f->txtbusqueda, "zzz");
    QTest::mouseClick(f->cmdsalir, Qt::LeftButton);
    QVERIFY(!f->isVisible());
    QCOMPARE(f->result(), int(QDialog::Rejected));
    QCOMPARE(destino_->text(), QString("antes"));
    QCOMPARE(busqueda_resultado, QString("previo"));
    // Escape
    auto g = abre();
    QTest::keyClick(g->txtbusqueda, Qt::Key_Escape);
    QVERIFY(!g->isVisible());
    QCOMPARE(destino_->text(), QString("antes"));
    QCOMPARE(busqueda_resultado, QString("previo"));
    QVERIFY(e_->textos().isEmpty());
}

// Uses another table and other field names through the same globals. The nine rows come from the
// company that crea_empresa sets up. The % in "21% sop" is matched literally and leaves one row,
// which Return chooses with Idtipo 6.
void tst_frmbusqueda::tipos_de_iva() {
    pide("select * from TipoIva", "Idtipo", "Código", "Descripcion", "Descripcion", "tipos de iva", destino_.get());
    auto f = abre();
    QCOMPARE(f->GridEX->filas(), 9);
    QTest::keyClicks(f->txtbusqueda, "21% sop");
    QCOMPARE(f->GridEX->filas(), 1);
    QTest::keyClick(f->txtbusqueda, Qt::Key_Return);
    QCOMPARE(destino_->text(), QString("6"));
}

QTEST_MAIN(tst_frmbusqueda)
#include "tst_frmbusqueda.moc"
