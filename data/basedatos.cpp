#include "data/basedatos.h"
#include "data/ajustes.h"
#include "data/plegado.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>
#include <sqlite3.h>

namespace bd {

ErrorBD::ErrorBD(int numero, const QString &descripcion)
    : std::runtime_error(QString("%1 %2").arg(numero).arg(descripcion).toStdString()),
      numero_(numero), descripcion_(descripcion) {}

QString ErrorBD::texto() const {
    return descripcion_ + "\n" + QString::fromUtf8(kPrefijoDetalle) + QString::number(numero_);
}

namespace {

// The server names its errors by SQLSTATE; the ones a person at a desk can act on get words.
ErrorBD error_servidor(const QSqlError &e) {
    const QString estado = e.nativeErrorCode();
    bool ok = false;
    int n = estado.toInt(&ok);
    if (!ok || n == 0)
        n = ErrorSintaxis;
    QString d = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    if (estado == "23505") {
        n = ErrorConcurrencia;
        d = "Otro puesto acaba de guardar un registro con el mismo código o número. No se ha guardado nada: "
            "vuelva a intentarlo.";
    } else if (estado == "40001" || estado == "40P01" || estado == "55P03") {
        n = ErrorConcurrencia;
        d = "Otro puesto estaba guardando los mismos datos a la vez. No se ha guardado nada: vuelva a intentarlo.";
    } else if (estado.startsWith("08") || (estado.isEmpty() && e.type() == QSqlError::ConnectionError)) {
        n = ErrorSinConexion;
        d = "No se puede conectar con el servidor de base de datos: " + d.trimmed();
    }
    return ErrorBD(n, d);
}

ErrorBD error_de(const QSqlError &e, Motor motor = Motor::SQLite) {
    if (motor == Motor::PostgreSQL)
        return error_servidor(e);
    bool ok = false;
    int n = e.nativeErrorCode().toInt(&ok);
    if (!ok || n == 0)
        n = ErrorSintaxis;
    QString d = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    // The engine's own words for a disk or file problem mean little to the user; these are
    // the faults that a person can do something about.
    switch (n & 0xff) {
    case SQLITE_READONLY:
        if (n == SQLITE_READONLY_DBMOVED)
            d = "No se pueden guardar los cambios: la base de datos se ha sustituido o movido mientras estaba "
                "abierta (por ejemplo, al restablecer una copia de seguridad). Cierre la pantalla y vuelva a "
                "abrir la empresa.";
        else
            d = "No se pueden guardar los cambios: la base de datos es de solo lectura.";
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        d = "La base de datos de la empresa está dañada. Restablezca una copia de seguridad "
            "(Herramientas › Copia de seguridad › Restablecer copia de seguridad) o abra otra empresa.";
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        d = "La base de datos está ocupada por otro programa. Espere un momento y vuelva a intentarlo.";
        break;
    case SQLITE_FULL:
        d = "No se pueden guardar los cambios: el disco está lleno. Libere espacio y vuelva a intentarlo.";
        break;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        d = "Error de disco al acceder a la base de datos: la carpeta de la empresa está llena, es de "
            "solo lectura o no está disponible.";
        break;
    default:
        break;
    }
    return ErrorBD(n, d);
}

bool es_letra_id(QChar c) { return c.isLetterOrNumber() || c == '_'; }

// "#mm/dd/yyyy#", "#mm-dd-yyyy#" or "#mm/dd/yy#" → 'yyyy-MM-dd'
QString fecha_literal(const QString &dentro) {
    static const QRegularExpression re(R"(^\s*(\d{1,2})[/-](\d{1,2})[/-](\d{2}|\d{4})\s*$)");
    auto m = re.match(dentro);
    if (!m.hasMatch())
        throw ErrorBD(ErrorSintaxis, QString("Fecha no válida en la sentencia: #%1#").arg(dentro));
    int mes = m.captured(1).toInt(), dia = m.captured(2).toInt(), anyo = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        anyo += anyo < 30 ? 2000 : 1900;
    QDate f(anyo, mes, dia);
    if (!f.isValid())
        throw ErrorBD(ErrorSintaxis, QString("Fecha no válida en la sentencia: #%1#").arg(dentro));
    return "'" + f.toString("yyyy-MM-dd") + "'";
}

const char *texto_de(sqlite3_value *v) { return reinterpret_cast<const char *>(sqlite3_value_text(v)); }

// LIKE with % and _, an optional escape character, ignoring case and accents. The pattern is
// the same for every row of a statement, so it is folded once and kept with the statement.
void funcion_like(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    char32_t escape = 0;
    if (argc == 3 && sqlite3_value_type(argv[2]) != SQLITE_NULL) {
        std::u32string e;
        plegado::pliega_utf8(texto_de(argv[2]), sqlite3_value_bytes(argv[2]), e);
        if (e.size() == 1)
            escape = e[0];
    }
    const char *texto = texto_de(argv[1]);
    const int bytes = sqlite3_value_bytes(argv[1]);
    auto *patron = static_cast<plegado::PatronLike *>(sqlite3_get_auxdata(ctx, 0));
    if (patron && patron->escape() == escape) {
        sqlite3_result_int(ctx, patron->coincide_utf8(texto, bytes));
        return;
    }
    auto nuevo = std::make_unique<plegado::PatronLike>(texto_de(argv[0]), sqlite3_value_bytes(argv[0]), escape);
    sqlite3_result_int(ctx, nuevo->coincide_utf8(texto, bytes));
    sqlite3_set_auxdata(ctx, 0, nuevo.release(), [](void *p) { delete static_cast<plegado::PatronLike *>(p); });
}

void funcion_sin_acentos(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    std::u32string r;
    plegado::pliega_utf8(texto_de(argv[0]), sqlite3_value_bytes(argv[0]), r);
    const QByteArray u = QString::fromUcs4(r.data(), qsizetype(r.size())).toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void registra_funciones(QSqlDatabase &db) {
    QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return;
    sqlite3 *h = *static_cast<sqlite3 **>(v.data());
    if (!h)
        return;
    sqlite3_create_function(h, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, funcion_like, nullptr, nullptr);
    sqlite3_create_function(h, "like", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, funcion_like, nullptr, nullptr);
    sqlite3_create_function(h, "sin_acentos", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, funcion_sin_acentos, nullptr, nullptr);
}

QString nuevo_nombre_conexion() {
    static QAtomicInt n = 0;
    return QString("tornavel_%1").arg(n.fetchAndAddRelaxed(1));
}

} // namespace

QString traduce_sql(const QString &sql, Motor motor) {
    const bool pg = motor == Motor::PostgreSQL;
    static const QRegularExpression tras_palabra_clave(R"(\b(where|and|or|not|on|by|select)\s*$)",
                                                       QRegularExpression::CaseInsensitiveOption);
    QString r;
    r.reserve(sql.size() + 16);
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        QChar c = sql[i];
        if (c == '\'') { // text literal, copied untouched
            int j = i + 1;
            while (j < n) {
                if (sql[j] == '\'') {
                    if (j + 1 < n && sql[j + 1] == '\'') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            r += sql.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == '#') {
            int j = sql.indexOf('#', i + 1);
            if (j < 0)
                throw ErrorBD(ErrorSintaxis, "Fecha sin cerrar en la sentencia");
            r += fecha_literal(sql.mid(i + 1, j - i - 1));
            i = j + 1;
        } else if (c == '[') {
            int j = sql.indexOf(']', i + 1);
            if (j < 0)
                throw ErrorBD(ErrorSintaxis, "Nombre sin cerrar en la sentencia");
            // The server keeps every name in lower case (the screens write them in any case).
            QString nombre = sql.mid(i + 1, j - i - 1).replace('"', "\"\"");
            r += '"' + (pg ? nombre.toLower() : nombre) + '"';
            i = j + 1;
        } else if (c == '"') { // the old dialect also quotes texts with double quotes
            int j = sql.indexOf('"', i + 1);
            if (j < 0)
                throw ErrorBD(ErrorSintaxis, "Texto sin cerrar en la sentencia");
            r += comillas(sql.mid(i + 1, j - i - 1));
            i = j + 1;
        } else if (c.isLetter() || c == '_') {
            int j = i;
            while (j < n && es_letra_id(sql[j]))
                ++j;
            QString palabra = sql.mid(i, j - i);
            bool suelta = (i == 0 || !es_letra_id(sql[i - 1])) && (r.isEmpty() || r.back() != '.');
            if (suelta && palabra.compare("true", Qt::CaseInsensitive) == 0)
                r += "1";
            else if (suelta && palabra.compare("false", Qt::CaseInsensitive) == 0)
                r += "0";
            else if (pg && suelta && palabra.compare("like", Qt::CaseInsensitive) == 0)
                r += "~~@"; // like ignoring case and accents, defined on the server (esquema.cpp)
            else if (pg && suelta && palabra.compare("escape", Qt::CaseInsensitive) == 0 &&
                     QStringView(sql).mid(j).trimmed().startsWith(QLatin1String("'\\'")))
                // the server's LIKE already escapes with '\'
                j = sql.indexOf('\'', sql.indexOf('\'', j) + 1) + 1;
            else if (pg && suelta && palabra.compare("ifnull", Qt::CaseInsensitive) == 0)
                r += "coalesce";
            else
                r += palabra;
            i = j;
        } else if (pg && c == '1' && (i + 1 >= n || !sql[i + 1].isDigit()) && (i == 0 || !es_letra_id(sql[i - 1])) &&
                   QRegularExpression(R"(\bwhere\s*$)", QRegularExpression::CaseInsensitiveOption).match(r).hasMatch() &&
                   QRegularExpression(R"(^\s*($|\)|order\b|group\b|limit\b))", QRegularExpression::CaseInsensitiveOption)
                       .match(sql.mid(i + 1)).hasMatch()) {
            r += "true"; // "WHERE 1": the server wants a truth value
            ++i;
        } else if (pg && c == '+' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == '_') &&
                   (r.trimmed().isEmpty() || QStringLiteral("(,=<>").contains(r.trimmed().back()) ||
                    tras_palabra_clave.match(r).hasMatch())) {
            ++i; // "+column" only keeps the file's engine off an index: a plain column here
        } else {
            r += c;
            ++i;
        }
    }
    static const QRegularExpression borrar(R"(^\s*delete\s+\*\s+from\b)", QRegularExpression::CaseInsensitiveOption);
    r.replace(borrar, "DELETE FROM");
    static const QRegularExpression crear(R"(^\s*create\s+(temp\s+|temporary\s+)?table\b)",
                                          QRegularExpression::CaseInsensitiveOption);
    if (pg && crear.match(r).hasMatch()) {
        // A file's integer key numbers itself and its NOCASE texts compare without regard to case.
        static const QRegularExpression clave(R"(\binteger\s+primary\s+key\b)", QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression sin_mayusculas(R"(\btext\s+collate\s+nocase\b)",
                                                       QRegularExpression::CaseInsensitiveOption);
        r.replace(clave, "integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        r.replace(sin_mayusculas, "citext");
    }
    return r;
}

QString comillas(const QString &texto) {
    QString t = texto;
    t.replace('\'', "''");
    return "'" + t + "'";
}

QString escapa_like(const QString &texto) {
    QString t = texto;
    t.replace('\\', "\\\\");
    t.replace('%', "\\%");
    t.replace('_', "\\_");
    t.replace('\'', "''");
    return t;
}

QString numero_sql(double valor) {
    if (!std::isfinite(valor))
        throw ErrorBD(ErrorSintaxis, "Número no válido");
    // The shortest text that reads back as the same double: 0.1 stays 0.1 in a numeric column.
    return QString::number(valor, 'g', QLocale::FloatingPointShortest);
}

QString fecha_sql(const QDate &fecha) { return "'" + fecha.toString("yyyy-MM-dd") + "'"; }

CadenaConexion analiza_cadena(const QString &cadena) {
    CadenaConexion c;
    for (const QString &parte : cadena.split(';', Qt::SkipEmptyParts)) {
        int igual = parte.indexOf('=');
        if (igual < 0)
            continue;
        QString clave = parte.left(igual).trimmed();
        QString valor = parte.mid(igual + 1);
        if (clave.compare("Data Source", Qt::CaseInsensitive) == 0)
            c.fichero = valor.trimmed();
        else if (clave.compare("Provider", Qt::CaseInsensitive) == 0)
            c.motor = valor.trimmed().compare("PostgreSQL", Qt::CaseInsensitive) == 0 ? Motor::PostgreSQL
                                                                                     : Motor::SQLite;
        else if (clave.compare("Schema", Qt::CaseInsensitive) == 0)
            c.esquema = valor.trimmed();
        else if (clave.endsWith("Database Password", Qt::CaseInsensitive))
            c.clave = valor;
    }
    return c;
}

QString cadena_para(const QString &fichero) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + fichero +
           ";Persist Security Info=False;Jet OLEDB:Database Password=" + ajustes::clave_base_datos();
}

QString cadena_servidor(const QString &esquema) { return "Provider=PostgreSQL;Schema=" + esquema + ";"; }

QString esquema_para(const QString &ruta) {
    // …/Nombre/2026/ → e_nombre_2026: letters and digits of the name, the rest as '_'.
    QStringList partes = QString(ruta).replace('\\', '/').split('/', Qt::SkipEmptyParts);
    const QString anyo = partes.value(partes.size() - 1);
    QString nombre;
    for (QChar ch : plegado::pliega(partes.value(partes.size() - 2)))
        nombre += (ch >= 'a' && ch <= 'z') || ch.isDigit() ? ch : QChar('_');
    return ("e_" + nombre + "_" + anyo).left(63);
}

// ---------------------------------------------------------------- Conexion

Conexion::Conexion() = default;

Conexion::~Conexion() { close(); }

void Conexion::open(const QString &cadena) {
    close();
    CadenaConexion c = analiza_cadena(cadena);
    if (c.motor == Motor::PostgreSQL) {
        abre_servidor(c);
        cadena_ = cadena;
        return;
    }
    if (c.fichero.isEmpty())
        throw ErrorBD(ErrorFichero, "La cadena de conexión no indica el fichero");
    if (!QFileInfo::exists(c.fichero))
        throw ErrorBD(ErrorFichero, QString("No se encuentra el fichero '%1'.").arg(c.fichero));
    if (c.clave != ajustes::clave_base_datos())
        throw ErrorBD(ErrorSinConexion, "Contraseña no válida.");
    nombre_ = nuevo_nombre_conexion();
    db_ = QSqlDatabase::addDatabase("QSQLITE", nombre_);
    db_.setDatabaseName(c.fichero);
    db_.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
    if (!db_.open()) {
        ErrorBD e = error_de(db_.lastError());
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(nombre_);
        nombre_.clear();
        throw e;
    }
    registra_funciones(db_);
    QSqlQuery q(db_);
    q.exec("PRAGMA foreign_keys=OFF");
    cadena_ = cadena;
    fichero_ = c.fichero;
    esquema_.clear();
    motor_ = Motor::SQLite;
    nivel_transaccion_ = 0;
}

// The server and the user come from ajustes.ini; left empty, libpq's own variables (PGHOST,
// PGSERVICE…) apply. The password is never ours: libpq reads ~/.pgpass or PGPASSWORD.
void Conexion::abre_servidor(const CadenaConexion &c) {
    nombre_ = nuevo_nombre_conexion();
    db_ = QSqlDatabase::addDatabase("QPSQL", nombre_);
    const ajustes::Servidor s = ajustes::servidor();
    if (!s.servidor.isEmpty())
        db_.setHostName(s.servidor);
    if (s.puerto > 0)
        db_.setPort(s.puerto);
    if (!s.basedatos.isEmpty())
        db_.setDatabaseName(s.basedatos);
    if (!s.usuario.isEmpty())
        db_.setUserName(s.usuario);
    db_.setConnectOptions("connect_timeout=10;application_name=tornavel");
    auto falla = [this](const ErrorBD &e) {
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(nombre_);
        nombre_.clear();
        return e;
    };
    if (!db_.open())
        throw falla(ErrorBD(ErrorSinConexion, "No se puede conectar con el servidor de base de datos: " +
                                                  db_.lastError().databaseText().trimmed()));
    QSqlQuery q(db_);
    const QString esquema = c.esquema.isEmpty() ? QStringLiteral("public") : c.esquema;
    q.prepare("select 1 from pg_namespace where nspname = ?");
    q.addBindValue(esquema);
    if (!q.exec() || !q.next())
        throw falla(ErrorBD(ErrorFichero, QString("No se encuentra '%1' en el servidor de base de datos.").arg(esquema)));
    // Every name the program writes is looked up in the company's schema, then in public (the
    // search functions and extensions).
    if (!q.exec("set search_path to \"" + esquema + "\", public"))
        throw falla(error_servidor(q.lastError()));
    fichero_.clear();
    esquema_ = esquema;
    motor_ = Motor::PostgreSQL;
    nivel_transaccion_ = 0;
}

void Conexion::close() {
    if (nombre_.isEmpty())
        return;
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(nombre_);
    nombre_.clear();
    nivel_transaccion_ = 0;
    claves_.clear();
}

bool Conexion::abierta() const { return !nombre_.isEmpty() && db_.isOpen(); }

QSqlDatabase &Conexion::db() {
    if (!abierta())
        throw ErrorBD(ErrorSinConexion, "La conexión está cerrada.");
    return db_;
}

int Conexion::execute(const QString &sql) { return execute(sql, {}); }

namespace {
// A bound value as the engine stores it: dates as ISO text on SQLite; on the server doubles as
// their shortest decimal text, so that 0.1 reaches a numeric column as 0.1; yes/no as 0/1.
QVariant para_motor(const QVariant &v, Motor motor) {
    switch (v.typeId()) {
    case QMetaType::QDate:
        return motor == Motor::SQLite ? QVariant(v.toDate().toString("yyyy-MM-dd")) : v;
    case QMetaType::Double:
        return motor == Motor::SQLite || v.isNull() ? v : QVariant(numero_sql(v.toDouble()));
    case QMetaType::Bool:
        return motor == Motor::SQLite || v.isNull() ? v : QVariant(v.toBool() ? 1 : 0);
    default:
        return v;
    }
}
} // namespace

int Conexion::execute(const QString &sql, const QVariantList &valores) {
    QSqlQuery q(db());
    if (valores.isEmpty() && motor_ == Motor::PostgreSQL) {
        // The server prepares only queries and data changes, not CREATE or DROP: a statement
        // without values runs as it is.
        if (!q.exec(traduce_sql(sql, motor_)))
            throw error_servidor(q.lastError());
        return q.numRowsAffected();
    }
    if (!q.prepare(traduce_sql(sql, motor_)))
        throw error_de(q.lastError(), motor_);
    for (const QVariant &v : valores)
        q.addBindValue(para_motor(v, motor_));
    if (!q.exec())
        throw error_de(q.lastError(), motor_);
    return q.numRowsAffected();
}

QVariant Conexion::escalar(const QString &sql, const QVariantList &valores) {
    QSqlQuery q(db());
    q.setForwardOnly(true);
    if (!q.prepare(traduce_sql(sql, motor_)))
        throw error_de(q.lastError(), motor_);
    for (const QVariant &v : valores)
        q.addBindValue(para_motor(v, motor_));
    if (!q.exec())
        throw error_de(q.lastError(), motor_);
    if (!q.next())
        return {};
    return q.value(0);
}

qint64 Conexion::ultimo_id() {
    QSqlQuery q(db());
    if (motor_ == Motor::PostgreSQL) {
        // lastval() fails when this session drew no number yet: then there is none.
        q.exec("select lastval()");
        return q.next() ? q.value(0).toLongLong() : 0;
    }
    q.exec("select last_insert_rowid()");
    return q.next() ? q.value(0).toLongLong() : 0;
}

void Conexion::reserva_numeracion() {
    if (motor_ != Motor::PostgreSQL)
        return; // one desk per file: nobody else hands out numbers
    if (nivel_transaccion_ == 0)
        throw ErrorBD(ErrorSintaxis, "La numeración sólo se reserva dentro de una transacción.");
    QSqlQuery q(db());
    // Held until the transaction ends, by every desk saving in this company.
    if (!q.exec("select pg_advisory_xact_lock(hashtext(current_schema()))"))
        throw error_servidor(q.lastError());
}

QString Conexion::clave_fila(const QString &tabla) {
    if (motor_ != Motor::PostgreSQL)
        return QStringLiteral("rowid");
    const QString t = tabla.toLower();
    auto it = claves_.constFind(t);
    if (it != claves_.constEnd())
        return *it;
    QSqlQuery q(db());
    q.prepare("select a.attname from pg_index i join pg_attribute a on a.attrelid = i.indrelid and "
              "a.attnum = any(i.indkey) where i.indisprimary and i.indrelid = to_regclass(?)");
    q.addBindValue("\"" + QString(t).replace('"', "\"\"") + "\"");
    if (!q.exec())
        throw error_servidor(q.lastError());
    if (!q.next())
        throw ErrorBD(3251, QString("La tabla '%1' no tiene clave: no se puede actualizar.").arg(tabla));
    const QString clave = q.value(0).toString();
    claves_.insert(t, clave);
    return clave;
}

QString Conexion::firma_fila(const QString &tabla, const QString &clave, const QVariant &id, bool bloquea) {
    QString sql = "select * from [" + tabla + "] where [" + clave + "]=?";
    if (bloquea && motor_ == Motor::PostgreSQL)
        sql += " for update";
    QSqlQuery q(db());
    q.setForwardOnly(true);
    if (!q.prepare(traduce_sql(sql, motor_)))
        throw error_de(q.lastError(), motor_);
    q.addBindValue(para_motor(id, motor_));
    if (!q.exec())
        throw error_de(q.lastError(), motor_);
    if (!q.next())
        return {};
    QStringList partes;
    for (int i = 0; i < q.record().count(); ++i)
        partes << (q.isNull(i) ? QStringLiteral("\u2400") : q.value(i).toString());
    return partes.join(QChar(0x1f));
}

QStringList Conexion::columnas(const QString &tabla) {
    QSqlQuery q(db());
    if (motor_ == Motor::PostgreSQL) {
        q.prepare("select attname from pg_attribute where attrelid = to_regclass(?) and attnum > 0 and "
                  "not attisdropped order by attnum");
        q.addBindValue("\"" + tabla.toLower().replace('"', "\"\"") + "\"");
    } else {
        q.prepare("select name from pragma_table_info(?)");
        q.addBindValue(tabla);
    }
    if (!q.exec())
        throw error_de(q.lastError(), motor_);
    QStringList r;
    while (q.next())
        r << q.value(0).toString();
    return r;
}

QPair<qint64, qint64> Conexion::firma_cambios() {
    if (motor_ != Motor::PostgreSQL)
        return {escalar("select total_changes()").toLongLong(), escalar("PRAGMA data_version").toLongLong()};
    // Every statement that writes to a table of the company draws a number from tv_cambios and
    // holds a shared lock of the company until its transaction ends (schema step of the
    // server). The number is read first: a writer seen there is still counted below if it has
    // not committed yet, and its commit changes the count.
    const qint64 numero = escalar("select pg_sequence_last_value(to_regclass('tv_cambios'))").toLongLong();
    const qint64 en_curso =
        escalar("select count(*) from pg_locks where locktype = 'advisory' and classid = 7318402 and "
                "objid = hashtext(current_schema())::oid and objsubid = 2 and granted and pid <> pg_backend_pid()")
            .toLongLong();
    return {numero, en_curso};
}

void Conexion::sigue_numeracion(const QString &tabla, const QString &columna) {
    if (motor_ != Motor::PostgreSQL)
        return; // a file's integer key already takes the highest + 1
    QSqlQuery q(db());
    const QString t = '"' + QString(tabla).toLower().replace('"', "\"\"") + '"';
    const QString c = '"' + QString(columna).toLower().replace('"', "\"\"") + '"';
    q.prepare("select setval(pg_get_serial_sequence(?, ?), coalesce((select max(" + c + ") from " + t +
              "), 0) + 1, false)");
    q.addBindValue(t);
    q.addBindValue(columna.toLower());
    if (!q.exec())
        throw error_servidor(q.lastError());
}

void Conexion::ejecuta_guion(const QString &sql) {
    if (motor_ == Motor::PostgreSQL) {
        QSqlQuery q(db());
        if (!q.exec(sql))
            throw error_servidor(q.lastError());
        return;
    }
    QVariant v = db().driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw ErrorBD(ErrorSinConexion, "Motor de base de datos no disponible.");
    sqlite3 *h = *static_cast<sqlite3 **>(v.data());
    char *err = nullptr;
    if (sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        QString d = QString::fromUtf8(err ? err : "error");
        sqlite3_free(err);
        throw ErrorBD(sqlite3_errcode(h), d);
    }
}

// ---------------------------------------------------------------- Recordset

namespace {
const QString kIdFila = "__fila__";
const QString kVersion = "__version__";
const QString kCambiada = "Otro puesto ha cambiado o borrado este registro mientras lo tenía abierto. No se ha "
                          "guardado nada: vuelva a abrirlo para ver los datos actuales.";
} // namespace

Recordset::Recordset(const QString &sql, Conexion &cn, Cursor modo) { open(sql, cn, modo); }

Recordset::Recordset(const QString &sql, const QString &cadena, Cursor modo) {
    propia_ = std::make_unique<Conexion>();
    propia_->open(cadena);
    open(sql, *propia_, modo);
}

Recordset::~Recordset() = default;

// SQLite hands the rows of a single table without an order clause in key order, and the
// screens rely on it (the last row holds the highest code). The server promises no order:
// such a statement gets the key order written out.
QString en_orden_de_clave(Conexion &cn, const QString &sql) {
    if (cn.motor() != Motor::PostgreSQL)
        return sql;
    static const QRegularExpression una_tabla(
        R"(^\s*select\s+([^(]+?)\s+from\s+\[?([A-Za-z_]\w*)\]?(\s+(?:as\s+)?(?!where\b)([A-Za-z_]\w*))?\s*(where\b.*)?$)",
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression otra(R"(\b(join|union|group\s+by|order\s+by|limit|distinct|having|for\s+update)\b)",
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = una_tabla.match(sql);
    if (!m.hasMatch() || otra.match(sql).hasMatch())
        return sql;
    QString clave;
    try {
        clave = cn.clave_fila(m.captured(2));
    } catch (const ErrorBD &) {
        return sql; // not a table of ours (a view, a catalogue): as it comes
    }
    const QString alias = m.captured(4);
    return sql + " order by " + (alias.isEmpty() ? QString() : alias + ".") + clave;
}

void Recordset::open(const QString &sql_dado, Conexion &cn, Cursor modo) {
    const QString sql = en_orden_de_clave(cn, sql_dado);
    cn_ = &cn;
    modo_ = modo;
    tabla_.clear();
    if (modo == Cursor::ClavesOptimista || modo == Cursor::DinamicoOptimista) {
        // Editable only over one table: remember each row's rowid to write it back.
        static const QRegularExpression simple(R"(^\s*select\s+\*\s+from\s+\[?(\w+)\]?(\s|$))",
                                               QRegularExpression::CaseInsensitiveOption);
        auto m = simple.match(sql);
        if (m.hasMatch() && !sql.contains(QRegularExpression(R"(\bjoin\b|,\s*\w+\s*(where|$))",
                                                           QRegularExpression::CaseInsensitiveOption)))
            tabla_ = m.captured(1);
    }
    QString s = sql;
    if (!tabla_.isEmpty()) {
        const bool pg = cn.motor() == Motor::PostgreSQL;
        if (pg)
            tabla_ = tabla_.toLower();
        clave_ = cn.clave_fila(tabla_);
        // On the server the row's version (xmin, the transaction that wrote it last) comes along,
        // so that saving can tell whether another desk changed the row meanwhile.
        s = QString(sql).replace(QRegularExpression(R"(^\s*select\s+\*)", QRegularExpression::CaseInsensitiveOption),
                                 "select " + clave_ + " as " + kIdFila + (pg ? ", xmin::text as " + kVersion : "") +
                                     ", *");
    }
    carga(s);
}

void Recordset::carga(const QString &sql) {
    QSqlQuery q(cn_->db());
    q.setForwardOnly(true);
    if (!q.exec(traduce_sql(sql, cn_->motor())))
        throw error_de(q.lastError(), cn_->motor());
    QSqlRecord rec = q.record();
    nombres_.clear();
    filas_.clear();
    ids_.clear();
    versiones_.clear();
    const bool con_version = !tabla_.isEmpty() && cn_->motor() == Motor::PostgreSQL;
    const int inicio = tabla_.isEmpty() ? 0 : con_version ? 2 : 1;
    for (int i = inicio; i < rec.count(); ++i)
        nombres_ << rec.fieldName(i);
    while (q.next()) {
        QVector<QVariant> fila(nombres_.size());
        for (int i = inicio; i < rec.count(); ++i)
            fila[i - inicio] = q.value(i);
        filas_.push_back(std::move(fila));
        if (inicio)
            ids_.push_back(q.value(0).toLongLong());
        if (con_version)
            versiones_.push_back(q.value(1).toString());
    }
    actual_ = 0;
    abierto_ = true;
    nueva_ = false;
    buffer_.clear();
}

void Recordset::close() {
    abierto_ = false;
    filas_.clear();
    ids_.clear();
    versiones_.clear();
    buffer_.clear();
    if (propia_) {
        propia_->close();
        propia_.reset();
    }
}

bool Recordset::BOF() const { return filas_.isEmpty() || actual_ < 0; }
bool Recordset::EOF_() const { return filas_.isEmpty() || actual_ >= filas_.size(); }
void Recordset::MoveFirst() { actual_ = 0; nueva_ = false; buffer_.clear(); }
void Recordset::MoveNext() {
    if (actual_ < filas_.size())
        ++actual_;
    nueva_ = false;
    buffer_.clear();
}
void Recordset::MovePrevious() {
    if (actual_ >= 0)
        --actual_;
    nueva_ = false;
    buffer_.clear();
}
void Recordset::MoveLast() {
    actual_ = filas_.isEmpty() ? 0 : filas_.size() - 1;
    nueva_ = false;
    buffer_.clear();
}

int Recordset::indice(const QString &campo) const {
    for (int i = 0; i < nombres_.size(); ++i)
        if (nombres_[i].compare(campo, Qt::CaseInsensitive) == 0)
            return i;
    // "alias.campo" selects the bare column name
    int punto = campo.lastIndexOf('.');
    if (punto >= 0)
        return indice(campo.mid(punto + 1));
    return -1;
}

void Recordset::comprueba_fila() const {
    if (!buffer_.isEmpty())
        return;
    if (BOF() || EOF_())
        throw ErrorBD(ErrorSinFila, "BOF o EOF es True, o el registro actual se elimino.");
}

QVariant Recordset::valor(int i) const {
    comprueba_fila();
    if (i < 0 || i >= nombres_.size())
        throw ErrorBD(3265, QString("No se encontró el elemento en la colección (posición %1).").arg(i));
    if (!buffer_.isEmpty())
        return buffer_[i];
    return filas_[actual_][i];
}

QVariant Recordset::valor(const QString &campo) const {
    int i = indice(campo);
    if (i < 0)
        throw ErrorBD(3265, QString("No se encontró el elemento '%1' en la colección.").arg(campo));
    return valor(i);
}

QString Recordset::texto(const QString &campo) const {
    QVariant v = valor(campo);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double) {
        double d = v.toDouble();
        QString s = QString::number(d, 'f', 2);
        while (s.contains('.') && (s.endsWith('0') || s.endsWith('.')))
            s.chop(1);
        return s.replace('.', ',');
    }
    return v.toString();
}

QDate Recordset::fecha(const QString &campo) const {
    QVariant v = valor(campo);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    QString s = v.toString();
    QDate f = QDate::fromString(s.left(10), "yyyy-MM-dd");
    return f;
}

bool Recordset::es_nulo(const QString &campo) const { return valor(campo).isNull(); }

void Recordset::comprueba_editable() const {
    if (modo_ == Cursor::SoloAvance || modo_ == Cursor::ClavesLectura)
        throw ErrorBD(3251, "La operación no está permitida en un recordset de solo lectura.");
    if (tabla_.isEmpty())
        throw ErrorBD(3251, "El recordset no se puede actualizar.");
}

void Recordset::fija(const QString &campo, const QVariant &v) {
    comprueba_editable();
    int i = indice(campo);
    if (i < 0)
        throw ErrorBD(3265, QString("No se encontró el elemento '%1' en la colección.").arg(campo));
    if (buffer_.isEmpty()) {
        comprueba_fila();
        buffer_ = filas_[actual_];
        cambiados_ = QVector<bool>(nombres_.size(), false);
    }
    buffer_[i] = v;
    cambiados_[i] = true;
}

void Recordset::AddNew() {
    comprueba_editable();
    nueva_ = true;
    buffer_ = QVector<QVariant>(nombres_.size());
    cambiados_ = QVector<bool>(nombres_.size(), false);
}

QVariant Recordset::para_guardar(const QVariant &v) const {
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString("yyyy-MM-dd");
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date().toString("yyyy-MM-dd");
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return v;
}

void Recordset::Update() {
    comprueba_editable();
    if (buffer_.isEmpty())
        return;
    const Motor motor = cn_->motor();
    const bool pg = motor == Motor::PostgreSQL;
    QStringList columnas;
    QVariantList valores;
    for (int i = 0; i < nombres_.size(); ++i)
        if (cambiados_[i]) {
            columnas << '"' + nombres_[i] + '"';
            valores << para_motor(para_guardar(buffer_[i]), motor);
        }
    const QString tabla = '"' + tabla_ + '"';
    const QString clave = '"' + clave_ + '"';
    QSqlQuery q(cn_->db());
    if (nueva_) {
        QStringList marcas;
        for (int i = 0; i < columnas.size(); ++i)
            marcas << "?";
        QString s = columnas.isEmpty() ? QString("insert into %1 default values").arg(tabla)
                                       : QString("insert into %1 (%2) values (%3)")
                                             .arg(tabla, columnas.join(','), marcas.join(','));
        if (pg)
            s += " returning " + clave;
        q.prepare(s);
    } else {
        QStringList asignaciones;
        for (const QString &c : columnas)
            asignaciones << c + "=?";
        if (asignaciones.isEmpty()) {
            buffer_.clear();
            return;
        }
        QString s = QString("update %1 set %2 where %3=?").arg(tabla, asignaciones.join(','), clave);
        valores << ids_[actual_];
        if (pg) {
            s += " and xmin::text=? returning xmin::text";
            valores << versiones_[actual_];
        }
        q.prepare(s);
    }
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec())
        throw error_de(q.lastError(), motor);
    if (nueva_) {
        const qint64 id = pg ? (q.next() ? q.value(0).toLongLong() : 0) : cn_->ultimo_id();
        // Re-read the row so that automatic keys and defaults are seen.
        QSqlQuery r(cn_->db());
        r.prepare(QString("select %1* from %2 where %3=?").arg(pg ? "xmin::text as " + kVersion + ", " : "", tabla, clave));
        r.addBindValue(id);
        QVector<QVariant> fila(nombres_.size());
        QString version;
        if (r.exec() && r.next()) {
            for (int i = 0; i < nombres_.size(); ++i)
                fila[i] = r.value(nombres_[i]);
            if (pg)
                version = r.value(0).toString();
        }
        filas_.push_back(fila);
        ids_.push_back(id);
        if (pg)
            versiones_.push_back(version);
        actual_ = filas_.size() - 1;
    } else {
        if (pg) {
            if (!q.next())
                throw ErrorBD(ErrorConcurrencia, kCambiada);
            versiones_[actual_] = q.value(0).toString();
        }
        for (int i = 0; i < nombres_.size(); ++i)
            if (cambiados_[i])
                filas_[actual_][i] = pg ? buffer_[i] : para_guardar(buffer_[i]);
    }
    nueva_ = false;
    buffer_.clear();
}

void Recordset::Delete() {
    comprueba_editable();
    comprueba_fila();
    const bool pg = cn_->motor() == Motor::PostgreSQL;
    QSqlQuery q(cn_->db());
    q.prepare(QString("delete from \"%1\" where \"%2\"=?%3").arg(tabla_, clave_, pg ? " and xmin::text=?" : ""));
    q.addBindValue(ids_[actual_]);
    if (pg)
        q.addBindValue(versiones_[actual_]);
    if (!q.exec())
        throw error_de(q.lastError(), cn_->motor());
    if (pg && q.numRowsAffected() == 0)
        throw ErrorBD(ErrorConcurrencia, kCambiada);
    filas_.remove(actual_);
    ids_.remove(actual_);
    if (pg)
        versiones_.remove(actual_);
    buffer_.clear();
}

// ---------------------------------------------------------------- Transaccion

// SQLite nests savepoints from the outermost level; the server wants a transaction block
// first and savepoints only inside it.
Transaccion::Transaccion(Conexion &cn) : cn_(cn) {
    punto_ = QString("t%1").arg(cn_.nivel_transaccion_);
    const bool bloque = cn_.motor() == Motor::PostgreSQL && cn_.nivel_transaccion_ == 0;
    QSqlQuery q(cn_.db());
    if (!q.exec(bloque ? QString("BEGIN") : "SAVEPOINT " + punto_))
        throw error_de(q.lastError(), cn_.motor());
    ++cn_.nivel_transaccion_;
}

Transaccion::~Transaccion() {
    if (hecha_)
        return;
    if (cn_.abierta()) {
        QSqlQuery q(cn_.db());
        if (cn_.motor() == Motor::PostgreSQL && cn_.nivel_transaccion_ == 1) {
            q.exec("ROLLBACK");
        } else {
            q.exec("ROLLBACK TO " + punto_);
            q.exec("RELEASE " + punto_);
        }
    }
    --cn_.nivel_transaccion_;
}

void Transaccion::confirma() {
    QSqlQuery q(cn_.db());
    const bool bloque = cn_.motor() == Motor::PostgreSQL && cn_.nivel_transaccion_ == 1;
    if (!q.exec(bloque ? QString("COMMIT") : "RELEASE " + punto_))
        throw error_de(q.lastError(), cn_.motor());
    hecha_ = true;
    --cn_.nivel_transaccion_;
}

Lectura::Lectura(Conexion &cn) : cn_(cn) {
    if (cn_.motor() != Motor::PostgreSQL || cn_.nivel_transaccion_ > 0)
        return;
    QSqlQuery q(cn_.db());
    if (!q.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"))
        throw error_servidor(q.lastError());
    abierta_ = true;
    ++cn_.nivel_transaccion_;
}

Lectura::~Lectura() {
    if (!abierta_)
        return;
    if (cn_.abierta()) {
        QSqlQuery q(cn_.db());
        q.exec("COMMIT");
    }
    --cn_.nivel_transaccion_;
}

// ---------------------------------------------------------------- ficheros

void compacta(const QString &origen, const QString &destino) {
    if (QFileInfo::exists(destino))
        throw ErrorBD(ErrorFichero, QString("El fichero '%1' ya existe.").arg(destino));
    Conexion cn;
    cn.open(cadena_para(origen));
    QSqlQuery q(cn.db());
    if (!q.exec("VACUUM INTO " + comillas(destino)))
        throw error_de(q.lastError());
}

bool integra(const QString &fichero) {
    Conexion cn;
    cn.open(cadena_para(fichero));
    QSqlQuery q(cn.db());
    if (!q.exec("PRAGMA integrity_check") || !q.next())
        return false;
    return q.value(0).toString() == "ok";
}

} // namespace bd
