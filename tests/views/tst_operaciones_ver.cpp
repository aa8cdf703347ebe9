// The "&Ver" menu on the active grid: selection, saved layouts (names kept
// inside the company folder), views, dialogs and the print preview.
#include "comun/entorno.h"
#include "data/declaraciones.h"
#include "views/frmCardView.h"
#include "views/frmPrintPreview.h"
#include "views/frmTableview.h"
#include "views/frmcargar.h"
#include "views/operaciones_ver.h"
#include "views/rejilla.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A list screen as the main window holds it: a title strip and a grid.
struct Pantalla {
    QMainWindow principal;
    QWidget *hijo;
    Rejilla *grid;

    explicit Pantalla(const QString &titulo) {
        hijo = new QWidget(&principal);
        auto *capa = new QVBoxLayout(hijo);
        auto *lbl = new QLabel(titulo, hijo);
        lbl->setObjectName("lbltitulo");
        capa->addWidget(lbl);
        grid = new Rejilla(hijo);
        capa->addWidget(grid);
        principal.setCentralWidget(hijo);
        bd::Transaccion t(conexion);
        conexion.execute("delete from tipoiva");
        for (int i = 1; i <= 60; ++i)
            conexion.execute("insert into tipoiva (idtipo, Descripcion, Iva, Tipo) values (?,?,?,?)",
                             {i, QString("Tipo %1").arg(i), i % 25, i % 2 ? "repercutido" : "soportado"});
        t.confirma();
        grid->agrega_columna("idtipo", "Codigo", "idtipo");
        grid->agrega_columna("Descripcion", "Descripcion", "Descripcion");
        grid->agrega_columna("Iva", "Porcentaje", "Iva");
        grid->fija_multiseleccion(true);
        grid->fija_cadena_conexion(cadena_conexion);
        grid->fija_origen("select * from tipoiva");
        grid->reenlaza();
        grid_activo = grid;
        principal.resize(800, 600);
        principal.show();
    }
};

frmPrintPreview *preview_abierta() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<frmPrintPreview *>(w); p && p->isVisible())
            return p;
    return nullptr;
}

} // namespace

class tst_operaciones_ver : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void seleccionar_todo_e_invertir();
    void guardar_data();
    void guardar();
    void guardar_y_cargar_por_pantalla();
    void tabla_tarjetas_y_formato();
    void vista_preliminar_data();
    void vista_preliminar();
    void sin_rejilla_activa_no_hace_nada();

private:
    std::unique_ptr<Entorno> e;
};

void tst_operaciones_ver::init() {
    e = std::make_unique<Entorno>();
    e->crea_empresa("Prueba");
}

void tst_operaciones_ver::cleanup() {
    grid_activo = nullptr;
    e.reset();
}

void tst_operaciones_ver::seleccionar_todo_e_invertir() {
    Pantalla p("MANTENIMIENTO DE PROVEEDORES");
    p.grid->fija_fila_actual(5);
    ver::seleccionar_todo();
    QCOMPARE(p.grid->fila_actual(), 1);
    QCOMPARE(p.grid->seleccionadas(), 60);
    p.grid->limpia_seleccion();
    p.grid->selecciona(3);
    p.grid->selecciona(7);
    ver::invertir_seleccion();
    QCOMPARE(p.grid->seleccionadas(), 58);
    QVERIFY(!p.grid->seleccionada(3));
    ver::invertir_seleccion();
    QCOMPARE(p.grid->filas_seleccionadas(), (QList<int>{3, 7}));
}

void tst_operaciones_ver::guardar_data() {
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("fichero");   // relative to the company folder; empty: nothing written
    QTest::addColumn<bool>("aviso");
    QTest::newRow("nombre") << "ventas" << "MANTENIMIENTO DE PROVEEDORES_ventas.ini" << false;
    QTest::newRow("vacio") << "" << "" << false;
    QTest::newRow("sube de carpeta") << "../../fuera" << "" << true;
    QTest::newRow("barra") << "a/b" << "" << true;
    QTest::newRow("barra invertida") << "a\\b" << "" << true;
    QTest::newRow("puntos") << ".." << "" << true;
}

void tst_operaciones_ver::guardar() {
    QFETCH(QString, nombre);
    QFETCH(QString, fichero);
    QFETCH(bool, aviso);
    Pantalla p("MANTENIMIENTO DE PROVEEDORES");
    const QStringList antes = QDir(ruta_empresa).entryList(QDir::Files);
    e->responde(mensajes::Respuesta::Aceptar, nombre);
    ver::guardar({});
    QCOMPARE(e->mostrados().first().texto, QString("Escriba el nombre"));
    QCOMPARE(e->mostrados().first().titulo, QString("NOMBRE"));
    QVERIFY(e->mostrados().first().es_entrada);
    QCOMPARE(e->mostrados().size(), aviso ? 2 : 1);
    QStringList despues = QDir(ruta_empresa).entryList(QDir::Files);
    if (fichero.isEmpty()) {
        QCOMPARE(despues, antes);
    } else {
        QVERIFY(QFile::exists(ruta_empresa + fichero));
        QCOMPARE(despues.size(), antes.size() + 1);
    }
    QVERIFY(QDir(e->carpeta()).entryList({"*.ini"}, QDir::Files).filter("fuera").isEmpty());
}

void tst_operaciones_ver::guardar_y_cargar_por_pantalla() {
    {
        Pantalla p("MANTENIMIENTO DE PROVEEDORES");
        p.grid->fija_orden({{2, Orden::Descendente}});
        p.grid->columna("Descripcion").fija_visible(false);
        e->responde(mensajes::Respuesta::Aceptar, "ventas");
        ver::guardar("MANTENIMIENTO DE PROVEEDORES");
    }
    // The customer list is not offered the supplier list's layouts.
    {
        Pantalla p("MANTENIMIENTO DE CLIENTES");
        QStringList ofrecidos;
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<frmcargar *>(QApplication::activeModalWidget());
            QVERIFY(d);
            for (int i = 0; i < d->filList->count(); ++i)
                ofrecidos << d->filList->item(i)->text();
            d->cmdCerrar->click();
        });
        ver::cargar(&p.principal);
        QVERIFY(ofrecidos.isEmpty());
    }
    Pantalla p("MANTENIMIENTO DE PROVEEDORES");
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<frmcargar *>(QApplication::activeModalWidget());
        QVERIFY(d);
        QCOMPARE(d->filList->count(), 1);
        d->filList->setCurrentRow(0);
        d->cmdSeleccionar->click();
        QVERIFY(d->isVisible());   // stays open until "Cerrar"
        d->cmdCerrar->click();
    });
    ver::cargar(&p.principal);
    QCOMPARE(p.grid->orden(), (QList<ClaveOrden>{{2, Orden::Descendente}}));
    QVERIFY(!p.grid->columna("Descripcion").visible());
}

void tst_operaciones_ver::tabla_tarjetas_y_formato() {
    Pantalla p("MANTENIMIENTO DE PROVEEDORES");
    QString abierto;
    auto mira = [&] {
        QTimer::singleShot(0, [&] {
            QWidget *w = QApplication::activeModalWidget();
            abierto = w ? w->objectName() : QString();
            if (w)
                w->close();
        });
    };
    mira();
    ver::dar_formato(&p.principal);
    QCOMPARE(abierto, QString("frmTableview"));
    ver::tarjetas();
    QCOMPARE(p.grid->vista(), VistaRejilla::Tarjetas);
    mira();
    ver::dar_formato(&p.principal);
    QCOMPARE(abierto, QString("frmCardView"));
    ver::tabla();
    QCOMPARE(p.grid->vista(), VistaRejilla::Tabla);
    for (auto accion : {&ver::ordenar, &ver::agrupar, &ver::mostrar_campos}) {
        mira();
        accion(&p.principal);
    }
    QCOMPARE(abierto, QString("frmShowfields"));
}

void tst_operaciones_ver::vista_preliminar_data() {
    QTest::addColumn<QList<int>>("seleccion");
    QTest::addColumn<int>("impresas");
    QTest::newRow("una fila seleccionada: todas") << QList<int>{4} << 60;
    QTest::newRow("dos filas seleccionadas: solo ellas") << QList<int>{4, 9} << 2;
}

void tst_operaciones_ver::vista_preliminar() {
    QFETCH(QList<int>, seleccion);
    QFETCH(int, impresas);
    Pantalla p("MANTENIMIENTO DE PROVEEDORES");
    p.grid->limpia_seleccion();
    for (int f : seleccion)
        p.grid->selecciona(f);
    ver::vista_preliminar(&p.principal);
    frmPrintPreview *previa = preview_abierta();
    QVERIFY(previa);
    QCOMPARE(previa->windowTitle(), QString("Vista Preliminar"));
    QCOMPARE(p.grid->cabecera_pagina(), QString("Vista Preliminar"));
    QVERIFY(!p.grid->pie_pagina().isEmpty());
    QVERIFY(p.grid->repite_cabeceras());
    QVERIFY(!p.principal.isVisible());
    QCOMPARE(previa->geometry(), p.principal.geometry());
    QCOMPARE(p.grid->filas_impresas(), impresas);
    QVERIFY(previa->vista->pageCount() >= 1);
    QCOMPARE(previa->estado(), QString("Página 1 de %1").arg(previa->vista->pageCount()));
    for (const char *boton : {"Configurar &Página...", "&Imprimir...", "&Cerrar"}) {
        bool hay = false;
        for (QPushButton *b : previa->findChildren<QPushButton *>())
            hay = hay || b->text() == boton;
        QVERIFY2(hay, boton);
    }
    const QString pdf = ruta_empresa + "vista.pdf";
    QVERIFY(previa->exporta_pdf(pdf));
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.read(4) == "%PDF");
    QCOMPARE(p.grid->filas_impresas(), impresas);

    QPointer<frmPrintPreview> vigilada = previa;
    previa->cmdCerrar->click();
    procesa_eventos();
    QVERIFY(!vigilada);
    QVERIFY(p.principal.isVisible());
}

void tst_operaciones_ver::sin_rejilla_activa_no_hace_nada() {
    grid_activo = nullptr;
    ver::seleccionar_todo();
    ver::invertir_seleccion();
    ver::guardar("X");
    ver::tabla();
    ver::vista_preliminar(nullptr);
    QVERIFY(e->mostrados().isEmpty());
    QVERIFY(!preview_abierta());
    // The loader closes itself at once.
    ver::cargar(nullptr);
}

QTEST_MAIN(tst_operaciones_ver)
#include "tst_operaciones_ver.moc"
