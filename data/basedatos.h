#pragma once
// Database layer: the screens speak the classic desktop-database SQL dialect
// (dates between hash signs, `delete *`, true/false, [names]); everything goes
// through here and is turned into the engine's SQL in one place (traduce_sql):
// SQLite for a company file, PostgreSQL for a company kept on a database server.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QDate>
#include <QHash>
#include <QPair>
#include <stdexcept>

namespace bd {

// An engine error with a number and a description, as the screens show them.
class ErrorBD : public std::runtime_error {
public:
    ErrorBD(int numero, const QString &descripcion);
    int numero() const { return numero_; }
    QString descripcion() const { return descripcion_; }
    // What a screen shows of a failed statement: what happened, then the number on a details
    // line of its own (the message service shows that line apart, as details).
    QString texto() const;

private:
    int numero_;
    QString descripcion_;
};

// The start of the details line that ErrorBD::texto() ends with.
inline constexpr const char *kPrefijoDetalle = "Detalle: error nº ";

// Error numbers of our own (the engine's native codes are small positive numbers).
enum : int {
    ErrorSinConexion = 3704,
    ErrorFichero = 75,
    ErrorSinFila = 3021,
    ErrorSintaxis = 3075,
    // Another desk changed or deleted the row, or took the same number, first.
    ErrorConcurrencia = 3197,
};

enum class Motor { SQLite, PostgreSQL };

// Turns a statement of the screens' dialect into the engine's SQL.
QString traduce_sql(const QString &sql, Motor motor = Motor::SQLite);

// The one quoting helper: a text as an SQL literal between single quotes, quotes doubled.
QString comillas(const QString &texto);
// A text for the inside of a LIKE pattern: quotes doubled and % _ \ escaped with '\'.
// The statement must then end the pattern with ESCAPE '\'.
QString escapa_like(const QString &texto);
// A number as SQL wants it: decimal point, no thousands separator. Refuses non-numbers.
QString numero_sql(double valor);
// A date as an SQL literal of the database layer ('yyyy-MM-dd').
QString fecha_sql(const QDate &fecha);

// The pieces of a connection string the layer uses.
struct CadenaConexion {
    QString fichero;  // Data Source=
    QString clave;    // ...Database Password=
    QString esquema;  // Schema= (a company kept on the server)
    Motor motor = Motor::SQLite;
};
CadenaConexion analiza_cadena(const QString &cadena);
// Builds the connection string of a database file, with the password setting.
QString cadena_para(const QString &fichero);
// The connection string of a schema of the server's database named in ajustes.ini.
QString cadena_servidor(const QString &esquema);
// The server schema that holds the company-year of a company folder (…/Nombre/2026/).
QString esquema_para(const QString &ruta);

class Conexion {
public:
    Conexion();
    ~Conexion();
    Conexion(const Conexion &) = delete;
    Conexion &operator=(const Conexion &) = delete;

    void open(const QString &cadena);
    void close();
    bool abierta() const;
    Motor motor() const { return motor_; }
    // The schema a server connection works in (empty for a file).
    QString esquema() const { return esquema_; }
    // The connection string it was last opened with (empty before the first open).
    QString cadena() const { return cadena_; }
    QString fichero() const { return fichero_; }
    // Runs an action statement (UPDATE, DELETE, INSERT). Returns the rows affected.
    int execute(const QString &sql);
    // Runs a statement with bound values (positional '?').
    int execute(const QString &sql, const QVariantList &valores);
    // First column of the first row, or an invalid QVariant when there is none.
    QVariant escalar(const QString &sql, const QVariantList &valores = {});
    qint64 ultimo_id();
    // Runs a script of several statements of the engine as they are (schema steps).
    void ejecuta_guion(const QString &sql);
    // Inside a transaction: waits until no other desk is handing out numbers in this
    // company, so that a number read now (max + 1) is still free at the commit.
    void reserva_numeracion();
    // The column that identifies a row of a table for editing: rowid on SQLite, the
    // primary key on the server.
    QString clave_fila(const QString &tabla);
    // The values of one row as one text (empty when there is no such row), to tell at saving
    // whether another desk changed it since it was read. With bloquea, inside a transaction,
    // the row stays locked on the server until the commit.
    QString firma_fila(const QString &tabla, const QString &clave, const QVariant &id, bool bloquea = false);
    // The column names of a table as declared (on the server, of the company's schema or a
    // temporary table of this connection); empty when there is no such table.
    QStringList columnas(const QString &tabla);
    // What has been written to the company since, by this connection and by others: equal
    // signatures mean the rows a screen read are still the ones stored.
    QPair<qint64, qint64> firma_cambios();
    // After rows were copied with their keys into a table whose key numbers itself, the next
    // number follows the highest key (the file's engine does so by itself).
    void sigue_numeracion(const QString &tabla, const QString &columna);
    QSqlDatabase &db();

private:
    void abre_servidor(const CadenaConexion &c);

    QString nombre_;
    QString cadena_;
    QString fichero_;
    QString esquema_;
    Motor motor_ = Motor::SQLite;
    QHash<QString, QString> claves_; // key column of each table, on the server
    QSqlDatabase db_;
    int nivel_transaccion_ = 0;
    friend class Transaccion;
    friend class Lectura;
};

// On the server, a plain select of one table without an order clause gets its key order, as
// SQLite gives it (the screens take the last row as the highest code). Unchanged on SQLite.
QString en_orden_de_clave(Conexion &cn, const QString &sql);

enum class Cursor {
    SoloAvance,          // forward-only, read-only
    ClavesLectura,       // keyset, read-only
    ClavesOptimista,     // keyset, optimistic
    DinamicoOptimista,   // dynamic, optimistic
};

// A recordset over a statement: BOF/EOF, moves, fields by name or position,
// editing of the current row, adding and deleting rows of a single table.
class Recordset {
public:
    Recordset() = default;
    Recordset(const QString &sql, Conexion &cn, Cursor modo = Cursor::DinamicoOptimista);
    // Opens directly on a connection string (uses a connection of its own).
    Recordset(const QString &sql, const QString &cadena, Cursor modo = Cursor::DinamicoOptimista);
    ~Recordset();

    void open(const QString &sql, Conexion &cn, Cursor modo = Cursor::DinamicoOptimista);
    void close();
    bool abierto() const { return abierto_; }

    bool BOF() const;
    bool EOF_() const;
    bool vacio() const { return filas_.isEmpty(); }
    void MoveFirst();
    void MoveNext();
    void MoveLast();
    void MovePrevious();
    int RecordCount() const { return filas_.size(); }
    int posicion() const { return actual_; }

    int campos() const { return nombres_.size(); }
    QString nombre_campo(int i) const { return nombres_.value(i); }
    int indice(const QString &campo) const;
    QVariant operator[](const QString &campo) const { return valor(campo); }
    QVariant operator[](int i) const { return valor(i); }
    QVariant valor(const QString &campo) const;
    QVariant valor(int i) const;
    // A field as text ("" for null), as a date, as a number.
    QString texto(const QString &campo) const;
    QDate fecha(const QString &campo) const;
    bool es_nulo(const QString &campo) const;

    void fija(const QString &campo, const QVariant &valor);
    void AddNew();
    void Update();
    void Delete();

private:
    void carga(const QString &sql);
    void comprueba_fila() const;
    void comprueba_editable() const;
    QVariant para_guardar(const QVariant &v) const;

    Conexion *cn_ = nullptr;
    std::unique_ptr<Conexion> propia_;
    Cursor modo_ = Cursor::DinamicoOptimista;
    QString tabla_;
    bool abierto_ = false;
    QStringList nombres_;
    QVector<QVector<QVariant>> filas_;
    QVector<qint64> ids_;        // key of every row when the recordset is editable
    QStringList versiones_;      // on the server: the row version read (xmin), checked at saving
    QString clave_;              // the key column of tabla_
    int actual_ = 0;
    bool nueva_ = false;         // current edit buffer is a new row
    QVector<QVariant> buffer_;
    QVector<bool> cambiados_;
};

// Scope guard: begins a transaction (or a savepoint inside one) and rolls it back
// unless confirma() is called.
class Transaccion {
public:
    explicit Transaccion(Conexion &cn);
    ~Transaccion();
    Transaccion(const Transaccion &) = delete;
    Transaccion &operator=(const Transaccion &) = delete;
    void confirma();

private:
    Conexion &cn_;
    QString punto_;
    bool hecha_ = false;
};

// Scope guard for a reading made of several statements (a report): on the server they all see
// the company as it was at the first one, while other desks go on saving, so that totals and
// lines agree (a read-only REPEATABLE READ transaction). A file has one desk, whose screens
// do not write while a report is read: there, and inside a transaction already open, it does
// nothing.
class Lectura {
public:
    explicit Lectura(Conexion &cn);
    ~Lectura();
    Lectura(const Lectura &) = delete;
    Lectura &operator=(const Lectura &) = delete;

private:
    Conexion &cn_;
    bool abierta_ = false;
};

// Compacts a closed database file into a new file (destination must not exist).
void compacta(const QString &origen, const QString &destino);
// PRAGMA integrity_check of a database file: true when it answers "ok".
bool integra(const QString &fichero);

} // namespace bd
