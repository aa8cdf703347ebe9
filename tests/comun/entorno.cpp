/*
 * Builds a throwaway test environment: each Entorno copies the built program into a temporary
 * folder used as both program and data folder and, when TORNAVEL_PRUEBAS_PG is set, gives it its
 * own PostgreSQL database cloned from a shared template. It resets the program's global connection
 * and company state, then answers messages from a queue of canned replies while the program's log
 * records what was shown. crea_empresa adds company-years to the index and may open one; the
 * destructor closes the connection and drops the database. Free helpers restore environment
 * variables, flush deferred deletions and make inserts fail through a trigger.
 */
#include "comun/entorno.h"

#include "data/ajustes.h"
#include "data/declaraciones.h"
#include "data/servidor.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {
// Copies every file below origen, keeping its relative path, and skips executables and paths
// starting with "tornavel".
void copia_carpeta(const QString &origen, const QString &destino) {
    QDir().mkpath(destino);
    QDirIterator it(origen, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString rel = QDir(origen).relativeFilePath(f);
        if (rel.startsWith("tornavel") || QFileInfo(f).isExecutable())
            continue;
        QDir().mkpath(QFileInfo(destino + "/" + rel).path());
        QFile::copy(f, destino + "/" + rel);
    }
}
// A statement on the environment's maintenance database (PGDATABASE), outside any company;
// one session for the whole run, so that a lock taken stays until it is given back.
void en_mantenimiento(const QString &sql) {
    const QString nombre = "entorno_mantenimiento";
    QSqlDatabase db = QSqlDatabase::contains(nombre) ? QSqlDatabase::database(nombre)
                                                     : QSqlDatabase::addDatabase("QPSQL", nombre);
    // Opened once and reused; the QPSQL connection sets no host or database name, so these come
    // from the libpq environment. Any failure stops the run through qFatal.
    if (!db.isOpen() && !db.open())
        qFatal("No se puede conectar con el servidor de pruebas: %s", qPrintable(db.lastError().text()));
    QSqlQuery q(db);
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}
} // namespace

bool Entorno::en_servidor() { return !qEnvironmentVariableIsEmpty("TORNAVEL_PRUEBAS_PG"); }

void Entorno::falla_al_insertar(const QString &tabla, const QString &cuando) {
    // For example, cuando "NEW.x > 0" gives " WHEN (NEW.x > 0)"; an empty cuando makes every
    // insert on the table fail with 'disco lleno'.
    const QString condicion = cuando.isEmpty() ? QString() : " WHEN (" + cuando + ")";
    if (conexion.motor() == bd::Motor::PostgreSQL)
        conexion.ejecuta_guion("CREATE OR REPLACE FUNCTION falla() RETURNS trigger LANGUAGE plpgsql AS "
                               "$$ BEGIN RAISE EXCEPTION 'disco lleno'; END $$; "
                               "CREATE TRIGGER falla BEFORE INSERT ON " + tabla + " FOR EACH ROW" + condicion +
                               " EXECUTE FUNCTION falla();");
    else
        conexion.ejecuta_guion("CREATE TRIGGER falla BEFORE INSERT ON " + tabla + condicion +
                               " BEGIN SELECT RAISE(ABORT, 'disco lleno'); END;");
}

void Entorno::quita_fallo(const QString &tabla) {
    // A PostgreSQL trigger belongs to its table, so dropping it needs the table name; the other
    // engine drops the trigger by its name alone.
    conexion.ejecuta_guion(conexion.motor() == bd::Motor::PostgreSQL ? "DROP TRIGGER falla ON " + tabla + ";"
                                                                     : QString("DROP TRIGGER falla;"));
}

Entorno::Entorno() : dir_(std::make_unique<QTemporaryDir>()) {
    copia_carpeta(CARPETA_PROGRAMA_CONSTRUIDA, dir_->path());
    ajustes::fija_carpeta_programa(dir_->path());
    ajustes::fija_carpeta_datos({}); // the copy holds an index: it is its own data folder
    if (en_servidor()) {
        static int n = 0;
        // Unique per process and fixture; for example, the second Entorno in process 1234 gets
        // tv_1234_2.
        basedatos_ = QString("tv_%1_%2").arg(QCoreApplication::applicationPid()).arg(++n);
        QSettings a(carpeta() + "ajustes.ini", QSettings::IniFormat);
        a.setValue("basedatos/motor", "postgresql");
        a.sync();
        // The server prepared once per cluster (extensions, index, template with its 14,608
        // towns) and copied by the server for every fixture.
        en_mantenimiento("SELECT pg_advisory_lock(4711)");
        // While the advisory lock is held, only one process checks for tv_modelo and builds it;
        // the others wait, then just copy it.
        const bool hay_modelo = [] {
            QSqlDatabase db = QSqlDatabase::database("entorno_mantenimiento");
            QSqlQuery q(db);
            return q.exec("select 1 from pg_database where datname = 'tv_modelo'") && q.next();
        }();
        if (!hay_modelo) {
            en_mantenimiento("CREATE DATABASE tv_modelo");
            // The settings name tv_modelo while the template is prepared, and the fixture's own
            // database once it has been copied.
            a.setValue("basedatos/basedatos", "tv_modelo");
            a.sync();
            servidor::prepara(carpeta() + "mantenimiento.mdb");
        }
        en_mantenimiento("CREATE DATABASE " + basedatos_ + " TEMPLATE tv_modelo");
        en_mantenimiento("SELECT pg_advisory_unlock(4711)");
        a.setValue("basedatos/basedatos", basedatos_);
        a.sync();
    }
    // The program's globals are reset so nothing leaks from an earlier fixture: no waiting, no
    // open company and no logged messages.
    espera_ms_por_segundo = 0;
    conexion.close();
    ruta_empresa.clear();
    cadena_conexion.clear();
    sin_empresas = false;
    mensajes::limpia_registro();
    mensajes::fija_contestador([this](const mensajes::Mensaje &) {
        // Queued answers are given in the order responde added them; once the queue is empty,
        // every message gets Aceptar.
        if (respuestas_.empty()) {
            mensajes::Contestacion c;
            c.respuesta = mensajes::Respuesta::Aceptar;
            return c;
        }
        mensajes::Contestacion c = respuestas_.front();
        respuestas_.pop_front();
        return c;
    });
}

Entorno::~Entorno() {
    conexion.close();
    // The answerer captures this, so it is removed before the object goes. basedatos_ is set only
    // on a server, and FORCE lets the drop go through while sessions are still connected.
    mensajes::fija_contestador({});
    if (!basedatos_.isEmpty())
        en_mantenimiento("DROP DATABASE IF EXISTS " + basedatos_ + " WITH (FORCE)");
}

QString Entorno::carpeta() const { return ajustes::carpeta_programa(); }

void Entorno::responde(mensajes::Respuesta r, const QString &texto) { respuestas_.push_back({r, texto}); }

// Returns the live log by reference, so callers can read or change it; textos copies out just the
// texts.
QList<mensajes::Mensaje> &Entorno::mostrados() { return mensajes::registro(); }

QStringList Entorno::textos() const {
    QStringList r;
    for (const auto &m : mensajes::registro())
        r << m.texto;
    return r;
}

void Entorno::olvida() { mensajes::limpia_registro(); }

QString Entorno::crea_empresa(const QString &nombre, int anyo, bool abrir) {
    // For example, ("Alfa", 2026) gives carpeta() + "Alfa/2026/", the path stored in the index and
    // checked by the tests.
    const QString ruta = carpeta() + nombre + "/" + QString::number(anyo) + "/";
    QDir().mkpath(ruta);
    if (ajustes::en_servidor())
        servidor::crea_empresa(bd::esquema_para(ruta));
    else
        QFile::copy(carpeta() + "mantenimiento.mdb", ruta + "brisoltgestion.mdb");
    for (const QString &f : QDir(carpeta()).entryList({"*.rpt"}, QDir::Files))
        QFile::copy(carpeta() + f, ruta + f);
    {
        bd::Conexion cn;
        cn.open(cadena_empresa(ruta));
        cn.execute("insert into empresas (nombre, direccion, cp, Poblacion, Provincia, cif, Telefono) values (?,?,?,?,?,?,?)",
                   {nombre, "Calle Mayor 1", "28001", "Madrid", "Madrid", "B12345678", "910000000"});
    }
    bd::Conexion indice;
    indice.open(cadena_indice());
    // An empty index makes this the first company, which is opened even when abrir is false. The
    // id is one past the highest: ids 1 and 2 give 3, and an empty index gives 1.
    const bool primera = indice.escalar("select count(*) from empresas").toInt() == 0;
    const qint64 id = indice.escalar("select coalesce(max(idempresa),0)+1 from empresas").toLongLong();
    // Opening clears every other abierta flag first, so exactly one row stays open.
    if (abrir && !primera)
        indice.execute("update empresas set abierta=false");
    indice.execute("insert into empresas (Idempresa, Nombre, ruta, ejercicio, abierta) values (?,?,?,?,?)",
                   {id, nombre, ruta, QString::number(anyo), (abrir || primera) ? 1 : 0});
    if (abrir || primera) {
        // The opened company becomes the program's current one: its path, its connection string
        // and the global connection.
        ruta_empresa = ruta;
        cadena_conexion = cadena_empresa(ruta);
        conexion.open(cadena_conexion);
    }
    return ruta;
}

VariableEntorno::VariableEntorno(const char *nombre, const QString &valor) : nombre_(nombre), antes_(qgetenv(nombre)) {
    qputenv(nombre, valor.toLocal8Bit());
}

// qgetenv gives a null array for an unset variable, so the destructor can tell unset from empty
// and unset it again.
VariableEntorno::~VariableEntorno() { antes_.isNull() ? qunsetenv(nombre_) : qputenv(nombre_, antes_); }

void procesa_eventos() {
    // Deferred deletions are sent before and after processEvents, so windows closed with
    // deleteLater, whether earlier or during the call, are really gone when this returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
