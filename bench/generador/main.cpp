// Writes a populated company-year into a program folder and registers it in its index.
//   genera_empresa --programa DIR [--nombre NOMBRE] [--anyo AAAA] [--partes N] [--facturas N]
//                  [--semilla N] [--demo] [--reemplaza] [--sin-abrir]
// --demo is a small company (40 parties, 80 invoices) to look around in.
#include "generador.h"

#include "data/basedatos.h"
#include "data/declaraciones.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>
#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription("Genera una empresa con clientes, proveedores, facturas, vencimientos y cobros.");
    p.addHelpOption();
    // Never the build's own program folder by default: the tests copy that folder whole.
    const QCommandLineOption programa("programa", "Carpeta del programa (con empresas.mdb y mantenimiento.mdb).",
                                      "carpeta");
    const QCommandLineOption nombre("nombre", "Nombre de la empresa.", "nombre", "DEMOSTRACION");
    const QCommandLineOption anyo("anyo", "Ejercicio.", "año", "2026");
    const QCommandLineOption partes("partes", "Clientes y proveedores.", "n", "20000");
    const QCommandLineOption facturas("facturas", "Facturas recibidas y emitidas.", "n", "100000");
    const QCommandLineOption semilla("semilla", "Semilla de los datos.", "n", "2026");
    const QCommandLineOption demo("demo", "Empresa pequeña de demostración (40 terceros, 80 facturas).");
    const QCommandLineOption reemplaza("reemplaza", "Sustituye la empresa de ese nombre y ejercicio si ya existe.");
    const QCommandLineOption sin_abrir("sin-abrir", "No la deja como empresa abierta.");
    p.addOptions({programa, nombre, anyo, partes, facturas, semilla, demo, reemplaza, sin_abrir});
    p.process(app);

    OpcionesGenerador o;
    o.programa = QDir(p.value(programa)).absolutePath() + "/";
    o.nombre = p.value(nombre).trimmed().toUpper();
    bool bien = true, ok = true;
    o.anyo = p.value(anyo).toInt(&ok);
    bien &= ok && o.anyo >= 1900 && o.anyo <= 9999;
    o.partes = p.isSet(demo) && !p.isSet(partes) ? 40 : p.value(partes).toInt(&ok);
    bien &= ok && o.partes >= 0;
    o.facturas = p.isSet(demo) && !p.isSet(facturas) ? 80 : p.value(facturas).toInt(&ok);
    bien &= ok && o.facturas >= 0;
    o.semilla = p.value(semilla).toUInt(&ok);
    bien &= ok;
    if (!bien || !p.isSet(programa) || o.nombre.isEmpty() || o.nombre.contains('/') || o.nombre.startsWith('.')) {
        std::fprintf(stderr, "Argumentos no válidos.\n");
        return 2;
    }
    o.reemplaza = p.isSet(reemplaza);
    o.abrir = !p.isSet(sin_abrir);
    // the company connection is a global: closed while Qt is still there
    const auto cierra = qScopeGuard([] { conexion.close(); });
    try {
        const ResumenGenerador r = genera_empresa(o);
        std::printf("empresa: %s\nclientes: %d\nproveedores: %d\nfacturas_recibidas: %d\nfacturas_emitidas: %d\n"
                    "lineas: %d\nfilas_libro_iva: %d\nvencimientos: %d\npagos: %d\nsegundos: %.1f\n",
                    qPrintable(r.ruta), r.clientes, r.proveedores, r.recibidas, r.emitidas, r.lineas, r.filas_iva,
                    r.vencimientos, r.pagos, r.segundos);
    } catch (const bd::ErrorBD &e) {
        std::fprintf(stderr, "%d %s\n", e.numero(), qPrintable(e.descripcion()));
        return 1;
    }
    return 0;
}
