// Compaction of the open company's database: every row kept, the database usable
// afterwards, and the old file left in place when anything goes wrong.
#include "app/MDIPrincipal.h"
#include "app/frmcompactar.h"
#include "comun/entorno.h"
#include "data/declaraciones.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

const QStringList tablas{"empresas", "generales", "facturas", "emision_facturas", "lineasfac", "tipoiva",
                         "formas_pago", "pagos_pendientes", "provincias", "poblaciones"};

QMap<QString, int> cuentas(bd::Conexion &cn) {
    QMap<QString, int> r;
    for (const QString &t : tablas)
        r[t] = cn.escalar("select count(*) from " + t).toInt();
    return r;
}

void llena(bd::Conexion &cn) {
    bd::Transaccion t(cn);
    for (int i = 1; i <= 3000; ++i)
        cn.execute("insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura, cantidad, descripcion) "
                   "values (?, 1, 'F', 'recibida', ?, ?)",
                   {i, 10.5 + i, QString("%1º Pago de la factura A-%1 con un texto largo para ocupar sitio").arg(i)});
    cn.execute("insert into generales (Codgeneral, Nombre, tipo) values (1, 'Ana', 'cliente')");
    cn.execute("delete from pagos_pendientes where idfactura > 1000");
    t.confirma();
}

QByteArray lee(const QString &fichero) {
    QFile f(fichero);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The window is modal: a timer works it once it is shown.
void al_abrirse(QTimer &reloj, const std::function<void(frmcompactar *)> &trabajo) {
    QObject::connect(&reloj, &QTimer::timeout, [&reloj, trabajo] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<frmcompactar *>(w); f && f->isVisible()) {
                reloj.stop();
                trabajo(f);
            }
    });
    reloj.start(10);
}

} // namespace

class tst_compactar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void conserva_las_filas_y_deja_la_base_usable();
    void un_temporal_que_sobro_no_estorba();
    void un_error_deja_la_base_antigua();
    void nombre_temporal();
};

void tst_compactar::conserva_las_filas_y_deja_la_base_usable() {
    Entorno e;
    MDIPrincipal principal;
    const QString ruta = e.crea_empresa("Acme", 2026);
    llena(conexion);
    const auto antes = cuentas(conexion);
    const qint64 tamano = QFileInfo(ruta + "brisoltgestion.mdb").size();

    QString info, cancelar;
    bool aceptar_oculto = false;
    QTimer reloj;
    al_abrirse(reloj, [&](frmcompactar *f) {
        QCOMPARE(f->windowTitle(), QString("Compactar"));
        QTest::mouseClick(f->cmdaceptar, Qt::LeftButton);
        info = f->lblinfo->text();
        cancelar = f->cmdcancelar->text();
        aceptar_oculto = f->cmdaceptar->isHidden();
        QTest::mouseClick(f->cmdcancelar, Qt::LeftButton);
    });
    principal.mnuCompactar_Click();

    QVERIFY2(e.textos().isEmpty(), qPrintable(e.textos().join(" | ")));
    QCOMPARE(info, QString(" Base de datos compactada."));
    QCOMPARE(cancelar, QString("Cerrar"));
    QVERIFY(aceptar_oculto);
    QVERIFY(conexion.abierta());
    QCOMPARE(cuentas(conexion), antes);
    QVERIFY(QFileInfo(ruta + "brisoltgestion.mdb").size() < tamano);
    QCOMPARE(QDir(ruta).entryList({"DBT_*"}, QDir::Files), QStringList());
    conexion.execute("insert into generales (Codgeneral, Nombre, tipo) values (2, 'Luis', 'proveedor')");
    QCOMPARE(conexion.escalar("select count(*) from generales").toInt(), 2);
    QVERIFY(bd::integra(ruta + "brisoltgestion.mdb"));
}

void tst_compactar::un_temporal_que_sobro_no_estorba() {
    Entorno e;
    const QString ruta = e.crea_empresa("Acme", 2026);
    llena(conexion);
    const auto antes = cuentas(conexion);
    // leftovers of an earlier hour with the names the next seconds will use
    const QTime ahora = QTime::currentTime();
    for (int s = 0; s < 30; ++s) {
        QFile f(ruta + frmcompactar::nombre_temporal(ahora.addSecs(s)));
        f.open(QIODevice::WriteOnly);
        f.write("resto de una compactacion anterior");
    }
    frmcompactar f;
    QTest::mouseClick(f.cmdaceptar, Qt::LeftButton);
    QVERIFY2(e.textos().isEmpty(), qPrintable(e.textos().join(" | ")));
    QCOMPARE(f.lblinfo->text(), QString(" Base de datos compactada."));
    QCOMPARE(cuentas(conexion), antes);
}

void tst_compactar::un_error_deja_la_base_antigua() {
    Entorno e;
    const QString ruta = e.crea_empresa("Acme", 2026);
    conexion.close();
    const QByteArray danada(8192, 'x');
    {
        QFile f(ruta + "brisoltgestion.mdb");
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(danada);
    }
    frmcompactar f;
    QTest::mouseClick(f.cmdaceptar, Qt::LeftButton);
    QCOMPARE(e.mostrados().size(), 1);
    QVERIFY(e.textos().first().startsWith("Error al compactar la base de datos:\n"));
    QCOMPARE(e.mostrados().first().titulo, QString("Error al compactar la base de datos"));
    QCOMPARE(e.mostrados().first().icono, mensajes::Icono::Exclamacion);
    QCOMPARE(f.lblinfo->text(), QString(" *** Error al compactar la base de datos ***"));
    QVERIFY(!f.cmdaceptar->isHidden());
    QCOMPARE(lee(ruta + "brisoltgestion.mdb"), danada);
    QCOMPARE(QDir(ruta).entryList({"DBT_*"}, QDir::Files), QStringList());
    QVERIFY(conexion.abierta());
}

void tst_compactar::nombre_temporal() {
    QCOMPARE(frmcompactar::nombre_temporal(QTime(7, 7, 42)), QString("DBT_0742.mdb"));
    QCOMPARE(frmcompactar::nombre_temporal(QTime(19, 0, 5)), QString("DBT_0005.mdb"));
}

QTEST_MAIN(tst_compactar)
#include "tst_compactar.moc"
