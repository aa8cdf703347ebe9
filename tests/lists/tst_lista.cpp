// The list screen family, driven on the customer list as a person would.
#include "app/MDIPrincipal.h"
#include "comun/entorno.h"
#include "data/declaraciones.h"
#include "lists/frmlista.h"
#include "parties/frmclientes.h"
#include "views/rejilla.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// A small member over the issued invoice headers: numeric, text, date and check-box columns.
class ListaPrueba : public frmlista {
public:
    explicit ListaPrueba(QWidget *padre = nullptr) : frmlista(miembro(), padre) { inicia(); }
    static MiembroLista miembro() {
        MiembroLista m;
        m.titulo = "PRUEBA";
        m.sql_carga = "select * from emision_facturas";
        m.busqueda_inicio = "select * from emision_facturas where ";
        m.filtro_inicio = "select * from emision_facturas where [numfactura] like ";
        return m;
    }

protected:
    void disena_columnas() override {
        GridEx->agrega_columna("idfactura", "Id", "idfactura").fija_tipo_orden(TipoOrden::Numerico);
        GridEx->agrega_columna("numfactura", "Numero", "numfactura");
        ColumnaRejilla &f = GridEx->agrega_columna("fecha", "Fecha", "fecha");
        f.fija_tipo_edicion(TipoEdicion::Calendario);
        f.fija_tipo_orden(TipoOrden::Fecha);
        GridEx->agrega_columna("contabilizada", "Contabilizada", "contabilizada").fija_tipo_edicion(TipoEdicion::Casilla);
    }
    void abre_editor(bool) override {}
    void antes_de_borrar(bool &) override {}
};

void elige_columna(frmlista &l, const QString &titulo) {
    const int i = l.cmbcolumna->findText(titulo);
    QVERIFY(i > 0);
    l.cmbcolumna->setCurrentIndex(i);
    Q_EMIT l.cmbcolumna->activated(i);
}

void anade(frmlista &l, const QString &titulo, const QString &signo, const QString &valor) {
    elige_columna(l, titulo);
    l.cmbsigno->setCurrentText(signo);
    if (!l.txtbusca->isHidden()) {
        l.txtbusca->setFocus();
        l.txtbusca->clear();
        QTest::keyClicks(l.txtbusca, valor);
    }
    QTest::mouseClick(l.cmdanadir, Qt::LeftButton);
}

QStringList nombres(Rejilla *g) {
    QStringList r;
    for (int i = 1; i <= g->filas(); ++i)
        r << g->dato(i, "Nombre").toString();
    return r;
}

} // namespace

class tst_lista : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void busqueda_de_dos_condiciones();
    void condiciones_rechazadas_y_vacias();
    void casilla_y_fecha();
    void filtro_rapido_y_limpiar();
    void agrupar_rechazado_buscando();
    void formula_de_seleccion();
    void imprimir_sin_seleccion_cubre_el_tipo();
    void borrar_cliente_en_uso();
    void editar_sin_filas_no_hace_nada();
    void activar_fija_grid_activo();

private:
    std::unique_ptr<Entorno> e_;
    std::unique_ptr<MDIPrincipal> p_;
};

void tst_lista::init() {
    e_ = std::make_unique<Entorno>();
    e_->crea_empresa("ACME");
    p_ = std::make_unique<MDIPrincipal>();
    const char *filas[][4] = {{"1", "Ana Ruiz", "28001", "cliente"},     {"2", "Juana Gil", "28002", "cliente"},
                              {"3", "Mariana O'Neil", "28001", "cliente"}, {"4", "Luis Ana", "28001", "proveedor"},
                              {"5", "Pedro 50%", "08001", "cliente"},    {"6", "Pedro 500", "08001", "cliente"},
                              {"7", "Rosa", "46001", "cliente"}};
    for (auto &f : filas)
        conexion.execute("insert into generales (Codgeneral, Nombre, CP, NIF, tipo) values (?,?,?,'X',?)",
                         {QString(f[0]).toInt(), f[1], f[2], f[3]});
}

void tst_lista::cleanup() {
    p_.reset();
    e_.reset();
}

void tst_lista::busqueda_de_dos_condiciones() {
    frmclientes l;
    QVERIFY(!l.buscando());
    QAbstractItemModelTester tester(l.GridEx->modelo(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(l.GridEx->filas(), 6);
    l.pulsa("buscar");
    QVERIFY(l.buscando());
    anade(l, "Nombre", "Contiene", "ana");
    anade(l, "CP", "=", "28001");
    QCOMPARE(l.lstbusqueda->topLevelItemCount(), 2);
    QCOMPARE(l.sentencia_busqueda(),
             QString("select * from generales where [Nombre] like '%ana%' escape '\\' and [CP]='28001' and tipo='cliente'"));
    QTest::mouseClick(l.cmdbuscar, Qt::LeftButton);
    QCOMPARE(nombres(l.GridEx), (QStringList{"Ana Ruiz", "Mariana O'Neil"}));
    // a value with a quote is a value
    QTest::mouseClick(l.cmdlimpiar, Qt::LeftButton);
    anade(l, "Nombre", "=", "Mariana O'Neil");
    QTest::mouseClick(l.cmdbuscar, Qt::LeftButton);
    QCOMPARE(nombres(l.GridEx), QStringList{"Mariana O'Neil"});
    // numbers: a comma becomes a point; only digits are typed
    QTest::mouseClick(l.cmdlimpiar, Qt::LeftButton);
    QCOMPARE(l.GridEx->filas(), 6);
    anade(l, "Código", ">=", "5x");
    QCOMPARE(l.condiciones().last().valor, QString("5"));
    QTest::mouseClick(l.cmdbuscar, Qt::LeftButton);
    QCOMPARE(nombres(l.GridEx), (QStringList{"Pedro 50%", "Pedro 500", "Rosa"}));
    // removing the selected condition, then searching with none leaves the grid
    l.lstbusqueda->setCurrentItem(l.lstbusqueda->topLevelItem(0));
    QTest::mouseClick(l.cmdborrar, Qt::LeftButton);
    QCOMPARE(l.lstbusqueda->topLevelItemCount(), 0);
    QTest::mouseClick(l.cmdbuscar, Qt::LeftButton);
    QCOMPARE(l.GridEx->filas(), 3);
}

void tst_lista::condiciones_rechazadas_y_vacias() {
    frmclientes l;
    l.pulsa("buscar");
    anade(l, "Código", "Contiene", "3");
    QCOMPARE(e_->textos(), QStringList{"No puede añadir esa condición de búsqueda"});
    QCOMPARE(e_->mostrados().last().icono, mensajes::Icono::Error);
    anade(l, "Nombre", "=", "");             // empty box: nothing
    l.cmbcolumna->setCurrentIndex(0);        // "(Ninguno)": nothing
    QTest::mouseClick(l.cmdanadir, Qt::LeftButton);
    QCOMPARE(l.lstbusqueda->topLevelItemCount(), 0);
    // "Contiene" escapes the wildcards the user types
    anade(l, "Nombre", "Contiene", "50%");
    QTest::mouseClick(l.cmdbuscar, Qt::LeftButton);
    QCOMPARE(nombres(l.GridEx), QStringList{"Pedro 50%"});
}

void tst_lista::casilla_y_fecha() {
    conexion.execute("insert into emision_facturas (idfactura, numfactura, fecha, contabilizada) values "
                     "(1,'A1','2026-03-10',0),(2,'A2','2026-03-11',1),(3,'B1','2026-04-01',1)");
    ListaPrueba l;
    l.pulsa("buscar");
    elige_columna(l, "Contabilizada");
    QVERIFY(l.cmbsiono->isVisibleTo(&l) && !l.txtbusca->isVisibleTo(&l) && !l.dtfecha->isVisibleTo(&l));
    l.cmbsiono->setCurrentText("Sí");
    QTest::mouseClick(l.cmdanadir, Qt::LeftButton);
    elige_columna(l, "Fecha");
    QVERIFY(l.dtfecha->isVisibleTo(&l) && !l.txtbusca->isVisibleTo(&l));
    l.cmbsigno->setCurrentText("<");
    l.dtfecha->setDate(QDate(2026, 3, 31));
    QTest::mouseClick(l.cmdanadir, Qt::LeftButton);
    QVERIFY(l.txtbusca->isVisibleTo(&l) && !l.dtfecha->isVisibleTo(&l)); // editors reset
    QCOMPARE(l.sentencia_busqueda(),
             QString("select * from emision_facturas where [contabilizada]=true and [fecha]<#03/31/26#"));
    QTest::mouseClick(l.cmdbuscar, Qt::LeftButton);
    QCOMPARE(l.GridEx->filas(), 1);
    QCOMPARE(l.GridEx->dato(1, "numfactura").toString(), QString("A2"));
    anade(l, "Fecha", "Contiene", "");
    QCOMPARE(e_->textos().last(), QString("No puede añadir esa condición de búsqueda"));
}

void tst_lista::filtro_rapido_y_limpiar() {
    frmclientes l;
    l.pulsa("buscar");
    anade(l, "CP", "=", "08001");
    QTest::mouseClick(l.cmdbuscar, Qt::LeftButton);
    QCOMPARE(l.GridEx->filas(), 2);
    l.txtfiltro->setFocus();
    QTest::keyClicks(l.txtfiltro, "ANA");
    // the filter replaces the search result, finds any part of the name, only customers
    QCOMPARE(nombres(l.GridEx), (QStringList{"Ana Ruiz", "Juana Gil", "Mariana O'Neil"}));
    QTest::keyClicks(l.txtfiltro, " r");
    QCOMPARE(nombres(l.GridEx), QStringList{"Ana Ruiz"});
    l.txtfiltro->clear();
    QTest::keyClicks(l.txtfiltro, "o'n");
    QCOMPARE(nombres(l.GridEx), QStringList{"Mariana O'Neil"});
    l.pulsa("principio");
    l.txtfiltro->clear();
    QTest::keyClicks(l.txtfiltro, "pedro 50_");
    QCOMPARE(l.GridEx->filas(), 0); // "_" is a character, not a wildcard
    QTest::mouseClick(l.cmdlimpiar2, Qt::LeftButton);
    QCOMPARE(l.GridEx->filas(), 6);
    QVERIFY(l.txtfiltro->text().isEmpty());
    QCOMPARE(l.lstbusqueda->topLevelItemCount(), 0);
}

void tst_lista::agrupar_rechazado_buscando() {
    frmclientes l;
    QVERIFY(l.GridEx->cambia_grupos({{l.GridEx->indice_columna("CP"), Orden::Ascendente}}));
    QCOMPARE(l.GridEx->num_grupos(), 1);
    l.pulsa("buscar");
    QCOMPARE(l.GridEx->num_grupos(), 0); // opening the panel removes the groups
    QVERIFY(!l.GridEx->cambia_grupos({{l.GridEx->indice_columna("CP"), Orden::Ascendente}}));
    QCOMPARE(e_->textos().last(), QString("No puede agrupar mientras realiza una búsqueda"));
    QCOMPARE(l.GridEx->num_grupos(), 0);
    l.pulsa("buscar");
    QVERIFY(!l.buscando());
    QVERIFY(l.GridEx->cambia_grupos({{l.GridEx->indice_columna("CP"), Orden::Ascendente}}));
}

void tst_lista::formula_de_seleccion() {
    frmclientes l;
    l.GridEx->limpia_seleccion();
    QCOMPARE(l.sentencia_seleccion(), QString("({generales.tipo}= 'cliente')"));
    for (int i = 1; i <= l.GridEx->filas(); ++i) {
        const int codigo = l.GridEx->dato(i, 0).toInt();
        l.GridEx->selecciona(i, codigo == 3 || codigo == 7);
    }
    QCOMPARE(l.sentencia_seleccion(), QString("({generales.codgeneral}=3 or {generales.codgeneral}=7) "));
}

void tst_lista::imprimir_sin_seleccion_cubre_el_tipo() {
    frmproveedores l;
    l.GridEx->limpia_seleccion();
    l.pulsa("lproveedores");
    QCOMPARE(fichero_informe, ruta_empresa + "listaproveedores.rpt");
    QCOMPARE(formula_seleccion, QString("({generales.tipo}= 'proveedor')"));
    QVERIFY(!imprimir_directo);
}

void tst_lista::borrar_cliente_en_uso() {
    conexion.execute("insert into facturas (Idfactura, Codgeneral, Tipo) values (1, 3, 'emitida')");
    frmclientes l;
    for (int i = 1; i <= l.GridEx->filas(); ++i)
        l.GridEx->selecciona(i, l.GridEx->dato(i, 0).toInt() == 2 || l.GridEx->dato(i, 0).toInt() == 3);
    l.pulsa("borrar");
    QVERIFY(e_->textos().last().startsWith("No se puede borrar el cliente porque está en uso"));
    QVERIFY(e_->textos().last().contains("Mariana O'Neil"));
    QCOMPARE(conexion.escalar("select count(*) from generales").toInt(), 7);
    // a free one, answering No and then Yes
    l.GridEx->limpia_seleccion();
    for (int i = 1; i <= l.GridEx->filas(); ++i)
        l.GridEx->selecciona(i, l.GridEx->dato(i, 0).toInt() == 2);
    e_->responde(mensajes::Respuesta::No);
    l.pulsa("borrar");
    QCOMPARE(e_->textos().last(), QString("¿Está seguro de borrar el elemento seleccionado?"));
    QCOMPARE(conexion.escalar("select count(*) from generales").toInt(), 7);
    for (int i = 1; i <= l.GridEx->filas(); ++i)
        l.GridEx->selecciona(i, l.GridEx->dato(i, 0).toInt() == 2);
    e_->responde(mensajes::Respuesta::Si);
    l.pulsa("borrar");
    QCOMPARE(conexion.escalar("select count(*) from generales where codgeneral=2").toInt(), 0);
    QCOMPARE(l.GridEx->filas(), 5);
}

void tst_lista::editar_sin_filas_no_hace_nada() {
    conexion.execute("delete from generales");
    frmclientes l;
    codigo_seleccionado = "sin cambios";
    l.pulsa("editar");
    QCOMPARE(codigo_seleccionado, QString("sin cambios"));
    QVERIFY(e_->mostrados().isEmpty());
}

void tst_lista::activar_fija_grid_activo() {
    p_->mnuClientes_Click();
    auto *l = qobject_cast<frmlista *>(p_->hijo("frmclientes"));
    QVERIFY(l);
    QCOMPARE(grid_activo.data(), l->GridEx);
    QVERIFY(p_->mnuVer->isEnabled());
    p_->mnuClientes_Click(); // brought to the front, not opened twice
    QCOMPARE(p_->area()->subWindowList().size(), 1);
    p_->cierra_hijos();
    QVERIFY(grid_activo.isNull());
    QVERIFY(!p_->mnuVer->isEnabled());
}

QTEST_MAIN(tst_lista)
#include "tst_lista.moc"
