#pragma once
// The data side of a report: runs the template's queries with the selection
// formula bound into them and fills the template's page with the rows.

#include <QByteArray>
#include <QString>

namespace bd {
class Conexion;
}

namespace informes {

struct Peticion;
struct Plantilla;

// The page markup of the template filled with its data (UTF-8). Throws ErrorInforme.
QByteArray rellena_pagina(const Plantilla &plantilla, const Peticion &peticion);

// An amount in Spanish words, as receipts write it: "mil doscientos diez euros con cincuenta céntimos".
QString importe_en_letras(qint64 centimos);

} // namespace informes
