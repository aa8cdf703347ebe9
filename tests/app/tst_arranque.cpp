// Start-up, the company form and the main window, driven as a person would.
#include "app/MDIPrincipal.h"
#include "app/arranque.h"
#include "app/frmmenu.h"
#include "comun/entorno.h"
#include "companies/frmAltaempresa.h"
#include "data/declaraciones.h"

#include <QDateEdit>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Runs f on the company form as soon as it is shown modally.
void con_formulario(const std::function<void(frmAltaempresa *)> &f) {
    QTimer::singleShot(0, [f] {
        auto *form = qobject_cast<frmAltaempresa *>(QApplication::activeModalWidget());
        QVERIFY(form);
        f(form);
    });
}

void teclea(QLineEdit *campo, const QString &texto) {
    campo->setFocus();
    campo->selectAll();
    QTest::keyClicks(campo, texto);
}

void rellena(frmAltaempresa *f, const QString &nombre, const QString &cif) {
    QApplication::setActiveWindow(f);
    teclea(f->txtnombre, nombre);
    QTest::keyClick(f->txtnombre, Qt::Key_Tab); // Tab moves on and leaves the name as it is
    QCOMPARE(f->txtnombre->text(), nombre);
    QVERIFY(f->txtdireccion->hasFocus());
    teclea(f->txtcif, cif);
    teclea(f->txtdireccion, "C/ Mayor, 3");
    teclea(f->txtcp, "08901");
    teclea(f->txtpoblacion, "L'Hospitalet de Llobregat");
    teclea(f->txtprovincia, "Barcelona");
    teclea(f->txttelefono, "934000000");
}

int filas_indice(const QString &donde = {}) {
    bd::Conexion i;
    i.open(cadena_indice());
    return i.escalar("select count(*) from empresas" + (donde.isEmpty() ? QString() : " where " + donde)).toInt();
}

} // namespace

class tst_arranque : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void primer_arranque_crea_y_abre_la_empresa();
    void cancelar_en_el_primer_arranque_termina();
    void arranque_con_empresas();
    void indice_sin_empresa_abierta_pide_una();
    void segunda_empresa_y_rechazos();
    void rechazos_de_campos_data();
    void rechazos_de_campos();
    void fallo_a_medias_no_deja_nada();
    void edicion_cambia_solo_la_base_de_la_empresa();
    void salir_y_pantallas_cerradas();
    void config_ini();
};

void tst_arranque::primer_arranque_crea_y_abre_la_empresa() {
    Entorno e;
    MDIPrincipal p;
    bool visto = false;
    con_formulario([&](frmAltaempresa *f) {
        visto = true;
        QVERIFY(!p.mnuMantenimiento->isEnabled());
        QVERIFY(!p.mnuGestion->isEnabled());
        QVERIFY(!p.mnuHerramientas->isEnabled());
        QVERIFY(!p.mnuVer->isEnabled());
        QVERIFY(!p.panel_lateral());
        QCOMPARE(f->lbltitulo->text(), QString("  NUEVA EMPRESA"));
        QCOMPARE(f->txtcodigo->text(), QString("1"));
        QCOMPARE(f->DTejercicio->date().year(), QDate::currentDate().year());
        rellena(f, "Taller Perez", "B12345674");
        QTest::mouseClick(f->cmdaceptar, Qt::LeftButton);
    });
    QVERIFY(arranca(p));
    QVERIFY(visto);
    const QString anyo = QString::number(QDate::currentDate().year());
    const QString ruta = e.carpeta() + "Taller Perez/" + anyo + "/";
    QVERIFY(QFile::exists(ruta + "brisoltgestion.mdb"));
    QCOMPARE(ruta_empresa, ruta);
    QCOMPARE(p.windowTitle(), QString("Tornavel - TALLER PEREZ"));
    QVERIFY(p.panel_lateral() && p.panel_lateral()->isVisible());
    QCOMPARE(p.panel_lateral()->windowTitle(), QString("Menú General"));
    QVERIFY(p.mnuMantenimiento->isEnabled() && p.mnuGestion->isEnabled() && p.mnuHerramientas->isEnabled());
    QVERIFY(!p.mnuVer->isEnabled());
    QCOMPARE(filas_indice(), 1);
    QCOMPARE(filas_indice("abierta=true and nombre='Taller Perez' and ejercicio='" + anyo + "' and ruta=" + bd::comillas(ruta)), 1);
    // the template's rows and the company's details
    QCOMPARE(conexion.escalar("select count(*) from tipoiva").toInt(), 9);
    QCOMPARE(conexion.escalar("select count(*) from poblaciones").toInt(), 14608);
    QCOMPARE(conexion.escalar("select poblacion from empresas").toString(), QString("L'Hospitalet de Llobregat"));
    QCOMPARE(conexion.escalar("select cif from empresas").toString(), QString("B12345674"));
    // every report template of the program folder was copied
    QCOMPARE(QDir(ruta).entryList({"*.rpt"}), QDir(e.carpeta()).entryList({"*.rpt"}));
    QVERIFY(!programa_terminado());
}

void tst_arranque::cancelar_en_el_primer_arranque_termina() {
    Entorno e;
    MDIPrincipal p;
    con_formulario([](frmAltaempresa *f) { QTest::mouseClick(f->cmdcancelar, Qt::LeftButton); });
    QVERIFY(!arranca(p));
    QVERIFY(programa_terminado());
    QCOMPARE(filas_indice(), 0);
}

void tst_arranque::arranque_con_empresas() {
    Entorno e;
    e.crea_empresa("Bar Pepe", 2025);
    e.crea_empresa("Otra", 2026, false);
    conexion.close();
    MDIPrincipal p;
    QVERIFY(arranca(p));
    p.show();
    QCOMPARE(p.windowTitle(), QString("Tornavel 1.0.0 - BAR PEPE"));
    QVERIFY(ruta_empresa.endsWith("Bar Pepe/2025/"));
    QVERIFY(conexion.abierta());
    QVERIFY(!sin_empresas);
    QVERIFY(p.panel_lateral()->isVisible());
    QVERIFY(!p.mnuVer->isEnabled());
    auto *menu = p.panel_lateral()->findChild<frmmenu *>();
    QVERIFY(menu);
    QCOMPARE(menu->procesos()->lista()->count(), 6);
    QCOMPARE(menu->herramientas()->lista()->count(), 6);   // with "Registros de facturación"
    // the side pane's toggle
    QCOMPARE(p.actMostrarMenuLateral->text(), QString("Mostrar menú lateral"));
    p.actMostrarMenuLateral->trigger();
    QVERIFY(!p.panel_lateral()->isVisible());
    QVERIFY(!p.actMostrarMenuLateral->isChecked());
    p.actMostrarMenuLateral->trigger();
    QVERIFY(p.actMostrarMenuLateral->isChecked());
}

void tst_arranque::indice_sin_empresa_abierta_pide_una() {
    Entorno e;
    e.crea_empresa("Vieja", 2024);
    conexion.close();
    {
        bd::Conexion i;
        i.open(cadena_indice());
        i.execute("update empresas set abierta=false");
    }
    MDIPrincipal p;
    con_formulario([](frmAltaempresa *f) {
        QCOMPARE(f->txtcodigo->text(), QString("2"));
        rellena(f, "Nueva", "B87654323");
        QTest::mouseClick(f->cmdaceptar, Qt::LeftButton);
    });
    QVERIFY(arranca(p));
    QCOMPARE(filas_indice("abierta=true"), 1);
    QCOMPARE(filas_indice("abierta=true and nombre='Nueva'"), 1);
    QVERIFY(ruta_empresa.contains("Nueva/"));
}

void tst_arranque::segunda_empresa_y_rechazos() {
    Entorno e;
    const QString primera = e.crea_empresa("Primera", 2026);
    MDIPrincipal p;
    QVERIFY(arranca(p));
    const QString titulo = p.windowTitle();

    con_formulario([](frmAltaempresa *f) {
        f->DTejercicio->setDate(QDate(2026, 1, 1));
        rellena(f, "Segunda", "B11111119");
        QTest::mouseClick(f->cmdaceptar, Qt::LeftButton);
    });
    p.mnuNueva_Click();
    QCOMPARE(filas_indice("nombre='Segunda' and abierta=false"), 1);
    QCOMPARE(p.windowTitle(), titulo);
    QCOMPARE(ruta_empresa, primera);

    // the same name and year again
    e.olvida();
    con_formulario([](frmAltaempresa *f) {
        f->DTejercicio->setDate(QDate(2026, 6, 1));
        rellena(f, "Segunda", "B11111119");
        QTest::mouseClick(f->cmdaceptar, Qt::LeftButton);
        QVERIFY(f->isVisible()); // a refusal leaves the form open
        f->reject();
    });
    p.mnuNueva_Click();
    QCOMPARE(e.textos(), QStringList{"El ejercicio ya existe para esta empresa"});
    QCOMPARE(filas_indice("nombre='Segunda'"), 1);

    // same name, next year: the name folder is reused
    con_formulario([](frmAltaempresa *f) {
        f->DTejercicio->setDate(QDate(2027, 1, 1));
        rellena(f, "Segunda", "B11111119");
        QTest::mouseClick(f->cmdaceptar, Qt::LeftButton);
    });
    p.mnuNueva_Click();
    QVERIFY(QFile::exists(e.carpeta() + "Segunda/2027/brisoltgestion.mdb"));
    QCOMPARE(filas_indice("nombre='Segunda'"), 2);

    // a year folder left on disk without an index row
    QDir().mkpath(e.carpeta() + "Segunda/2028");
    e.olvida();
    con_formulario([](frmAltaempresa *f) {
        f->DTejercicio->setDate(QDate(2028, 1, 1));
        rellena(f, "Segunda", "B11111119");
        QTest::mouseClick(f->cmdaceptar, Qt::LeftButton);
        f->reject();
    });
    p.mnuNueva_Click();
    QCOMPARE(e.textos(), QStringList{"Empresa o ruta de la empresa ya existente"});
    QCOMPARE(filas_indice("ejercicio='2028'"), 0);
    QVERIFY(QDir(e.carpeta() + "Segunda/2028").exists()); // not ours to delete
}

void tst_arranque::rechazos_de_campos_data() {
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("cif");
    QTest::addColumn<QString>("mensaje");
    QTest::newRow("nombre vacio antes que el cif") << "   " << "B1" << "Debe darle un nombre a la empresa";
    QTest::newRow("cif de 8") << "Tienda" << "B1234567" << "Formato del CIF incorrecto";
    QTest::newRow("sube de carpeta") << ".." << "B12345674" << "El nombre de la empresa no puede contener barras ni ser \".\" o \"..\"";
    QTest::newRow("barra") << "a/b" << "B12345674" << "El nombre de la empresa no puede contener barras ni ser \".\" o \"..\"";
}

void tst_arranque::rechazos_de_campos() {
    QFETCH(QString, nombre);
    QFETCH(QString, cif);
    QFETCH(QString, mensaje);
    Entorno e;
    e.crea_empresa("Primera");
    modo_edicion = "AÑADIR";
    frmAltaempresa f;
    f.txtnombre->setText(nombre); // pasted text skips the key filter
    f.txtcif->setText(cif);
    f.cmdaceptar->click();
    QCOMPARE(e.textos(), QStringList{mensaje});
    QCOMPARE(filas_indice(), 1);
    QStringList carpetas = QDir(e.carpeta()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    carpetas.removeAll("ayuda");
    QCOMPARE(carpetas, QStringList{"Primera"});
}

void tst_arranque::fallo_a_medias_no_deja_nada() {
    Entorno e;
    e.crea_empresa("Primera");
    QFile::remove(e.carpeta() + "mantenimiento.mdb");
    modo_edicion = "AÑADIR";
    frmAltaempresa f;
    f.show();
    teclea(f.txtnombre, "Rota\\[]");
    QCOMPARE(f.txtnombre->text(), QString("Rota[]")); // the backslash does not pass the filter
    teclea(f.txtcif, "B12345674");
    f.cmdaceptar->click();
    QCOMPARE(e.mostrados().size(), 1);
    QVERIFY(e.mostrados()[0].texto.contains("mantenimiento.mdb"));
    QCOMPARE(filas_indice(), 1);
    QVERIFY(!QDir(e.carpeta() + "Rota[]").exists());
}

void tst_arranque::edicion_cambia_solo_la_base_de_la_empresa() {
    Entorno e;
    e.crea_empresa("Primera");
    modo_edicion = "MODIFICAR";
    codigo_seleccionado = "1";
    frmAltaempresa f;
    QCOMPARE(f.lbltitulo->text(), QString("  EDITAR EMPRESA"));
    QVERIFY(!f.DTejercicio->isEnabled());
    QCOMPARE(f.txtcodigo->text(), QString("1"));
    QCOMPARE(f.txtnombre->text(), QString("Primera"));
    QCOMPARE(f.txtcif->text(), QString("B12345678"));
    f.txtnombre->setText("Cambiada");
    f.txtdireccion->clear();
    f.txtcif->setText("B1234567");
    f.cmdaceptar->click();
    QCOMPARE(e.textos(), QStringList{"Formato del CIF incorrecto"});
    f.txtcif->setText("A99999997");
    f.cmdaceptar->click();
    QCOMPARE(conexion.escalar("select nombre from empresas").toString(), QString("Cambiada"));
    QVERIFY(conexion.escalar("select direccion from empresas").isNull());
    QCOMPARE(filas_indice("nombre='Primera'"), 1); // the index keeps its name
}

void tst_arranque::salir_y_pantallas_cerradas() {
    Entorno e;
    e.crea_empresa("Primera");
    conexion.close();
    MDIPrincipal p;
    QVERIFY(arranca(p));
    e.responde(mensajes::Respuesta::No);
    p.mnuSalir_Click();
    QVERIFY(!programa_terminado());
    QCOMPARE(e.mostrados().last().texto, QString("¿Desea salir de la aplicación?"));
    QCOMPARE(e.mostrados().last().titulo, QString("Cerrar aplicación"));

    e.olvida();
    QVERIFY(p.pantallas_cerradas("Cierre todas las pantallas antes de compactar la base de datos"));
    QVERIFY(e.mostrados().isEmpty());
    p.abre_hijo("frmprueba", [] { return new QLabel("hijo"); });
    p.abre_hijo("frmprueba", [] { return new QLabel("otra vez"); });
    QCOMPARE(p.area()->subWindowList().size(), 1); // brought to the front, not opened twice
    QVERIFY(!p.pantallas_cerradas("Cierre todas las pantallas antes de compactar la base de datos"));
    QCOMPARE(e.mostrados().last().titulo, QString("Cierre pantallas"));
    QCOMPARE(e.mostrados().last().texto, QString("Cierre todas las pantallas antes de compactar la base de datos"));
    p.cierra_hijos();
    QVERIFY(p.area()->subWindowList().isEmpty());

    p.close(); // the close box ends the program without a question
    QVERIFY(programa_terminado());
}

void tst_arranque::config_ini() {
    Entorno e;
    QFile::remove(e.carpeta() + "config.ini");
    lee_config();
    QCOMPARE(mostrar_ayuda, QString("1"));
    QFile f(e.carpeta() + "config.ini");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString(f.readAll()).trimmed(), QString("1"));
    f.close();
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("0\n");
    f.close();
    lee_config();
    QCOMPARE(mostrar_ayuda, QString("0"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString(f.readAll()).trimmed(), QString("0"));
}

QTEST_MAIN(tst_arranque)
#include "tst_arranque.moc"
