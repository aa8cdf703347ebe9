#pragma once
// A report template file read into its parts: settings, formula fields, queries
// and the page. The format is described in docs/informes.md.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace informes {

struct Consulta {
    QString nombre;
    QString padre;                      // empty: at the top level
    // Columns this query shares with its parent (lower case). Empty: the query runs once per
    // parent row. Otherwise it runs once for all of them and each parent row takes the rows
    // whose columns equal its own, in the query's order.
    QStringList agrupa;
    QString sql;
    int linea = 0;                      // line of the file where the SQL starts
    // Tables the selection formula may name in this query, lower case → how the
    // query's FROM calls them (the table name itself or its alias).
    QList<QPair<QString, QString>> tablas;
    // Column formats (lower-case column names).
    QStringList importes, centimos, fechas, fechas_largas, numeros, precios, logicos, letras;
};

struct Plantilla {
    QString fichero;
    QString nombre_fichero;             // without folder, for messages
    QString titulo;
    QString papel = "A4";               // A4, A5, Carta
    bool horizontal = false;
    double margenes[4] = {12, 12, 12, 12};  // top, right, bottom, left, in mm
    QString fuente = "DejaVu Sans";
    double tam = 9;                     // points
    QString base = "empresa";           // "empresa" or "indice"
    QList<QPair<QString, QString>> formulas;  // declared formula fields, in order
    QList<Consulta> consultas;
    QString pagina;
    int linea_pagina = 0;

    // Reads and checks a template file; throws ErrorInforme.
    static Plantilla lee(const QString &fichero);
    const Consulta *consulta(const QString &nombre) const;
};

} // namespace informes
