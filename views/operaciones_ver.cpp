#include "views/operaciones_ver.h"

#include "app/controles.h"
#include "app/elige_fichero.h"
#include "app/mensajes.h"
#include "data/declaraciones.h"
#include "views/frmCardView.h"
#include "views/frmGroupBy.h"
#include "views/frmPrintPreview.h"
#include "views/frmShowfields.h"
#include "views/frmSort.h"
#include "views/frmTableview.h"
#include "views/exporta_rejilla.h"
#include "views/frmcargar.h"
#include "views/rejilla.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QString>

namespace ver {

namespace {

// The title strip of the screen the active grid belongs to; empty when it has none.
QString titulo_de_pantalla() {
    if (!grid_activo)
        return {};
    for (QWidget *w = grid_activo->parentWidget(); w; w = w->parentWidget()) {
        if (auto *l = w->findChild<QLabel *>("lbltitulo"))
            return l->text();
        if (w->isWindow())
            break;
    }
    return {};
}

// The title layouts are filed under: the screen's title strip, else the one the
// main window found, else the screen's window title.
QString titulo_activo(const QString &propuesto = {}) {
    QString t = titulo_de_pantalla();
    if (t.isEmpty())
        t = propuesto;
    if (t.isEmpty() && grid_activo)
        t = grid_activo->window()->windowTitle();
    return t;
}

// A layout name the user typed must stay a plain file name inside the company folder.
bool nombre_valido(const QString &nombre) {
    static const QString prohibidos = "/\\:*?\"<>|";
    if (nombre.contains("..") || nombre.trimmed().isEmpty())
        return false;
    for (QChar c : nombre)
        if (prohibidos.contains(c) || c.unicode() < 32)
            return false;
    return true;
}

} // namespace

void seleccionar_todo() {
    if (!grid_activo || grid_activo->filas() == 0)
        return;
    grid_activo->mueve_primera();
    grid_activo->selecciona_todo();
}

void invertir_seleccion() {
    if (!grid_activo || grid_activo->filas() == 0)
        return;
    grid_activo->invierte_seleccion();
}

void guardar(const QString &titulo) {
    if (!grid_activo || ruta_empresa.isEmpty())
        return;
    const QString nombre = mensajes::entrada("Escriba el nombre", "NOMBRE");
    if (nombre.isEmpty())
        return;
    if (!nombre_valido(nombre)) {
        mensajes::avisa("El nombre no puede contener barras, dos puntos seguidos ni los caracteres : * ? \" < > |",
                        "Error");
        return;
    }
    const QString fichero = ruta_empresa + titulo_activo(titulo) + "_" + nombre + ".ini";
    if (!grid_activo->guarda_diseno(fichero))
        mensajes::error("No se ha podido guardar la consulta en " + fichero, "Error");
}

void cargar(QWidget *padre) {
    frmcargar dialogo(grid_activo, ruta_empresa, titulo_activo(), padre);
    dialogo.muestra();
}

void tabla() {
    if (grid_activo)
        grid_activo->fija_vista(VistaRejilla::Tabla);
}

void tarjetas() {
    if (grid_activo)
        grid_activo->fija_vista(VistaRejilla::Tarjetas);
}

void dar_formato(QWidget *padre) {
    if (!grid_activo)
        return;
    if (grid_activo->vista() == VistaRejilla::Tarjetas)
        frmCardView(grid_activo, padre).FormatGrid();
    else
        frmTableview(grid_activo, padre).FormatGrid();
}

void ordenar(QWidget *padre) {
    if (grid_activo)
        frmSort(grid_activo, padre).SortGrid();
}

void agrupar(QWidget *padre) {
    if (grid_activo)
        frmGroupBy(grid_activo, padre).GroupGrid();
}

void mostrar_campos(QWidget *padre) {
    if (grid_activo)
        frmShowfields(grid_activo, padre).ShowFields();
}

void configurar_pagina(QWidget *padre) {
    if (grid_activo)
        grid_activo->configura_pagina(padre);
}

void vista_preliminar(QMainWindow *principal) {
    if (!grid_activo)
        return;
    Rejilla *grid = grid_activo;
    grid->fija_repite_cabeceras(true);
    grid->fija_ajusta_a_pagina(true);
    grid->fija_cabecera_pagina("Vista Preliminar");
    QString mes = QLocale(QLocale::Spanish, QLocale::Spain).monthName(QDate::currentDate().month(), QLocale::ShortFormat);
    mes.remove('.');
    grid->fija_pie_pagina(QDate::currentDate().toString("dd") + "-" + mes + "-" + QDate::currentDate().toString("yy"));
    auto *previa = new frmPrintPreview(grid, principal);
    if (principal && principal->isMaximized()) {
        previa->showMaximized();
    } else {
        if (principal)
            previa->setGeometry(principal->geometry());
        previa->show();
    }
    QApplication::processEvents();
    previa->genera();
    if (principal)
        principal->hide();
}

void exportar(QWidget *padre) {
    if (!grid_activo)
        return;
    QString titulo = titulo_de_pantalla().trimmed();
    const QString nombre = titulo.isEmpty() ? QString("Listado") : titulo;
    QString fichero = elige_fichero::guardar(padre, "Exportar", nombre + ".xlsx",
                                             "Libro de Excel (*.xlsx);;Valores separados por punto y coma (*.csv)");
    if (fichero.isEmpty())
        return;
    const bool csv = fichero.endsWith(".csv", Qt::CaseInsensitive);
    if (!csv && !fichero.endsWith(".xlsx", Qt::CaseInsensitive))
        fichero += ".xlsx";
    try {
        controles::CursorEspera ocupado;
        exporta_rejilla(*grid_activo, csv ? fiscal::FormatoHoja::Csv : fiscal::FormatoHoja::Xlsx, fichero, nombre);
    } catch (const fiscal::ErrorFichero &e) {
        mensajes::error(e.mensaje(), "Exportar", padre);
    }
}

} // namespace ver
