// The rows of the grid: loading the record source, values as shown, display
// order and groups, row formatting, writing rows back; and the item model.
#include "views/rejilla_interna.h"

#include "app/mensajes.h"
#include "data/declaraciones.h"
#include "data/importe.h"
#include "views/rejilla_servidor.h"

#include <QApplication>
#include <QMetaMethod>
#include <QPalette>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QSqlQuery>
#include <QSqlDriver>
#include <QSqlRecord>
#include <sqlite3.h>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <cmath>
#include <limits>
#include <numeric>

namespace rejilla_interna {

namespace {

// The grid's rows come from a record source query, which carga reads straight from SQLite through
// one prepared statement or from a PostgreSQL server through lee_rejilla_servidor, keeping values,
// row keys and declared column types in Privado. When a row limit cuts the read short,
// empieza_resto reads the rest on a thread over its own connection, and aplica_resto, run back on
// the window's thread, merges it through agrega_filas; completa does the same read in place.
// ordena builds the display permutation and the tree of group nodes that Modelo, a
// QAbstractItemModel, walks through each index's internal pointer. Edits go through fija_celda
// into a one-row buffer, and escribe_fila writes them back by row key. kCampoId names the hidden
// rowid column added to single-table queries.
const QString kCampoId = QStringLiteral("__fila__");

// True when the uppercased declared type contains any listed fragment, so "bigint",
// "numeric(10,2)" and "DOUBLE PRECISION" all count; an empty declaration is never numeric.
bool tipo_numerico(const QString &declarado) {
    const QString t = declarado.toUpper();
    return t.contains("INT") || t.contains("NUMERIC") || t.contains("REAL") || t.contains("DOUB") ||
           t.contains("FLOA") || t.contains("DECIMAL") || t.contains("MONEY") || t.contains("CURRENCY");
}

// Case-insensitive prefix test, so DATETIME and DATE both count as dates.
bool tipo_fecha(const QString &declarado) { return declarado.toUpper().startsWith("DATE"); }

// 'yyyy-MM-dd' (optionally followed by a time) as a date.
QDate fecha_iso(const QString &s) {
    // Needs dashes at indices 4 and 7, and anything past the tenth character must begin with a
    // space or 'T'; "yyyy-MM-dd hh:mm" passes, while an eleventh digit or letter fails.
    if (s.size() < 10 || s[4] != '-' || s[7] != '-')
        return {};
    if (s.size() > 10 && s[10] != ' ' && s[10] != 'T')
        return {};
    // The eight digit positions skip both dashes; any non-digit there gives an invalid date.
    int cifras[8];
    int k = 0;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        const char16_t c = s[i].unicode();
        if (c < '0' || c > '9')
            return {};
        cifras[k++] = c - '0';
    }
    const int anyo = cifras[0] * 1000 + cifras[1] * 100 + cifras[2] * 10 + cifras[3];
    // QDate yields an invalid date for an impossible month or day, so callers only need isValid().
    return QDate(anyo, cifras[4] * 10 + cifras[5], cifras[6] * 10 + cifras[7]);
}

// Date and date-time variants pass straight through; text is tried as ISO first, then against the
// day-first formats in the order listed, the first valid one winning.
QDate como_fecha(const QVariant &v) {
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString s = v.toString().trimmed();
    QDate f = fecha_iso(s);
    if (f.isValid())
        return f;
    for (const char *formato : {"dd/MM/yyyy", "d/M/yyyy", "dd/MM/yy", "d/M/yy", "dd-MM-yyyy"}) {
        f = QDate::fromString(s, formato);
        if (f.isValid()) {
            // Qt reads two-digit years into the 1900s; those below 1950 move a century on, so a
            // year written "49" becomes 2049 while "50" stays 1950.
            if (QString(formato).endsWith("yy") && !QString(formato).endsWith("yyyy") && f.year() < 1950)
                f = f.addYears(100);
            return f;
        }
    }
    return {};
}

// Only variants already holding a numeric type count; numeric text such as "12" does not, and
// neither does Bool.
bool es_numero(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A number as the program shows it: decimal comma, no thousands separator, no trailing zeros.
QString texto_numero(double d) {
    // NaN and infinities show as an empty cell.
    if (std::isnan(d) || std::isinf(d))
        return {};
    // Whole values under 1e15 print as integers, so 3.0 shows "3"; the bound keeps the qint64 cast
    // far inside its range.
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    // Eight fixed decimals, then trailing zeros and a bare point are cut: 2.5 gives "2.50000000",
    // then "2.5", then "2,5"; a tiny negative like -1e-9 rounds to "-0" and is shown as "0".
    QString s = QString::number(d, 'f', 8);
    while (s.endsWith('0'))
        s.chop(1);
    if (s.endsWith('.'))
        s.chop(1);
    if (s == "-0")
        s = "0";
    return s.replace('.', ',');
}

// Typed text as a number: "1,5", "1.234,56", "12.5", "-3".
std::optional<double> lee_numero(QString s) {
    // Trimming and dropping inner spaces lets "1 234" read as 1234.
    s = s.trimmed();
    s.remove(' ');
    if (s.isEmpty())
        return std::nullopt;
    // With a comma present, dots are taken as thousands separators and the comma as the decimal
    // point: "1.234,56" becomes "1234.56". Without a comma a dot stays decimal, so "1.234" reads
    // as 1.234.
    if (s.contains(','))
        s = s.remove('.').replace(',', '.');
    bool ok = false;
    double d = s.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// Sort key for nulls and unreadable values: minus infinity puts them first when ascending and last
// when descending.
constexpr double kNulo = -std::numeric_limits<double>::infinity();

} // namespace

// ====================================================================== Privado

Privado::Privado(Rejilla *q) : q(q), raiz(std::make_unique<Nodo>()) {
    // Text keys collate by Spanish rules ignoring case; with numeric mode off "10" sorts before
    // "9".
    cotejo.setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    cotejo.setCaseSensitivity(Qt::CaseInsensitive);
    cotejo.setNumericMode(false);
}

Privado::~Privado() = default;

// Uses the program-wide connection when it is open on this grid's connection string; otherwise
// keeps a connection of its own, reopened whenever it is closed or the string differs.
bd::Conexion &Privado::conexion_bd() {
    if (::conexion.abierta() && ::conexion.cadena() == cadena)
        return ::conexion;
    if (!propia || !propia->abierta() || propia->cadena() != cadena) {
        propia = std::make_unique<bd::Conexion>();
        propia->open(cadena);
    }
    return *propia;
}

// Field lookup ignores case; a qualified name such as "t.Importe" falls back, recursively, to the
// part after its last dot. Unknown names give -1.
int Privado::campo(const QString &nombre) const {
    auto it = indice_campo.find(nombre.toLower());
    if (it != indice_campo.end())
        return *it;
    const int punto = nombre.lastIndexOf('.');
    if (punto >= 0)
        return campo(nombre.mid(punto + 1));
    return -1;
}

// Maps a grid column to its field index: -1 for out-of-range columns and for unbound ones (empty
// campo_), whose values live in the row's format cache instead.
int Privado::campo_de_columna(int columna) const {
    if (columna < 0 || columna >= int(columnas.size()))
        return -1;
    const QString &c = columnas[columna]->campo_;
    return c.isEmpty() ? -1 : campo(c);
}

namespace {

// A prepared statement, finalized when it goes.
struct Sentencia {
    sqlite3_stmt *st = nullptr;
    Sentencia() = default;
    // Copies are deleted so each statement is finalized exactly once; finalizing a null statement
    // does nothing in SQLite.
    Sentencia(const Sentencia &) = delete;
    Sentencia &operator=(const Sentencia &) = delete;
    ~Sentencia() { sqlite3_finalize(st); }
};

// Reaches the raw sqlite3 handle behind the Qt driver; a missing handle or one of another type
// throws ErrorSinConexion.
sqlite3 *motor(bd::Conexion &cn) {
    const QVariant mango = cn.db().driver()->handle();
    if (!mango.isValid() || qstrcmp(mango.typeName(), "sqlite3*") != 0)
        throw bd::ErrorBD(bd::ErrorSinConexion, "Motor de base de datos no disponible.");
    return *static_cast<sqlite3 *const *>(mango.constData());
}

// One row of a result added to the rows held, each value in its own type.
void lee_fila(sqlite3_stmt *st, int desde, int n, FilasRejilla &filas) {
    // Result column j is the field index shifted by desde, which skips the hidden rowid column;
    // each value is stored by its storage class, and NULL or anything unknown is stored as null.
    for (int i = 0; i < n; ++i) {
        const int j = i + desde;
        switch (sqlite3_column_type(st, j)) {
        case SQLITE_INTEGER:
            filas.pon_entero(i, sqlite3_column_int64(st, j));
            break;
        case SQLITE_FLOAT:
            filas.pon_real(i, sqlite3_column_double(st, j));
            break;
        case SQLITE_TEXT:
            // The byte count is asked for after the text pointer, the order SQLite needs for the
            // length to match the UTF-8 text returned.
            filas.pon_texto(i, reinterpret_cast<const char *>(sqlite3_column_text(st, j)), sqlite3_column_bytes(st, j));
            break;
        case SQLITE_BLOB:
            filas.pon(i, QByteArray(static_cast<const char *>(sqlite3_column_blob(st, j)), sqlite3_column_bytes(st, j)));
            break;
        default:
            filas.pon_nulo(i);
            break;
        }
    }
    filas.cierra_fila();
}

// The record source prepared on the engine. Rows of a single table are written back by
// rowid, so the query carries it as a hidden first column; `tabla_escrita` names that table.
void prepara_origen(sqlite3 *h, const QString &sql_origen, Sentencia &sentencia, QString &tabla_escrita) {
    // Group 1 captures the first name after "from", with optional brackets, group 2 an optional
    // alias, and group 3 a comma that would mean several tables.
    static const QRegularExpression una_tabla(R"(^\s*select\s+.+?\s+from\s+\[?([A-Za-z_]\w*)\]?\s*(\w+)?\s*(,)?)",
                                              QRegularExpression::CaseInsensitiveOption |
                                                  QRegularExpression::DotMatchesEverythingOption);
    // A join, union, grouping, distinct, having or subselect anywhere means result rows cannot be
    // mapped to one table's rowid.
    static const QRegularExpression compuesta(R"(\b(join|union|group\s+by|distinct|having)\b|\(\s*select\b)",
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression inicio(R"(^\s*select\b)", QRegularExpression::CaseInsensitiveOption);
    // Each attempt finalizes the previous statement first, so a failed rowid attempt leaves
    // nothing behind; the text passes through bd::traduce_sql before preparing.
    auto prepara = [&](const QString &sql) {
        const QByteArray texto = bd::traduce_sql(sql).toUtf8();
        sqlite3_finalize(sentencia.st);
        sentencia.st = nullptr;
        return sqlite3_prepare_v2(h, texto.constData(), int(texto.size()), &sentencia.st, nullptr) == SQLITE_OK;
    };
    tabla_escrita.clear();
    auto m = una_tabla.match(sql_origen);
    // "select * from Clientes c where ..." gives group 1 "Clientes", no comma and nothing
    // compound, so it is rewritten to "select rowid as __fila__, * from Clientes c where ...".
    if (m.hasMatch() && m.captured(3).isEmpty() && !compuesta.match(sql_origen).hasMatch()) {
        QString con_id = sql_origen;
        con_id.replace(inicio, "select rowid as " + kCampoId + ",");
        // If the rewritten query does not prepare (a view has no rowid, for instance), the
        // original is tried and tabla_escrita stays empty, leaving the rows unwritable.
        if (prepara(con_id)) {
            tabla_escrita = m.captured(1);
            return;
        }
    }
    // Only the plain query failing throws, with the engine's last code and message.
    if (!prepara(sql_origen))
        throw bd::ErrorBD(sqlite3_errcode(h), QString::fromUtf8(sqlite3_errmsg(h)));
}

} // namespace

// Every per-source member is reset first, any background read of the previous source included; an
// empty source leaves a grid with no fields and no rows.
void Privado::carga(const QString &sql_origen, int limite) {
    cancela_resto();
    datos = FilasRejilla();
    ids.clear();
    campos.clear();
    indice_campo.clear();
    tipo_declarado.clear();
    tabla.clear();
    campo_id = -1;
    incompleta = false;
    if (sql_origen.trimmed().isEmpty())
        return;
    bd::Conexion &cn = conexion_bd();
    if (cn.motor() == bd::Motor::PostgreSQL) {
        LecturaRejilla l = lee_rejilla_servidor(cn, sql_origen, limite, kCampoId);
        tabla = l.tabla;
        campos = l.campos;
        for (int i = 0; i < campos.size(); ++i)
            indice_campo.insert(campos[i].toLower(), i);
        datos = std::move(l.filas);
        // As on the SQLite path, termina_lectura is called only when nothing was left unread.
        if (!l.incompleta)
            datos.termina_lectura();
        ids = std::move(l.ids);
        tipo_declarado = l.tipo_declarado;
        incompleta = l.incompleta;
        return;
    }
    // Rows are read straight from the engine: one prepared statement, no per-row overhead.
    sqlite3 *h = motor(cn);
    Sentencia sentencia;
    prepara_origen(h, sql_origen, sentencia, tabla);

    sqlite3_stmt *st = sentencia.st;
    // With a writable table the first result column is the rowid, so fields start at 1 and n
    // excludes it.
    const int inicio_campos = tabla.isEmpty() ? 0 : 1;
    const int n = sqlite3_column_count(st) - inicio_campos;
    for (int i = 0; i < n; ++i) {
        campos << QString::fromUtf8(sqlite3_column_name(st, i + inicio_campos));
        indice_campo.insert(campos.back().toLower(), i);
    }
    datos = FilasRejilla(n);
    // Reserving the limit up front avoids regrowth while a capped read fills.
    if (limite > 0)
        datos.reserva(size_t(limite));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        lee_fila(st, inicio_campos, n, datos);
        if (inicio_campos)
            ids.push_back(sqlite3_column_int64(st, 0));
        // At the limit one more step tells whether rows remain: a limit of 100 over 150 rows stops
        // after 100 with incompleta true, while exactly 100 rows gives SQLITE_DONE and a complete
        // read.
        if (limite > 0 && datos.filas() >= limite) {
            rc = sqlite3_step(st);
            incompleta = rc == SQLITE_ROW;
            // rc is forced to SQLITE_DONE so the error check below passes when rows were merely
            // left unread.
            if (incompleta)
                rc = SQLITE_DONE;
            break;
        }
    }
    // Any other step result discards the rows and keys read so far before throwing, so no
    // half-read grid remains.
    if (rc != SQLITE_DONE) {
        datos = FilasRejilla();
        ids.clear();
        throw bd::ErrorBD(sqlite3_errcode(h), QString::fromUtf8(sqlite3_errmsg(h)));
    }
    if (!incompleta)
        datos.termina_lectura();
    if (!tabla.isEmpty()) {
        QSqlQuery info(cn.db());
        if (info.exec("PRAGMA table_info(\"" + QString(tabla).replace('"', "\"\"") + "\")"))
            while (info.next())
                tipo_declarado.insert(info.value(1).toString().toLower(), info.value(2).toString());
    }
}

namespace {

// The rows a quick bind left unread: the statement runs again and the rows already held are
// passed over (checked by rowid where there is one) and left empty in `filas`, the rest added
// after them. False when the rows held are no longer the first ones of the result (they
// changed under the page shown).
bool lee_resto_de(sqlite3 *h, const QString &origen, const QString &tabla, int n_campos,
                  const std::vector<qint64> &ids_vistos, size_t vistas, FilasRejilla &filas,
                  std::vector<qint64> &ids_nuevos, const std::atomic<bool> *cancelada = nullptr) {
    Sentencia sentencia;
    QString escrita;
    // Prepared exactly as carga did; if the rowid rewrite now names another table, or none, the
    // held rows cannot be matched.
    prepara_origen(h, origen, sentencia, escrita);
    if (escrita != tabla)
        return false;
    sqlite3_stmt *st = sentencia.st;
    const int inicio_campos = tabla.isEmpty() ? 0 : 1;
    const int n = sqlite3_column_count(st) - inicio_campos;
    // A changed field count means the source changed shape since the first page.
    if (n != n_campos)
        return false;
    auto error = [h] { return bd::ErrorBD(sqlite3_errcode(h), QString::fromUtf8(sqlite3_errmsg(h))); };
    int rc;
    // Passes over as many rows as are held; running out early, or a rowid differing from the one
    // held at that position, means the result moved. Without rowids only the count is checked.
    for (size_t i = 0; i < vistas; ++i) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            return false;
        if (rc != SQLITE_ROW)
            throw error();
        if (inicio_campos && sqlite3_column_int64(st, 0) != ids_vistos[i])
            return false;
    }
    filas = FilasRejilla(n);
    // Places for the held rows are kept, so row i of filas is still row i of the result.
    filas.agrega_nulas(int(vistas));
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        lee_fila(st, inicio_campos, n, filas);
        if (inicio_campos)
            ids_nuevos.push_back(sqlite3_column_int64(st, 0));
        // The cancel flag is polled only when the row count is a multiple of 1024; a cancel
        // returns false with the rows partly read.
        if (cancelada && (filas.filas() & 1023) == 0 && cancelada->load())
            return false;
    }
    if (rc != SQLITE_DONE)
        throw error();
    filas.termina_lectura();
    return true;
}

} // namespace

// The rest of a quick bind read on a thread of its own, over a connection of its own, so
// that the window answers keys while it is read.
struct LecturaResto {
    // Joined either in aplica_resto or when the object is destroyed.
    std::thread hilo;
    std::atomic<bool> cancelada{false};
    std::atomic<bool> terminada{false};
    std::mutex mutex;                  // guards motor while the thread opens and closes it
    // Non-null only while the thread's own connection is open, so cancela never interrupts a
    // closed handle.
    sqlite3 *motor = nullptr;
    size_t vistas = 0;                 // rows held when the read began
    bool completa = false;             // the rows held were still the first ones
    // An engine error raised on the thread, shown later by aplica_resto on the window's thread.
    std::optional<bd::ErrorBD> error;
    FilasRejilla filas;                // every row, those held at the start left empty
    // Rowids of the rows past those held, in result order.
    std::vector<qint64> ids;

    // The flag is set before the lock so polling stops even while the handle is being set;
    // sqlite3_interrupt makes a running step return at once, and the lock keeps the handle from
    // closing meanwhile.
    void cancela() {
        cancelada = true;
        std::lock_guard<std::mutex> l(mutex);
        if (motor)
            sqlite3_interrupt(motor);
    }
    // Cancelling before the join means destroying an unfinished read waits only for the
    // interrupted step to return.
    ~LecturaResto() {
        cancela();
        if (hilo.joinable())
            hilo.join();
    }
};

// On a server the statement runs again in full and the rows already held are passed over.
bool Privado::lee_resto_servidor(FilasRejilla &todas, std::vector<qint64> &ids_nuevos) {
    // Reads the whole source again with no limit; another table, another field count, or fewer
    // rows than held means it no longer follows on. Unlike the SQLite path, the keys of held rows
    // are not compared. On success todas holds every row, held ones included.
    LecturaRejilla l = lee_rejilla_servidor(conexion_bd(), origen, 0, kCampoId);
    if (l.tabla != tabla || l.campos.size() != campos.size() || l.filas.filas() < datos.filas())
        return false;
    todas = std::move(l.filas);
    todas.termina_lectura();
    // Keys exist only for a writable table; only those past the held rows are new.
    if (!l.ids.empty())
        ids_nuevos.assign(l.ids.begin() + datos.filas(), l.ids.end());
    return true;
}

// Needs an unfinished read, no read already running, and a SQLite connection.
void Privado::empieza_resto() {
    // the reading thread speaks to SQLite directly; a server's rest is read by completa()
    if (!incompleta || resto || conexion_bd().motor() == bd::Motor::PostgreSQL)
        return;
    auto r = std::make_shared<LecturaResto>();
    // The held count is saved so aplica_resto can tell whether rows were added or removed
    // meanwhile.
    r->vistas = size_t(datos.filas());
    resto = r;
    // the thread reads a copy of what it compares against; the screen may change its rows meanwhile
    r->hilo = std::thread([this, r = r.get(), cadena = cadena, origen = origen, tabla = tabla, n = int(campos.size()),
                           ids_vistos = ids] {
        try {
            // The thread opens its own connection on the same string; the grid's connection is
            // never touched from it.
            bd::Conexion cn;
            cn.open(cadena);
            {
                // The handle is published under the mutex, so cancela sees either null or a live
                // handle.
                std::lock_guard<std::mutex> l(r->mutex);
                r->motor = motor(cn);
            }
            // Errors of the read itself are caught here so the handle is still cleared under the
            // lock; a failure opening the connection is caught by the outer block.
            try {
                r->completa = lee_resto_de(r->motor, origen, tabla, n, ids_vistos, r->vistas, r->filas, r->ids,
                                           &r->cancelada);
            } catch (const bd::ErrorBD &e) {
                r->error = e;
            }
            std::lock_guard<std::mutex> l(r->mutex);
            r->motor = nullptr;
        } catch (const bd::ErrorBD &e) {
            r->error = e;
        }
        // Set before posting, which lets cancela_resto drop retired reads that are done and keeps
        // the later join short.
        r->terminada = true;
        // The result goes back through a queued call on the window's thread and is applied only if
        // this read is still the current one, since a later carga or cancel replaces resto.
        if (!r->cancelada)
            QMetaObject::invokeMethod(q, [this, r] { if (resto.get() == r) aplica_resto(); }, Qt::QueuedConnection);
    });
}

// A cancelled read moves to retiradas instead of being destroyed, so its join happens later rather
// than blocking here; finished ones are pruned on each call.
void Privado::cancela_resto() {
    if (!resto)
        return;
    resto->cancela();
    // an interrupted read ends at once; it is joined when its object goes
    retiradas.push_back(std::move(resto));
    std::erase_if(retiradas, [](const std::shared_ptr<LecturaResto> &r) { return r->terminada.load(); });
}

void Privado::aplica_resto() {
    // Ownership is taken first, so resto is empty on every path below and completa will not come
    // back here.
    std::shared_ptr<LecturaResto> r = std::move(resto);
    if (r->hilo.joinable())
        r->hilo.join();
    // A carga or another completion meanwhile may already have left the grid complete.
    if (!incompleta)
        return;
    // On an error the grid keeps the rows it has, is marked complete, and the error is shown.
    if (r->error) {
        incompleta = false;
        informa_error(*r->error);
        return;
    }
    // When cancelled, or when rows were added or removed since the read began, its result cannot
    // be lined up with the held rows.
    if (r->cancelada || r->vistas != size_t(datos.filas())) {
        completa();   // the rows held changed meanwhile: read here
        return;
    }
    // incompleta is cleared before rebinding or merging, so neither path starts reading the rest
    // again.
    incompleta = false;
    if (!r->completa) {
        // the rows changed under the page shown: read them all again
        q->reenlaza();
        return;
    }
    // r->filas holds empty places for the held rows, which agrega_filas fills with the current
    // values.
    agrega_filas(r->filas, r->ids);
}

// Reads the rest now, on the window's thread: the completar timer is stopped, and a running
// background read is handed to aplica_resto, which joins it.
void Privado::completa() {
    if (!incompleta)
        return;
    completar->stop();
    if (resto) {
        aplica_resto();
        return;
    }
    // Cleared before the read, so a failure is reported once and the grid stays with the rows it
    // has.
    incompleta = false;
    FilasRejilla nuevas;
    std::vector<qint64> ids_nuevos;
    try {
        // The SQLite path compares held rowids by position; false on either path means the result
        // moved, and the grid rebinds instead of merging.
        const bool seguidas = conexion_bd().motor() == bd::Motor::PostgreSQL
                                  ? lee_resto_servidor(nuevas, ids_nuevos)
                                  : lee_resto_de(motor(conexion_bd()), origen, tabla, int(campos.size()), ids,
                                                 size_t(datos.filas()), nuevas, ids_nuevos);
        if (!seguidas) {
            q->reenlaza();
            return;
        }
    } catch (const bd::ErrorBD &e) {
        informa_error(e);
        return;
    }
    agrega_filas(nuevas, ids_nuevos);
}

// Only rows past those held are announced to views, shifted by the new-row offset: 100 held, 250
// in all and an offset of 0 announce rows 100 to 249.
void Privado::agrega_filas(FilasRejilla &todas, std::vector<qint64> &ids_nuevos) {
    const int ya = filas();
    const int total = todas.filas();
    if (total <= ya)
        return;
    modelo->empieza_filas_finales(ya + fila_nueva_offset(), total - 1 + fila_nueva_offset());
    // the rows held may have been saved meanwhile: theirs are the values kept
    for (int i = 0; i < ya; ++i)
        for (int f = 0; f < datos.campos(); ++f)
            todas.fija(i, f, datos.valor(i, f));
    // Held values were copied over first, since the read's copy leaves those places empty and
    // edits may have been saved since.
    datos = std::move(todas);
    ids.insert(ids.end(), ids_nuevos.begin(), ids_nuevos.end());
    // New rows go to the end of the display order in source order, without sorting, so their
    // position equals their source index.
    orden_filas.reserve(total);
    posicion_de.reserve(total);
    for (int i = ya; i < total; ++i) {
        orden_filas.push_back(i);
        posicion_de.push_back(i);
    }
    // Only the root's end is extended to cover the new rows.
    raiz->fin = total;
    modelo->termina_filas_finales();
    modelo_tarjetas->recarga();
    actualiza_navegador();
}

// Columns whose sort type was set explicitly keep it. Otherwise the declared type decides; with no
// declaration the first non-null value in the first 50 rows decides alone: a numeric variant gives
// Numerico, a date or ISO text gives Fecha, anything else Texto.
void Privado::infiere_tipos() {
    for (auto &c : columnas) {
        if (c->tipo_orden_fijado_)
            continue;
        const int f = campo_de_columna(c->indice_);
        if (f < 0)
            continue;
        const QString decl = tipo_declarado.value(campos[f].toLower());
        TipoOrden t = TipoOrden::Texto;
        if (tipo_numerico(decl))
            t = TipoOrden::Numerico;
        else if (tipo_fecha(decl))
            t = TipoOrden::Fecha;
        else if (decl.isEmpty()) {
            const int muestra = std::min(datos.filas(), 50);
            for (int i = 0; i < muestra; ++i) {
                const QVariant v = datos.valor(i, f);
                if (v.isNull())
                    continue;
                if (es_numero(v))
                    t = TipoOrden::Numerico;
                else if (v.typeId() == QMetaType::QDate || fecha_iso(v.toString()).isValid())
                    t = TipoOrden::Fecha;
                break;
            }
        }
        c->tipo_orden_ = t;
    }
}

// Bound columns read the edit buffer while this source row is being edited, else the stored value;
// unbound columns read values kept in the row's format cache, which the first call to formato may
// fill.
QVariant Privado::valor_fuente(int fuente, int columna) const {
    const int f = campo_de_columna(columna);
    if (f >= 0) {
        if (fuente == fila_editada && !buffer.isEmpty())
            return buffer[f];
        return datos.valor(fuente, f);
    }
    if (columna < 0 || columna >= int(columnas.size()))
        return {};
    return formato(fuente).sin_ligar.value(columna);
}

// The new row has no stored values; its bound values exist only while the buffer belongs to it
// (fila_editada -1).
QVariant Privado::valor_nueva(int columna) const {
    const int f = campo_de_columna(columna);
    if (f >= 0)
        return fila_editada == -1 && !buffer.isEmpty() ? buffer[f] : QVariant();
    return nueva_sin_ligar.value(columna);
}

// Choices run in order: list text, check as "Sí"/"No", currency through Importe, floats through
// texto_numero, dates and ISO text as dd/MM/yyyy, currency text parsed, else the text as is. A
// Double 1234.5 in a plain column shows "1234,5".
QString Privado::texto_celda(int columna, const QVariant &v) const {
    if (v.isNull() || !v.isValid())
        return {};
    const ColumnaRejilla &c = *columnas[columna];
    if (c.tiene_lista())
        return c.texto_de(v);
    if (c.tipo_edicion_ == TipoEdicion::Casilla)
        return v.toBool() || v.toString() == "-1" ? QStringLiteral("Sí") : QStringLiteral("No");
    if (es_numero(v)) {
        if (c.formato_ == Formato::Moneda)
            return Importe::desde_double(v.toDouble()).texto_moneda();
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            return texto_numero(v.toDouble());
        return v.toString();
    }
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return como_fecha(v).toString("dd/MM/yyyy");
    const QString s = v.toString();
    // ISO-shaped text shows day-first in any column without a list, text columns included.
    if (QDate f = fecha_iso(s); f.isValid())
        return f.toString("dd/MM/yyyy");
    if (c.formato_ == Formato::Moneda)
        if (auto d = lee_numero(s))
            return Importe::desde_double(*d).texto_moneda();
    return s;
}

// Formats are cached per source row; the first request emits formatear_fila so handlers can set
// estilo and fill unbound values. A handler that reads the grid while formatting gets the empty
// cache, which is not stored.
const FormatoCache &Privado::formato(int fuente) const {
    static const FormatoCache vacio;
    auto it = formatos.constFind(fuente);
    if (it != formatos.constEnd())
        return *it;
    if (formateando)
        return vacio;
    FormatoCache c;
    // Without listeners an empty cache is stored too, so later calls cost one lookup.
    if (q->isSignalConnected(QMetaMethod::fromSignal(&Rejilla::formatear_fila))) {
        formateando = true;
        FormatoFila f;
        f.rejilla_ = q;
        f.es_grupo_ = false;
        f.fuente_ = fuente;
        // The 1-based display position, or 0 when the display order does not yet cover this row.
        f.fila_ = fuente < int(posicion_de.size()) ? posicion_de[fuente] + 1 : 0;
        // Handlers fill the local cache's map, which is copied into formatos on the insert below.
        f.sin_ligar_ = &c.sin_ligar;
        try {
            Q_EMIT q->formatear_fila(f);
        } catch (const std::exception &) {
            // A failed lookup of the screen leaves the row as it was.
        }
        c.estilo = f.estilo_;
        formateando = false;
    }
    return *formatos.insert(fuente, c);
}

// "Title: value", such as "Estado: Abierto"; a level whose column is invalid gives ": value".
QString Privado::titulo_propio(const Nodo *n) const {
    const ClaveOrden g = grupos.value(n->nivel);
    const QString titulo = g.columna >= 0 && g.columna < int(columnas.size()) ? columnas[g.columna]->titulo_ : QString();
    return titulo + ": " + n->texto;
}

// Cached by node address. Handlers see the group's level, row range, value and default title and
// may replace titulo_; a call made while another row is being formatted caches the plain title.
QString Privado::titulo_grupo(const Nodo *n) const {
    auto it = titulos.constFind(n);
    if (it != titulos.constEnd())
        return *it;
    QString t = titulo_propio(n);
    if (!formateando && q->isSignalConnected(QMetaMethod::fromSignal(&Rejilla::formatear_fila))) {
        formateando = true;
        FormatoFila f;
        f.rejilla_ = q;
        f.es_grupo_ = true;
        f.nivel_ = n->nivel;
        f.inicio_ = n->inicio;
        f.fin_ = n->fin;
        f.valor_grupo_ = n->valor;
        f.titulo_grupo_ = t;
        f.titulo_ = t;
        try {
            Q_EMIT q->formatear_fila(f);
        } catch (const std::exception &) {
        }
        t = f.titulo_;
        formateando = false;
    }
    titulos.insert(n, t);
    return t;
}

// Both caches must go whenever rows move or change, since formatos is keyed by source index and
// titulos by node address.
void Privado::olvida_formatos() {
    formatos.clear();
    titulos.clear();
}

// ---------------------------------------------------------------- display order

void Privado::ordena() {
    // Group keys come first so the rows of a group stay together; sort keys then order rows within
    // each group.
    const QList<ClaveOrden> claves = grupos + orden;
    const int n = datos.filas();
    std::vector<int> perm(n);
    std::iota(perm.begin(), perm.end(), 0);
    std::vector<std::vector<double>> valores;
    std::vector<bool> descendente;
    // Each valid key becomes one double per row, so the comparator compares numbers only; keys
    // with an invalid column are skipped.
    for (const ClaveOrden &k : claves) {
        if (k.columna < 0 || k.columna >= int(columnas.size()))
            continue;
        const ColumnaRejilla &c = *columnas[k.columna];
        std::vector<double> v(n, kNulo);
        // Text columns, and list columns unless sorted as dates, sort by the text shown; the rest
        // by value.
        const bool por_texto = c.tipo_orden_ == TipoOrden::Texto || (c.tiene_lista() && c.tipo_orden_ != TipoOrden::Fecha);
        if (!por_texto) {
            for (int i = 0; i < n; ++i) {
                const QVariant x = valor_fuente(i, k.columna);
                if (x.isNull())
                    continue;
                // Dates become Julian day numbers, numbers pass straight, numeric text is parsed;
                // anything unreadable stays kNulo.
                if (c.tipo_orden_ == TipoOrden::Fecha) {
                    const QDate f = como_fecha(x);
                    if (f.isValid())
                        v[i] = double(f.toJulianDay());
                } else if (es_numero(x)) {
                    v[i] = x.toDouble();
                } else if (auto d = lee_numero(x.toString())) {
                    v[i] = *d;
                }
            }
        } else {
            // Texts sort by their rank among the distinct texts, compared once each.
            QHash<QString, int> distintos;
            // Index into textos for each row, -1 for a null value.
            std::vector<int> de_fila(n, -1);
            QStringList textos;
            for (int i = 0; i < n; ++i) {
                const QVariant x = valor_fuente(i, k.columna);
                if (x.isNull())
                    continue;
                // List columns sort by the text shown for the stored value, not by the value.
                const QString t = c.tiene_lista() ? c.texto_de(x) : texto_celda(k.columna, x);
                auto it = distintos.find(t);
                if (it == distintos.end()) {
                    it = distintos.insert(t, int(textos.size()));
                    textos << t;
                }
                de_fila[i] = *it;
            }
            // Each distinct text gets one collator key and one sort; equal keys then share a rank,
            // so "abc" and "ABC" tie under the case-insensitive collator.
            std::vector<int> rango_de(textos.size());
            {
                std::vector<int> idx(textos.size());
                std::iota(idx.begin(), idx.end(), 0);
                std::vector<QCollatorSortKey> claves_texto;
                claves_texto.reserve(textos.size());
                for (const QString &t : textos)
                    claves_texto.push_back(cotejo.sortKey(t));
                std::sort(idx.begin(), idx.end(),
                          [&](int a, int b) { return claves_texto[a].compare(claves_texto[b]) < 0; });
                // Ranks are dense: sorted keys a, a, b give ranks 0, 0, 1.
                int rango = 0;
                for (size_t j = 0; j < idx.size(); ++j) {
                    if (j > 0 && claves_texto[idx[j - 1]].compare(claves_texto[idx[j]]) != 0)
                        ++rango;
                    rango_de[idx[j]] = rango;
                }
            }
            for (int i = 0; i < n; ++i)
                if (de_fila[i] >= 0)
                    v[i] = rango_de[de_fila[i]];
        }
        valores.push_back(std::move(v));
        descendente.push_back(k.orden == Orden::Descendente);
    }
    // A stable sort keeps source order among rows equal on every key; descending reverses only its
    // own key.
    if (!valores.empty())
        std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
            for (size_t k = 0; k < valores.size(); ++k) {
                const double x = valores[k][a], y = valores[k][b];
                if (x != y)
                    return descendente[k] ? x > y : x < y;
            }
            return false;
        });
    // posicion_de inverts the permutation: orden_filas [2,0,1] gives posicion_de [1,2,0].
    orden_filas = std::move(perm);
    posicion_de.assign(n, 0);
    for (int p = 0; p < n; ++p)
        posicion_de[orden_filas[p]] = p;

    // Groups: runs of equal grouping values at each level. The old groups live on
    // until the event loop runs again: a view may still hold an index into them.
    titulos.clear();
    if (raiz) {
        retirados.push_back(std::move(raiz));
        // Only the first retired root arms the zero-delay timer; roots retired before it fires are
        // cleared with it.
        if (retirados.size() == 1)
            QTimer::singleShot(0, q, [this] { retirados.clear(); });
    }
    raiz = std::make_unique<Nodo>();
    raiz->fin = n;
    int niveles = 0;
    // Only valid group keys make levels, matching the vectors pushed into valores.
    for (const ClaveOrden &g : grupos)
        if (g.columna >= 0 && g.columna < int(columnas.size()))
            ++niveles;
    // Splits the parent's range into runs of equal value at this level and recurses per level;
    // values 1, 1, 2 in display order give children [0,2) and [2,3). Nodes at the last level hold
    // rows directly.
    std::function<void(Nodo *, int)> divide = [&](Nodo *padre, int nivel) {
        if (nivel >= niveles)
            return;
        const std::vector<double> &v = valores[nivel];
        int desde = padre->inicio;
        while (desde < padre->fin) {
            int hasta = desde + 1;
            const double x = v[orden_filas[desde]];
            while (hasta < padre->fin && v[orden_filas[hasta]] == x)
                ++hasta;
            auto hijo = std::make_unique<Nodo>();
            hijo->padre = padre;
            hijo->nivel = nivel;
            hijo->fila_en_padre = int(padre->hijos.size());
            hijo->inicio = desde;
            hijo->fin = hasta;
            // Each group rebuilt here starts expanded or collapsed according to grupos_expandidos.
            hijo->expandido = grupos_expandidos;
            const int col = grupos[nivel].columna;
            // A group's value and title text come from its first row in display order.
            hijo->valor = valor_fuente(orden_filas[desde], col);
            hijo->texto = texto_celda(col, hijo->valor);
            divide(hijo.get(), nivel + 1);
            padre->hijos.push_back(std::move(hijo));
            desde = hasta;
        }
    };
    divide(raiz.get(), 0);
}

// Descends by binary search on inicio to the last child starting at or before the position;
// children starting at 0, 5 and 9 give the one at 5 for position 7. Without groups the root itself
// is returned.
const Nodo *Privado::nodo_de(int posicion) const {
    const Nodo *n = raiz.get();
    while (!n->hijos.empty()) {
        auto it = std::upper_bound(n->hijos.begin(), n->hijos.end(), posicion,
                                   [](int p, const std::unique_ptr<Nodo> &h) { return p < h->inicio; });
        if (it == n->hijos.begin())
            return n;
        n = (it - 1)->get();
    }
    return n;
}

// Rows are 1-based display positions; 0 or anything past filas() gives -1.
int Privado::fuente_de(int fila) const {
    if (fila < 1 || fila > filas())
        return -1;
    return orden_filas[fila - 1];
}

// An invalid column falls back to 0. A data row's index is its row within its leaf node, shifted
// by the new-row offset only when that node is the root: position 7 in a leaf starting at 5 gives
// row 2.
QModelIndex Privado::indice_de_fila(int fila, int columna) const {
    if (columna < 0 || columna >= int(columnas.size()))
        columna = 0;
    if (columnas.empty())
        return {};
    if (fila == Rejilla::FilaNueva)
        return fila_nueva ? modelo->index(0, columna) : QModelIndex();
    if (fila < 1 || fila > filas())
        return {};
    const int p = fila - 1;
    const Nodo *n = nodo_de(p);
    const int r = p - n->inicio + (n == raiz.get() ? fila_nueva_offset() : 0);
    return modelo->createIndexPublico(r, columna, n);
}

// 0 stands for no row.
int Privado::fila_de_indice(const QModelIndex &i) const {
    if (!i.isValid())
        return 0;
    if (modelo->es_nueva(i))
        return Rejilla::FilaNueva;
    const int p = modelo->posicion(i);
    return p < 0 ? 0 : p + 1;
}

// Compacts rows, keys and display order together; nuevo_indice maps each kept source index to its
// new one, -1 when removed. Removing source 1 of 4 maps 0, 2, 3 to 0, 1, 2. Out-of-range indices
// are ignored.
void Privado::elimina_fuentes(const QList<int> &fuentes) {
    const int n = datos.filas();
    std::vector<bool> quitar(n, false);
    for (int f : fuentes)
        if (f >= 0 && f < n)
            quitar[f] = true;
    std::vector<int> nuevo_indice(n, -1);
    int j = 0;
    for (int i = 0; i < n; ++i) {
        if (quitar[i])
            continue;
        nuevo_indice[i] = j;
        // Keys compact in place, since j never passes i.
        if (i != j && !ids.empty())
            ids[j] = ids[i];
        ++j;
    }
    datos.elimina(quitar);
    if (!ids.empty())
        ids.resize(j);
    std::vector<int> orden_nuevo;
    orden_nuevo.reserve(j);
    for (int f : orden_filas)
        if (nuevo_indice[f] >= 0)
            orden_nuevo.push_back(nuevo_indice[f]);
    orden_filas = std::move(orden_nuevo);
    olvida_formatos();
}

// ---------------------------------------------------------------- editing

bool Privado::empieza_edicion(int columna) {
    // A handler of antes_de_editar can veto the edit by setting cancelar.
    bool cancelar = false;
    Q_EMIT q->antes_de_editar(columna, cancelar);
    if (cancelar)
        return false;
    if (q->fila_actual() == Rejilla::FilaNueva)
        Q_EMIT q->rellenando_fila_nueva(columna);
    return true;
}

// fila_editada -1 means the new row, starting from empty values; a source index copies that row;
// -2, set by descarta_edicion, means no row. Starting a buffer clears every change flag.
void Privado::asegura_buffer(int fuente) {
    if (fila_editada == fuente && !buffer.isEmpty())
        return;
    fila_editada = fuente;
    buffer = fuente >= 0 ? datos.fila(fuente) : QVector<QVariant>(campos.size());
    cambiados = QVector<bool>(campos.size(), false);
}

// Dates are stored as ISO text, booleans as 1 or 0, other non-text variants as given. Text
// converts by declared type, or by the column's own type when none: "1.234,5" in a REAL column
// gives 1234.5. *ok turns false only when a numeric or date column gets unreadable text; blank
// text becomes null.
QVariant Privado::convierte_entrada(int columna, const QVariant &v, bool *ok) const {
    *ok = true;
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return como_fecha(v).toString("yyyy-MM-dd");
    case QMetaType::Bool:
        return qlonglong(v.toBool() ? 1 : 0);
    case QMetaType::QString:
        break;
    default:
        return v;
    }
    const ColumnaRejilla &c = *columnas[columna];
    const int f = campo_de_columna(columna);
    const QString decl = f >= 0 ? tipo_declarado.value(campos[f].toLower()) : QString();
    const QString s = v.toString();
    // Numbers follow the declaration when there is one; dates also follow the column's sort type
    // or date format, but the numeric test is checked first.
    const bool numerica = tipo_numerico(decl) || (decl.isEmpty() && c.tipo_orden_ == TipoOrden::Numerico);
    const bool fecha = tipo_fecha(decl) || c.tipo_orden_ == TipoOrden::Fecha || c.formato_ == Formato::Fecha;
    if (s.trimmed().isEmpty())
        return {};
    if (numerica) {
        auto d = lee_numero(s);
        if (!d) {
            *ok = false;
            return {};
        }
        // Integer-declared columns get a qlonglong when the value is whole and under 9e15 in size,
        // so "12,0" stores as 12.
        if (decl.toUpper().contains("INT") && *d == std::floor(*d) && std::fabs(*d) < 9e15)
            return qlonglong(*d);
        return *d;
    }
    if (fecha) {
        const QDate d = como_fecha(s);
        if (!d.isValid()) {
            *ok = false;
            return {};
        }
        return d.toString("yyyy-MM-dd");
    }
    return s;
}

// User input that does not convert is refused; values set from code keep the raw value instead.
bool Privado::fija_celda(int fila, int columna, const QVariant &v, bool del_usuario) {
    if (columna < 0 || columna >= int(columnas.size()))
        return false;
    bool ok = true;
    QVariant valor = convierte_entrada(columna, v, &ok);
    if (!ok) {
        if (del_usuario)
            return false;
        valor = v;
    }
    const int f = campo_de_columna(columna);
    // What the user leaves as it was does not make the row a changed one.
    if (del_usuario) {
        QVariant actual;
        if (fila == Rejilla::FilaNueva)
            actual = valor_nueva(columna);
        else if (const int fuente = fuente_de(fila); fuente >= 0)
            actual = valor_fuente(fuente, columna);
        // Two nulls count as equal, so clearing an empty cell changes nothing.
        if (actual.isNull() == valor.isNull() && (valor.isNull() || actual == valor))
            return true;
    }
    if (fila == Rejilla::FilaNueva) {
        if (!fila_nueva)
            return false;
        // The new row accepts values only when it already holds the buffer (-1) or no row does
        // (-2).
        if (fila_editada != -1 && fila_editada != -2)
            return false;
        asegura_buffer(-1);
        if (f >= 0) {
            buffer[f] = valor;
            cambiados[f] = true;
        } else {
            nueva_sin_ligar.insert(columna, valor);
        }
        modelo->fila_nueva_cambiada();
    } else {
        const int fuente = fuente_de(fila);
        if (fuente < 0)
            return false;
        if (f >= 0) {
            // One row at a time holds a buffer; another row's edit must be written or discarded
            // first.
            if (fila_editada != fuente && fila_editada != -2)
                return false;
            asegura_buffer(fuente);
            buffer[f] = valor;
            cambiados[f] = true;
            // The row's cached format is dropped so formatear_fila runs again with the new values.
            formatos.remove(fuente);
        } else {
            // Building the cache first means a later first formatting cannot replace the value set
            // here.
            formato(fuente);
            formatos[fuente].sin_ligar.insert(columna, valor);
        }
        modelo->fila_cambiada(posicion_de[fuente]);
    }
    // Remembers the last column the user changed.
    if (del_usuario)
        columna_editada = columna;
    return true;
}

// Only changed fields the table declares are written, and nulls of a new row are left to the
// table's defaults. An insert is read back by row key so defaults and generated values show; an
// update matches ids of the edited row. Without a writable table it throws 3251.
bool Privado::escribe_fila() {
    if (tabla.isEmpty())
        throw bd::ErrorBD(3251, "El origen de datos de la rejilla no se puede actualizar.");
    bd::Conexion &cn = conexion_bd();
    QStringList nombres;
    QVariantList valores;
    for (int i = 0; i < campos.size(); ++i) {
        if (!cambiados[i] || !tipo_declarado.contains(campos[i].toLower()))
            continue;
        if (fila_editada == -1 && buffer[i].isNull())
            continue;
        nombres << "[" + campos[i] + "]";
        valores << buffer[i];
    }
    if (fila_editada == -1) {
        QStringList marcas;
        for (int i = 0; i < nombres.size(); ++i)
            marcas << "?";
        // With nothing to set, the table's default values make the row.
        if (nombres.isEmpty())
            cn.execute("insert into [" + tabla + "] default values");
        else
            cn.execute("insert into [" + tabla + "] (" + nombres.join(',') + ") values (" + marcas.join(',') + ")",
                       valores);
        qint64 id = cn.ultimo_id();
        // On the server the last number drawn may be another table's: a key typed in the row is the row's.
        if (const int k = campo(cn.clave_fila(tabla)); cn.motor() == bd::Motor::PostgreSQL && k >= 0 && !buffer[k].isNull())
            id = buffer[k].toLongLong();
        // If the read back fails, the row keeps the values as typed.
        QVector<QVariant> fila = buffer;
        QSqlQuery leida(cn.db());
        leida.prepare("select * from \"" + QString(tabla).replace('"', "\"\"") + "\" where " + cn.clave_fila(tabla) + "=?");
        leida.addBindValue(id);
        if (leida.exec() && leida.next()) {
            const QSqlRecord r = leida.record();
            for (int i = 0; i < campos.size(); ++i) {
                // Fields match by name; any not in the record keep the typed value.
                const int j = r.indexOf(campos[i]);
                if (j >= 0)
                    fila[i] = leida.value(j);
            }
        }
        datos.agrega(fila);
        ids.push_back(id);
    } else {
        const int fuente = fila_editada;
        if (!nombres.isEmpty()) {
            QStringList asignaciones;
            for (const QString &n : nombres)
                asignaciones << n + "=?";
            // The row key is bound last, matching the trailing "=?".
            valores << ids[fuente];
            cn.execute("update [" + tabla + "] set " + asignaciones.join(',') + " where " + cn.clave_fila(tabla) + "=?",
                       valores);
        }
        // Every changed field updates the held row, those the table does not declare included.
        for (int i = 0; i < campos.size(); ++i)
            if (cambiados[i])
                datos.fija(fuente, i, buffer[i]);
        formatos.remove(fuente);
    }
    return true;
}

void Privado::descarta_edicion() {
    const int antes = fila_editada;
    // -2 marks that no row holds a buffer; the row edited before is repainted with its stored
    // values.
    fila_editada = -2;
    buffer.clear();
    cambiados.clear();
    nueva_sin_ligar.clear();
    if (antes == -1)
        modelo->fila_nueva_cambiada();
    else if (antes >= 0 && antes < int(posicion_de.size()))
        modelo->fila_cambiada(posicion_de[antes]);
}

void Privado::informa_error(const bd::ErrorBD &e) const {
    mensajes::muestra(e.texto(), mensajes::Icono::Error, "Error",
                      mensajes::Botones::Aceptar, q);
}

// ====================================================================== Modelo

Modelo::Modelo(Privado *d, QObject *padre) : QAbstractItemModel(padre), d(d) {}

// createIndex is protected in QAbstractItemModel; Privado builds indexes through this. The pointer
// is the node among whose children or rows the index lies.
QModelIndex Modelo::createIndexPublico(int fila, int columna, const Nodo *padre) const {
    return createIndex(fila, columna, const_cast<Nodo *>(padre));
}

// An index names a group node when its node has children: row r is child r, after skipping the new
// row under the root. Rows of a leaf node give null.
const Nodo *Modelo::nodo(const QModelIndex &i) const {
    if (!i.isValid())
        return nullptr;
    const Nodo *p = static_cast<const Nodo *>(i.internalPointer());
    int r = i.row();
    if (p == d->raiz.get() && d->fila_nueva) {
        if (r == 0)
            return nullptr;
        --r;
    }
    if (p->hijos.empty() || r < 0 || r >= int(p->hijos.size()))
        return nullptr;
    return p->hijos[r].get();
}

// The new row is row 0 under the root whenever fila_nueva is set.
bool Modelo::es_nueva(const QModelIndex &i) const {
    return i.isValid() && d->fila_nueva && i.internalPointer() == d->raiz.get() && i.row() == 0;
}

// A data row's display position is its leaf's inicio plus its row, checked against the leaf's
// range and the row count; group indexes give -1.
int Modelo::posicion(const QModelIndex &i) const {
    if (!i.isValid())
        return -1;
    const Nodo *p = static_cast<const Nodo *>(i.internalPointer());
    int r = i.row();
    if (p == d->raiz.get() && d->fila_nueva) {
        if (r == 0)
            return -1;
        --r;
    }
    if (!p->hijos.empty())
        return -1;
    const int pos = p->inicio + r;
    return pos < p->fin && pos < d->filas() ? pos : -1;
}

// Children exist only under column 0 of a group index; data rows resolve to no node and get none.
QModelIndex Modelo::index(int row, int column, const QModelIndex &parent) const {
    if (row < 0 || column < 0 || column >= columnCount(parent))
        return {};
    const Nodo *p = d->raiz.get();
    if (parent.isValid()) {
        if (parent.column() != 0)
            return {};
        p = nodo(parent);
        if (!p)
            return {};
    }
    if (row >= rowCount(parent))
        return {};
    return createIndex(row, column, const_cast<Nodo *>(p));
}

// An index under the root has no parent; otherwise the parent index is the node's row within its
// own parent, shifted by the new-row offset at the root, in column 0.
QModelIndex Modelo::parent(const QModelIndex &child) const {
    if (!child.isValid())
        return {};
    const Nodo *p = static_cast<const Nodo *>(child.internalPointer());
    if (p == d->raiz.get() || !p->padre)
        return {};
    const int fila = p->fila_en_padre + (p->padre == d->raiz.get() ? d->fila_nueva_offset() : 0);
    return createIndex(fila, 0, const_cast<Nodo *>(p->padre));
}

// Under the root: its groups, or its rows when ungrouped, plus the new row; under a group: its
// subgroups or rows; under a data row nothing, as nodo gives null.
int Modelo::rowCount(const QModelIndex &parent) const {
    if (parent.column() > 0)
        return 0;
    if (!parent.isValid()) {
        const Nodo *r = d->raiz.get();
        const int base = r->hijos.empty() ? r->fin - r->inicio : int(r->hijos.size());
        return base + d->fila_nueva_offset();
    }
    const Nodo *n = nodo(parent);
    if (!n)
        return 0;
    return n->hijos.empty() ? n->fin - n->inicio : int(n->hijos.size());
}

int Modelo::columnCount(const QModelIndex &) const { return int(d->columnas.size()); }

bool Modelo::hasChildren(const QModelIndex &parent) const {
    return rowCount(parent) > 0 && columnCount(parent) > 0;
}

QVariant Modelo::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.column() >= int(d->columnas.size()))
        return {};
    const int col = index.column();
    const ColumnaRejilla &c = *d->columnas[col];
    // Group rows show their title in column 0 only, in bold, shaded grey when sombrea is set.
    if (const Nodo *n = nodo(index)) {
        switch (role) {
        case Qt::DisplayRole:
            return col == 0 ? QVariant(d->titulo_grupo(n)) : QVariant();
        case Qt::FontRole: {
            QFont f = d->fuente_filas;
            f.setBold(true);
            return f;
        }
        case Qt::BackgroundRole:
            return d->sombrea ? QVariant(QColor(224, 224, 224)) : QVariant();
        case Qt::ForegroundRole:
            return d->color_filas;
        default:
            return {};
        }
    }
    // The new row has no position (pos -1); its values come from valor_nueva.
    QVariant v;
    int pos = -1;
    if (es_nueva(index)) {
        v = d->valor_nueva(col);
    } else {
        pos = posicion(index);
        if (pos < 0)
            return {};
    }
    const int fuente = pos >= 0 ? d->orden_filas[pos] : -1;
    auto valor = [&] { return pos >= 0 ? d->valor_fuente(fuente, col) : v; };
    switch (role) {
    case Qt::DisplayRole:
        // Check columns show no text; the mark comes through CheckStateRole.
        if (c.tipo_edicion_ == TipoEdicion::Casilla && !c.tiene_lista())
            return {};
        return d->texto_celda(col, valor());
    case Qt::EditRole:
        return valor();
    case Qt::AccessibleTextRole:
        // a check mark is read out as the word it stands for
        return d->texto_celda(col, valor());
    case Qt::CheckStateRole:
        if (c.tipo_edicion_ != TipoEdicion::Casilla || c.tiene_lista())
            return {};
        {
            const QVariant x = valor();
            const bool marcada = x.toBool() || x.toString() == "-1";
            return marcada ? Qt::Checked : Qt::Unchecked;
        }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(c.alineacion_);
    case Qt::BackgroundRole: {
        // The new row is always pale yellow.
        if (pos < 0)
            return QColor(255, 255, 225);
        // A row style with a background overrides banding; otherwise odd positions (1, 3, ...)
        // take par when alternos is set, and the rest impar.
        const QString estilo = d->formato(fuente).estilo;
        if (!estilo.isEmpty()) {
            const EstiloFila e = d->estilos.value(estilo);
            if (e.fondo.isValid())
                return e.fondo;
        }
        if (d->alternos && pos % 2 == 1)
            return d->par;
        return d->impar;
    }
    case Qt::ForegroundRole: {
        if (pos >= 0) {
            const QString estilo = d->formato(fuente).estilo;
            if (!estilo.isEmpty()) {
                const EstiloFila e = d->estilos.value(estilo);
                if (e.texto.isValid())
                    return e.texto;
            }
        }
        return d->color_filas;
    }
    case Qt::FontRole: {
        // The new row, and rows without bold or strike-out, use the view's font.
        if (pos < 0)
            return {};
        const QString estilo = d->formato(fuente).estilo;
        const EstiloFila e = d->estilos.value(estilo);
        if (!estilo.isEmpty() && (e.negrita || e.tachado)) {
            QFont f = d->fuente_filas;
            f.setBold(e.negrita);
            f.setStrikeOut(e.tachado);
            return f;
        }
        return {};
    }
    case Qt::ToolTipRole:
        return {};
    default:
        return {};
    }
}

// Group rows refuse edits. A check click makes its row current first; if the row does not become
// current, or antes_de_editar vetoes, nothing changes. The mark is stored as 1 or 0 and
// celda_cambiada is emitted at once, as no editor closes afterwards.
bool Modelo::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!index.isValid() || nodo(index))
        return false;
    const int fila = d->fila_de_indice(index);
    if (fila == 0)
        return false;
    const int col = index.column();
    if (role == Qt::CheckStateRole) {
        if (!(flags(index) & Qt::ItemIsUserCheckable))
            return false;
        if (d->fila_de_indice(d->seleccion->currentIndex()) != fila)
            d->seleccion->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        if (d->fila_de_indice(d->seleccion->currentIndex()) != fila || !d->empieza_edicion(col))
            return false;
        const bool marcada = value.toInt() == Qt::Checked;
        if (!d->fija_celda(fila, col, qlonglong(marcada ? 1 : 0), true))
            return false;
        d->columna_editada = -1;
        Q_EMIT d->q->celda_cambiada(col);
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    return d->fija_celda(fila, col, value, true);
}

// Group rows are selectable only. The new row is editable in any editable column; other rows also
// need permite_editar. Check columns without a list become checkable rather than editable.
Qt::ItemFlags Modelo::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (nodo(index))
        return f;
    const ColumnaRejilla &c = *d->columnas[index.column()];
    const bool nueva = es_nueva(index);
    const bool editable = c.tipo_edicion_ != TipoEdicion::Ninguno && (nueva || d->permite_editar);
    if (editable) {
        if (c.tipo_edicion_ == TipoEdicion::Casilla && !c.tiene_lista())
            f |= Qt::ItemIsUserCheckable;
        else
            f |= Qt::ItemIsEditable;
    }
    return f | Qt::ItemNeverHasChildren;
}

QVariant Modelo::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal headers within range are styled; the rest fall to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= int(d->columnas.size()))
        return QAbstractItemModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return d->columnas[section]->titulo_;
    case Qt::FontRole:
        return d->fuente_cab;
    case Qt::ForegroundRole:
        return d->color_cab;
    case Qt::BackgroundRole:
        return d->fondo_cab;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

// Repaints every column of a 0-based display position; indice_de_fila takes it 1-based.
void Modelo::fila_cambiada(int posicion) {
    if (posicion < 0 || posicion >= d->filas() || d->columnas.empty())
        return;
    const QModelIndex a = d->indice_de_fila(posicion + 1, 0);
    const QModelIndex b = d->indice_de_fila(posicion + 1, int(d->columnas.size()) - 1);
    Q_EMIT dataChanged(a, b);
}

// The new row is row 0 under the root, so index(0, c) addresses it directly.
void Modelo::fila_nueva_cambiada() {
    if (!d->fila_nueva || d->columnas.empty())
        return;
    Q_EMIT dataChanged(index(0, 0), index(0, int(d->columnas.size()) - 1));
}

} // namespace rejilla_interna
