#include "views/informe_datos.h"
#include "views/formula.h"
#include "views/informe.h"
#include "views/informe_filas.h"
#include "views/informe_plantilla.h"

#include "data/basedatos.h"
#include "data/declaraciones.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThreadPool>
#include <QVarLengthArray>
#include <cmath>
#include <kainjow/mustache.hpp>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

namespace informes {

namespace {

using Dato = kainjow::mustache::data;
using ListaDatos = kainjow::mustache::basic_list<std::string>;

// Control characters (other than tab and line ends) cannot stand in the page markup.
QString sin_controles(const QString &t) {
    QString r;
    for (QChar c : t)
        if (c.unicode() >= 0x20 || c == '\t' || c == '\n' || c == '\r')
            r += c;
    return r;
}

std::string s(const QString &t) {
    for (QChar c : t)
        if (c.unicode() < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return sin_controles(t).toStdString();
    return t.toStdString();
}

// s(t) appended to `r`, without a converted copy when the text is plain ASCII, as most are.
void anade_texto(std::string &r, const QString &t) {
    const std::size_t inicio = r.size();
    for (QChar c : t) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            r.resize(inicio);
            r += s(t);
            return;
        }
        if (u >= 0x20 || u == '\t' || u == '\n' || u == '\r')
            r += char(u);
    }
}

// t.trimmed().isEmpty(), without the copy.
bool en_blanco(const QString &t) {
    for (QChar c : t) {
        const char16_t u = c.unicode();
        if (u == ' ' || (u >= '\t' && u <= '\r'))
            continue;
        return u < 0x80 ? false : t.trimmed().isEmpty();
    }
    return true;
}

// Importe::texto_moneda() of `centimos` appended to `r`: "-1.234,05".
void anade_moneda(std::string &r, qint64 centimos) {
    char b[32];
    char *const fin = b + sizeof b;
    char *p = fin;
    quint64 a = centimos < 0 ? 0 - quint64(centimos) : quint64(centimos);
    const unsigned cent = unsigned(a % 100);
    a /= 100;
    *--p = char('0' + cent % 10);
    *--p = char('0' + cent / 10);
    *--p = ',';
    for (int k = 0; k == 0 || a; ++k, a /= 10) {
        if (k && k % 3 == 0)
            *--p = '.';
        *--p = char('0' + a % 10);
    }
    if (centimos < 0)
        *--p = '-';
    r.append(p, std::size_t(fin - p));
}

// Importe::desde_variant(v) in cents, without its decimal text when a stored amount is plainly
// whole cents (1234.56 held as 1234.5599999999999): that text took a tenth of a VAT book.
// Anything near half a cent, or large, goes the exact way.
qint64 centimos_de(const QVariant &v) {
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        const double x = std::fabs(d) * 100, r = std::nearbyint(x);
        if (std::fabs(d) < 1e7 && std::fabs(x - r) < 1e-6)
            return d < 0 ? -qint64(r) : qint64(r);
    }
    return Importe::desde_variant(v).en_centimos();
}

// A stored date 'yyyy-MM-dd…' as "dd/MM/yyyy", read by hand: QDate's general parser took a
// tenth of a long listing. False when the text is not plainly such a date (an impossible day,
// a short year, other digits): the caller then reads it the general way.
bool anade_fecha(std::string &r, const QString &t) {
    if (t.size() < 10)
        return false;
    const QChar *d = t.constData();
    int v[10];
    for (int i = 0; i < 10; ++i) {
        const char16_t u = d[i].unicode();
        if (i == 4 || i == 7) {
            if (u != '-')
                return false;
        } else if (u < '0' || u > '9') {
            return false;
        }
        v[i] = u - '0';
    }
    const int anio = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], mes = v[5] * 10 + v[6], dia = v[8] * 10 + v[9];
    if (anio < 1000 || !QDate::isValid(anio, mes, dia))
        return false;
    const char f[10] = {char('0' + v[8]), char('0' + v[9]), '/', char('0' + v[5]), char('0' + v[6]), '/',
                        char('0' + v[0]), char('0' + v[1]), char('0' + v[2]), char('0' + v[3])};
    r.append(f, 10);
    return true;
}

// Appends without copying the row: kainjow only offers a copying push_back.
void anade(Dato &lista, Dato &&fila) {
    const_cast<ListaDatos &>(lista.list_value()).emplace_back(std::move(fila));
}

// A plain number in Spanish form: thousands with '.', decimal comma, no trailing zeros
// beyond the first `minimo` decimals.
QString texto_numero(double d, int cifras = 4, int minimo = 0) {
    if (!std::isfinite(d))
        return {};
    QString t = QString::number(std::fabs(d), 'f', cifras);
    while (t.contains('.') && t.section('.', 1).size() > minimo && (t.endsWith('0') || t.endsWith('.')))
        t.chop(1);
    if (t.endsWith('.'))
        t.chop(1);
    QString entera = t.section('.', 0, 0);
    const QString decimales = t.contains('.') ? t.section('.', 1) : QString();
    for (int i = entera.size() - 3; i > 0; i -= 3)
        entera.insert(i, '.');
    QString r = decimales.isEmpty() ? entera : entera + "," + decimales;
    if (d < 0 && r != "0")
        r.prepend('-');
    return r;
}

QString texto_fecha(const QVariant &v) {
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString("dd/MM/yyyy");
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date().toString("dd/MM/yyyy");
    const QString t = v.toString();
    const QDate f = QDate::fromString(t.left(10), "yyyy-MM-dd");
    return f.isValid() ? f.toString("dd/MM/yyyy") : t;
}

qint64 a_centimos(const QVariant &v) {
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return v.toLongLong();
    return std::llround(v.toDouble());
}

const char *const kMeses[] = {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio",
                               "agosto", "septiembre", "octubre", "noviembre", "diciembre"};

QString texto_fecha_larga(const QVariant &v) {
    QDate f = v.typeId() == QMetaType::QDate ? v.toDate() : QDate::fromString(v.toString().left(10), "yyyy-MM-dd");
    if (!f.isValid())
        return v.toString();
    return QString("%1 de %2 de %3").arg(f.day()).arg(kMeses[f.month() - 1]).arg(f.year());
}

// A whole number below a thousand million in Spanish words; `apocope` gives "un" and
// "veintiún" before a noun ("un euro", "veintiún mil").
QString en_letras(qint64 n, bool apocope) {
    static const char *const unidades[] = {"cero", "uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho",
                                           "nueve", "diez", "once", "doce", "trece", "catorce", "quince",
                                           "dieciséis", "diecisiete", "dieciocho", "diecinueve", "veinte",
                                           "veintiuno", "veintidós", "veintitrés", "veinticuatro", "veinticinco",
                                           "veintiséis", "veintisiete", "veintiocho", "veintinueve"};
    static const char *const decenas[] = {"", "", "", "treinta", "cuarenta", "cincuenta", "sesenta", "setenta",
                                          "ochenta", "noventa"};
    static const char *const centenas[] = {"", "ciento", "doscientos", "trescientos", "cuatrocientos", "quinientos",
                                           "seiscientos", "setecientos", "ochocientos", "novecientos"};
    if (n >= 1000000) {
        const qint64 millones = n / 1000000, resto = n % 1000000;
        QString r = millones == 1 ? QString("un millón") : en_letras(millones, true) + " millones";
        return resto ? r + " " + en_letras(resto, apocope) : r;
    }
    if (n >= 1000) {
        const qint64 miles = n / 1000, resto = n % 1000;
        QString r = miles == 1 ? QString("mil") : en_letras(miles, true) + " mil";
        return resto ? r + " " + en_letras(resto, apocope) : r;
    }
    if (n >= 100) {
        const qint64 c = n / 100, resto = n % 100;
        if (n == 100)
            return "cien";
        return resto ? QString(centenas[c]) + " " + en_letras(resto, apocope) : QString(centenas[c]);
    }
    if (n < 30) {
        if (apocope && n == 1)
            return "un";
        if (apocope && n == 21)
            return "veintiún";
        return unidades[n];
    }
    const qint64 d = n / 10, u = n % 10;
    return u ? QString(decenas[d]) + " y " + en_letras(u, apocope) : QString(decenas[d]);
}

enum class Formato : quint8 { Texto, Importe, Centimos, Fecha, FechaLarga, Numero, Precio, Logico, Letras };

// The text of a value as the page shows it, appended to `r` (when Texto), and its cents when
// it is an amount. NULLs and blank texts show as false, so that {{#columna}} hides them.
filas::Clase formatea(Formato f, const QVariant &v, qint64 &centimos, std::string &r) {
    using filas::Clase;
    centimos = 0;
    if (v.isNull())
        return Clase::Falso;
    switch (f) {
    case Formato::Importe:
        centimos = centimos_de(v);
        anade_moneda(r, centimos);
        return Clase::Texto;
    case Formato::Centimos:
        centimos = a_centimos(v);
        anade_moneda(r, centimos);
        return Clase::Texto;
    case Formato::Fecha: {
        if (v.typeId() == QMetaType::QString && anade_fecha(r, *static_cast<const QString *>(v.constData())))
            return Clase::Texto;
        const QString t = texto_fecha(v);
        if (t.isEmpty())
            return Clase::Falso;
        anade_texto(r, t);
        return Clase::Texto;
    }
    case Formato::FechaLarga:
        anade_texto(r, texto_fecha_larga(v));
        return Clase::Texto;
    case Formato::Letras:
        anade_texto(r, importe_en_letras(Importe::desde_variant(v).en_centimos()));
        return Clase::Texto;
    case Formato::Numero:
        anade_texto(r, texto_numero(v.toDouble()));
        return Clase::Texto;
    case Formato::Precio:
        // Unit prices keep every decimal they were entered with (93,937), at least two.
        anade_texto(r, texto_numero(v.toDouble(), 6, 2));
        return Clase::Texto;
    case Formato::Logico: {
        const QString t = v.toString().toLower();
        const bool si = !(t.isEmpty() || t == "0" || t == "false" || t == "no");
        return si ? Clase::Verdadero : Clase::Falso;
    }
    case Formato::Texto:
        break;
    }
    if (v.typeId() == QMetaType::QString) {
        const QString &t = *static_cast<const QString *>(v.constData());
        if (en_blanco(t))
            return Clase::Falso;
        anade_texto(r, t);
        return Clase::Texto;
    }
    const QString t = v.toString();
    if (t.trimmed().isEmpty())
        return Clase::Falso;
    anade_texto(r, t);
    return Clase::Texto;
}

// Where {padres} stood in a query's SQL, until the parent rows' keys are written in.
const QChar kPadres(0x1);

// One query of the template, prepared once and run for every row of its parent.
struct Preparada {
    const Consulta *consulta = nullptr;
    std::unique_ptr<QSqlQuery> q;
    // what goes into each '?': a value of the selection, or a column of an enclosing row
    struct Parametro {
        bool de_fila = false;
        QVariant valor;
        QString columna;  // lower case
    };
    QVector<Parametro> parametros;
    bool con_padres = false;       // its SQL takes the parent rows' keys ({padres})
    QString sql;                   // then, the SQL to complete and prepare on each run
    QVector<Formato> formatos;     // by column, set on the first run
    QVector<std::string> claves;   // column names as the page uses them
    QVector<int> sumadas;          // columns of amounts (index into formatos)
    QVector<QString> nombres;      // column names in lower case, for the children's parameters
    QVector<bool> en_pagina;       // columns the page or a formula field may name
    bool columnas_leidas = false;
    std::vector<Preparada *> hijas;
    // An innermost query whose rows the page writes the fast way keeps them in one table.
    std::shared_ptr<const filas::Molde> molde;
    std::shared_ptr<filas::Tabla> tabla;
};

// The values of the rows being built, innermost last, for the child queries' parameters.
using Pila = std::vector<const QHash<QString, QVariant> *>;

// A row read and formatted, waiting for its place under its parent.
// Rows are kept in deques: kainjow's data cannot be moved without the risk of an exception,
// so a growing vector would copy every row each time it grows.
struct Leida {
    std::optional<Dato> fila;           // or, when its query keeps a table,
    std::uint32_t indice = 0;           // its row there
    QVarLengthArray<qint64, 4> centimos;  // of the summed columns (no allocation for a few)
    QHash<QString, QVariant> crudos;    // its values, kept when it has child queries
};

// The rows of a grouped child query by key, and how many parent rows still want each group.
struct Grupos {
    std::unordered_map<QString, std::deque<Leida>> filas;
    QHash<QString, int> usos;
};

// A long report reads the same pages of the file many times over (the payments summed for
// each due item): while it runs, SQLite keeps up to 64 MB of them instead of its usual 2 MB,
// which spared a fifth of the time spent reading them on the largest listings.
class CacheAmplia {
public:
    explicit CacheAmplia(bd::Conexion &cn) : cn_(cn) {
        if (cn.motor() != bd::Motor::SQLite)
            return;
        QSqlQuery q(cn.db());
        if (q.exec("PRAGMA cache_size") && q.next()) {
            antes_ = q.value(0).toLongLong();
            q.exec("PRAGMA cache_size = -65536");
        }
    }
    ~CacheAmplia() {
        if (antes_)
            QSqlQuery(cn_.db()).exec("PRAGMA cache_size = " + QString::number(*antes_));
    }
    CacheAmplia(const CacheAmplia &) = delete;
    CacheAmplia &operator=(const CacheAmplia &) = delete;

private:
    bd::Conexion &cn_;
    std::optional<qint64> antes_;
};

class Rellenador {
public:
    Rellenador(const Plantilla &p, const Peticion &pet) : p_(p), pet_(pet) {}

    QByteArray ejecuta() {
        try {
            seleccion_ = formula::Seleccion::analiza(pet_.formula);
        } catch (const formula::ErrorFormula &e) {
            throw ErrorInforme(e.mensaje());
        }
        abre_base();
        palabras_ = palabras_de_la_pagina();
        pagina_ = s(p_.pagina);
        cache_.emplace(*cn_);
        // totals and lines read from one state of the company while other desks save
        lectura_.emplace(*cn_);
        prepara();
        Dato raiz;
        datos_generales(raiz);
        Pila pila;
        for (auto &pq : preparadas_)
            if (pq->consulta->padre.isEmpty())
                carga(*pq, pila, raiz);
        for (const auto &[nombre, valor] : totales_)
            raiz[nombre] = Dato(Importe::centimos(valor).texto_moneda().toStdString());
        for (const auto &[nombre, n] : cuentas_)
            raiz[nombre] = Dato(std::to_string(n));
        formulas(raiz);

        kainjow::mustache::mustache pagina(pagina_);
        if (!pagina.is_valid())
            throw ErrorInforme(QString("La plantilla «%1» tiene un error en la sección [pagina]: %2.")
                                   .arg(p_.nombre_fichero, QString::fromStdString(pagina.error_message())));
        // straight into the result: a long report's page is tens of megabytes
        QByteArray r;
        pagina.render(raiz, [&r](const std::string &trozo) { r.append(trozo.data(), qsizetype(trozo.size())); });
        if (!pagina.is_valid())
            throw ErrorInforme(QString("La plantilla «%1» tiene un error en la sección [pagina]: %2.")
                                   .arg(p_.nombre_fichero, QString::fromStdString(pagina.error_message())));
        // Freeing the rows of a long listing takes about a second: another core does it while
        // the pages are laid out.
        QThreadPool::globalInstance()->start([datos = std::make_shared<Dato>(std::move(raiz))]() mutable { datos.reset(); });
        return r;
    }

private:
    [[noreturn]] void falla_consulta(const Consulta &c, const QString &detalle) const {
        throw ErrorInforme(QString("La plantilla «%1» no se ha podido ejecutar (consulta «%2», línea %3):\n%4")
                               .arg(p_.nombre_fichero, c.nombre)
                               .arg(c.linea)
                               .arg(detalle));
    }

    void abre_base() {
        if (p_.base == "indice") {
            try {
                propia_.open(cadena_indice());
            } catch (const bd::ErrorBD &e) {
                throw ErrorInforme("No se puede abrir el índice de empresas:\n" + e.descripcion());
            }
            cn_ = &propia_;
        } else {
            if (!conexion.abierta())
                throw ErrorInforme("No hay ninguna empresa abierta.");
            cn_ = &conexion;
        }
    }

    // Column names of a table of the database, lower case → as declared.
    const QHash<QString, QString> &columnas_de(const QString &tabla) {
        auto it = columnas_.find(tabla);
        if (it != columnas_.end())
            return *it;
        QHash<QString, QString> cols;
        try {
            for (const QString &c : cn_->columnas(tabla))
                cols.insert(c.toLower(), c);
        } catch (const bd::ErrorBD &) {
            // no such table: the formula's field is then reported as missing
        }
        return *columnas_.insert(tabla, cols);
    }

    QString resuelve(const Consulta &c, const QString &tabla, const QString &campo) {
        const QString t = tabla.toLower();
        QString alias;
        for (const auto &par : c.tablas)
            if (par.first == t)
                alias = par.second;
        if (alias.isEmpty())
            throw ErrorInforme(QString("La fórmula de selección usa el campo {%1.%2}, que el informe «%3» "
                                       "no puede seleccionar.")
                                   .arg(tabla, campo, p_.nombre_fichero));
        const QHash<QString, QString> &cols = columnas_de(t);
        const auto col = cols.constFind(campo.toLower());
        if (col == cols.constEnd())
            throw ErrorInforme(QString("La fórmula de selección usa el campo {%1.%2}, que no existe en la tabla «%1».")
                                   .arg(tabla, campo));
        return alias + ".[" + *col + "]";
    }

    // Replaces {seleccion} and the :column parameters by '?', outside texts, names
    // and comments, and notes what each '?' takes.
    QString sustituye(const Consulta &c, Preparada &pq) {
        const QString &sql = c.sql;
        QString r;
        const int n = sql.size();
        int i = 0;
        bool usa_seleccion = false;
        auto copia_hasta = [&](int fin) {
            r += sql.mid(i, fin - i);
            i = fin;
        };
        while (i < n) {
            const QChar ch = sql[i];
            if (ch == '\'' || ch == '"') {
                int j = i + 1;
                while (j < n && !(sql[j] == ch && !(j + 1 < n && sql[j + 1] == ch)))
                    j += (sql[j] == ch) ? 2 : 1;
                copia_hasta(qMin(n, j + 1));
            } else if (ch == '[' || ch == '#') {
                const int j = sql.indexOf(ch == '[' ? ']' : '#', i + 1);
                copia_hasta(j < 0 ? n : j + 1);
            } else if (ch == '-' && i + 1 < n && sql[i + 1] == '-') {
                const int j = sql.indexOf('\n', i);
                copia_hasta(j < 0 ? n : j);
            } else if (ch == '/' && i + 1 < n && sql[i + 1] == '*') {
                const int j = sql.indexOf("*/", i + 2);
                copia_hasta(j < 0 ? n : j + 2);
            } else if (ch == '{' && sql.mid(i, 11).compare("{seleccion}", Qt::CaseInsensitive) == 0) {
                QVariantList valores;
                const QString cond = seleccion_.sql(
                    [&](const QString &t, const QString &campo) { return resuelve(c, t, campo); }, valores);
                r += "(" + con_literales(cond, valores) + ")";
                for (const QVariant &v : valores)
                    pq.parametros.append({false, v, {}});
                usa_seleccion = true;
                i += 11;
            } else if (ch == '{' && sql.mid(i, 8).compare("{padres}", Qt::CaseInsensitive) == 0) {
                if (c.agrupa.size() != 1)
                    falla_consulta(c, "«{padres}» sólo puede usarse en una consulta con «agrupa» de una sola columna");
                r += kPadres;
                pq.con_padres = true;
                i += 8;
            } else if (ch == ':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == '_')) {
                int j = i + 1;
                while (j < n && (sql[j].isLetterOrNumber() || sql[j] == '_'))
                    ++j;
                pq.parametros.append({true, {}, sql.mid(i + 1, j - i - 1).toLower()});
                r += '?';
                i = j;
            } else if (ch == ';') {
                if (!sql.mid(i + 1).trimmed().isEmpty())
                    falla_consulta(c, "cada consulta sólo puede tener una sentencia");
                i = n;
            } else if (ch == '?') {
                falla_consulta(c, "la consulta no puede llevar «?»; use :columna para los datos de la consulta padre");
            } else {
                r += ch;
                ++i;
            }
        }
        if (usa_seleccion)
            algun_uso_seleccion_ = true;
        return r;
    }

    // The selection with its values written in as literals (texts quoted): the screens' selections
    // name thousands of rows, and the driver looks each bound value up by name, which grows with
    // the square of their number. `valores` is emptied; it is left as it was if the condition
    // does not have one '?' per value.
    static QString con_literales(const QString &cond, QVariantList &valores) {
        if (cond.count('?') != valores.size())
            return cond;
        QString r;
        r.reserve(cond.size() + valores.size() * 8);
        qsizetype k = 0;
        for (QChar ch : cond) {
            if (ch != '?') {
                r += ch;
                continue;
            }
            r += literal(valores[k++]);
        }
        valores.clear();
        return r;
    }

    static QString literal(const QVariant &v) {
        switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
        case QMetaType::UnknownType:
            return "NULL";
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return QString::number(v.toLongLong());
        case QMetaType::Double:
            return QString::number(v.toDouble(), 'g', 17);
        default:
            return bd::comillas(v.toString());
        }
    }

    // {padres} of a grouped query: the parent rows' values of its grouping column, each once,
    // written in as literals like the selection's.
    QString lista_padres(const Preparada &hija, std::deque<Leida> &filas, Pila &pila) const {
        const QString &col = hija.consulta->agrupa.constFirst();
        QSet<QString> vistos;
        QStringList valores;
        for (const Leida &f : filas) {
            pila.push_back(&f.crudos);
            const QVariant v = valor_de_pila(pila, col);
            pila.pop_back();
            if (!v.isValid())
                falla_consulta(*hija.consulta, QString("la consulta padre no tiene la columna «%1»").arg(col));
            if (v.isNull())
                continue;
            const QString l = literal(v);
            if (!vistos.contains(l)) {
                vistos.insert(l);
                valores << l;
            }
        }
        return "(" + (valores.isEmpty() ? QString("NULL") : valores.join(',')) + ")";
    }

    static bool es_palabra(const QString &t) {
        static const QRegularExpression palabra(R"(^\w+$)", QRegularExpression::UseUnicodePropertiesOption);
        return palabra.match(t).hasMatch();
    }

    // Every word of the page and of the formula fields: a column none of them names is not
    // kept in the rows (on a large listing, a quarter of what is formatted and freed).
    QSet<QString> palabras_de_la_pagina() {
        static const QRegularExpression palabra(R"(\w+)", QRegularExpression::UseUnicodePropertiesOption);
        QSet<QString> r;
        auto anota = [&r](const QString &texto) {
            for (auto it = palabra.globalMatch(texto); it.hasNext();)
                r.insert(it.next().captured());
        };
        for (const auto &par : p_.formulas)
            anota(par.second);
        for (const QString &valor : pet_.formulas)
            anota(valor);
        en_formulas_ = r;
        anota(p_.pagina);
        return r;
    }

    void prepara() {
        for (const Consulta &c : p_.consultas) {
            auto pq = std::make_unique<Preparada>();
            pq->consulta = &c;
            QString sql = sustituye(c, *pq);
            try {
                sql = bd::traduce_sql(sql, cn_->motor());
            } catch (const bd::ErrorBD &e) {
                falla_consulta(c, e.descripcion());
            }
            pq->q = std::make_unique<QSqlQuery>(cn_->db());
            // The server hands a forward-only query's rows one at a time, and the next statement
            // on the connection (a nested section's) would cut them short: there they come whole.
            pq->q->setForwardOnly(cn_->motor() != bd::Motor::PostgreSQL);
            if (pq->con_padres)
                pq->sql = sql;  // prepared when the parent rows are known
            else if (!pq->q->prepare(sql))
                falla_consulta(c, pq->q->lastError().databaseText().isEmpty() ? pq->q->lastError().text()
                                                                            : pq->q->lastError().databaseText());
            if (!c.padre.isEmpty())
                for (auto &otra : preparadas_)
                    if (otra->consulta->nombre.compare(c.padre, Qt::CaseInsensitive) == 0)
                        otra->hijas.push_back(pq.get());
            preparadas_.push_back(std::move(pq));
        }
        if (!seleccion_.vacia() && !algun_uso_seleccion_)
            throw ErrorInforme(QString("El informe «%1» no admite una fórmula de selección.").arg(p_.nombre_fichero));
    }

    void lee_columnas(Preparada &pq) {
        const QSqlRecord rec = pq.q->record();
        const Consulta &c = *pq.consulta;
        for (int i = 0; i < rec.count(); ++i) {
            const QString nombre = rec.fieldName(i);
            const QString l = nombre.toLower();
            Formato f = Formato::Texto;
            if (c.importes.contains(l))
                f = Formato::Importe;
            else if (c.centimos.contains(l))
                f = Formato::Centimos;
            else if (c.fechas.contains(l))
                f = Formato::Fecha;
            else if (c.fechas_largas.contains(l))
                f = Formato::FechaLarga;
            else if (c.letras.contains(l))
                f = Formato::Letras;
            else if (c.numeros.contains(l))
                f = Formato::Numero;
            else if (c.precios.contains(l))
                f = Formato::Precio;
            else if (c.logicos.contains(l))
                f = Formato::Logico;
            pq.formatos << f;
            pq.en_pagina << (!es_palabra(nombre) || palabras_.contains(nombre));
            pq.claves << s(nombre);
            pq.nombres << l;
            if (f == Formato::Importe || f == Formato::Centimos)
                pq.sumadas << i;
        }
        pq.columnas_leidas = true;
        // a formula field that names the list is rendered apart and wants it as a list
        if (pq.hijas.empty() && !en_formulas_.contains(c.nombre)) {
            std::vector<std::string> claves;
            for (int i = 0; i < pq.claves.size(); ++i)
                if (pq.en_pagina[i])
                    claves.push_back(pq.claves[i]);
            pq.molde = filas::compila(pagina_, s(c.nombre), claves);
            if (pq.molde) {
                pq.tabla = std::make_shared<filas::Tabla>();
                pq.tabla->claves = std::move(claves);
            }
        }
    }

    static Dato valor_dato(Formato f, const QVariant &v, qint64 &centimos) {
        std::string t;
        switch (formatea(f, v, centimos, t)) {
        case filas::Clase::Falso:
            return Dato(Dato::type::bool_false);
        case filas::Clase::Verdadero:
            return Dato(Dato::type::bool_true);
        case filas::Clase::Texto:
            break;
        }
        return Dato(t);
    }

    QVariant valor_de_pila(const Pila &pila, const QString &columna) const {
        for (auto it = pila.rbegin(); it != pila.rend(); ++it) {
            const auto v = (*it)->constFind(columna);
            if (v != (*it)->constEnd())
                return *v;
        }
        return {};
    }

    // Runs one query (for the row at the top of the pile) into `ambito` as a list,
    // with its sums and count beside it.
    void carga(Preparada &pq, Pila &pila, Dato &ambito) {
        std::deque<Leida> filas;
        lee(pq, pila, [&filas](QString &&, Leida &&f) { filas.push_back(std::move(f)); });
        coloca(pq, filas, pila, ambito);
    }

    // Runs the query with its parameters taken from the pile and hands each formatted row
    // to `destino` with its grouping key (empty when the query is not grouped, or when a
    // key column is NULL: such a row belongs to no parent, as in SQL no NULL equals another).
    template <typename Destino>
    void lee(Preparada &pq, const Pila &pila, Destino &&destino, const QString &padres = {}) {
        const Consulta &c = *pq.consulta;
        QSqlQuery &q = *pq.q;
        if (pq.con_padres && !q.prepare(QString(pq.sql).replace(kPadres, padres)))
            falla_consulta(c, q.lastError().databaseText().isEmpty() ? q.lastError().text()
                                                                    : q.lastError().databaseText());
        for (int i = 0; i < pq.parametros.size(); ++i) {
            const auto &par = pq.parametros[i];
            if (!par.de_fila) {
                q.bindValue(i, par.valor);
                continue;
            }
            if (pila.empty() && c.padre.isEmpty())
                falla_consulta(c, QString("«:%1» sólo puede usarse en una consulta con padre").arg(par.columna));
            const QVariant v = valor_de_pila(pila, par.columna);
            if (!v.isValid())
                falla_consulta(c, QString("la consulta padre no tiene la columna «%1»").arg(par.columna));
            q.bindValue(i, v);
        }
        if (!q.exec())
            falla_consulta(c, q.lastError().databaseText().isEmpty() ? q.lastError().text()
                                                                    : q.lastError().databaseText());
        if (!pq.columnas_leidas)
            lee_columnas(pq);
        QVector<int> claves;
        for (const QString &col : c.agrupa) {
            const int i = pq.nombres.indexOf(col);
            if (i < 0)
                falla_consulta(c, QString("la consulta no devuelve la columna «%1» por la que se agrupa").arg(col));
            claves << i;
        }
        const bool con_crudos = !pq.hijas.empty();
        const int columnas = pq.formatos.size();
        QVector<QVariant> valores(columnas);
        filas::Tabla *const tabla = pq.tabla.get();
        std::string aparte;
        while (q.next()) {
            Leida f;
            f.centimos.resize(pq.sumadas.size());
            if (tabla)
                f.indice = tabla->filas++;
            else
                f.fila.emplace();
            int k = 0;
            for (int i = 0; i < columnas; ++i) {
                valores[i] = q.value(i);
                const bool sumada = k < int(pq.sumadas.size()) && pq.sumadas[k] == i;
                if (!pq.en_pagina[i] && !sumada)
                    continue;
                qint64 cent = 0;
                if (!pq.en_pagina[i]) {
                    aparte.clear();
                    formatea(pq.formatos[i], valores[i], cent, aparte);
                } else if (tabla) {
                    const std::size_t inicio = tabla->texto.size();
                    tabla->cierra_celda(inicio, formatea(pq.formatos[i], valores[i], cent, tabla->texto));
                } else {
                    (*f.fila)[pq.claves[i]] = valor_dato(pq.formatos[i], valores[i], cent);
                }
                if (sumada)
                    f.centimos[k++] = cent;
            }
            if (con_crudos)
                for (int i = 0; i < columnas; ++i)
                    f.crudos.insert(pq.nombres[i], valores[i]);
            QString clave;
            if (!claves.isEmpty()) {
                QVector<QVariant> v;
                for (int i : claves)
                    v << valores[i];
                clave = clave_de(v);
                if (clave.isEmpty())
                    continue;
            }
            destino(std::move(clave), std::move(f));
        }
        q.finish();
    }

    // Puts the rows read for one parent row (or for the whole report) into `ambito`,
    // numbered, with their sums, each with the rows of its child queries.
    void coloca(Preparada &pq, std::deque<Leida> &filas, Pila &pila, Dato &ambito) {
        const Consulta &c = *pq.consulta;
        // a grouped child runs once for all these rows, with the rows around them as its parameters
        std::vector<Grupos> grupos(pq.hijas.size());
        if (!filas.empty())
            for (size_t h = 0; h < pq.hijas.size(); ++h) {
                Preparada &hija = *pq.hijas[h];
                if (hija.consulta->agrupa.isEmpty())
                    continue;
                lee(
                    hija, pila,
                    [&g = grupos[h]](QString &&clave, Leida &&f) { g.filas[clave].push_back(std::move(f)); },
                    hija.con_padres ? lista_padres(hija, filas, pila) : QString());
                for (Leida &f : filas)
                    ++grupos[h].usos[clave_padre(hija, f, pila)];
            }
        const std::string nombre = s(c.nombre);
        std::vector<qint64> sumas(pq.sumadas.size(), 0);
        Dato lista(Dato::type::list);
        std::vector<std::uint32_t> de_tabla;
        if (pq.tabla)
            de_tabla.reserve(filas.size());
        else
            const_cast<ListaDatos &>(lista.list_value()).reserve(filas.size());
        qint64 n = 0;
        for (Leida &f : filas) {
            ++n;
            for (size_t k = 0; k < sumas.size(); ++k)
                sumas[k] += f.centimos[k];
            if (pq.tabla) {
                de_tabla.push_back(f.indice);
                continue;
            }
            (*f.fila)["_n"] = Dato(std::to_string(n));
            if (!pq.hijas.empty()) {
                pila.push_back(&f.crudos);
                for (size_t h = 0; h < pq.hijas.size(); ++h) {
                    Preparada &hija = *pq.hijas[h];
                    if (hija.consulta->agrupa.isEmpty()) {
                        carga(hija, pila, *f.fila);
                        continue;
                    }
                    const QString clave = clave_padre(hija, f, pila);
                    std::deque<Leida> suyas;
                    const auto g = grupos[h].filas.find(clave);
                    if (g != grupos[h].filas.end()) {
                        // the last parent row with this key takes the rows; an earlier one, a copy
                        if (--grupos[h].usos[clave] == 0)
                            suyas = std::move(g->second);
                        else
                            for (const Leida &l : g->second)
                                suyas.push_back(Leida{l.fila, l.indice, l.centimos, l.crudos});
                    }
                    coloca(hija, suyas, pila, *f.fila);
                }
                pila.pop_back();
            }
            anade(lista, std::move(*f.fila));
        }
        ambito[nombre] = pq.tabla ? filas::lista(pq.molde, pq.tabla, std::move(de_tabla)) : std::move(lista);
        ambito[nombre + "_filas"] = Dato(std::to_string(n));
        cuentas_[nombre + "_total_filas"] += n;
        if (!pq.columnas_leidas)
            return;
        for (size_t k = 0; k < sumas.size(); ++k) {
            const std::string col = pq.claves[pq.sumadas[int(k)]];
            ambito[nombre + "_suma_" + col] = Dato(s(Importe::centimos(sumas[k]).texto_moneda()));
            totales_[nombre + "_total_" + col] += sumas[k];
        }
    }

    // The key of a parent row for a grouped child: its columns (or its ancestors') named
    // by the child's grouping.
    QString clave_padre(const Preparada &hija, const Leida &padre, Pila &pila) const {
        pila.push_back(&padre.crudos);
        QVector<QVariant> v;
        for (const QString &col : hija.consulta->agrupa) {
            v << valor_de_pila(pila, col);
            if (!v.back().isValid()) {
                pila.pop_back();
                falla_consulta(*hija.consulta, QString("la consulta padre no tiene la columna «%1»").arg(col));
            }
        }
        pila.pop_back();
        return clave_de(v);
    }

    // Values that compare equal as SQL compares them give the same key: integers and
    // whole reals alike. Empty when one is NULL.
    static QString clave_de(const QVector<QVariant> &valores) {
        QString r;
        for (const QVariant &v : valores) {
            if (v.isNull())
                return {};
            QString t;
            switch (v.typeId()) {
            case QMetaType::Double:
            case QMetaType::Float: {
                const double d = v.toDouble();
                t = d == std::floor(d) && std::fabs(d) < 9e15 ? QString::number(qint64(d)) : QString::number(d, 'g', 17);
                break;
            }
            default:
                t = v.toString();
            }
            r += t;
            r += QChar(0x1f);
        }
        return r;
    }

    void datos_generales(Dato &raiz) {
        Dato empresa;
        if (conexion.abierta()) {
            QSqlQuery q(conexion.db());
            if (q.exec("select * from empresas") && q.next()) {
                const QSqlRecord rec = q.record();
                for (int i = 0; i < rec.count(); ++i) {
                    qint64 c = 0;
                    empresa[s(rec.fieldName(i).toLower())] = valor_dato(Formato::Texto, q.value(i), c);
                }
            }
        }
        raiz["empresa"] = std::move(empresa);
        const QDateTime ahora = QDateTime::currentDateTime();
        raiz["fecha_impresion"] = Dato(s(ahora.toString("dd/MM/yyyy")));
        raiz["hora_impresion"] = Dato(s(ahora.toString("HH:mm")));
        raiz["titulo"] = p_.titulo.isEmpty() ? Dato(Dato::type::bool_false) : Dato(s(p_.titulo));
        raiz["informe"] = Dato(s(p_.nombre_fichero));
        // the fiscal year is the name of the company-year folder
        const QString ejercicio = QDir(ruta_empresa).dirName();
        raiz["ejercicio"] = ejercicio.size() == 4 && ejercicio.toInt() > 0 ? Dato(s(ejercicio))
                                                                          : Dato(Dato::type::bool_false);
        raiz["formula"] = pet_.formula.trimmed().isEmpty() ? Dato(Dato::type::bool_false) : Dato(s(pet_.formula));
        // {{#plural}}{{n}} factura|facturas{{/plural}}: the count with the word that goes
        // with it, "1 factura" or "2 facturas"
        raiz["plural"] = Dato(kainjow::mustache::lambda2([](const std::string &texto,
                                                             const kainjow::mustache::renderer &r) {
            static const QRegularExpression forma(R"(^\s*(\S+)\s+([^|]*)\|(.*)$)");
            const QString t = QString::fromStdString(r(texto, false)).trimmed();
            const auto m = forma.match(t);
            if (!m.hasMatch())
                return s(t);
            return s(m.captured(1) + ' ' + (m.captured(1) == "1" ? m.captured(2) : m.captured(3)).trimmed());
        }));
    }

    // Formula fields: the template's declarations, then what every run sets, then the caller's.
    void formulas(Dato &raiz) {
        QList<QPair<QString, QString>> valores = p_.formulas;
        auto fija = [&](const QString &nombre, const QString &valor, bool solo_declaradas) {
            for (auto &par : valores)
                if (par.first.compare(nombre, Qt::CaseInsensitive) == 0) {
                    par.second = valor;
                    return;
                }
            if (!solo_declaradas)
                valores << qMakePair(nombre, valor);
        };
        fija("fechas", "", true);
        fija("totalsaldeudor", "'0'", true);
        fija("totalsalacreedor", "'0'", true);
        for (auto it = pet_.formulas.cbegin(); it != pet_.formulas.cend(); ++it)
            fija(it.key(), it.value(), false);
        for (const auto &[nombre, texto] : valores) {
            QString v = texto.trimmed();
            // a quoted text is the text itself, as in the report language
            if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"') && v.back() == v.front()) {
                const QChar c = v.front();
                v = v.mid(1, v.size() - 2).replace(QString(2, c), QString(c));
            } else if (v.contains("{{")) {
                kainjow::mustache::mustache m(s(v));
                const std::string r = m.render(raiz);
                if (!m.is_valid())
                    throw ErrorInforme(QString("La fórmula «%1» de la plantilla «%2» no es válida: %3.")
                                           .arg(nombre, p_.nombre_fichero, QString::fromStdString(m.error_message())));
                v = QString::fromStdString(r);
            }
            raiz[s("@" + nombre)] = v.isEmpty() ? Dato(Dato::type::bool_false) : Dato(s(v));
        }
    }

    const Plantilla &p_;
    const Peticion &pet_;
    formula::Seleccion seleccion_;
    bool algun_uso_seleccion_ = false;
    bd::Conexion propia_;
    bd::Conexion *cn_ = nullptr;
    std::optional<CacheAmplia> cache_;    // ends after the reading
    std::optional<bd::Lectura> lectura_;  // ends after the queries below are gone
    QHash<QString, QHash<QString, QString>> columnas_;
    std::vector<std::unique_ptr<Preparada>> preparadas_;
    std::map<std::string, qint64> totales_;
    std::map<std::string, qint64> cuentas_;
    QSet<QString> palabras_;
    QSet<QString> en_formulas_;  // the words of the formula fields alone
    std::string pagina_;
};

} // namespace

QString importe_en_letras(qint64 centimos) {
    const bool negativo = centimos < 0;
    const qint64 c = negativo ? -centimos : centimos;
    const qint64 euros = c / 100, cent = c % 100;
    QString r = en_letras(euros, true);
    // "un millón de euros", "dos millones de euros"
    r += (euros >= 1000000 && euros % 1000000 == 0) ? " de euros" : (euros == 1 ? " euro" : " euros");
    if (cent)
        r += " con " + en_letras(cent, true) + (cent == 1 ? " céntimo" : " céntimos");
    return negativo ? "menos " + r : r;
}

QByteArray rellena_pagina(const Plantilla &plantilla, const Peticion &peticion) {
    Rellenador r(plantilla, peticion);
    return r.ejecuta();
}

} // namespace informes
