// The grid-view dialogs: each opens showing the grid's current state, changes
// the grid only on "Aceptar", and "Cancelar" leaves it as it was.
#include "comun/entorno.h"
#include "data/declaraciones.h"
#include "views/frmCardView.h"
#include "views/frmGroupBy.h"
#include "views/frmShowfields.h"
#include "views/frmSort.h"
#include "views/frmTableview.h"
#include "views/frmcargar.h"
#include "views/rejilla.h"
#include "views/selector_fuente.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

namespace {

void disena(Rejilla &g) {
    conexion.execute("delete from tipoiva");
    conexion.execute("insert into tipoiva (idtipo, Descripcion, Iva, Tipo) values "
                     "(1,'General',21,'repercutido'), (2,'Reducido',10,'repercutido'), (3,'Super',4,'soportado')");
    g.agrega_columna("idtipo", "Codigo", "idtipo");
    g.agrega_columna("Descripcion", "Descripcion", "Descripcion");
    g.agrega_columna("Iva", "Porcentaje", "Iva");
    g.agrega_columna("Tipo", "Tipo", "Tipo");
    g.fija_cadena_conexion(cadena_conexion);
    g.fija_origen("select * from tipoiva");
    g.reenlaza();
}

QStringList textos(const QComboBox *c) {
    QStringList r;
    for (int i = 0; i < c->count(); ++i)
        r << c->itemText(i);
    return r;
}

QStringList textos(const QListWidget *l) {
    QStringList r;
    for (int i = 0; i < l->count(); ++i)
        r << l->item(i)->text();
    return r;
}

// Answers the next modal dialog once it is open.
template <typename T>
void al_abrirse(std::function<void(T *)> accion) {
    QTimer::singleShot(0, [accion] {
        T *d = qobject_cast<T *>(QApplication::activeModalWidget());
        QVERIFY2(d, "no se abrio el dialogo esperado");
        accion(d);
    });
}

} // namespace

class tst_dialogos_rejilla : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void ordenar_muestra_estado_y_cancelar_no_cambia();
    void ordenar_niveles_en_cascada_y_aceptar();
    void agrupar_muestra_estado_y_aplica();
    void mostrar_campos_mueve_y_aplica();
    void formato_tabla();
    void formato_tarjetas();
    void cargar_consulta();

private:
    std::unique_ptr<Entorno> e;
};

void tst_dialogos_rejilla::init() {
    e = std::make_unique<Entorno>();
    e->crea_empresa("Prueba");
}

void tst_dialogos_rejilla::cleanup() { e.reset(); }

void tst_dialogos_rejilla::ordenar_muestra_estado_y_cancelar_no_cambia() {
    Rejilla g;
    disena(g);
    g.fija_orden({{2, Orden::Descendente}, {1, Orden::Ascendente}});
    frmSort d(&g);
    QCOMPARE(d.windowTitle(), QString("Ordenar"));
    QCOMPARE(textos(d.cmbColumna[0]), (QStringList{"(Ninguno)", "Codigo", "Descripcion", "Porcentaje", "Tipo"}));
    QCOMPARE(d.cmbColumna[0]->currentText(), QString("Porcentaje"));
    QVERIFY(d.optDescendente[0]->isChecked());
    QCOMPARE(d.cmbColumna[1]->currentText(), QString("Descripcion"));
    QVERIFY(d.optAscendente[1]->isChecked());
    QVERIFY(d.cmbColumna[2]->isEnabled());
    QCOMPARE(d.cmbColumna[2]->currentText(), QString("(Ninguno)"));
    QVERIFY(!d.optAscendente[2]->isEnabled());
    QVERIFY(!d.cmbColumna[3]->isEnabled());

    d.cmbColumna[0]->setCurrentIndex(4);
    d.optDescendente[0]->setChecked(true);
    d.cmdCancelar->click();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(g.orden(), (QList<ClaveOrden>{{2, Orden::Descendente}, {1, Orden::Ascendente}}));
}

void tst_dialogos_rejilla::ordenar_niveles_en_cascada_y_aceptar() {
    Rejilla g;
    disena(g);
    {
        frmSort d(&g);
        QCOMPARE(d.cmbColumna[0]->currentText(), QString("(Ninguno)"));
        QVERIFY(!d.cmbColumna[1]->isEnabled());
        for (int n = 0; n < 4; ++n) {
            d.cmbColumna[n]->setCurrentIndex(n + 1);
            QVERIFY(d.optAscendente[n]->isEnabled());
            QVERIFY(d.optAscendente[n]->isChecked());
        }
        d.optDescendente[3]->setChecked(true);
        // Clearing level 2 clears levels 3 and 4.
        d.cmbColumna[1]->setCurrentIndex(0);
        QCOMPARE(d.cmbColumna[2]->currentText(), QString("(Ninguno)"));
        QCOMPARE(d.cmbColumna[3]->currentText(), QString("(Ninguno)"));
        QVERIFY(!d.cmbColumna[2]->isEnabled());
        QVERIFY(!d.optDescendente[1]->isEnabled());
        d.cmbColumna[1]->setCurrentIndex(3);
        d.optDescendente[1]->setChecked(true);
        d.cmdAceptar->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }
    QCOMPARE(g.orden(), (QList<ClaveOrden>{{0, Orden::Ascendente}, {2, Orden::Descendente}}));

    // "Aceptar" without changes leaves the sort untouched; "Limpiar" clears every level.
    QSignalSpy reordenada(g.modelo(), &QAbstractItemModel::modelReset);
    {
        frmSort d(&g);
        d.cmdAceptar->click();
    }
    QCOMPARE(reordenada.count(), 0);
    {
        frmSort d(&g);
        d.cmdLimpiar->click();
        QCOMPARE(d.cmbColumna[0]->currentText(), QString("(Ninguno)"));
        QVERIFY(!d.cmbColumna[1]->isEnabled());
        d.cmdAceptar->click();
    }
    QVERIFY(g.orden().isEmpty());
}

void tst_dialogos_rejilla::agrupar_muestra_estado_y_aplica() {
    Rejilla g;
    disena(g);
    g.columna("Descripcion").fija_agrupable(false);
    g.fija_grupos({{3, Orden::Descendente}});
    {
        frmGroupBy d(&g);
        QCOMPARE(d.windowTitle(), QString("Agrupar por"));
        QCOMPARE(textos(d.cmbColumna[0]), (QStringList{"(Ninguno)", "Codigo", "Porcentaje", "Tipo"}));
        QCOMPARE(d.cmbColumna[0]->currentText(), QString("Tipo"));
        QVERIFY(d.optDescendente[0]->isChecked());
        QCOMPARE(textos(d.cmbExpandir), (QStringList{"Todo Expandido", "Todo Agrupado"}));
        QCOMPARE(d.cmbExpandir->currentText(), QString("Todo Expandido"));
        d.cmbColumna[1]->setCurrentIndex(2);
        d.cmdCancelar->click();
    }
    QCOMPARE(g.grupos(), (QList<ClaveOrden>{{3, Orden::Descendente}}));

    bool rehusar = true;
    connect(&g, &Rejilla::antes_de_agrupar, &g, [&](bool &cancelar) { cancelar = rehusar; });
    for (bool rehusa : {true, false}) {
        rehusar = rehusa;
        frmGroupBy d(&g);
        d.cmbColumna[0]->setCurrentIndex(1);
        d.cmbColumna[1]->setCurrentIndex(2);
        d.cmbExpandir->setCurrentIndex(1);
        d.cmdAceptar->click();
    }
    QCOMPARE(g.grupos(), (QList<ClaveOrden>{{0, Orden::Ascendente}, {2, Orden::Ascendente}}));
    auto *vista = qobject_cast<QTreeView *>(g.vista_tabla());
    QVERIFY(!vista->isExpanded(g.modelo()->index(0, 0)));
}

void tst_dialogos_rejilla::mostrar_campos_mueve_y_aplica() {
    Rejilla g;
    disena(g);
    g.columna("Iva").fija_visible(false);
    g.columna("Tipo").fija_posicion(1);
    {
        frmShowfields d(&g);
        QCOMPARE(d.windowTitle(), QString("Mostrar Campos."));
        QCOMPARE(textos(d.lstDisponibles), QStringList{"Porcentaje"});
        QCOMPARE(textos(d.lstMostrar), (QStringList{"Tipo", "Codigo", "Descripcion"}));
        QCOMPARE(d.lstMostrar->currentRow(), 0);
        QVERIFY(!d.cmdSubir->isEnabled());
        QVERIFY(d.cmdBajar->isEnabled());
        d.cmdAnadir->click();
        QCOMPARE(textos(d.lstMostrar), (QStringList{"Tipo", "Codigo", "Descripcion", "Porcentaje"}));
        QCOMPARE(d.lstMostrar->currentRow(), 3);
        QVERIFY(!d.cmdAnadir->isEnabled());
        QVERIFY(!d.cmdBajar->isEnabled());
        d.cmdSubir->click();
        QCOMPARE(textos(d.lstMostrar), (QStringList{"Tipo", "Codigo", "Porcentaje", "Descripcion"}));
        d.lstMostrar->setCurrentRow(0);
        d.cmdQuitar->click();
        QCOMPARE(textos(d.lstDisponibles), QStringList{"Tipo"});
        QCOMPARE(d.lstMostrar->currentRow(), 0);
        d.cmdCancelar->click();
    }
    QVERIFY(!g.columna("Iva").visible());
    QCOMPARE(g.columna("Tipo").posicion(), 1);
    {
        frmShowfields d(&g);
        d.lstMostrar->setCurrentRow(2);
        d.cmdQuitar->click();
        d.cmdAnadir->click();
        d.cmdAceptar->click();
    }
    QVERIFY(g.columna("Iva").visible());
    QVERIFY(!g.columna("Descripcion").visible());
    QCOMPARE(g.columna("Tipo").posicion(), 1);
    QCOMPARE(g.columna("idtipo").posicion(), 2);
    QCOMPARE(g.columna("Iva").posicion(), 3);
    {
        // Hiding every column is accepted.
        frmShowfields d(&g);
        while (d.lstMostrar->count() > 0)
            d.cmdQuitar->click();
        QVERIFY(!d.cmdQuitar->isEnabled());
        d.cmdAceptar->click();
    }
    for (int c = 0; c < g.columnas(); ++c)
        QVERIFY(!g.columna(c).visible());
}

void tst_dialogos_rejilla::formato_tabla() {
    Rejilla g;
    disena(g);
    QFont filas("DejaVu Sans", 9);
    g.fija_fuente_filas(filas);
    g.fija_color_filas(QColor(10, 20, 30));
    g.fija_lineas(EstiloLinea::SinLineas);
    g.fija_fondo_impar(QColor(250, 250, 250));
    g.fija_ajuste_automatico(true);
    g.fija_permite_editar(true);
    frmTableview d(&g);
    QCOMPARE(d.windowTitle(), QString("Formato de la Tabla"));
    QCOMPARE(d.lblFuenteFilas->text(), QString("9 pt. DejaVu Sans"));
    QCOMPARE(d.lblFuenteFilas->font().family(), QString("DejaVu Sans"));
    QCOMPARE(d.lblFuenteFilas->palette().color(QPalette::WindowText), QColor(10, 20, 30));
    QCOMPARE(d.cmbLineas->currentText(), QString("Sin Líneas"));
    QCOMPARE(textos(d.cmbLineas), (QStringList{"Sin Líneas", "Punteado", "Guiones", "Sólido"}));
    QCOMPARE(d.picImpar->color(), QColor(250, 250, 250));
    QVERIFY(d.chkAjuste->isChecked());

    // The font dialog: cancelling keeps everything; accepting shows the new font.
    al_abrirse<DialogoFuente>([](DialogoFuente *f) {
        f->fija_fuente(QFont("DejaVu Sans", 20));
        f->reject();
    });
    d.cmdFuenteFilas->click();
    QCOMPARE(d.lblFuenteFilas->text(), QString("9 pt. DejaVu Sans"));
    al_abrirse<DialogoFuente>([](DialogoFuente *f) {
        QCOMPARE(f->fuente().pointSize(), 9);
        f->fija_fuente(QFont("DejaVu Sans", 14));
        f->fija_color(QColor(200, 0, 0));
        f->accept();
    });
    d.cmdFuenteFilas->click();
    QCOMPARE(d.lblFuenteFilas->text(), QString("14 pt. DejaVu Sans"));
    al_abrirse<QColorDialog>([](QColorDialog *c) {
        QCOMPARE(c->windowTitle(), QString("Color linea par"));
        c->setCurrentColor(QColor(1, 2, 3));
        c->accept();
    });
    d.picPar->click();
    QCOMPARE(d.picPar->color(), QColor(1, 2, 3));
    d.cmbLineas->setCurrentIndex(2);
    d.chkAjuste->setChecked(false);

    // Cancelar leaves the grid as it was.
    {
        frmTableview otra(&g);
        otra.cmbLineas->setCurrentIndex(3);
        otra.cmdCancelar->click();
    }
    QCOMPARE(g.lineas(), EstiloLinea::SinLineas);
    QCOMPARE(g.fuente_filas().pointSize(), 9);

    d.cmdAceptar->click();
    QCOMPARE(g.fuente_filas().pointSize(), 14);
    QCOMPARE(g.color_filas(), QColor(200, 0, 0));
    QCOMPARE(g.fondo_par(), QColor(1, 2, 3));
    QCOMPARE(g.fondo_impar(), QColor(250, 250, 250));
    QCOMPARE(g.lineas(), EstiloLinea::Guiones);
    QVERIFY(!g.ajuste_automatico());
    QVERIFY(g.permite_editar());
}

void tst_dialogos_rejilla::formato_tarjetas() {
    Rejilla g;
    disena(g);
    g.fija_vista(VistaRejilla::Tarjetas);
    g.fija_ancho_tarjeta(280);
    {
        frmCardView d(&g);
        QCOMPARE(d.windowTitle(), QString("Formato de las Tarjetas"));
        QCOMPARE(d.txtAncho->text(), QString("280"));
        d.txtAncho->setText("300");
        d.cmdCancelar->click();
    }
    QCOMPARE(g.ancho_tarjeta(), 280);
    {
        frmCardView d(&g);
        d.txtAncho->setText("abc");
        d.cmdAceptar->click();
    }
    QCOMPARE(g.ancho_tarjeta(), 280);
    {
        frmCardView d(&g);
        d.txtAncho->clear();
        QTest::keyClicks(d.txtAncho, "3x50");
        QCOMPARE(d.txtAncho->text(), QString("350"));
        al_abrirse<DialogoFuente>([](DialogoFuente *f) {
            f->fija_fuente(QFont("DejaVu Sans", 16));
            f->accept();
        });
        d.cmdFuenteCabecera->click();
        d.cmdAceptar->click();
    }
    QCOMPARE(g.ancho_tarjeta(), 350);
    QCOMPARE(g.fuente_cabecera_tarjeta().pointSize(), 16);
    g.resize(700, 400);
    g.show();
    QVERIFY(!g.grab().isNull());
    QCOMPARE(g.vista_tarjetas()->model()->rowCount(), 3);
    QCOMPARE(g.vista_tarjetas()->model()->index(0, 0).data().toString(), QString("1"));
}

void tst_dialogos_rejilla::cargar_consulta() {
    Rejilla g;
    disena(g);
    g.fija_orden({{2, Orden::Descendente}});
    QVERIFY(g.guarda_diseno(ruta_empresa + "MANTENIMIENTO DE PROVEEDORES_ventas.ini"));
    QVERIFY(g.guarda_diseno(ruta_empresa + "MANTENIMIENTO DE CLIENTES_otra.ini"));
    QFile(ruta_empresa + "MANTENIMIENTO DE PROVEEDORES_notas.txt").open(QIODevice::WriteOnly);
    g.limpia_orden();

    frmcargar d(&g, ruta_empresa, "MANTENIMIENTO DE PROVEEDORES");
    QCOMPARE(d.windowTitle(), QString("Cargar Consulta"));
    QCOMPARE(textos(d.filList), QStringList{"MANTENIMIENTO DE PROVEEDORES_ventas.ini"});
    d.cmdSeleccionar->click();   // nothing selected: nothing happens
    QVERIFY(g.orden().isEmpty());
    d.filList->setCurrentRow(0);
    d.cmdSeleccionar->click();
    QCOMPARE(g.orden(), (QList<ClaveOrden>{{2, Orden::Descendente}}));
    QVERIFY(!d.isVisible() || d.result() == 0);

    // Without an active grid the dialog does not stay open.
    frmcargar vacio(nullptr, ruta_empresa, "MANTENIMIENTO DE PROVEEDORES");
    vacio.muestra();
    QVERIFY(!vacio.isVisible());
}

QTEST_MAIN(tst_dialogos_rejilla)
#include "tst_dialogos_rejilla.moc"
