// Opening the next fiscal year: what the new year carries over, what it leaves behind,
// and that a refused or failed run leaves no trace.
#include "app/MDIPrincipal.h"
#include "comun/entorno.h"
#include "comun/registros_prueba.h"
#include "data/servidor.h"
#include "companies/frmcierre.h"
#include "companies/frmempresas.h"
#include "data/declaraciones.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QtTest>

namespace {

// Parties, invoices, lines and the due items of the cases that matter.
void llena(bd::Conexion &cn) {
    cn.execute("insert into generales (Codgeneral, Nombre, NIF, tipo) values (1, 'Cliente Uno', 'A1', 'cliente'), "
               "(2, 'Proveedor Dos', 'B2', 'proveedor')");
    cn.execute("insert into facturas (Idfactura, Numfactura, Codgeneral, Fecha, Tipo, Total) values "
               "(1, 'R-1', 2, '2026-03-01', 'recibida', 100), (2, 'R-2', 2, '2026-04-01', 'recibida', 100), "
               "(4, 'R-4', 2, '2026-05-01', 'recibida', 100), (5, 'E-1', 1, '2026-05-02', 'emitida', 50)");
    cn.execute("insert into emision_facturas (idfactura, numfactura, codgeneral, fecha, total, idfactura1) values "
               "(1, 'E-1', 1, '2026-05-02', 50, 5)");
    cn.execute("insert into lineasfac (idfactura, linea, Descripcion, precio, cantidad, total) values "
               "(1, 1, 'Trabajo', 25, 1, 25), (1, 2, 'Material', 25, 1, 25)");
    const QString due = "insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura, codgeneral, cantidad, "
                        "asiento) values (?, ?, ?, ?, ?, ?, ?)";
    // paid in full in two payments whose sum as doubles is 100.30000000000001
    cn.execute(due, {1, 1, "F", "recibida", 2, 100.3, QVariant()});
    cn.execute(due, {1, 1, "P", "recibida", 2, 60.1, 1});
    cn.execute(due, {1, 1, "P", "recibida", 2, 40.2, 1});
    // paid 40 of 100
    cn.execute(due, {2, 1, "F", "recibida", 2, 100.0, QVariant()});
    cn.execute(due, {2, 1, "P", "recibida", 2, 40.0, 1});
    // the issued invoice 1 shares its number with the received one above, but nothing is paid of it
    cn.execute(due, {1, 1, "F", "emitida", 1, 50.0, QVariant()});
    // paid more than due
    cn.execute(due, {4, 2, "F", "recibida", 2, 100.0, QVariant()});
    cn.execute(due, {4, 2, "P", "recibida", 2, 120.0, 1});
}

int cuenta(bd::Conexion &cn, const QString &tabla) {
    return cn.escalar("select count(*) from " + tabla).toInt();
}

QByteArray huella(const QString &fichero) {
    QFile f(fichero);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Three billing records of the open company, the first one answered by the agency.
void registros_uno_enviado() {
    for (int n = 1; n <= 3; ++n)
        QVERIFY(registra_en_transaccion(alta_de_prueba(n)));
    const QString huella = conexion.escalar("select huella from registros_facturacion where numero = 1").toString();
    conexion.execute("insert into envios_registros (numero, huella, estado, momento) values (1, ?, 'aceptado', "
                     "'2026-12-01T10:00:00')",
                     {huella});
}

// Every kind of due item the opening tells apart, issued and received, and billing records
// with an answer of the agency.
void llena_casos(bd::Conexion &cn) {
    llena(cn);
    const QString due = "insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura, codgeneral, cantidad, "
                        "asiento, descripcion) values (?, ?, ?, ?, ?, ?, ?, ?)";
    // issued: paid in full in one payment, its second due item unpaid
    cn.execute(due, {2, 1, "F", "emitida", 1, 121.0, QVariant(), "Vencimiento 1"});
    cn.execute(due, {2, 1, "P", "emitida", 1, 121.0, 2026, "Cobro"});
    cn.execute(due, {2, 2, "F", "emitida", 1, 121.0, QVariant(), "Vencimiento 2"});
    // issued: three payments adding up to the amount only in cents
    cn.execute(due, {3, 1, "F", "emitida", 1, 100.0, 2026, "Vencimiento 1"});
    for (double c : {33.33, 33.33, 33.34})
        cn.execute(due, {3, 1, "P", "emitida", 1, c, 2026, "Cobro"});
    // issued: part paid, and one cent short
    cn.execute(due, {4, 1, "F", "emitida", 1, 200.0, QVariant(), "Vencimiento 1"});
    cn.execute(due, {4, 1, "P", "emitida", 1, 50.0, 2026, "Cobro"});
    cn.execute(due, {5, 1, "F", "emitida", 1, 80.0, QVariant(), "Vencimiento 1"});
    cn.execute(due, {5, 1, "P", "emitida", 1, 79.99, 2026, "Cobro"});
    // received: an item of nothing and no payment (nothing left to pay) beside one part paid
    cn.execute(due, {6, 1, "F", "recibida", 2, 0.0, QVariant(), "Vencimiento 1"});
    cn.execute(due, {6, 2, "F", "recibida", 2, 30.0, QVariant(), "Vencimiento 2"});
    cn.execute(due, {6, 2, "P", "recibida", 2, 10.0, 2026, "Pago"});
    registros_uno_enviado();
}

// The rows of a table as texts, columns joined, in a fixed order.
QStringList filas(bd::Conexion &cn, const QString &tabla) {
    QSqlQuery q(cn.db());
    if (!q.exec("select * from " + tabla))
        qFatal("%s", qPrintable(tabla + ": " + q.lastError().text()));
    QStringList r;
    while (q.next()) {
        QStringList v;
        for (int i = 0; i < q.record().count(); ++i)
            v << (q.isNull(i) ? QString("∅") : q.value(i).toString());
        r << v.join('|');
    }
    r.sort();
    return r;
}

QStringList tablas(bd::Conexion &cn) {
    QSqlQuery q(cn.db());
    q.exec(cn.motor() == bd::Motor::PostgreSQL
               ? "select table_name from information_schema.tables where table_schema = current_schema() "
                 "and table_type = 'BASE TABLE'"
               : "select name from sqlite_master where type = 'table' and name not like 'sqlite%'");
    QStringList r;
    while (q.next())
        r << q.value(0).toString().toLower();
    r.sort();
    return r;
}

// What the new year keeps of the due items, worked out here row by row: an item paid in
// full (its payments added up in cents) goes with its payments; the rest stays, entered
// in the new year.
QStringList pendientes_que_quedan(bd::Conexion &vieja, int anyo) {
    struct Fila {
        QString clave, tipo, texto;
        Importe cantidad;
    };
    QList<Fila> todas;
    QSqlQuery q(vieja.db());
    q.exec("select * from pagos_pendientes");
    QHash<QString, Importe> pagado;
    QList<Fila> leidas;
    while (q.next()) {
        Fila f{q.value("idfactura").toString() + "/" + q.value("idorden").toString() + "/" +
                   q.value("tipofactura").toString(),
               q.value("tipo").toString(), {}, Importe::desde_variant(q.value("cantidad"))};
        QStringList v;
        for (int i = 0; i < q.record().count(); ++i)
            v << (q.record().fieldName(i).compare("asiento", Qt::CaseInsensitive) == 0 ? QString::number(anyo)
                  : q.isNull(i) ? QString("∅") : q.value(i).toString());
        f.texto = v.join('|');
        if (f.tipo == "P")
            pagado[f.clave] = pagado.value(f.clave) + f.cantidad;
        leidas << f;
    }
    const auto saldada = [&](const Fila &f) { return f.tipo == "F" && pagado.value(f.clave) == f.cantidad; };
    QSet<QString> saldadas;
    for (const Fila &f : leidas)
        if (saldada(f))
            saldadas.insert(f.clave);
    QStringList r;
    for (const Fila &f : leidas)
        if (!saldada(f) && !(f.tipo == "P" && saldadas.contains(f.clave)))
            r << f.texto;
    r.sort();
    return r;
}

QStringList restos_temporales(const QString &carpeta_nombre) {
    return QDir(carpeta_nombre).entryList({".apertura-*"}, QDir::Dirs | QDir::Hidden);
}

} // namespace

class tst_cierre : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void abre_el_ejercicio_siguiente();
    void segunda_apertura_rechazada();
    void sin_empresa_abierta_no_se_puede();
    void un_paso_fallido_no_deja_medio_ejercicio();
    void desde_el_menu_cierra_y_reabre_la_conexion();
    void nombre_con_mayusculas_y_restos_de_una_apertura_cortada();
    void el_nuevo_ejercicio_tabla_por_tabla();
    void avisa_de_los_registros_sin_enviar();
};

void tst_cierre::abre_el_ejercicio_siguiente() {
    Entorno e;
    QFile::copy(CARPETA_FUENTES "/CMakeLists.txt", e.carpeta() + "facturas.rpt");
    QFile::copy(CARPETA_FUENTES "/CMakeLists.txt", e.carpeta() + "empresas.rpt");
    const QString ruta = e.crea_empresa("Acme", 2026);
    llena(conexion);
    const int tipos = cuenta(conexion, "tipoiva"), formas = cuenta(conexion, "formas_pago"),
              pueblos = cuenta(conexion, "poblaciones");
    conexion.close();

    frmcierre f;
    QCOMPARE(f.lblempresa->text(), QString("ACME"));
    QCOMPARE(f.lblejercicio->text(), QString("2027"));
    QCOMPARE(f.lblactual->text(), QString("2026"));
    QVERIFY(f.bprog->isHidden());
    QTest::mouseClick(f.cmdaceptar, Qt::LeftButton);

    QVERIFY2(e.textos().isEmpty(), qPrintable(e.textos().join(" | ")));
    QCOMPARE(f.lblstatus->text(), QString("NUEVO EJERCICIO '2027' CREADO CON ÉXITO."));
    QVERIFY(!f.cmdaceptar->isEnabled());
    QCOMPARE(f.cmdcancelar->text(), QString("Cerrar"));
    const int plantillas = QDir(e.carpeta()).entryList({"*.rpt"}, QDir::Files).size();
    QCOMPARE(f.bprog->maximum(), plantillas + 1);
    QCOMPARE(f.bprog->value(), plantillas + 1);

    const QString nueva = e.carpeta() + "Acme/2027/";
    QVERIFY(QFile::exists(nueva + "facturas.rpt"));
    QVERIFY(QFile::exists(nueva + "empresas.rpt"));
    QVERIFY(restos_temporales(e.carpeta() + "Acme").isEmpty());

    bd::Conexion cn;
    cn.open(cadena_empresa(nueva));
    QCOMPARE(cuenta(cn, "facturas"), 0);
    QCOMPARE(cuenta(cn, "emision_facturas"), 0);
    QCOMPARE(cuenta(cn, "lineasfac"), 0);
    QCOMPARE(cuenta(cn, "generales"), 2);
    QCOMPARE(cuenta(cn, "tipoiva"), tipos);
    QCOMPARE(cuenta(cn, "formas_pago"), formas);
    QCOMPARE(cuenta(cn, "poblaciones"), pueblos);
    QCOMPARE(cn.escalar("select nombre from empresas").toString(), QString("Acme"));

    // what stays: (idfactura, idorden, tipo, tipofactura, cantidad)
    QStringList quedan;
    bd::Recordset rs("select * from pagos_pendientes order by tipofactura, idfactura, tipo", cn, bd::Cursor::SoloAvance);
    for (; !rs.EOF_(); rs.MoveNext()) {
        quedan << QString("%1/%2 %3 %4 %5")
                      .arg(rs.texto("idfactura"), rs.texto("idorden"), rs.texto("tipo"), rs.texto("tipofactura"))
                      .arg(Importe::desde_variant(rs.valor("cantidad")).texto());
        QCOMPARE(rs.valor("asiento").toInt(), 2027);
    }
    QCOMPARE(quedan, QStringList({"1/1 F emitida 50", "2/1 F recibida 100", "2/1 P recibida 40",
                                  "4/2 F recibida 100", "4/2 P recibida 120"}));

    // the old year is untouched
    cn.open(cadena_empresa(ruta));
    QCOMPARE(cuenta(cn, "facturas"), 4);
    QCOMPARE(cuenta(cn, "lineasfac"), 2);
    QCOMPARE(cuenta(cn, "pagos_pendientes"), 8);
    QCOMPARE(cn.escalar("select count(*) from pagos_pendientes where asiento = 2027").toInt(), 0);

    cn.open(cadena_indice());
    QCOMPARE(cuenta(cn, "empresas"), 2);
    bd::Recordset fila("select * from empresas where ejercicio = '2027'", cn, bd::Cursor::SoloAvance);
    QVERIFY(!fila.EOF_());
    QCOMPARE(fila.valor("Idempresa").toInt(), 2);
    QCOMPARE(fila.texto("Nombre"), QString("Acme"));
    QCOMPARE(fila.texto("ruta"), nueva);
    QCOMPARE(fila.valor("abierta").toInt(), 0);
    QCOMPARE(cn.escalar("select ruta from empresas where abierta = true").toString(), ruta);
}

void tst_cierre::segunda_apertura_rechazada() {
    Entorno e;
    e.crea_empresa("Acme", 2026);
    llena(conexion);
    conexion.close();
    {
        frmcierre f;
        QTest::mouseClick(f.cmdaceptar, Qt::LeftButton);
        QVERIFY(e.textos().isEmpty());
    }
    const QString nueva = e.carpeta() + "Acme/2027/";
    const QByteArray antes = huella(nueva + "brisoltgestion.mdb");

    frmcierre f;
    QTest::mouseClick(f.cmdaceptar, Qt::LeftButton);
    QCOMPARE(e.textos(), QStringList{"Esta Empresa ya ha sido cerrada, si desea volver a cerrar\n"
                                     "el ejercicio debe borrar el directorio de la empresa:\n" +
                                     QDir::toNativeSeparators(nueva)});
    QCOMPARE(e.mostrados().first().titulo, QString("Error en el cierre"));
    QCOMPARE(e.mostrados().first().icono, mensajes::Icono::Error);
    QVERIFY(f.cmdaceptar->isEnabled());
    QCOMPARE(huella(nueva + "brisoltgestion.mdb"), antes);
    QVERIFY(restos_temporales(e.carpeta() + "Acme").isEmpty());
    bd::Conexion indice;
    indice.open(cadena_indice());
    QCOMPARE(cuenta(indice, "empresas"), 2);
}

void tst_cierre::sin_empresa_abierta_no_se_puede() {
    Entorno e;
    e.crea_empresa("Acme", 2026);
    conexion.close();
    {
        bd::Conexion indice;
        indice.open(cadena_indice());
        indice.execute("update empresas set abierta=false");
    }
    frmcierre f;
    QCOMPARE(e.textos(), QStringList{"No Hay ninguna empresa abierta"});
    QCOMPARE(e.mostrados().first().titulo, QString("Error"));
    QVERIFY(!f.cmdaceptar->isEnabled());
}

void tst_cierre::un_paso_fallido_no_deja_medio_ejercicio() {
    if (Entorno::en_servidor())
        QSKIP("el fallo se provoca con un disparador de SQLite; en el servidor la apertura es una sola transacción");
    Entorno e;
    const QString ruta = e.crea_empresa("Acme", 2026);
    llena(conexion);
    // the invoice lines can no longer be cleared in the copy: the run fails half-way
    conexion.execute("drop table lineasfac");
    conexion.close();

    frmcierre f;
    QTest::mouseClick(f.cmdaceptar, Qt::LeftButton);
    QCOMPARE(e.mostrados().size(), 1);
    QVERIFY(e.textos().first().startsWith("No se ha podido abrir el nuevo ejercicio"));
    QCOMPARE(e.mostrados().first().titulo, QString("Error en el cierre"));
    QVERIFY(f.cmdaceptar->isEnabled());
    QVERIFY(!QFileInfo::exists(e.carpeta() + "Acme/2027"));
    QVERIFY(restos_temporales(e.carpeta() + "Acme").isEmpty());
    bd::Conexion cn;
    cn.open(cadena_indice());
    QCOMPARE(cuenta(cn, "empresas"), 1);
    cn.open(cadena_empresa(ruta));
    QCOMPARE(cuenta(cn, "facturas"), 4);
}

void tst_cierre::desde_el_menu_cierra_y_reabre_la_conexion() {
    Entorno e;
    MDIPrincipal principal;
    const QString ruta = e.crea_empresa("Acme", 2026);
    bool conexion_cerrada = false;
    // the screen is modal: a timer works it once it is shown
    QTimer reloj;
    QObject::connect(&reloj, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<frmcierre *>(w); f && f->isVisible()) {
                reloj.stop();
                conexion_cerrada = !conexion.abierta();
                QTest::mouseClick(f->cmdaceptar, Qt::LeftButton);
                QTest::mouseClick(f->cmdcancelar, Qt::LeftButton);
            }
    });
    reloj.start(10);
    principal.mnuApertura_Click();

    QVERIFY(conexion_cerrada);
    QCOMPARE(e.textos(), QStringList{"Pulse una tecla para continuar"});
    QCOMPARE(e.mostrados().first().titulo, QString("Cierre de ejercicio"));
    QVERIFY(conexion.abierta());
    if (Entorno::en_servidor()) {
        QVERIFY(servidor::existe_esquema(conexion, bd::esquema_para(e.carpeta() + "Acme/2027/")));
        QCOMPARE(conexion.esquema(), bd::esquema_para(ruta));
    } else {
        QVERIFY(QFile::exists(e.carpeta() + "Acme/2027/brisoltgestion.mdb"));
        QCOMPARE(conexion.fichero(), ruta + "brisoltgestion.mdb");
    }
    QCOMPARE(conexion.escalar("select nombre from empresas").toString(), QString("Acme"));
}

// A company spelt in mixed case keeps its spelling in the new year's index row, so that the
// year can be deleted again from the company list; the working folder of an opening killed
// halfway is cleared by the next one.
void tst_cierre::nombre_con_mayusculas_y_restos_de_una_apertura_cortada() {
    Entorno e;
    e.crea_empresa("Brisolt Gestion", 2026);
    conexion.close();
    const QString resto = e.carpeta() + "Brisolt Gestion/.apertura-Ab12Cd";
    QVERIFY(QDir().mkpath(resto));
    QFile(resto + "/brisoltgestion.mdb").open(QIODevice::WriteOnly);

    frmcierre f;
    QTest::mouseClick(f.cmdaceptar, Qt::LeftButton);
    QVERIFY2(e.textos().isEmpty(), qPrintable(e.textos().join(" | ")));
    QVERIFY(restos_temporales(e.carpeta() + "Brisolt Gestion").isEmpty());

    bd::Conexion cn;
    cn.open(cadena_indice());
    bd::Recordset fila("select * from empresas where ejercicio = '2027'", cn, bd::Cursor::SoloAvance);
    QVERIFY(!fila.EOF_());
    QCOMPARE(fila.texto("Nombre"), QString("Brisolt Gestion"));
    // the company list accepts the row's folder as the one it may delete
    QCOMPARE(carpeta_borrable(fila.texto("ruta"), fila.texto("Nombre"), fila.texto("ejercicio")),
             QDir::cleanPath(e.carpeta() + "Brisolt Gestion/2027"));
}

// Each table of the new year against what the old one held: the same rows where nothing is
// cleared, no invoices or billing records, the due items worked out row by row, the chain's
// last link, and the numbering counters and schema version of the old file.
void tst_cierre::el_nuevo_ejercicio_tabla_por_tabla() {
    Entorno e;
    const QString ruta = e.crea_empresa("Acme", 2026);
    llena_casos(conexion);
    conexion.close();
    frmcierre f;
    QTest::mouseClick(f.cmdaceptar, Qt::LeftButton);
    QCOMPARE(f.lblstatus->text(), QString("NUEVO EJERCICIO '2027' CREADO CON ÉXITO."));

    bd::Conexion vieja, nueva;
    vieja.open(cadena_empresa(ruta));
    nueva.open(cadena_empresa(e.carpeta() + "Acme/2027/"));
    QCOMPARE(tablas(nueva), tablas(vieja));
    const QStringList vacias{"facturas", "emision_facturas", "lineasfac", "registros_facturacion",
                             "registros_desglose", "registros_destinatarios", "registros_referencias"};
    const registros::Registro ultimo = *registros::ultimo(vieja, "B12345678");
    int comparadas = 0;
    for (const QString &t : tablas(vieja)) {
        QStringList esperadas;
        if (vacias.contains(t))
            esperadas = {};
        else if (t == "pagos_pendientes")
            esperadas = pendientes_que_quedan(vieja, 2027);
        else if (t == "registros_cadena_previa")
            esperadas = {QStringList{"B12345678", ultimo.alta.id.num_serie, registros::fecha_aeat(ultimo.alta.id.fecha),
                                     ultimo.huella}
                             .join('|')};
        else
            esperadas = filas(vieja, t);
        const QStringList quedan = filas(nueva, t);
        if (quedan != esperadas)
            QFAIL(qPrintable(QString("%1:\n  quedan    %2\n  esperadas %3")
                                 .arg(t, quedan.join("\n            "), esperadas.join("\n            "))));
        ++comparadas;
    }
    QVERIFY(comparadas >= 15);
    // the fixture reaches every case: paid in full, part paid, unpaid, of both kinds
    QCOMPARE(filas(nueva, "pagos_pendientes").size(), 12);
    QCOMPARE(filas(vieja, "pagos_pendientes").size(), 22);
    QVERIFY(!filas(nueva, "envios_registros").isEmpty());
    if (!Entorno::en_servidor()) {
        QCOMPARE(filas(nueva, "sqlite_sequence"), filas(vieja, "sqlite_sequence"));
        QCOMPARE(nueva.escalar("pragma user_version").toInt(), vieja.escalar("pragma user_version").toInt());
        QCOMPARE(nueva.escalar("pragma integrity_check").toString(), QString("ok"));
        const QString esquema = "(select type, name, tbl_name, sql from sqlite_master)";
        QCOMPARE(filas(nueva, esquema), filas(vieja, esquema));
    }
    // the new year's first record chains on from the old year's last
    nueva.close();
    conexion.open(cadena_empresa(e.carpeta() + "Acme/2027/"));
    const std::optional<registros::Registro> primero = registra_en_transaccion(alta_de_prueba(40));
    QVERIFY(primero);
    QCOMPARE(primero->anterior.huella, ultimo.huella);
    QVERIFY(registros::comprueba_cadena(conexion).integra());
}

// Billing records of the closed year not yet sent stay in its database: the opening says how many.
void tst_cierre::avisa_de_los_registros_sin_enviar() {
    Entorno e;
    e.crea_empresa("Acme", 2026);
    registros_uno_enviado();
    conexion.close();
    frmcierre f;
    QTest::mouseClick(f.cmdaceptar, Qt::LeftButton);
    QCOMPARE(e.textos(), QStringList{"Quedan 2 registros de facturación del ejercicio 2026 sin enviar a la AEAT. Se "
                                     "guardan en ese ejercicio y se enviarán antes que los del nuevo, también con el "
                                     "nuevo ejercicio abierto."});
    QCOMPARE(e.mostrados().first().icono, mensajes::Icono::Informacion);
    QCOMPARE(f.lblstatus->text(), QString("NUEVO EJERCICIO '2027' CREADO CON ÉXITO."));
}

QTEST_MAIN(tst_cierre)
#include "tst_cierre.moc"
