// Several desks on one PostgreSQL server: invoices saved at the same moment by separate
// processes, the same invoice edited from two desks, and a company file copied to the server.
// These need the server (the _pg run inside pg_virtualenv): a company file on a shared
// folder is not meant for several desks at once, so the file run skips them.
#include "comun/emitida_prueba.h"
#include "comun/entorno.h"
#include "data/ajustes.h"
#include "data/declaraciones.h"
#include "data/servidor.h"
#include "generador.h"
#include "registros/registro.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {

std::unique_ptr<QProcess> arranca_puesto(const Entorno &e, const QString &ruta, const QStringList &args) {
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->start(PUESTO, QStringList{e.carpeta(), ruta} + args);
    if (!p->waitForStarted())
        qFatal("no arranca el puesto");
    return p;
}

void crea_fichero(const QString &fichero) {
    QFile f(fichero);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

// One text per table out of a query of the test's own, so that both sides are read
// independently of the copy's code.
QString una_fila(QSqlDatabase db, const QString &sql) {
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    QStringList r;
    for (int i = 0; i < q.record().count(); ++i)
        r << q.value(i).toString();
    return r.join('|');
}

// Desks 200 and 300 started on the same thing and told to go once both are ready: one saves,
// the other is refused with a message holding rechazo. ganador: the desk that saved.
void uno_gana(const Entorno &e, const QString &ruta, const QString &modo, const QString &dato,
              const QString &rechazo, QString &ganador) {
    auto a = arranca_puesto(e, ruta, {modo, dato, "200"});
    auto b = arranca_puesto(e, ruta, {modo, dato, "300"});
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(ruta + "listo_200") && QFile::exists(ruta + "listo_300"),
                              qPrintable(a->readAllStandardOutput() + a->readAllStandardError() +
                                         b->readAllStandardOutput() + b->readAllStandardError()),
                              60000);
    crea_fichero(ruta + "adelante");
    QVERIFY(a->waitForFinished(60000));
    QVERIFY(b->waitForFinished(60000));
    const QString salida_a = QString::fromUtf8(a->readAllStandardOutput());
    const QString salida_b = QString::fromUtf8(b->readAllStandardOutput());
    QVERIFY2(a->exitStatus() == QProcess::NormalExit && b->exitStatus() == QProcess::NormalExit,
             qPrintable(salida_a + a->readAllStandardError() + salida_b + b->readAllStandardError()));
    QCOMPARE(QSet<int>({a->exitCode(), b->exitCode()}), QSet<int>({0, 3}));
    const QString dicho = a->exitCode() == 3 ? salida_a : salida_b;
    QVERIFY2(dicho.contains(rechazo), qPrintable(dicho));
    ganador = a->exitCode() == 0 ? "200" : "300";
}

} // namespace

class tst_servidor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cuatro_puestos_guardan_a_la_vez();
    void edicion_de_dos_puestos_se_detecta();
    void puestos_emiten_a_la_vez();
    void dos_puestos_con_la_misma_emitida_data();
    void dos_puestos_con_la_misma_emitida();
    void copia_al_servidor_conserva_filas_e_importes();
    void copia_fallida_no_deja_nada();
};

void tst_servidor::init() {
    if (!Entorno::en_servidor())
        QSKIP("varios puestos a la vez y la copia al servidor necesitan el servidor (prueba _pg)");
}

void tst_servidor::cuatro_puestos_guardan_a_la_vez() {
    Entorno e;
    const QString ruta = e.crea_empresa("TALLER");
    conexion.execute("insert into generales (Codgeneral, Nombre, NIF, tipo) values (1, 'Suministros Norte SL', "
                     "'B11111111', 'proveedor')");
    std::vector<std::unique_ptr<QProcess>> puestos;
    for (int i = 1; i <= 4; ++i)
        puestos.push_back(arranca_puesto(e, ruta, {"alta", "250", QString::number(i)}));
    crea_fichero(ruta + "adelante");

    QSet<qint64> ids;
    qint64 centimos = 0;
    for (auto &p : puestos) {
        QVERIFY(p->waitForFinished(240000));
        const QString salida = QString::fromUtf8(p->readAllStandardOutput());
        QString fallos = QString::fromUtf8(p->readAllStandardError());
        for (const QString &l : salida.split('\n'))
            if (!l.startsWith("GUARDADA"))
                fallos += l + '\n';
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, qPrintable(fallos));
        for (const QString &l : salida.split('\n', Qt::SkipEmptyParts)) {
            const QStringList c = l.split(' ');
            QCOMPARE(c.value(0), QString("GUARDADA"));
            ids.insert(c.value(1).toLongLong());
            centimos += c.value(2).toLongLong();
        }
    }
    QCOMPARE(ids.size(), 1000);
    QCOMPARE(conexion.escalar("select count(*) from facturas").toInt(), 1000);
    QCOMPARE(conexion.escalar("select count(distinct idfactura) from facturas").toInt(), 1000);
    QCOMPARE(conexion.escalar("select min(idfactura) from facturas").toInt(), 1);
    QCOMPARE(conexion.escalar("select max(idfactura) from facturas").toInt(), 1000);
    // every invoice has its two due items, and they add up to its total
    QCOMPARE(conexion.escalar("select count(*) from facturas f where (select count(*) from pagos_pendientes p where "
                              "p.idfactura = f.idfactura and p.tipo = 'F' and p.tipofactura = 'recibida') <> 2")
                 .toInt(),
             0);
    QCOMPARE(conexion.escalar("select count(*) from facturas f where f.total <> (select sum(cantidad) from "
                              "pagos_pendientes p where p.idfactura = f.idfactura and p.tipo = 'F')")
                 .toInt(),
             0);
    QCOMPARE(qRound64(conexion.escalar("select sum(total) * 100 from facturas").toDouble()), centimos);
    QCOMPARE(conexion.escalar("select count(*) from pagos_pendientes").toInt(), 2000);
}

void tst_servidor::edicion_de_dos_puestos_se_detecta() {
    Entorno e;
    const QString ruta = e.crea_empresa("TALLER");
    conexion.execute("insert into generales (Codgeneral, Nombre, NIF, tipo) values (1, 'Suministros Norte SL', "
                     "'B11111111', 'proveedor')");
    conexion.execute("insert into facturas (Idfactura, Numfactura, Codgeneral, Fecha, Tipo, Baseimp, Idtipoiva, IVA, "
                     "Total, idpago, Asiento, cuenta) values (1, 'R-1', 1, '2026-03-10', 'recibida', 100, 6, 21, 121, "
                     "1, 1, 0)");
    conexion.execute("insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura, codgeneral, fecha, "
                     "vencimiento, cantidad) values (1, 1, 'F', 'recibida', 1, '2026-03-10', '2026-03-10', 121)");
    // one desk saves; the other is told, and writes nothing
    QString desk;
    uno_gana(e, ruta, "edita", "1", "Otro puesto ha cambiado o borrado esta factura", desk);
    if (QTest::currentTestFailed())
        return;
    const int ganador = desk.toInt();
    QCOMPARE(conexion.escalar("select total from facturas where idfactura = 1").toDouble(), double(ganador));
    QCOMPARE(conexion.escalar("select sum(cantidad) from pagos_pendientes where idfactura = 1 and tipo = 'F'").toDouble(),
             double(ganador));
}

namespace {

void alta_cliente() {
    conexion.execute("insert into generales (Codgeneral, Nombre, NIF, tipo) values (1, 'Talleres Sur SA', "
                     "'A11111111', 'cliente')");
}

// What a desk printed, its lines of one kind.
QStringList lineas(const QString &salida, const QString &clase) {
    QStringList r;
    for (const QString &l : salida.split('\n', Qt::SkipEmptyParts))
        if (l.startsWith(clase))
            r << l;
    return r;
}

} // namespace

void tst_servidor::puestos_emiten_a_la_vez() {
    Entorno e;
    const QString ruta = e.crea_empresa("TALLER");
    alta_cliente();
    std::vector<std::unique_ptr<QProcess>> puestos;
    for (int i = 1; i <= 4; ++i)
        puestos.push_back(arranca_puesto(e, ruta, {"emite", "25", QString::number(i)}));
    crea_fichero(ruta + "adelante");

    QSet<qint64> ids;
    QStringList numeros;
    qint64 centimos = 0;
    for (auto &p : puestos) {
        QVERIFY(p->waitForFinished(120000));
        const QString salida = QString::fromUtf8(p->readAllStandardOutput());
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                 qPrintable(salida + p->readAllStandardError()));
        for (const QString &l : lineas(salida, "EMITIDA")) {
            const QStringList c = l.split(' ');
            ids.insert(c.value(1).toLongLong());
            numeros << c.value(2);
            centimos += c.value(3).toLongLong();
        }
    }
    // every desk's every invoice saved, each with an id and a number of its own, and the
    // numbers of the series follow on without a gap
    QCOMPARE(ids.size(), 100);
    numeros.sort();
    QStringList esperados;
    for (int i = 1; i <= 100; ++i)
        esperados << "A-" + QString::number(i).rightJustified(4, '0');
    QCOMPARE(numeros, esperados);
    QCOMPARE(conexion.escalar("select count(distinct numfactura) from emision_facturas").toInt(), 100);
    QCOMPARE(conexion.escalar("select count(*) from facturas where tipo = 'emitida'").toInt(), 100);
    QCOMPARE(conexion.escalar("select count(distinct idfactura) from lineasfac").toInt(), 100);
    QCOMPARE(qRound64(conexion.escalar("select sum(total) * 100 from emision_facturas").toDouble()), centimos);
    QCOMPARE(conexion.escalar("select count(*) from emision_facturas f where f.total <> (select sum(cantidad) from "
                              "pagos_pendientes p where p.idfactura = f.idfactura and p.tipo = 'F' and "
                              "p.tipofactura = 'emitida') or (select count(*) from pagos_pendientes p where "
                              "p.idfactura = f.idfactura and p.tipofactura = 'emitida') <> 2")
                 .toInt(),
             0);
    // one record per invoice, in the order the numbers were given, each chained to the one
    // before it: one first record, no two on the same link
    QCOMPARE(registros::cuenta(conexion), 100);
    const registros::Comprobacion c = registros::comprueba_cadena(conexion);
    QVERIFY2(c.integra(), qPrintable(c.texto()));
    QCOMPARE(conexion.escalar("select count(distinct anterior_huella) from registros_facturacion").toInt(), 100);
    QCOMPARE(conexion.escalar("select count(*) from registros_facturacion where anterior_huella = ''").toInt(), 1);
    QStringList en_cadena;
    for (const registros::Registro &r : registros::lee_desde(conexion))
        en_cadena << r.alta.id.num_serie;
    QCOMPARE(en_cadena, esperados);
}

void tst_servidor::dos_puestos_con_la_misma_emitida_data() {
    QTest::addColumn<QString>("modo");
    QTest::addColumn<QString>("rechazo");
    QTest::newRow("el mismo número tecleado") << "numera" << "El número de factura B-0001 ya está usado";
    QTest::newRow("anular la misma") << "anula" << "ya está anulada";
    QTest::newRow("editar la misma") << "edita_emitida" << "Otro puesto ha cambiado o borrado esta factura";
}

// Two desks at once on the same issued invoice: one succeeds, the other is told why and
// nothing of its save is left.
void tst_servidor::dos_puestos_con_la_misma_emitida() {
    QFETCH(QString, modo);
    QFETCH(QString, rechazo);
    Entorno e;
    const QString ruta = e.crea_empresa("TALLER");
    alta_cliente();
    // an invoice is edited only while the company keeps no billing records
    if (modo == "edita_emitida")
        registros::fija_modo_verifactu(conexion, false);
    QString dato = "B-0001";
    if (modo != "numera") {
        facturacion::FacturaEmitida f = emitida_de_prueba("A-0001", 80);
        facturacion::guarda(conexion, f);
        dato = QString::number(f.id);
    }
    QString ganador;
    uno_gana(e, ruta, modo, dato, rechazo, ganador);
    if (QTest::currentTestFailed())
        return;

    // one invoice, with its one line, VAT-book row and two due items
    QCOMPARE(conexion.escalar("select count(*) from emision_facturas").toInt(), 1);
    QCOMPARE(conexion.escalar("select count(*) from lineasfac").toInt(), 1);
    QCOMPARE(conexion.escalar("select count(*) from facturas").toInt(), 1);
    const int vencimientos = modo == "anula" ? 0 : 2;
    QCOMPARE(conexion.escalar("select count(*) from pagos_pendientes").toInt(), vencimientos);
    if (modo == "edita_emitida") {
        QCOMPARE(conexion.escalar("select numfactura from emision_facturas").toString(), "E-" + ganador);
        QCOMPARE(conexion.escalar("select numfactura from facturas").toString(), "E-" + ganador);
        QCOMPARE(registros::cuenta(conexion), 0);
        return;
    }
    // the alta, and for an annulment one annulment record, chained
    QCOMPARE(registros::cuenta(conexion), modo == "anula" ? 2 : 1);
    if (modo == "anula") {
        QCOMPARE(conexion.escalar("select anulada from emision_facturas").toInt(), 1);
        QCOMPARE(conexion.escalar("select motivo from registros_facturacion where tipo = 'anulacion'").toString(),
                 "Anulada desde el puesto " + ganador);
    }
    const registros::Comprobacion c = registros::comprueba_cadena(conexion);
    QVERIFY2(c.integra(), qPrintable(c.texto()));
}

void tst_servidor::copia_al_servidor_conserva_filas_e_importes() {
    Entorno e;
    // The generator writes a company file: the program folder speaks to files meanwhile.
    QSettings a(e.carpeta() + "ajustes.ini", QSettings::IniFormat);
    a.setValue("basedatos/motor", "sqlite");
    a.sync();
    OpcionesGenerador o;
    o.programa = e.carpeta();
    o.nombre = "MUDANZA";
    o.partes = 60;
    o.facturas = 600;
    o.abrir = false;
    const ResumenGenerador r = genera_empresa(o);
    a.setValue("basedatos/motor", "postgresql");
    a.sync();

    const QString esquema = bd::esquema_para(r.ruta);
    servidor::copia_fichero(r.ruta + "brisoltgestion.mdb", esquema, "MUDANZA", r.ruta, "2026");

    QSqlDatabase fichero = QSqlDatabase::addDatabase("QSQLITE", "fichero");
    fichero.setDatabaseName(r.ruta + "brisoltgestion.mdb");
    QVERIFY(fichero.open());
    QSqlDatabase pg = QSqlDatabase::addDatabase("QPSQL", "pg");
    pg.setDatabaseName(ajustes::servidor().basedatos);
    QVERIFY2(pg.open(), qPrintable(pg.lastError().text()));
    QSqlQuery(pg).exec("set search_path to " + esquema);
    // Rows, amounts in cents and keys of every table, read the same way on both sides.
    const QList<QPair<QString, QString>> tablas{
        {"facturas", "count(*), round(sum(total) * 100), round(sum(baseimp) * 100), round(sum(iva) * 100), sum(idfactura)"},
        {"emision_facturas", "count(*), round(sum(total) * 100), round(sum(total1) * 100), sum(idfactura)"},
        {"lineasfac", "count(*), round(sum(total) * 100), round(sum(precio) * 100), sum(idlinea), sum(linea)"},
        {"pagos_pendientes", "count(*), round(sum(cantidad) * 100), sum(idpendiente), sum(idorden)"},
        {"generales", "count(*), sum(codgeneral)"},
        {"poblaciones", "count(*), sum(idpoblacion)"},
        {"tipoiva", "count(*), sum(idtipo), sum(iva)"},
        {"formas_pago", "count(*), sum(idpago), sum(vencimiento1 + vencimiento2)"},
    };
    for (const auto &[tabla, cuentas] : tablas) {
        const QStringList de_fichero = una_fila(fichero, "select " + cuentas + " from " + tabla).split('|');
        const QStringList de_servidor = una_fila(pg, "select " + cuentas + " from " + tabla).split('|');
        for (int i = 0; i < de_fichero.size(); ++i)
            QCOMPARE(qRound64(de_servidor[i].toDouble()), qRound64(de_fichero[i].toDouble()));
    }
    QVERIFY(una_fila(fichero, "select count(*) from facturas").toInt() > 100);
    // every row the same, value by value: one line per row, in key order, compared whole
    for (const auto &[tabla, orden] : QList<QPair<QString, QString>>{{"facturas", "idfactura"}, {"pagos_pendientes", "idpendiente"}}) {
        const QString columnas = tabla == "facturas" ? "idfactura, numfactura, codgeneral, fecha, round(total * 100), round(iva * 100)"
                                                     : "idpendiente, idfactura, idorden, tipo, tipofactura, vencimiento, round(cantidad * 100)";
        QStringList de_fichero, de_servidor;
        QSqlQuery qf(fichero), qp(pg);
        QVERIFY(qf.exec("select " + columnas + " from " + tabla + " order by " + orden));
        QVERIFY(qp.exec("select " + columnas + " from " + tabla + " order by " + orden));
        while (qf.next()) {
            QStringList f;
            for (int i = 0; i < 6; ++i)
                f << (qf.value(i).typeId() == QMetaType::Double ? QString::number(qRound64(qf.value(i).toDouble()))
                                                                  : qf.value(i).toString());
            de_fichero << f.join(':');
        }
        while (qp.next()) {
            QStringList f;
            for (int i = 0; i < 6; ++i)
                f << (qp.value(i).typeId() == QMetaType::Double ? QString::number(qRound64(qp.value(i).toDouble()))
                      : qp.value(i).typeId() == QMetaType::QDate ? qp.value(i).toDate().toString("yyyy-MM-dd")
                                                                 : qp.value(i).toString());
            de_servidor << f.join(':');
        }
        QCOMPARE(de_servidor, de_fichero);
    }
    fichero.close();
    pg.close();
    fichero = pg = QSqlDatabase();
    QSqlDatabase::removeDatabase("fichero");
    QSqlDatabase::removeDatabase("pg");

    // registered in the server's index, not open, and opened as any company
    bd::Conexion indice;
    indice.open(cadena_indice());
    QCOMPARE(indice.escalar("select count(*) from empresas where nombre = 'MUDANZA' and abierta = 0 and ruta = ?", {r.ruta})
                 .toInt(),
             1);
    bd::Conexion copia;
    copia.open(cadena_empresa(r.ruta));
    QCOMPARE(copia.escalar("select count(*) from facturas").toInt(), r.recibidas + r.filas_iva);
    // automatic keys go on after the copied ones
    copia.execute("insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura) values (1, 9, 'P', 'recibida')");
    QVERIFY(copia.ultimo_id() > 0);
    // a second copy of the same company-year is refused and changes nothing
    QVERIFY_THROWS_EXCEPTION(bd::ErrorBD, servidor::copia_fichero(r.ruta + "brisoltgestion.mdb", esquema, "MUDANZA",
                                                                  r.ruta, "2026"));
    QCOMPARE(indice.escalar("select count(*) from empresas where nombre = 'MUDANZA'").toInt(), 1);
}

void tst_servidor::copia_fallida_no_deja_nada() {
    Entorno e;
    const QString ruta = e.carpeta() + "ROTA/2026/";
    QDir().mkpath(ruta);
    QFile::copy(e.carpeta() + "mantenimiento.mdb", ruta + "brisoltgestion.mdb");
    {
        bd::Conexion f;
        f.open(bd::cadena_para(ruta + "brisoltgestion.mdb"));
        f.execute("insert into facturas (Idfactura, Numfactura, Fecha, Total) values (1, 'A', '2026-01-01', 10)");
        // a date no server accepts, as a damaged file may hold
        f.execute("insert into facturas (Idfactura, Numfactura, Fecha, Total) values (2, 'B', 'ayer', 10)");
    }
    const QString esquema = bd::esquema_para(ruta);
    QVERIFY_THROWS_EXCEPTION(bd::ErrorBD,
                             servidor::copia_fichero(ruta + "brisoltgestion.mdb", esquema, "ROTA", ruta, "2026"));
    bd::Conexion indice;
    indice.open(cadena_indice());
    QVERIFY(!servidor::existe_esquema(indice, esquema));
    QCOMPARE(indice.escalar("select count(*) from empresas").toInt(), 0);
}

QTEST_MAIN(tst_servidor)
#include "tst_servidor.moc"
