// The company list: switching and deleting company-years.
#include "app/MDIPrincipal.h"
#include "app/arranque.h"
#include "comun/entorno.h"
#include "companies/frmempresas.h"
#include "data/ajustes.h"
#include "data/declaraciones.h"
#include "data/servidor.h"
#include "views/rejilla.h"

#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QtTest>

namespace {
// Counts index rows matching a SQL fragment that is pasted after "where" as given, so callers pass
// ready SQL such as "abierta=true and nombre='Beta'", and "1=1" counts every row.
int filas_indice(const QString &donde) {
    bd::Conexion i;
    i.open(cadena_indice());
    return i.escalar("select count(*) from empresas where " + donde).toInt();
}

// The data of a company-year is still there: its file, or on a server its schema.
bool hay_datos(const QString &ruta) {
    // Off the server each company-year is a folder holding its own database file; on a server its
    // data is a schema named from the path, looked up through a connection to "public".
    if (!ajustes::en_servidor())
        return QFile::exists(ruta + "brisoltgestion.mdb");
    bd::Conexion cn;
    cn.open(bd::cadena_servidor("public"));
    return servidor::existe_esquema(cn, bd::esquema_para(ruta));
}

// Rows are numbered from 1; the first row whose name and year both match becomes the current and
// only selected row, which the tests then press buttons against; if none matches, the test fails.
void va_a(Rejilla *g, const QString &nombre, const QString &ejercicio) {
    for (int i = 1; i <= g->filas(); ++i)
        if (g->dato(i, "Nombre").toString() == nombre && g->dato(i, "ejercicio").toString() == ejercicio) {
            g->mueve_a(i);
            g->limpia_seleccion();
            g->selecciona(i);
            return;
        }
    QFAIL("no such row");
}
} // namespace

class tst_empresas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void abre_en_la_empresa_abierta();
    void cambiar_de_empresa();
    void borrar_otro_ejercicio();
    void borrar_rechazos_data();
    void borrar_rechazos();

private:
    std::unique_ptr<Entorno> e_;
    std::unique_ptr<MDIPrincipal> p_;
};

// Alfa 2025 is the first row in the index, so crea_empresa opens it despite false; Beta 2026 stays
// closed; Alfa 2026 with true clears the other flags and is left as the one open company. The
// window is started only after these three rows exist.
void tst_empresas::init() {
    e_ = std::make_unique<Entorno>();
    e_->crea_empresa("Alfa", 2025, false);
    e_->crea_empresa("Beta", 2026, false);
    e_->crea_empresa("Alfa", 2026, true);
    p_ = std::make_unique<MDIPrincipal>();
    QVERIFY(arranca(*p_));
}

// The window goes before the environment, whose destructor closes the shared connection and, on a
// server, drops the fixture's database.
void tst_empresas::cleanup() {
    p_.reset();
    e_.reset();
}

void tst_empresas::abre_en_la_empresa_abierta() {
    p_->mnuSeleccionar_Click();
    auto *l = qobject_cast<frmempresas *>(p_->hijo("frmempresas"));
    QVERIFY(l);
    // Three rows, and the cursor starts on the open company-year that init left, Alfa 2026.
    QCOMPARE(l->GridEx->filas(), 3);
    QCOMPARE(l->GridEx->valor("Nombre").toString(), QString("Alfa"));
    QCOMPARE(l->GridEx->valor("ejercicio").toString(), QString("2026"));
    QVERIFY(l->GridEx->valor("abierta").toBool());
}

void tst_empresas::cambiar_de_empresa() {
    // A client window is opened first, so that switching can be seen closing every child window.
    p_->mnuClientes_Click();
    p_->mnuSeleccionar_Click();
    auto *l = qobject_cast<frmempresas *>(p_->hijo("frmempresas"));
    va_a(l->GridEx, "Beta", "2026");
    l->pulsa("seleccionar");
    procesa_eventos();
    QCOMPARE(filas_indice("abierta=true"), 1);
    QCOMPARE(filas_indice("abierta=true and nombre='Beta'"), 1);
    QCOMPARE(p_->windowTitle(), QString("Tornavel - BETA"));
    QVERIFY(p_->area()->subWindowList().isEmpty());
    QVERIFY(ruta_empresa.endsWith("Beta/2026/"));
    // The global connection now points at Beta's own database, whose empresas table holds the
    // single row crea_empresa wrote.
    QCOMPARE(conexion.escalar("select nombre from empresas").toString(), QString("Beta"));
    // the one already open: the same steps, the windows close again
    p_->mnuSeleccionar_Click();
    l = qobject_cast<frmempresas *>(p_->hijo("frmempresas"));
    QCOMPARE(l->GridEx->valor("Nombre").toString(), QString("Beta"));
    l->pulsa("seleccionar");
    procesa_eventos();
    QVERIFY(p_->area()->subWindowList().isEmpty());
    QCOMPARE(filas_indice("abierta=true and nombre='Beta'"), 1);
}

void tst_empresas::borrar_otro_ejercicio() {
    p_->mnuSeleccionar_Click();
    auto *l = qobject_cast<frmempresas *>(p_->hijo("frmempresas"));
    va_a(l->GridEx, "Alfa", "2025");
    // One answer is queued for each of the two confirmations borrar asks, taken in order: the
    // general question, then the directory warning.
    e_->responde(mensajes::Respuesta::Si);
    e_->responde(mensajes::Respuesta::Si);
    l->pulsa("borrar");
    QCOMPARE(e_->mostrados().size(), 2);
    QCOMPARE(e_->mostrados()[0].texto, QString("¿Desea borrar la empresa seleccionada y todos sus datos relacionados?"));
    QVERIFY(e_->mostrados()[1].texto.startsWith("ATENCION:\nSe va a proceder a eliminar el directorio '"));
    QVERIFY(!QDir(e_->carpeta() + "Alfa/2025").exists());
    QVERIFY(QDir(e_->carpeta() + "Alfa/2026").exists());
    QVERIFY(!hay_datos(e_->carpeta() + "Alfa/2025/"));
    QVERIFY(hay_datos(e_->carpeta() + "Alfa/2026/"));
    QCOMPARE(filas_indice("ejercicio='2025'"), 0);
    QCOMPARE(l->GridEx->filas(), 2);
}

void tst_empresas::borrar_rechazos_data() {
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("ejercicio");
    QTest::addColumn<QString>("ruta_editada");     // replaces the row's ruta when not empty
    QTest::addColumn<QList<int>>("respuestas");    // 1 Si, 0 No
    QTest::addColumn<QString>("ultimo_mensaje");
    // Answers not queued come back as Aceptar; "la abierta" queues none because the open company
    // is refused before any question, and "ruta de otra" uses '@' to point Beta's row at Alfa
    // 2025's folder.
    QTest::newRow("la abierta") << "Alfa" << "2026" << "" << QList<int>{} << "No se puede borrar la empresa activa";
    QTest::newRow("no a la primera") << "Beta" << "2026" << "" << QList<int>{0}
                                     << "¿Desea borrar la empresa seleccionada y todos sus datos relacionados?";
    QTest::newRow("no a la segunda") << "Beta" << "2026" << "" << QList<int>{1, 0} << "ATENCION:";
    QTest::newRow("ruta fuera") << "Beta" << "2026" << "/tmp/" << QList<int>{1, 1}
                                << "La ruta de esta empresa no es su carpeta dentro de la carpeta de datos:";
    QTest::newRow("ruta de otra") << "Beta" << "2026" << "@Alfa/2025/" << QList<int>{1, 1}
                                  << "La ruta de esta empresa no es su carpeta dentro de la carpeta de datos:";
}

void tst_empresas::borrar_rechazos() {
    QFETCH(QString, nombre);
    QFETCH(QString, ejercicio);
    QFETCH(QString, ruta_editada);
    QFETCH(QList<int>, respuestas);
    QFETCH(QString, ultimo_mensaje);
    // A '@' prefix stands for the data folder, so "@Alfa/2025/" becomes the real path of another
    // company-year; the index row is edited before the list is opened.
    if (!ruta_editada.isEmpty()) {
        if (ruta_editada.startsWith('@'))
            ruta_editada = e_->carpeta() + ruta_editada.mid(1);
        bd::Conexion i;
        i.open(cadena_indice());
        i.execute("update empresas set ruta=? where nombre=? and ejercicio=?", {ruta_editada, nombre, ejercicio});
    }
    p_->mnuSeleccionar_Click();
    auto *l = qobject_cast<frmempresas *>(p_->hijo("frmempresas"));
    va_a(l->GridEx, nombre, ejercicio);
    for (int r : respuestas)
        e_->responde(r ? mensajes::Respuesta::Si : mensajes::Respuesta::No);
    l->pulsa("borrar");
    // Only the last message is checked, by its start, and it is printed when it does not match.
    QVERIFY2(e_->textos().last().startsWith(ultimo_mensaje), qPrintable(e_->textos().last()));
    // After any refusal all three index rows remain and every company-year keeps its data.
    QCOMPARE(filas_indice("1=1"), 3);
    for (const char *c : {"Alfa/2025", "Alfa/2026", "Beta/2026"})
        QVERIFY(hay_datos(e_->carpeta() + c + "/"));
}

QTEST_MAIN(tst_empresas)
#include "tst_empresas.moc"
