#pragma once
// Writes a whole company-year as the screens would have left it: parties with real
// towns, received invoices, issued invoices with their lines over one or two VAT
// bases, the due schedules of their payment methods and a mix of collections and
// payments (paid in full, partly paid, unpaid). Used by the demo company, the scale
// benchmark and its consistency test.

#include <QString>
#include <QtGlobal>

struct OpcionesGenerador {
    QString programa;            // program folder (with '/'): mantenimiento.mdb, empresas.mdb, *.rpt
    QString nombre = "DEMOSTRACION";
    int anyo = 2026;
    int partes = 20000;          // customers and suppliers
    int facturas = 100000;       // received plus issued
    quint32 semilla = 2026;
    bool abrir = true;           // becomes the company the program opens
    bool reemplaza = false;      // an earlier company-year of the same name and year is removed first
};

struct ResumenGenerador {
    QString ruta;                // the company-year folder (with '/')
    int clientes = 0, proveedores = 0;
    int recibidas = 0, emitidas = 0, lineas = 0, filas_iva = 0;
    int vencimientos = 0, pagos = 0;
    double segundos = 0;
};

// Throws bd::ErrorBD when the company cannot be written (nothing is left behind then).
ResumenGenerador genera_empresa(const OpcionesGenerador &opciones);
