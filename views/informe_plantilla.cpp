/*
 * Reads a report template file into a Plantilla. Plantilla::lee normalizes the path, reads the
 * file as UTF-8, unifies line endings and hands the lines to Lector, which fills the Plantilla it
 * holds by reference. Lector::lee walks the lines once and switches section at each bracketed
 * header. It sends "name = value" lines to ajuste_informe or ajuste_consulta, and collects SQL and
 * page text raw until the next header. After that pass it checks the whole result: a page is
 * present, each query has SQL, and parent links name an earlier query. Any problem throws
 * ErrorInforme with the file name and line through falla.
 */
#include "views/informe_plantilla.h"
#include "views/informe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace informes {

namespace {

// Accepts a letter or underscore followed by letters, digits or underscores, e.g. "fecha_2" but
// not "2fecha" or "a-b".
bool es_nombre(const QString &s) {
    static const QRegularExpression re("^[A-Za-z_][A-Za-z0-9_]*$");
    return re.match(s).hasMatch();
}

// Splits on commas, trims and lower-cases each item and drops blank ones: " Importe, ,IVA " gives
// ["importe", "iva"].
QStringList lista(const QString &valor) {
    QStringList r;
    for (const QString &p : valor.split(',', Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty())
            r << p.trimmed().toLower();
    return r;
}

class Lector {
public:
    Lector(Plantilla &p) : p_(p) {}

    // Never returns, so every check that calls it stops reading and the code after the check runs
    // only on input that passed.
    [[noreturn]] void falla(int linea, const QString &detalle) const {
        throw ErrorInforme(QString("La plantilla «%1» tiene un error en la línea %2: %3.")
                               .arg(p_.nombre_fichero)
                               .arg(linea)
                               .arg(detalle));
    }

    // Accepts a decimal comma as well as a point, so "12,5" becomes 12.5. Both bounds are
    // inclusive, and text that does not parse fails the same way as an out-of-range value.
    double numero(int linea, const QString &clave, const QString &valor, double minimo, double maximo) const {
        bool ok = false;
        const double d = QString(valor).replace(',', '.').toDouble(&ok);
        if (!ok || d < minimo || d > maximo)
            falla(linea, QString("el valor de «%1» debe ser un número entre %2 y %3").arg(clave).arg(minimo).arg(maximo));
        return d;
    }

    // clave arrives lower-cased and valor keeps its case. titulo and fuente are stored as written,
    // while papel is stored upper case ("Carta" becomes "CARTA").
    void ajuste_informe(int linea, const QString &clave, const QString &valor) {
        if (clave == "titulo") {
            p_.titulo = valor;
        } else if (clave == "papel") {
            const QString v = valor.toUpper();
            if (v != "A4" && v != "A5" && v != "CARTA")
                falla(linea, "el papel debe ser A4, A5 o Carta");
            p_.papel = v;
        } else if (clave == "orientacion") {
            const QString v = valor.toLower();
            if (v != "vertical" && v != "horizontal")
                falla(linea, "la orientación debe ser vertical u horizontal");
            p_.horizontal = v == "horizontal";
        } else if (clave == "margenes") {
            // The separators are semicolons or whitespace. "10" sets all four margins to 10, and
            // "10 15;10 15" sets them in top, right, bottom, left order. Two or three values fail,
            // and each value must lie in 0..60.
            const QStringList partes = valor.split(QRegularExpression("[;\\s]+"), Qt::SkipEmptyParts);
            if (partes.size() != 1 && partes.size() != 4)
                falla(linea, "los márgenes son un número, o cuatro (arriba derecha abajo izquierda), en milímetros");
            for (int i = 0; i < 4; ++i)
                p_.margenes[i] = numero(linea, clave, partes[partes.size() == 1 ? 0 : i], 0, 60);
        } else if (clave == "fuente") {
            p_.fuente = valor;
        } else if (clave == "tam") {
            p_.tam = numero(linea, clave, valor, 4, 40);
        } else if (clave == "base") {
            const QString v = valor.toLower();
            if (v != "empresa" && v != "indice")
                falla(linea, "la base de datos debe ser empresa o indice");
            p_.base = v;
        } else {
            falla(linea, QString("no se conoce el ajuste «%1»").arg(clave));
        }
    }

    // c is the query whose header came last. A repeated format key replaces the earlier list
    // instead of adding to it.
    void ajuste_consulta(Consulta &c, int linea, const QString &clave, const QString &valor) {
        if (clave == "padre") {
            c.padre = valor;
        } else if (clave == "agrupa") {
            c.agrupa = lista(valor);
            for (const QString &col : c.agrupa)
                if (!es_nombre(col))
                    falla(linea, QString("«%1» no es un nombre de columna válido").arg(col));
        } else if (clave == "tablas") {
            // Each comma item is "table" or "table alias". The pair stores the lower-cased table
            // and then the alias as written, or the table as written when there is no alias:
            // "Clientes c" gives ("clientes", "c") and "Pedidos" gives ("pedidos", "Pedidos").
            for (const QString &t : valor.split(',', Qt::SkipEmptyParts)) {
                const QStringList partes = t.trimmed().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
                if (partes.isEmpty())
                    continue;
                if (partes.size() > 2 || !es_nombre(partes[0]) || (partes.size() == 2 && !es_nombre(partes[1])))
                    falla(linea, QString("«%1» no es una tabla (escriba tabla o tabla alias)").arg(t.trimmed()));
                c.tablas << qMakePair(partes[0].toLower(), partes.size() == 2 ? partes[1] : partes[0]);
            }
        } else if (clave == "importes") {
            c.importes = lista(valor);
        } else if (clave == "centimos") {
            c.centimos = lista(valor);
        } else if (clave == "fechas") {
            c.fechas = lista(valor);
        } else if (clave == "fechas_largas") {
            c.fechas_largas = lista(valor);
        } else if (clave == "letras") {
            c.letras = lista(valor);
        } else if (clave == "numeros") {
            c.numeros = lista(valor);
        } else if (clave == "precios") {
            c.precios = lista(valor);
        } else if (clave == "logicos") {
            c.logicos = lista(valor);
        } else {
            falla(linea, QString("no se conoce la opción de consulta «%1»").arg(clave));
        }
    }

    void lee(const QStringList &lineas) {
        // Headers are [informe], [formulas], [pagina] or [consulta name], in any case and with
        // optional spaces inside the brackets; capture 2 holds the query name.
        static const QRegularExpression cabecera(R"(^\[\s*(informe|formulas|pagina|consulta\s+([A-Za-z_][A-Za-z0-9_]*))\s*\]$)",
                                                 QRegularExpression::CaseInsensitiveOption);
        enum class Seccion { Ninguna, Informe, Formulas, Consulta, Sql, Pagina } seccion = Seccion::Ninguna;
        // Holds the sections already seen, with queries keyed as "consulta name" lower-cased, so a
        // repeated header is rejected whatever its case.
        QSet<QString> vistas;
        // Re-pointed at the last element after each append, so it always addresses the current
        // query; it is nullptr in non-query sections.
        Consulta *c = nullptr;
        QStringList texto;  // SQL or page being collected
        // Stores the collected text in the section that was collecting it: SQL goes into the
        // current query and the page into p_.pagina. It runs before each new header and once at
        // the end, or the last block would be lost.
        auto cierra = [&] {
            if (seccion == Seccion::Sql && c)
                c->sql = texto.join('\n');
            if (seccion == Seccion::Pagina)
                p_.pagina = texto.join('\n');
            texto.clear();
        };
        for (int i = 0; i < lineas.size(); ++i) {
            // n is the 1-based line number used in messages.
            const int n = i + 1;
            const QString &l = lineas[i];
            const QString t = l.trimmed();
            // Headers are matched on the trimmed line, so indented headers count. The check comes
            // before the page and SQL branches, so a header always ends raw collection.
            auto m = cabecera.match(t);
            if (m.hasMatch()) {
                cierra();
                const QString nombre = m.captured(1).toLower();
                if (nombre.startsWith("consulta")) {
                    const QString q = m.captured(2);
                    if (vistas.contains("consulta " + q.toLower()))
                        falla(n, QString("la consulta «%1» está repetida").arg(q));
                    vistas.insert("consulta " + q.toLower());
                    p_.consultas.append(Consulta{});
                    c = &p_.consultas.last();
                    c->nombre = q;
                    c->linea = n;
                    seccion = Seccion::Consulta;
                } else {
                    if (vistas.contains(nombre))
                        falla(n, QString("la sección [%1] está repetida").arg(nombre));
                    vistas.insert(nombre);
                    c = nullptr;
                    if (nombre == "informe")
                        seccion = Seccion::Informe;
                    else if (nombre == "formulas")
                        seccion = Seccion::Formulas;
                    else {
                        seccion = Seccion::Pagina;
                        // linea_pagina is the line after the header, where the page markup begins.
                        p_.linea_pagina = n + 1;
                    }
                }
                continue;
            }
            // Page lines are kept untrimmed and unfiltered, including blank lines and lines
            // starting with ';'.
            if (seccion == Seccion::Pagina) {
                texto << l;
                continue;
            }
            // The Sql state lasts until the next header, so no query option can follow "sql ="
            // inside the same query section.
            if (seccion == Seccion::Sql) {
                // comment lines may sit between queries; SQL itself never starts a line with ';'
                if (!t.startsWith(';'))
                    texto << l;
                continue;
            }
            // Skips blank lines and ';' or '#' comments in the informe, formulas and consulta
            // sections.
            if (t.isEmpty() || t.startsWith(';') || t.startsWith('#'))
                continue;
            if (seccion == Seccion::Ninguna)
                falla(n, "antes de la primera sección sólo puede haber comentarios");
            const int igual = t.indexOf('=');
            // Rejects lines with no '=' and lines whose '=' comes first, which would give an empty
            // key.
            if (igual <= 0)
                falla(n, "se esperaba «nombre = valor»");
            const QString clave = t.left(igual).trimmed();
            const QString valor = t.mid(igual + 1).trimmed();
            if (seccion == Seccion::Formulas) {
                if (!es_nombre(clave))
                    falla(n, QString("«%1» no es un nombre de fórmula válido").arg(clave));
                // Formulas keep their declaration order and the case of their key; duplicate names
                // are not checked here.
                p_.formulas << qMakePair(clave, valor);
            } else if (seccion == Seccion::Informe) {
                ajuste_informe(n, clave.toLower(), valor);
            } else if (clave.toLower() == "sql") {
                seccion = Seccion::Sql;
                c->linea = valor.isEmpty() ? n + 1 : n;
                if (!valor.isEmpty())
                    texto << valor;
            } else {
                ajuste_consulta(*c, n, clave.toLower(), valor);
            }
        }
        cierra();
        // Checks the joined text, so a [pagina] header followed only by blank lines also counts as
        // missing. The error reports the file's last line.
        if (p_.pagina.trimmed().isEmpty())
            falla(lineas.size(), "falta la sección [pagina]");
        // Parents are looked up case-insensitively through Plantilla::consulta. Comparing the two
        // addresses orders the queries by their position in p_.consultas.
        for (const Consulta &q : p_.consultas) {
            if (q.sql.trimmed().isEmpty())
                falla(q.linea, QString("la consulta «%1» no tiene «sql =»").arg(q.nombre));
            if (q.padre.isEmpty() && !q.agrupa.isEmpty())
                falla(q.linea, QString("la consulta «%1» tiene «agrupa» sin «padre»").arg(q.nombre));
            if (!q.padre.isEmpty()) {
                const Consulta *padre = p_.consulta(q.padre);
                // padre == &q catches a query that names itself as its parent.
                if (!padre || padre == &q)
                    falla(q.linea, QString("la consulta «%1» depende de «%2», que no está antes en la plantilla")
                                       .arg(q.nombre, q.padre));
                // a parent must come first so that the data are built top-down
                if (padre > &q)
                    falla(q.linea, QString("la consulta «%1» debe ir después de «%2»").arg(q.nombre, q.padre));
            }
        }
    }

private:
    Plantilla &p_;
};

} // namespace

// An empty path skips cleaning and fails as not found. The path must name an existing regular file
// before it is opened.
Plantilla Plantilla::lee(const QString &pedido) {
    // paths use '/'; a caller that joins the folder and a "\\name.rpt" still finds the file
    const QString fichero = pedido.isEmpty() ? pedido : QDir::cleanPath(QString(pedido).replace('\\', '/'));
    Plantilla p;
    p.fichero = fichero;
    p.nombre_fichero = QFileInfo(fichero).fileName();
    QFile f(fichero);
    if (fichero.isEmpty() || !QFileInfo(fichero).isFile())
        throw ErrorInforme(QString("No se encuentra la plantilla del informe:\n%1").arg(fichero));
    if (!f.open(QIODevice::ReadOnly))
        throw ErrorInforme(QString("No se puede leer la plantilla del informe:\n%1").arg(fichero));
    // CRLF is replaced before lone CR, so "\r\n" becomes one line break, not two.
    QString texto = QString::fromUtf8(f.readAll());
    texto.replace("\r\n", "\n");
    texto.replace('\r', '\n');
    // Lector fills p in place. A throw leaves this function, so no partial Plantilla is returned.
    Lector(p).lee(texto.split('\n'));
    return p;
}

// Matches names case-insensitively and returns a pointer into consultas, or nullptr when no query
// has that name.
const Consulta *Plantilla::consulta(const QString &nombre) const {
    for (const Consulta &c : consultas)
        if (c.nombre.compare(nombre, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

} // namespace informes
