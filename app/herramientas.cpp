#include "app/herramientas.h"
#include "app/frmcopiaservidor.h"
#include "app/MDIPrincipal.h"
#include "app/frmcompactar.h"
#include "app/lanzador.h"
#include "app/mensajes.h"
#include "companies/frmcierre.h"
#include "data/ajustes.h"
#include "data/basedatos.h"
#include "data/declaraciones.h"
#include "data/esquema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtEndian>
#include <cstring>

namespace herramientas {

namespace {

// The argument the updater expects; it belongs to the updater, not to the user.
const QString argumento_actualizador = QStringLiteral("583");

QString mensaje_falta(Auxiliar a) {
    return a == Auxiliar::Tablas ? QStringLiteral("No está instalado el módulo de actualización de tablas")
                                 : QStringLiteral("No está instalado el módulo de copias de seguridad");
}

QString mensaje_pantallas(Auxiliar a) {
    // restore shares the backup's text
    return a == Auxiliar::Tablas ? QStringLiteral("Cierre todas las pantallas antes de actualizar las tablas")
                                 : QStringLiteral("Cierre todas las pantallas antes de crear una copia de seguridad");
}

QString titulo_cierre(Auxiliar a) {
    return a == Auxiliar::Tablas ? QStringLiteral("Actualización de tablas") : QStringLiteral("Copia de seguridad");
}

} // namespace

// ---------------------------------------------------------------- main window steps

QString nombre_programa(Auxiliar a) {
    switch (a) {
    case Auxiliar::Copia: return QStringLiteral("kelozip");
    case Auxiliar::Restauracion: return QStringLiteral("kelounzip");
    case Auxiliar::Tablas: return QStringLiteral("keloactualiza");
    }
    return {};
}

QString ruta_programa(Auxiliar a) { return ajustes::carpeta_programa() + nombre_programa(a); }

QStringList argumentos(Auxiliar a) {
    const QString codigo = ajustes::codigo_acceso();
    if (a == Auxiliar::Tablas)
        return {"Source=" + ajustes::carpeta_recursos() + "mantenimiento.mdb;Target=" + ruta_empresa +
                "brisoltgestion.mdb;" + codigo};
    return {ruta_empresa + codigo};
}

void reabre_conexion(QWidget *padre) {
    if (cadena_conexion.isEmpty())
        return;
    try {
        conexion.open(cadena_conexion);
        // A company that could not be opened (a damaged database) is usable again once restored;
        // the engine opens a file lazily, so a damaged one shows on the first read (of a table
        // every company has, on a file or on the server).
        if (auto *p = qobject_cast<MDIPrincipal *>(padre); p && !p->mnuGestion->isEnabled()) {
            conexion.escalar("select count(*) from empresas");
            p->habilita_menus_empresa(true);
        }
    } catch (const bd::ErrorBD &e) {
        conexion.close();
        mensajes::error("No se puede abrir la base de datos de la empresa:\n" + e.texto(), "Error", padre);
    }
}

namespace {

const char *const kTablasEnServidor = "En el servidor las tablas de la empresa se ponen al día solas: cada puesto "
                                      "aplica los cambios pendientes al abrir la empresa.";

// The backup files of a company-year on the server: <schema>_<date>_<time>.dump
QString patron_volcado(const QString &esquema) { return esquema + "_*.dump"; }

void ejecuta_en_servidor(Auxiliar a, MDIPrincipal &principal) {
    if (a == Auxiliar::Tablas) {
        mensajes::informa(kTablasEnServidor, titulo_cierre(a), &principal);
        return;
    }
    const QString programa = lanzador::busca_programa({a == Auxiliar::Copia ? "pg_dump" : "pg_restore"});
    if (programa.isEmpty()) {
        mensajes::error(mensaje_falta(a), "Error", &principal);
        return;
    }
    if (!principal.pantallas_cerradas(mensaje_pantallas(a)))
        return;
    const QString carpeta = copia::carpeta_copias();
    const QString esquema = bd::esquema_para(ruta_empresa);
    QString fichero;
    if (a == Auxiliar::Copia) {
        QDir().mkpath(carpeta);
        fichero = carpeta + esquema + "_" + QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss") + ".dump";
    } else {
        const QStringList copias = QDir(carpeta).entryList({patron_volcado(esquema)}, QDir::Files, QDir::Name);
        if (copias.isEmpty()) {
            mensajes::error("No hay ninguna copia de seguridad de esta empresa en " + QDir::toNativeSeparators(carpeta),
                            "Copia de seguridad", &principal);
            return;
        }
        fichero = carpeta + copias.last();
        if (!mensajes::pregunta("Se van a sustituir los datos de la empresa en el servidor por los de la copia\n" +
                                    QDir::toNativeSeparators(fichero) + "\n¿Desea continuar?",
                                "Copia de seguridad", mensajes::Icono::Exclamacion, &principal))
            return;
    }
    conexion.close();
    if (lanzador::inicia(programa, argumentos_servidor(a, fichero)))
        mensajes::informa("Pulse una tecla para continuar", titulo_cierre(a), &principal);
    else
        mensajes::error("No se ha podido iniciar " + QFileInfo(programa).fileName(), "Error", &principal);
    reabre_conexion(&principal);
}

} // namespace

QStringList argumentos_servidor(Auxiliar a, const QString &fichero) {
    // What ajustes.ini leaves out, libpq takes from its environment; the password never
    // appears on a command line (~/.pgpass or PGPASSWORD).
    const ajustes::Servidor s = ajustes::servidor();
    QStringList r;
    if (!s.servidor.isEmpty())
        r << "--host=" + s.servidor;
    if (s.puerto > 0)
        r << "--port=" + QString::number(s.puerto);
    if (!s.usuario.isEmpty())
        r << "--username=" + s.usuario;
    r << "--no-password";
    if (!s.basedatos.isEmpty())
        r << "--dbname=" + s.basedatos;
    // schema names are letters, digits and '_' only (bd::esquema_para): no pattern characters
    const QString esquema = bd::esquema_para(ruta_empresa);
    if (a == Auxiliar::Copia)
        r << "--format=custom" << "--schema=" + esquema << "--file=" + fichero;
    else
        r << "--clean" << "--if-exists" << "--single-transaction" << "--schema=" + esquema << fichero;
    return r;
}

void copia_al_servidor(MDIPrincipal &principal) {
    if (ajustes::en_servidor()) {
        mensajes::informa("La empresa abierta ya está en el servidor.", "Copiar empresa al servidor", &principal);
        return;
    }
    if (!principal.pantallas_cerradas("Cierre todas las pantallas antes de copiar la empresa al servidor"))
        return;
    frmcopiaservidor f(&principal);
    f.exec();
}

void ejecuta_auxiliar(Auxiliar a, MDIPrincipal &principal) {
    if (ajustes::en_servidor()) {
        ejecuta_en_servidor(a, principal);
        return;
    }
    const QString programa = ruta_programa(a);
    if (!QFileInfo(programa).isFile()) {
        mensajes::error(mensaje_falta(a), "Error", &principal);
        return;
    }
    if (!principal.pantallas_cerradas(mensaje_pantallas(a)))
        return;
    conexion.close();
    // the database is reopened only once the helper has finished with it
    if (lanzador::ejecuta(programa, argumentos(a)))
        mensajes::informa("Pulse una tecla para continuar", titulo_cierre(a), &principal);
    else
        mensajes::error("No se ha podido iniciar " + nombre_programa(a), "Error", &principal);
    reabre_conexion(&principal);
}

QString ruta_actualizador() { return ajustes::carpeta_programa() + "Actualizador"; }

void actualiza_programa(MDIPrincipal &principal) {
    const QString programa = ruta_actualizador();
    if (!QFileInfo(programa).isFile()) {
        mensajes::error("No está instalado el módulo de actualización del programa", "Error", &principal);
        return;
    }
    if (!principal.pantallas_cerradas("Cierre todas las pantallas antes de actualizar el programa"))
        return;
    conexion.close();
    if (!lanzador::inicia(programa, {argumento_actualizador})) {
        mensajes::error("No se ha podido iniciar el actualizador del programa", "Error", &principal);
        reabre_conexion(&principal);
        return;
    }
    termina_programa(0);
}

void compacta(MDIPrincipal &principal) {
    if (ajustes::en_servidor()) {
        mensajes::informa("La base de datos del servidor la compacta el propio servidor (autovacuum): no hace falta "
                          "compactarla desde aquí.",
                          "Compactar", &principal);
        return;
    }
    if (!principal.pantallas_cerradas("Cierre todas las pantallas antes de compactar la base de datos"))
        return;
    frmcompactar f(&principal);
    f.exec();
}

void apertura_ejercicio(MDIPrincipal &principal) {
    if (!principal.pantallas_cerradas("Cierre todas las pantallas antes de realizar el cierre del ejercicio"))
        return;
    conexion.close();
    espera(1);
    {
        frmcierre f(&principal);
        f.exec();
    }
    mensajes::informa("Pulse una tecla para continuar", "Cierre de ejercicio", &principal);
    reabre_conexion(&principal);
}

void calculadora(QWidget *padre) {
    const QString programa = lanzador::busca_programa({"gnome-calculator", "kcalc", "qalculate-qt", "qalculate-gtk",
                                                       "mate-calc", "galculator", "speedcrunch", "xcalc"});
    if (programa.isEmpty() || !lanzador::inicia(programa))
        mensajes::informa("No hay ninguna calculadora instalada en este equipo.", "Calculadora", padre);
}

// ---------------------------------------------------------------- backup archives

namespace copia {

namespace {

constexpr char magia[] = "TORNAVEL-COPIA";
constexpr char fin[] = "TORNAVEL-FIN";
constexpr quint32 formato = 1;
constexpr qint64 bloque = 1 << 20;
// zlib may grow incompressible data a little; anything far larger is damage
constexpr quint32 maximo_comprimido = bloque + bloque / 8 + 1024;
constexpr int maximo_nombre = 1024;

bd::ErrorBD danada(const QString &detalle) {
    return bd::ErrorBD(bd::ErrorFichero,
                       "La copia de seguridad está dañada o no es una copia de Tornavel (" + detalle + ").");
}

class Escritor {
public:
    explicit Escritor(QIODevice &d) : d_(d) {}
    void bytes(const char *p, qint64 n) {
        if (d_.write(p, n) != n)
            throw bd::ErrorBD(bd::ErrorFichero, "No se puede escribir la copia: " + d_.errorString());
    }
    void bytes(const QByteArray &b) { bytes(b.constData(), b.size()); }
    template <typename T> void numero(T v) {
        T be = qToBigEndian(v);
        bytes(reinterpret_cast<const char *>(&be), sizeof(T));
    }
    void texto(const QString &t) {
        const QByteArray u = t.toUtf8();
        numero<quint16>(quint16(u.size()));
        bytes(u);
    }

private:
    QIODevice &d_;
};

class Lector {
public:
    explicit Lector(QIODevice &d) : d_(d) {}
    QByteArray bytes(qint64 n) {
        QByteArray b = d_.read(n);
        if (b.size() != n)
            throw danada("termina antes de tiempo");
        return b;
    }
    template <typename T> T numero() {
        QByteArray b = bytes(sizeof(T));
        T v;
        std::memcpy(&v, b.constData(), sizeof(T));
        return qFromBigEndian(v);
    }
    QString texto() {
        const quint16 n = numero<quint16>();
        if (n > maximo_nombre)
            throw danada("texto demasiado largo");
        return QString::fromUtf8(bytes(n));
    }

private:
    QIODevice &d_;
};

Datos lee_cabecera(Lector &l) {
    if (l.bytes(sizeof(magia) - 1) != QByteArray(magia))
        throw danada("cabecera desconocida");
    if (l.numero<quint32>() != formato)
        throw danada("formato de otra versión");
    Datos d;
    d.empresa = l.texto();
    d.ejercicio = l.texto();
    d.fecha = QDateTime::fromMSecsSinceEpoch(l.numero<qint64>(), Qt::UTC);
    d.version = int(l.numero<quint32>());
    return d;
}

// A name inside the archive: a relative path of plain parts, nothing that leaves the folder.
bool nombre_seguro(const QString &n) {
    if (n.isEmpty() || n.size() > maximo_nombre || n.startsWith('/') || n.contains('\\') || n.contains(':') ||
        n.contains(QChar(0)))
        return false;
    for (const QString &parte : n.split('/'))
        if (parte.isEmpty() || parte == "." || parte == "..")
            return false;
    return true;
}

// Files of the company folder that are no part of a backup: the live database (its
// consistent copy goes instead), its journals and compaction leftovers.
bool se_excluye(const QString &relativo) {
    static const QRegularExpression temporal(R"(^DBT_\d{4}\.mdb$)");
    return relativo == "brisoltgestion.mdb" || relativo.startsWith("brisoltgestion.mdb-") ||
           temporal.match(relativo).hasMatch();
}

QString carpeta_sin_barra(const QString &ruta) {
    QString c = QDir::fromNativeSeparators(ruta);
    while (c.size() > 1 && c.endsWith('/'))
        c.chop(1);
    return QFileInfo(c).absoluteFilePath();
}

bool es_carpeta_ejercicio(const QString &carpeta) {
    static const QRegularExpression anyo(R"(^\d{4}$)");
    return anyo.match(QFileInfo(carpeta).fileName()).hasMatch();
}

} // namespace

QString carpeta_copias() { return ajustes::carpeta_datos() + "copias/"; }

void escribe(const QString &archivo, const Datos &datos, const QList<std::pair<QString, QString>> &ficheros) {
    QSaveFile salida(archivo);
    if (!salida.open(QIODevice::WriteOnly))
        throw bd::ErrorBD(bd::ErrorFichero, "No se puede crear la copia " + archivo + ": " + salida.errorString());
    Escritor e(salida);
    e.bytes(magia, sizeof(magia) - 1);
    e.numero<quint32>(formato);
    e.texto(datos.empresa);
    e.texto(datos.ejercicio);
    e.numero<qint64>(datos.fecha.toMSecsSinceEpoch());
    e.numero<quint32>(quint32(datos.version));
    e.numero<quint32>(quint32(ficheros.size()));
    for (const auto &[nombre, origen] : ficheros) {
        QFile f(origen);
        if (!f.open(QIODevice::ReadOnly))
            throw bd::ErrorBD(bd::ErrorFichero, "No se puede leer " + origen + ": " + f.errorString());
        e.texto(nombre);
        e.numero<quint64>(quint64(f.size()));
        QCryptographicHash resumen(QCryptographicHash::Sha256);
        while (!f.atEnd()) {
            const QByteArray trozo = f.read(bloque);
            if (trozo.isEmpty())
                throw bd::ErrorBD(bd::ErrorFichero, "No se puede leer " + origen + ": " + f.errorString());
            resumen.addData(trozo);
            const QByteArray comprimido = qCompress(trozo, 6);
            e.numero<quint32>(quint32(comprimido.size()));
            e.bytes(comprimido);
        }
        e.numero<quint32>(0);
        e.bytes(resumen.result());
    }
    e.bytes(fin, sizeof(fin) - 1);
    if (!salida.commit())
        throw bd::ErrorBD(bd::ErrorFichero, "No se puede guardar la copia " + archivo + ": " + salida.errorString());
}

Datos lee_datos(const QString &archivo) {
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        throw bd::ErrorBD(bd::ErrorFichero, "No se puede abrir la copia " + archivo + ": " + f.errorString());
    Lector l(f);
    return lee_cabecera(l);
}

Datos extrae(const QString &archivo, const QString &destino) {
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        throw bd::ErrorBD(bd::ErrorFichero, "No se puede abrir la copia " + archivo + ": " + f.errorString());
    Lector l(f);
    const Datos d = lee_cabecera(l);
    const QString base = carpeta_sin_barra(destino) + "/";
    const quint32 cuantos = l.numero<quint32>();
    QSet<QString> vistos;
    for (quint32 i = 0; i < cuantos; ++i) {
        const QString nombre = l.texto();
        if (!nombre_seguro(nombre) || vistos.contains(nombre))
            throw danada("nombre de fichero no válido: " + nombre);
        vistos.insert(nombre);
        const quint64 tamano = l.numero<quint64>();
        const QString ruta = base + nombre;
        if (!QDir().mkpath(QFileInfo(ruta).path()))
            throw bd::ErrorBD(bd::ErrorFichero, "No se puede crear la carpeta de " + ruta);
        QFile salida(ruta);
        if (!salida.open(QIODevice::WriteOnly))
            throw bd::ErrorBD(bd::ErrorFichero, "No se puede escribir " + ruta + ": " + salida.errorString());
        QCryptographicHash resumen(QCryptographicHash::Sha256);
        quint64 escritos = 0;
        for (;;) {
            const quint32 n = l.numero<quint32>();
            if (n == 0)
                break;
            if (n > maximo_comprimido)
                throw danada("bloque demasiado grande en " + nombre);
            const QByteArray datos = qUncompress(l.bytes(n));
            if (datos.isEmpty() || datos.size() > bloque)
                throw danada("bloque ilegible en " + nombre);
            escritos += quint64(datos.size());
            if (escritos > tamano)
                throw danada("tamaño incorrecto de " + nombre);
            resumen.addData(datos);
            if (salida.write(datos) != datos.size())
                throw bd::ErrorBD(bd::ErrorFichero, "No se puede escribir " + ruta + ": " + salida.errorString());
        }
        if (escritos != tamano)
            throw danada("tamaño incorrecto de " + nombre);
        if (l.bytes(32) != resumen.result())
            throw danada("el contenido de " + nombre + " no coincide con su huella");
        if (!salida.flush())
            throw bd::ErrorBD(bd::ErrorFichero, "No se puede escribir " + ruta + ": " + salida.errorString());
    }
    if (l.bytes(sizeof(fin) - 1) != QByteArray(fin) || !f.atEnd())
        throw danada("final incorrecto");
    const QString bdatos = base + "brisoltgestion.mdb";
    if (!QFileInfo::exists(bdatos))
        throw danada("no contiene la base de datos");
    if (!bd::integra(bdatos))
        throw danada("la base de datos no supera la comprobación de integridad");
    return d;
}

QString crea(const QString &ruta_empresa, const QString &carpeta) {
    const QString origen = carpeta_sin_barra(ruta_empresa);
    const QString bdatos = origen + "/brisoltgestion.mdb";
    if (!es_carpeta_ejercicio(origen) || !QFileInfo::exists(bdatos))
        throw bd::ErrorBD(bd::ErrorFichero, "No se encuentra la base de datos de la empresa en " + origen);
    Datos d;
    d.ejercicio = QFileInfo(origen).fileName();
    d.empresa = QFileInfo(QFileInfo(origen).path()).fileName();
    d.fecha = QDateTime::currentDateTimeUtc();

    const QString destino = carpeta_sin_barra(carpeta) + "/";
    if (!QDir().mkpath(destino))
        throw bd::ErrorBD(bd::ErrorFichero, "No se puede crear la carpeta de copias " + destino);
    QTemporaryDir temporal(destino + ".copia-XXXXXX");
    if (!temporal.isValid())
        throw bd::ErrorBD(bd::ErrorFichero, "No se puede crear una carpeta temporal en " + destino);
    // the engine reads the database inside one read transaction: a consistent copy
    const QString instantanea = temporal.path() + "/brisoltgestion.mdb";
    bd::compacta(bdatos, instantanea);
    if (!bd::integra(instantanea))
        throw bd::ErrorBD(bd::ErrorFichero, "La base de datos de la empresa no supera la comprobación de integridad.");
    {
        bd::Conexion cn;
        cn.open(bd::cadena_para(instantanea));
        d.version = esquema::version_de(cn);
    }

    QList<std::pair<QString, QString>> ficheros{{"brisoltgestion.mdb", instantanea}};
    QStringList otros;
    QDirIterator it(origen, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = QDir(origen).relativeFilePath(it.next());
        if (!se_excluye(rel))
            otros << rel;
    }
    otros.sort();
    for (const QString &rel : otros)
        ficheros.append({rel, origen + "/" + rel});

    const QString raiz = destino + d.empresa + "_" + d.ejercicio + "_" +
                         d.fecha.toLocalTime().toString("yyyyMMdd-HHmmss");
    QString archivo = raiz + "." + extension;
    for (int n = 2; QFileInfo::exists(archivo); ++n)
        archivo = raiz + "-" + QString::number(n) + "." + extension;
    escribe(archivo, d, ficheros);
    return archivo;
}

bool restablece(const QString &archivo, const QString &ruta_empresa,
                const std::function<bool(const Datos &)> &confirma) {
    const QString carpeta = carpeta_sin_barra(ruta_empresa);
    if (!es_carpeta_ejercicio(carpeta))
        throw bd::ErrorBD(bd::ErrorFichero, "La carpeta " + carpeta + " no es la de un ejercicio.");
    const QString anyo = QFileInfo(carpeta).fileName();
    const QString padre = QFileInfo(carpeta).path();
    const QString empresa = QFileInfo(padre).fileName();

    const Datos cabecera = lee_datos(archivo);
    if (cabecera.empresa != empresa || cabecera.ejercicio != anyo)
        throw bd::ErrorBD(bd::ErrorFichero, QString("La copia de seguridad es de la empresa '%1', ejercicio %2, "
                                                    "y no de la empresa '%3', ejercicio %4.")
                                                .arg(cabecera.empresa, cabecera.ejercicio, empresa, anyo));
    if (!QDir().mkpath(padre))
        throw bd::ErrorBD(bd::ErrorFichero, "No se puede crear la carpeta " + padre);
    // extracted next to the folder it replaces, so that the swap is a rename on one file system
    QTemporaryDir temporal(padre + "/.restaurando-XXXXXX");
    if (!temporal.isValid())
        throw bd::ErrorBD(bd::ErrorFichero, "No se puede crear una carpeta temporal en " + padre);
    const Datos d = extrae(archivo, temporal.path());
    if (!confirma(d))
        return false;

    const bool existia = QFileInfo(carpeta).isDir();
    QFile::setPermissions(temporal.path(), existia ? QFileInfo(carpeta).permissions()
                                                   : QFileInfo(padre).permissions());
    QString anterior;
    if (existia) {
        anterior = padre + "/." + anyo + ".anterior-" + QString::number(QDateTime::currentMSecsSinceEpoch());
        if (!QDir().rename(carpeta, anterior))
            throw bd::ErrorBD(bd::ErrorFichero, "No se puede apartar la carpeta actual " + carpeta);
    }
    if (!QDir().rename(temporal.path(), carpeta)) {
        if (existia)
            QDir().rename(anterior, carpeta);
        throw bd::ErrorBD(bd::ErrorFichero, "No se puede poner la copia en su lugar " + carpeta);
    }
    temporal.setAutoRemove(false);
    if (existia)
        QDir(anterior).removeRecursively();
    return true;
}

} // namespace copia

// ---------------------------------------------------------------- table update

namespace tablas {

namespace {

QList<QVariantList> filas(bd::Conexion &cn, const QString &sql, const QVariantList &valores = {}) {
    QSqlQuery q(cn.db());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw bd::ErrorBD(bd::ErrorSintaxis, q.lastError().text());
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec())
        throw bd::ErrorBD(bd::ErrorSintaxis, q.lastError().text());
    QList<QVariantList> r;
    while (q.next()) {
        QVariantList fila;
        for (int i = 0; i < q.record().count(); ++i)
            fila << q.value(i);
        r << fila;
    }
    return r;
}

QString identificador(const QString &nombre) { return "\"" + QString(nombre).replace('"', "\"\"") + "\""; }

QStringList columnas(bd::Conexion &cn, const QString &tabla) {
    QStringList r;
    for (const QVariantList &f : filas(cn, "select name from pragma_table_info(?)", {tabla}))
        r << f[0].toString();
    return r;
}

bool existe(bd::Conexion &cn, const QString &tipo, const QString &nombre) {
    return !filas(cn, "select 1 from sqlite_master where type = ? and name = ? collate nocase", {tipo, nombre})
                .isEmpty();
}

// The name a column definition starts with, unquoted.
QString primer_nombre(const QString &def) {
    const QString d = def.trimmed();
    if (d.isEmpty())
        return {};
    const QChar c = d[0];
    const QChar cierre = c == '"' ? '"' : c == '[' ? ']' : c == '`' ? '`' : QChar();
    if (!cierre.isNull()) {
        const int j = d.indexOf(cierre, 1);
        return j < 0 ? QString() : d.mid(1, j - 1);
    }
    int j = 0;
    while (j < d.size() && (d[j].isLetterOrNumber() || d[j] == '_'))
        ++j;
    return d.left(j);
}

// The definition of one column inside a CREATE TABLE statement ("Nombre TEXT COLLATE NOCASE").
QString definicion_columna(const QString &crear, const QString &columna) {
    const int abre = crear.indexOf('(');
    const int cierra = crear.lastIndexOf(')');
    if (abre < 0 || cierra <= abre)
        return {};
    const QString cuerpo = crear.mid(abre + 1, cierra - abre - 1);
    QStringList partes;
    QString actual;
    int nivel = 0;
    QChar comilla;
    for (const QChar c : cuerpo) {
        if (!comilla.isNull()) {
            if (c == comilla)
                comilla = QChar();
        } else if (c == '\'' || c == '"' || c == '`') {
            comilla = c;
        } else if (c == '[') {
            comilla = ']';
        } else if (c == '(') {
            ++nivel;
        } else if (c == ')') {
            --nivel;
        } else if (c == ',' && nivel == 0) {
            partes << actual;
            actual.clear();
            continue;
        }
        actual += c;
    }
    partes << actual;
    for (const QString &p : partes)
        if (primer_nombre(p).compare(columna, Qt::CaseInsensitive) == 0)
            return p.trimmed();
    return {};
}

} // namespace

Resultado actualiza(const QString &plantilla, const QString &destino) {
    if (!QFileInfo::exists(plantilla))
        throw bd::ErrorBD(bd::ErrorFichero, "No se encuentra la plantilla " + plantilla);
    if (!QFileInfo::exists(destino))
        throw bd::ErrorBD(bd::ErrorFichero, "No se encuentra la base de datos " + destino);
    bd::Conexion modelo;
    modelo.open(bd::cadena_para(plantilla));
    bd::Conexion cn;
    cn.open(bd::cadena_para(destino));

    Resultado r;
    bd::Transaccion t(cn);
    const bool sin_version_con_tablas =
        esquema::version_de(cn) == 0 &&
        !filas(cn, "select 1 from sqlite_master where type='table' and name not like 'sqlite%'").isEmpty();
    // the numbered steps start from an empty database; an unversioned one with tables is
    // brought level with the template below instead
    if (!sin_version_con_tablas)
        r.pasos = esquema::actualiza(cn, esquema::Tipo::Empresa);

    const auto tablas_modelo =
        filas(modelo, "select name, sql from sqlite_master where type='table' and name not like 'sqlite%' order by name");
    for (const QVariantList &tabla : tablas_modelo) {
        const QString nombre = tabla[0].toString();
        const QString crear = tabla[1].toString();
        if (!existe(cn, "table", nombre)) {
            cn.ejecuta_guion(crear);
            r.anadidos << nombre;
            continue;
        }
        const QStringList tiene = columnas(cn, nombre);
        for (const QString &col : columnas(modelo, nombre)) {
            if (tiene.contains(col, Qt::CaseInsensitive))
                continue;
            const QString def = definicion_columna(crear, col);
            if (def.isEmpty())
                throw bd::ErrorBD(bd::ErrorSintaxis, "No se entiende la definicion de " + nombre + "." + col);
            cn.ejecuta_guion("ALTER TABLE " + identificador(nombre) + " ADD COLUMN " + def);
            r.anadidos << nombre + "." + col;
        }
    }
    for (const QVariantList &indice :
         filas(modelo, "select name, sql from sqlite_master where type='index' and sql is not null order by name"))
        if (!existe(cn, "index", indice[0].toString()))
            cn.ejecuta_guion(indice[1].toString());

    const int version_modelo = esquema::version_de(modelo);
    if (esquema::version_de(cn) < version_modelo)
        cn.ejecuta_guion(QString("PRAGMA user_version = %1").arg(version_modelo));
    r.version = esquema::version_de(cn);
    t.confirma();
    return r;
}

} // namespace tablas

// ---------------------------------------------------------------- the auxiliary programs

std::pair<QString, QString> separa_codigo_ruta(const QString &argumento) {
    const int i = argumento.lastIndexOf('/');
    return {argumento.left(i + 1), argumento.mid(i + 1)};
}

std::pair<QString, QString> separa_codigo_tablas(const QString &argumento) {
    const int i = argumento.lastIndexOf(';');
    return {argumento.left(i + 1), argumento.mid(i + 1)};
}

bool desatendido(int argc, char **argv) {
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--desatendido") == 0)
            return true;
    return false;
}

namespace {

// Without a person in front: messages go to the standard output (errors to the error
// output) and every question is answered Yes.
QStringList prepara(const QStringList &argumentos) {
    QStringList r = argumentos;
    if (r.removeAll("--desatendido") > 0)
        mensajes::fija_contestador([](const mensajes::Mensaje &m) {
            QTextStream salida(m.icono == mensajes::Icono::Error ? stderr : stdout);
            salida << m.titulo << ": " << m.texto << "\n";
            return mensajes::Contestacion{mensajes::Respuesta::Si, {}};
        });
    return r;
}

bool codigo_valido(const QString &codigo, const QString &titulo) {
    if (codigo == ajustes::codigo_acceso())
        return true;
    mensajes::error("Código de acceso incorrecto", titulo);
    return false;
}

} // namespace

int programa_copia(const QStringList &argumentos) {
    const QString titulo = "Copia de seguridad";
    const QStringList p = prepara(argumentos);
    if (p.size() != 1) {
        mensajes::error("Uso: kelozip CARPETA_DE_LA_EMPRESA+CODIGO [--desatendido]", titulo);
        return 2;
    }
    const auto [ruta, codigo] = separa_codigo_ruta(p[0]);
    if (!codigo_valido(codigo, titulo))
        return 2;
    try {
        const QString archivo = copia::crea(ruta, copia::carpeta_copias());
        mensajes::informa("Copia de seguridad creada en:\n" + QDir::toNativeSeparators(archivo), titulo);
        return 0;
    } catch (const bd::ErrorBD &e) {
        mensajes::error("No se ha podido crear la copia de seguridad:\n" + e.texto(), titulo);
        return 2;
    }
}

int programa_restauracion(const QStringList &argumentos) {
    const QString titulo = "Restablecer copia de seguridad";
    const bool sin_persona = argumentos.contains("--desatendido");
    const QStringList p = prepara(argumentos);
    if (p.isEmpty() || p.size() > 2 || (sin_persona && p.size() != 2)) {
        mensajes::error("Uso: kelounzip CARPETA_DE_LA_EMPRESA+CODIGO [COPIA] [--desatendido]", titulo);
        return 2;
    }
    const auto [ruta, codigo] = separa_codigo_ruta(p[0]);
    if (!codigo_valido(codigo, titulo))
        return 2;
    const QString archivo = p.size() == 2 ? p[1]
                                          : QFileDialog::getOpenFileName(nullptr, titulo, copia::carpeta_copias(),
                                                                         QString("Copias de seguridad de Tornavel (*.%1)")
                                                                             .arg(copia::extension));
    if (archivo.isEmpty())
        return 1;
    try {
        const bool hecho = copia::restablece(archivo, ruta, [&](const copia::Datos &d) {
            return mensajes::pregunta(
                QString("Se va a restablecer la copia de seguridad de la empresa '%1', ejercicio %2, hecha el %3.\n"
                        "Los datos actuales del ejercicio se sustituirán por los de la copia.\n"
                        "¿Desea continuar?")
                    .arg(d.empresa, d.ejercicio, d.fecha.toLocalTime().toString("dd/MM/yyyy HH:mm")),
                titulo, mensajes::Icono::Pregunta);
        });
        if (!hecho)
            return 1;
        mensajes::informa("La copia de seguridad se ha restablecido correctamente.", titulo);
        return 0;
    } catch (const bd::ErrorBD &e) {
        mensajes::error("No se ha podido restablecer la copia de seguridad:\n" + e.texto(), titulo);
        return 2;
    }
}

int programa_tablas(const QStringList &argumentos) {
    const QString titulo = "Actualización de tablas";
    const QStringList p = prepara(argumentos);
    if (p.size() != 1) {
        mensajes::error("Uso: keloactualiza Source=PLANTILLA;Target=BASE_DE_DATOS;CODIGO [--desatendido]", titulo);
        return 2;
    }
    const auto [cadena, codigo] = separa_codigo_tablas(p[0]);
    static const QRegularExpression forma(R"(^Source=(.+);Target=(.+);$)");
    const auto m = forma.match(cadena);
    if (!m.hasMatch()) {
        mensajes::error("Uso: keloactualiza Source=PLANTILLA;Target=BASE_DE_DATOS;CODIGO [--desatendido]", titulo);
        return 2;
    }
    if (!codigo_valido(codigo, titulo))
        return 2;
    try {
        const tablas::Resultado r = tablas::actualiza(m.captured(1), m.captured(2));
        if (r.pasos == 0 && r.anadidos.isEmpty())
            mensajes::informa(QString("Las tablas ya estaban actualizadas (versión %1).").arg(r.version), titulo);
        else
            mensajes::informa(QString("Tablas actualizadas a la versión %1.\nPasos aplicados: %2\nAñadido: %3")
                                  .arg(r.version)
                                  .arg(r.pasos)
                                  .arg(r.anadidos.isEmpty() ? QStringLiteral("nada") : r.anadidos.join(", ")),
                              titulo);
        return 0;
    } catch (const bd::ErrorBD &e) {
        mensajes::error("No se han podido actualizar las tablas; la base de datos queda como estaba:\n" +
                            e.texto(),
                        titulo);
        return 2;
    }
}

} // namespace herramientas
