#include "lists/libros_iva.h"

#include "app/elige_fichero.h"
#include "app/controles.h"
#include "app/mensajes.h"
#include "data/declaraciones.h"
#include "fiscal/libro_aeat.h"
#include "fiscal/modelo347.h"
#include "lists/frmperiodo.h"
#include "lists/frmresumeniva.h"
#include "views/frmimpresion.h"
#include "views/informe.h"

#include <QDir>
#include <QSaveFile>

namespace libros_iva {

namespace {

QString titulo_libro(fiscal::Libro libro) {
    return libro == fiscal::Libro::Soportado ? "Libro de IVA Soportado" : "Libro de IVA Repercutido";
}

QString comillas_formula(const QString &texto) { return "'" + QString(texto).replace("'", "''") + "'"; }

} // namespace

int ejercicio_abierto() {
    bool ok = false;
    const int anyo = QDir(ruta_empresa).dirName().toInt(&ok);
    return ok && anyo > 1900 ? anyo : QDate::currentDate().year();
}

void vista_libro(fiscal::Libro libro, const fiscal::Periodo &periodo, QWidget *padre) {
    informes::Peticion p;
    p.fichero = ruta_empresa + (libro == fiscal::Libro::Soportado ? "ivasoportado.rpt" : "ivarepercutido.rpt");
    p.formula = periodo.formula();
    p.formulas["fechas"] = comillas_formula("Periodo: " + periodo.descripcion());
    abre_informe(p, padre);
}

bool exporta_libro(fiscal::Libro libro, const fiscal::Periodo &periodo, fiscal::FormatoHoja formato, QWidget *padre) {
    const QString titulo = titulo_libro(libro);
    try {
        const fiscal::Titular titular = fiscal::lee_titular(conexion);
        const QString sugerido = fiscal::nombre_fichero_libro(periodo.desde.year(), titular, libro, formato);
        const QString filtro = formato == fiscal::FormatoHoja::Xlsx ? "Libros de Excel (*.xlsx)"
                                                                    : "Valores separados por punto y coma (*.csv)";
        QString fichero = elige_fichero::guardar(padre, "Exportar " + titulo, sugerido, filtro);
        if (fichero.isEmpty())
            return false;
        if (!fichero.endsWith("." + fiscal::extension(formato), Qt::CaseInsensitive))
            fichero += "." + fiscal::extension(formato);
        const controles::CursorEspera espera;
        const fiscal::LibroIva datos = fiscal::lee_libro(conexion, libro, periodo);
        fiscal::exporta_libro(datos, formato, fichero);
        mensajes::informa(QString("%1 (%2, %3) guardado en\n%4")
                              .arg(titulo, periodo.descripcion(), fiscal::cuenta_facturas(datos.facturas),
                                   QDir::toNativeSeparators(fichero)),
                          titulo, padre);
        return true;
    } catch (const fiscal::ErrorFichero &e) {
        mensajes::error(e.mensaje(), titulo, padre);
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), titulo, padre);
    }
    return false;
}

void libro(fiscal::Libro libro, const std::optional<fiscal::Periodo> &filtro, QWidget *padre) {
    frmPeriodo f(titulo_libro(libro), frmPeriodo::Uso::Libro, ejercicio_abierto(), filtro, padre);
    if (f.exec() != QDialog::Accepted)
        return;
    if (f.accion() == frmPeriodo::Accion::Vista)
        vista_libro(libro, f.periodo(), padre);
    else if (f.accion() == frmPeriodo::Accion::Exportar)
        exporta_libro(libro, f.periodo(), f.formato(), padre);
}

bool genera_347(QWidget *padre) {
    const QString titulo = "Modelo 347";
    try {
        const fiscal::Titular titular = fiscal::lee_titular(conexion);
        const fiscal::Modelo347 m = fiscal::calcula_347(conexion, ejercicio_abierto());
        if (m.declarados.isEmpty()) {
            mensajes::informa(QString("En el ejercicio %1 ningún cliente ni proveedor supera 3.005,06 euros: "
                                      "no hay nada que declarar.")
                                  .arg(m.anyo),
                              titulo, padre);
            return false;
        }
        QStringList incorrectos;
        const fiscal::ComprobacionNif propio = fiscal::comprueba_nif(titular.nif);
        if (!propio.valido)
            incorrectos << QString("%1 (la empresa, declarante): %2").arg(titular.nombre, propio.motivo);
        incorrectos << m.nifs_incorrectos();
        if (!incorrectos.isEmpty() &&
            !mensajes::pregunta("Estos NIF faltan o no son válidos, y la Agencia Tributaria no aceptará la "
                                "declaración hasta que se corrijan:\n\n" +
                                    incorrectos.join("\n") + "\n\n¿Generar el fichero de todos modos?",
                                titulo, mensajes::Icono::Exclamacion, padre))
            return false;
        const QString fichero = elige_fichero::guardar(padre, "Generar el fichero del modelo 347",
                                                       fiscal::nombre_fichero_347(m, titular),
                                                       "Fichero del modelo 347 (*.347 *.txt)");
        if (fichero.isEmpty())
            return false;
        QSaveFile f(fichero);
        if (!f.open(QIODevice::WriteOnly) || f.write(fiscal::fichero_347(m, titular)) < 0 || !f.commit()) {
            mensajes::error(QString("No se puede escribir el fichero «%1»:\n%2").arg(fichero, f.errorString()), titulo,
                            padre);
            return false;
        }
        mensajes::informa(QString("Fichero del modelo 347 de %1 guardado en\n%2\n%3 declarados, importe total %4 euros.")
                              .arg(m.anyo)
                              .arg(QDir::toNativeSeparators(fichero))
                              .arg(m.declarados.size())
                              .arg(m.total.texto_moneda()),
                          titulo, padre);
        return true;
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), titulo, padre);
    }
    return false;
}

void modelo347(QWidget *padre) {
    frmPeriodo f("Modelo 347", frmPeriodo::Uso::Modelo347, ejercicio_abierto(), std::nullopt, padre);
    if (f.exec() != QDialog::Accepted)
        return;
    if (f.accion() == frmPeriodo::Accion::Exportar) {
        genera_347(padre);
        return;
    }
    informes::Peticion p;
    p.fichero = ruta_empresa + "facturas347.rpt";
    p.formula = f.periodo().formula();
    abre_informe(p, padre);
}

void resumen_trimestral(QWidget *padre) {
    frmResumenIva f(ejercicio_abierto(), padre);
    f.exec();
}

} // namespace libros_iva
