#pragma once
// The grid's rows read from a company kept on the server. The file engine's rows are read
// straight through SQLite's own interface (rejilla_modelo.cpp); this is the same reading
// for PostgreSQL, values given in the forms the grid gets from a file (dates as ISO text,
// whole numbers as qlonglong), so that nothing past the reading knows the engine.

#include "data/basedatos.h"
#include "views/filas_rejilla.h"

#include <QHash>
#include <QStringList>
#include <vector>

struct LecturaRejilla {
    QString tabla;                           // the one table whose rows can be written back, or empty
    QStringList campos;
    FilasRejilla filas;
    std::vector<qint64> ids;                 // key of each row when tabla is set
    QHash<QString, QString> tipo_declarado;  // lower-case column of tabla → its type
    bool incompleta = false;                 // stopped at the limit with rows left
};

// Reads the rows of a record source (at most limite when above 0). A statement over one
// table carries that table's key as a hidden first column, named kCampoId by the caller.
LecturaRejilla lee_rejilla_servidor(bd::Conexion &cn, const QString &sql_origen, int limite, const QString &campo_id);
