#include "data/servidor.h"
#include "data/esquema.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace servidor {

namespace {

// What the translated dialect needs on the server: texts compared without regard to case
// (citext), and LIKE without regard to case or accents, which the database layer writes as
// the operator ~~@ (any value on the left, as SQLite's LIKE takes numbers too). A file keeps
// dates as 'yyyy-mm-dd' texts, of which the reports take the year or the month with substr:
// substr of a date does the same here.
const char *const kFunciones = R"(
CREATE EXTENSION IF NOT EXISTS citext WITH SCHEMA public;
CREATE EXTENSION IF NOT EXISTS unaccent WITH SCHEMA public;
CREATE OR REPLACE FUNCTION public.tv_pliega(text) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
  AS $$ SELECT lower(public.unaccent('public.unaccent'::regdictionary, $1)) $$;
CREATE OR REPLACE FUNCTION public.tv_like(anyelement, text) RETURNS boolean
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  AS $$ SELECT public.tv_pliega($1::text) LIKE public.tv_pliega($2) $$;
CREATE OR REPLACE FUNCTION public.substr(date, integer, integer) RETURNS text
  LANGUAGE sql STABLE STRICT PARALLEL SAFE
  AS $$ SELECT pg_catalog.substr(to_char($1, 'YYYY-MM-DD'), $2, $3) $$;
DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprname = '~~@') THEN
    CREATE OPERATOR public.~~@ (LEFTARG = anyelement, RIGHTARG = text, FUNCTION = public.tv_like);
  END IF;
END $$;
)";

QString nombre_sql(const QString &nombre) { return '"' + QString(nombre).replace('"', "\"\"") + '"'; }

QStringList columna(bd::Conexion &cn, const QString &sql, const QVariantList &valores = {}) {
    QSqlQuery q(cn.db());
    q.prepare(sql);
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec())
        throw bd::ErrorBD(bd::ErrorSintaxis, q.lastError().text());
    QStringList r;
    while (q.next())
        r << q.value(0).toString();
    return r;
}

// Tables of the schema first in the search path, but the version record.
QStringList tablas_actuales(bd::Conexion &cn) {
    return columna(cn, "select table_name from information_schema.tables where table_schema = current_schema() "
                       "and table_type = 'BASE TABLE' and table_name <> 'version_esquema' order by 1");
}

QStringList columnas_pg(bd::Conexion &cn, const QString &esquema, const QString &tabla) {
    return columna(cn, "select column_name from information_schema.columns where table_schema = ? and "
                       "table_name = ? order by ordinal_position",
                   {esquema, tabla});
}

void fija_esquema(bd::Conexion &cn, const QString &esquema) {
    cn.ejecuta_guion("SET LOCAL search_path TO " + nombre_sql(esquema) + ", public");
}

// Automatic keys go on after the highest id copied.
void ajusta_secuencias(bd::Conexion &cn) {
    QSqlQuery q(cn.db());
    if (!q.exec("select table_name, column_name from information_schema.columns where table_schema = "
                "current_schema() and is_identity = 'YES'"))
        throw bd::ErrorBD(bd::ErrorSintaxis, q.lastError().text());
    QList<QPair<QString, QString>> columnas;
    while (q.next())
        columnas.append({q.value(0).toString(), q.value(1).toString()});
    for (const auto &[tabla, col] : columnas)
        cn.ejecuta_guion(QString("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                                 "coalesce((SELECT max(%2) FROM %1), 0) + 1, false)")
                             .arg(nombre_sql(tabla), col));
}

void comprueba_nuevo(bd::Conexion &cn, const QString &esquema) {
    if (existe_esquema(cn, esquema))
        throw bd::ErrorBD(bd::ErrorFichero,
                          QString("La empresa y ejercicio ya existen en el servidor ('%1').").arg(esquema));
}

// A value of a company file as a literal the server coerces to its column's type.
QString literal(const QVariant &v) {
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::Double)
        return bd::comillas(bd::numero_sql(v.toDouble()));
    return bd::comillas(v.toString());
}

// Copies every table of the file into the schema first in the search path, in statements of
// many rows: the rows of a large company cross in seconds instead of one round trip each.
void copia_tablas(bd::Conexion &fichero, bd::Conexion &cn) {
    for (const QString &tabla : tablas_actuales(cn)) {
        QSet<QString> en_fichero;
        {
            QSqlQuery info(fichero.db());
            info.exec("PRAGMA table_info(" + nombre_sql(tabla) + ")");
            while (info.next())
                en_fichero.insert(info.value(1).toString().toLower());
        }
        QStringList comunes;
        for (const QString &c : columna(cn, "select column_name from information_schema.columns where table_schema = "
                                            "current_schema() and table_name = ? order by ordinal_position",
                                        {tabla}))
            if (en_fichero.contains(c))
                comunes << nombre_sql(c);
        if (comunes.isEmpty())
            continue;
        QSqlQuery origen(fichero.db());
        origen.setForwardOnly(true);
        if (!origen.exec("select " + comunes.join(',') + " from " + nombre_sql(tabla)))
            throw bd::ErrorBD(bd::ErrorSintaxis, origen.lastError().text());
        const QString cabecera = "INSERT INTO " + nombre_sql(tabla) + " (" + comunes.join(',') + ") VALUES ";
        QString lote;
        int en_lote = 0;
        auto vacia = [&] {
            if (en_lote)
                cn.ejecuta_guion(cabecera + lote);
            lote.clear();
            en_lote = 0;
        };
        while (origen.next()) {
            QStringList valores;
            for (int i = 0; i < comunes.size(); ++i)
                valores << literal(origen.value(i));
            if (en_lote)
                lote += ',';
            lote += '(' + valores.join(',') + ')';
            if (++en_lote == 2000)
                vacia();
        }
        vacia();
    }
    ajusta_secuencias(cn);
}

} // namespace

bool existe_esquema(bd::Conexion &cn, const QString &esquema) {
    return cn.escalar("select count(*) from pg_namespace where nspname = ?", {esquema}).toInt() > 0;
}

void prepara(const QString &plantilla) {
    bd::Conexion cn;
    cn.open(bd::cadena_servidor("public"));
    bd::Transaccion t(cn);
    // Two desks starting together on a new server: one prepares, the other waits and finds it done.
    cn.ejecuta_guion("SELECT pg_advisory_xact_lock(7318401)");
    cn.ejecuta_guion(kFunciones);
    if (!existe_esquema(cn, "indice"))
        cn.ejecuta_guion("CREATE SCHEMA indice");
    fija_esquema(cn, "indice");
    esquema::actualiza(cn, esquema::Tipo::Indice);
    if (!existe_esquema(cn, "plantilla")) {
        cn.ejecuta_guion("CREATE SCHEMA plantilla");
        fija_esquema(cn, "plantilla");
        esquema::actualiza(cn, esquema::Tipo::Empresa);
        bd::Conexion fichero;
        fichero.open(bd::cadena_para(plantilla));
        copia_tablas(fichero, cn);
    } else {
        fija_esquema(cn, "plantilla");
        esquema::actualiza(cn, esquema::Tipo::Empresa);
    }
    t.confirma();
}

void copia_esquema(bd::Conexion &cn, const QString &origen, const QString &destino) {
    comprueba_nuevo(cn, destino);
    if (!existe_esquema(cn, origen))
        throw bd::ErrorBD(bd::ErrorFichero, QString("No se encuentra '%1' en el servidor de base de datos.").arg(origen));
    cn.ejecuta_guion("CREATE SCHEMA " + nombre_sql(destino));
    fija_esquema(cn, destino);
    esquema::actualiza(cn, esquema::Tipo::Empresa);
    for (const QString &tabla : tablas_actuales(cn)) {
        const QStringList en_origen = columnas_pg(cn, origen, tabla);
        QStringList comunes;
        for (const QString &c : columnas_pg(cn, destino, tabla))
            if (en_origen.contains(c))
                comunes << nombre_sql(c);
        if (comunes.isEmpty())
            continue;
        cn.ejecuta_guion(QString("INSERT INTO %1 (%2) SELECT %2 FROM %3.%1")
                             .arg(nombre_sql(tabla), comunes.join(','), nombre_sql(origen)));
    }
    ajusta_secuencias(cn);
    fija_esquema(cn, cn.esquema());
}

void crea_empresa(const QString &esquema) {
    bd::Conexion cn;
    cn.open(bd::cadena_servidor("public"));
    bd::Transaccion t(cn);
    copia_esquema(cn, "plantilla", esquema);
    t.confirma();
}

void borra_esquema(const QString &esquema) {
    bd::Conexion cn;
    cn.open(bd::cadena_servidor("public"));
    bd::Transaccion t(cn);
    if (existe_esquema(cn, esquema))
        cn.ejecuta_guion("DROP SCHEMA " + nombre_sql(esquema) + " CASCADE");
    t.confirma();
}

QList<Recuento> recuento(bd::Conexion &cn, const QStringList &tablas) {
    QList<Recuento> r;
    for (const QString &tabla : tablas) {
        // The number columns are the server's; a file is asked for the same ones.
        Recuento c;
        c.tabla = tabla;
        QStringList numericas;
        if (cn.motor() == bd::Motor::PostgreSQL) {
            numericas = columna(cn, "select column_name from information_schema.columns where table_schema = "
                                    "current_schema() and table_name = ? and data_type in ('numeric', 'integer', "
                                    "'bigint', 'smallint') order by ordinal_position",
                                {tabla});
        } else {
            QSqlQuery info(cn.db());
            info.exec("PRAGMA table_info(" + nombre_sql(tabla) + ")");
            while (info.next()) {
                const QString tipo = info.value(2).toString().toUpper();
                if (tipo.contains("INT") || tipo.contains("NUMERIC") || tipo.contains("BOOL"))
                    numericas << info.value(1).toString().toLower();
            }
        }
        QStringList expr{"count(*)"};
        for (const QString &n : numericas)
            expr << "sum(" + nombre_sql(n) + ")";
        QSqlQuery q(cn.db());
        if (!q.exec("select " + expr.join(',') + " from " + nombre_sql(tabla)) || !q.next())
            throw bd::ErrorBD(bd::ErrorSintaxis, q.lastError().text());
        c.filas = q.value(0).toLongLong();
        for (int i = 0; i < numericas.size(); ++i)
            c.sumas << numericas[i] + "=" +
                           QString::number(std::round(q.value(i + 1).toDouble() * 100) / 100, 'f', 2);
        r << c;
    }
    return r;
}

QList<Recuento> copia_fichero(const QString &fichero, const QString &esquema, const QString &nombre,
                              const QString &ruta, const QString &ejercicio) {
    bd::Conexion origen;
    origen.open(bd::cadena_para(fichero));
    if (esquema::version_de(origen) != esquema::version_actual(esquema::Tipo::Empresa))
        throw bd::ErrorBD(bd::ErrorSintaxis, "Las tablas de la empresa no están al día: actualícelas antes de "
                                             "copiarla al servidor (Herramientas › Actualizar tablas).");
    bd::Conexion cn;
    cn.open(bd::cadena_servidor("public"));
    bd::Transaccion t(cn);
    comprueba_nuevo(cn, esquema);
    cn.ejecuta_guion("CREATE SCHEMA " + nombre_sql(esquema));
    fija_esquema(cn, esquema);
    esquema::actualiza(cn, esquema::Tipo::Empresa);
    copia_tablas(origen, cn);

    const QStringList tablas = tablas_actuales(cn);
    QList<Recuento> en_servidor = recuento(cn, tablas);
    // The file is asked for the server's number columns, by the same names; a column only the
    // server has (the key of the company's own row) is not compared.
    QList<Recuento> en_fichero;
    for (Recuento &s : en_servidor) {
        QSet<QString> del_fichero;
        QSqlQuery info(origen.db());
        info.exec("PRAGMA table_info(" + nombre_sql(s.tabla) + ")");
        while (info.next())
            del_fichero.insert(info.value(1).toString().toLower());
        s.sumas.removeIf([&](const QString &suma) { return !del_fichero.contains(suma.section('=', 0, 0)); });
        Recuento c;
        c.tabla = s.tabla;
        QStringList expr{"count(*)"};
        for (const QString &suma : s.sumas)
            expr << "sum(" + nombre_sql(suma.section('=', 0, 0)) + ")";
        QSqlQuery q(origen.db());
        const bool hay = q.exec("select " + expr.join(',') + " from " + nombre_sql(s.tabla)) && q.next();
        c.filas = hay ? q.value(0).toLongLong() : 0;
        for (int i = 0; i < s.sumas.size(); ++i)
            c.sumas << s.sumas[i].section('=', 0, 0) + "=" +
                           QString::number(std::round((hay ? q.value(i + 1).toDouble() : 0) * 100) / 100, 'f', 2);
        en_fichero << c;
    }
    for (int i = 0; i < en_servidor.size(); ++i)
        if (!(en_servidor[i] == en_fichero[i]))
            throw bd::ErrorBD(bd::ErrorSintaxis,
                              QString("La copia de la tabla %1 no coincide con la empresa (filas o importes): "
                                      "no se ha copiado nada.")
                                  .arg(en_servidor[i].tabla));

    fija_esquema(cn, "indice");
    cn.ejecuta_guion("LOCK TABLE empresas IN EXCLUSIVE MODE");
    cn.execute("insert into empresas (Idempresa, Nombre, ruta, ejercicio, abierta) values "
               "((select coalesce(max(Idempresa), 0) + 1 from empresas), ?, ?, ?, 0)",
               {nombre, ruta, ejercicio});
    t.confirma();
    return en_servidor;
}

} // namespace servidor
