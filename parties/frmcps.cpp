#include "parties/frmcps.h"
#include "app/controles.h"
#include "app/mensajes.h"
#include "data/declaraciones.h"
#include "parties/poblaciones.h"
#include "tables/operaciones_tabla.h"
#include "views/rejilla.h"
#include "views/rutinas_rejilla.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

frmcps::frmcps(QWidget *padre) : QDialog(padre) {
    setObjectName("frmcps");
    setWindowTitle("Códigos Postales");
    setModal(true);

    lbltitulo = controles::cabecera("MANTENIMIENTO DE CODIGOS POSTALES", this);
    XPSide = new MenuOperaciones(this);
    GridCPS = new Rejilla(this);
    GridCPS->setObjectName("GridCPS");
    auto *etiqueta = new QLabel("&Poblaciones:", this);
    etiqueta->setBuddy(GridCPS);

    auto *derecha = new QVBoxLayout;
    derecha->addWidget(etiqueta);
    derecha->addWidget(GridCPS);
    auto *cuerpo = new QHBoxLayout;
    cuerpo->addWidget(XPSide);
    cuerpo->addLayout(derecha, 1);
    auto *capa = new QVBoxLayout(this);
    capa->addWidget(lbltitulo);
    capa->addLayout(cuerpo, 1);
    setFixedSize(720, 520);

    poblaciones::disena_columnas(GridCPS);
    GridCPS->fija_multiseleccion(true);
    GridCPS->fija_fila_nueva(true);
    GridCPS->fija_permite_borrar(true);
    GridCPS->fija_permite_editar(true);
    GridCPS->fija_caja_agrupar(false);

    connect(XPSide, &MenuOperaciones::pulsado, this, &frmcps::XPSide_ItemClick);
    connect(GridCPS, &Rejilla::antes_de_editar, this,
            [this](int columna, bool &cancelar) { cancelar = !poblaciones::columna_editable(GridCPS, columna); });
    connect(GridCPS, &Rejilla::tecla_editando, this, [this](int columna, int &tecla) {
        if (columna == GridCPS->indice_columna("CP") && tecla >= ' ')
            tecla = solo_numeros(tecla);
    });
    connect(GridCPS, &Rejilla::antes_de_guardar, this,
            [this](bool &cancelar) { cancelar = !poblaciones::antes_de_guardar(GridCPS, this); });
    connect(GridCPS, &Rejilla::antes_de_borrar, this, &frmcps::GridCPS_BeforeDelete);
    connect(GridCPS, &Rejilla::cabecera_pulsada, this, [this](int columna) { ordena_columna(GridCPS, columna); });

    try {
        GridCPS->fija_cadena_conexion(cadena_conexion);
        GridCPS->fija_origen("select * from poblaciones order by descripcion");
        GridCPS->reenlaza();
        GridCPS->fija_conserva_orden(true);
        poblaciones::carga_provincias(GridCPS);
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", this);
    }
}

frmcps::~frmcps() {
    if (grid_activo == GridCPS)
        grid_activo = nullptr;
}

bool frmcps::event(QEvent *ev) {
    if (ev->type() == QEvent::WindowActivate)
        grid_activo = GridCPS;
    return QDialog::event(ev);
}

void frmcps::reject() {
    // A row left half-changed is saved as leaving it would; a refused one keeps the window open.
    if (GridCPS->fila_cambiada() && !GridCPS->guarda_fila())
        return;
    if (grid_activo == GridCPS)
        grid_activo = nullptr;
    QDialog::reject();
}

void frmcps::XPSide_ItemClick(const QString &clave) {
    if (clave == "00")
        GridCPS->borra_seleccionadas();
    else if (clave == "01")
        refresca_grid(GridCPS);
    else if (clave == "02")
        reject();
}

void frmcps::GridCPS_BeforeDelete(bool &cancelar) {
    const QList<int> filas = filas_a_borrar(GridCPS);
    // Every town to delete is checked; a postal code still in use stops the whole deletion.
    QStringList en_uso;
    try {
        for (int fila : filas) {
            const QString cp = GridCPS->dato(fila, "CP").toString().trimmed();
            if (cp.isEmpty())
                continue;
            if (!sin_registros("select * from generales where cp=" + bd::comillas(cp)) ||
                !sin_registros("select * from empresas where cp=" + bd::comillas(cp))) {
                const QString linea = cp + " " + GridCPS->dato(fila, "Pueblo").toString();
                if (!en_uso.contains(linea))
                    en_uso << linea;
            }
        }
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", this);
        cancelar = true;
        return;
    }
    if (!en_uso.isEmpty()) {
        QString texto = "No se puede borrar el código postal porque \n está siendo usado por el sistema";
        if (filas.size() > 1)
            texto += "\n\n" + en_uso.join("\n");
        mensajes::informa(texto, "Atención", this);
        cancelar = true;
        return;
    }
    cancelar = mensajes::muestra("¿Está seguro de borrar el elemento seleccionado?", mensajes::Icono::Informacion, "AVISO",
                                 mensajes::Botones::SiNo, this) != mensajes::Respuesta::Si;
}
