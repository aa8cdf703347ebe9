#include "views/informe.h"
#include "views/informe_datos.h"
#include "views/informe_documento.h"
#include "views/informe_maqueta.h"
#include "views/informe_plantilla.h"

#include "app/controles.h"
#include "app/mensajes.h"
#include "data/declaraciones.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace informes {

ErrorInforme::ErrorInforme(const QString &mensaje) : std::runtime_error(mensaje.toStdString()), mensaje_(mensaje) {}

Peticion Peticion::actual() {
    Peticion p;
    p.fichero = ::fichero_informe;
    p.formula = ::formula_seleccion;
    p.imprimir_directo = ::imprimir_directo;
    return p;
}

std::unique_ptr<Documento> genera(const Peticion &peticion) {
    const Plantilla plantilla = Plantilla::lee(peticion.fichero);
    try {
        const QByteArray marcado = rellena_pagina(plantilla, peticion);
        auto doc = maqueta(marcado, plantilla);
        doc->nombre = QFileInfo(peticion.fichero).completeBaseName();
        return doc;
    } catch (const bd::ErrorBD &e) {
        throw ErrorInforme(QString("El informe «%1» no se ha podido leer de la base de datos:\n%2")
                               .arg(plantilla.nombre_fichero, e.descripcion()));
    } catch (const std::bad_alloc &) {
        throw ErrorInforme(QString("No hay memoria suficiente para preparar el informe «%1».").arg(plantilla.nombre_fichero));
    }
}

void genera_pdf(const Peticion &peticion, const QString &fichero) { genera(peticion)->exporta_pdf(fichero); }

QString genera_texto(const Peticion &peticion) { return genera(peticion)->texto(); }

namespace {

Dialogos &dialogos() {
    static Dialogos d;
    return d;
}

bool hay_impresora() {
    if (dialogos().hay_impresora)
        return dialogos().hay_impresora();
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

} // namespace

void fija_dialogos(const Dialogos &d) { dialogos() = d; }

QString elige_fichero_pdf(const QString &nombre, QWidget *padre) {
    QString carpeta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // a new user's documents folder may not have been made yet
    if (carpeta.isEmpty() || !QFileInfo(carpeta).isDir())
        carpeta = QDir::homePath();
    const QString sugerido = QDir(carpeta).filePath((nombre.isEmpty() ? QString("informe") : nombre) + ".pdf");
    QString fichero = dialogos().elige_pdf
                          ? dialogos().elige_pdf(padre, sugerido)
                          : QFileDialog::getSaveFileName(padre, "Exportar a PDF", sugerido, "Documentos PDF (*.pdf)");
    if (!fichero.isEmpty() && !fichero.endsWith(".pdf", Qt::CaseInsensitive))
        fichero += ".pdf";
    return fichero;
}

bool guarda_pdf(const Documento &documento, QWidget *padre) {
    const QString fichero = elige_fichero_pdf(documento.nombre, padre);
    if (fichero.isEmpty())
        return false;
    try {
        const controles::CursorEspera espera;
        documento.exporta_pdf(fichero);
    } catch (const ErrorInforme &e) {
        mensajes::error(e.mensaje(), "Exportar a PDF", padre);
        return false;
    }
    return true;
}

bool imprime(const Documento &documento, QWidget *padre) {
    if (!hay_impresora()) {
        mensajes::avisa("No hay ninguna impresora instalada en este equipo.\n"
                        "Elija dónde guardar el informe como documento PDF.",
                        "Imprimir", padre);
        return guarda_pdf(documento, padre);
    }
    QPrinter impresora(QPrinter::HighResolution);
    impresora.setPageLayout(documento.disposicion);
    impresora.setDocName(documento.titulo);
    impresora.setCopyCount(1);
    impresora.setFromTo(1, documento.num_paginas());
    bool aceptado = false;
    if (dialogos().elige_impresora) {
        aceptado = dialogos().elige_impresora(impresora, padre);
    } else {
        QPrintDialog dialogo(&impresora, padre);
        dialogo.setWindowTitle("Imprimir " + documento.titulo);
        dialogo.setMinMax(1, documento.num_paginas());
        dialogo.setOption(QAbstractPrintDialog::PrintPageRange, true);
        aceptado = dialogo.exec() == QDialog::Accepted;
    }
    if (!aceptado)
        return false;
    try {
        const controles::CursorEspera espera;
        documento.imprime(impresora);
    } catch (const ErrorInforme &e) {
        mensajes::error(e.mensaje(), "Imprimir", padre);
        return false;
    }
    return true;
}

} // namespace informes
