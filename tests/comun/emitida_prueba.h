#pragma once
// An issued invoice of one line at 21 % to customer 1, due at 30 and 60 days, as the tests and
// the desks of the several-desks test save it through the invoicing core.

#include "facturacion/factura.h"

inline facturacion::FacturaEmitida emitida_de_prueba(const QString &numero, const QVariant &precio,
                                                     const QString &descripcion = "Revisión") {
    facturacion::FacturaEmitida f;
    f.serie = "A-";
    f.numero = numero;
    f.fecha = QDate(2026, 3, 1);
    f.codgeneral = 1;
    f.nombre_cliente = "TALLERES SUR SA";
    f.idpago = 3;
    f.bases[0].idtipo = 3;
    f.bases[0].porcentaje = 21;
    f.lineas << facturacion::Linea{0, 1, descripcion, precio, 1, QVariant(), 3, {}};
    return f;
}
