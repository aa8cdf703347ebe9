#include "parties/frmbuscacp.h"
#include "app/controles.h"
#include "app/mensajes.h"
#include "data/declaraciones.h"
#include "parties/poblaciones.h"
#include "views/rejilla.h"
#include "views/rutinas_rejilla.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmbuscacp::frmbuscacp(QWidget *padre, const QString &origen) : QDialog(padre) {
    setObjectName("frmbuscacp");
    setWindowTitle("Búsqueda de C.P.");
    setModal(true);

    optnombre = new QRadioButton("&Nombre", this);
    optnombre->setObjectName("optnombre");
    optnombre->setChecked(true);
    optcp = new QRadioButton("&C.P.", this);
    optcp->setObjectName("optcp");
    txtbusqueda = new QLineEdit(this);
    txtbusqueda->setObjectName("txtbusqueda");
    auto *etiqueta = new QLabel("&Texto:", this);
    etiqueta->setBuddy(txtbusqueda);
    cmdbuscar = controles::boton("&Buscar", "cmdbuscar", this);
    GridCPS = new Rejilla(this);
    GridCPS->setObjectName("GridCPS");
    auto *etiqueta_grid = new QLabel("&Poblaciones:", this);
    etiqueta_grid->setBuddy(GridCPS);

    auto *fila = new QHBoxLayout;
    fila->addWidget(optnombre);
    fila->addWidget(optcp);
    fila->addWidget(etiqueta);
    fila->addWidget(txtbusqueda, 1);
    fila->addWidget(cmdbuscar);
    auto *capa = new QVBoxLayout(this);
    capa->addLayout(fila);
    capa->addWidget(etiqueta_grid);
    capa->addWidget(GridCPS, 1);
    setFixedSize(620, 460);

    poblaciones::disena_columnas(GridCPS);
    // Only the names of existing towns can be changed here, as in the maintenance window.
    GridCPS->fija_permite_editar(true);
    GridCPS->fija_fila_nueva(false);
    GridCPS->fija_permite_borrar(false);
    GridCPS->fija_caja_agrupar(false);

    connect(cmdbuscar, &QPushButton::clicked, this, &frmbuscacp::cmdbuscar_Click);
    connect(txtbusqueda, &QLineEdit::returnPressed, this, &frmbuscacp::cmdbuscar_Click);
    connect(GridCPS, &Rejilla::doble_clic, this, &frmbuscacp::GridCPS_DblClick);
    connect(GridCPS, &Rejilla::tecla_pulsada, this, [this](int &tecla, Qt::KeyboardModifiers) {
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            tecla = 0;
            GridCPS_DblClick();
        }
    });
    connect(GridCPS, &Rejilla::antes_de_editar, this, [this](int columna, bool &cancelar) {
        cancelar = GridCPS->fila_actual() == Rejilla::FilaNueva || columna != GridCPS->indice_columna("Pueblo");
    });
    connect(GridCPS, &Rejilla::antes_de_guardar, this,
            [this](bool &cancelar) { cancelar = !poblaciones::antes_de_guardar(GridCPS, this); });
    connect(GridCPS, &Rejilla::cabecera_pulsada, this, [this](int columna) { ordena_columna(GridCPS, columna); });

    GridCPS->fija_cadena_conexion(cadena_conexion);
    enlaza(origen.isEmpty() ? QStringLiteral("select * from poblaciones") : origen);
    try {
        poblaciones::carga_provincias(GridCPS);
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", this);
    }
    txtbusqueda->setFocus();
}

frmbuscacp::~frmbuscacp() {
    if (grid_activo == GridCPS)
        grid_activo = nullptr;
}

bool frmbuscacp::event(QEvent *ev) {
    if (ev->type() == QEvent::WindowActivate)
        grid_activo = GridCPS;
    return QDialog::event(ev);
}

void frmbuscacp::done(int r) {
    if (grid_activo == GridCPS)
        grid_activo = nullptr;
    QDialog::done(r);
}

void frmbuscacp::enlaza(const QString &sql) {
    try {
        GridCPS->fija_origen(sql);
        GridCPS->reenlaza();
        GridCPS->fija_conserva_orden(true);
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", this);
    }
}

void frmbuscacp::cmdbuscar_Click() {
    const QString texto = txtbusqueda->text();
    if (texto.isEmpty()) {
        enlaza("select * from poblaciones");
        return;
    }
    const QString campo = optcp->isChecked() ? "cp" : "descripcion";
    enlaza("select * from poblaciones where " + campo + " like '%" + bd::escapa_like(texto) + "%' escape '\\'");
}

void frmbuscacp::GridCPS_DblClick() {
    if (GridCPS->fila_actual() < 1)
        return;
    if (GridCPS->texto("CP").trimmed().isEmpty())
        return;
    // a name just changed is written before the editor reads the town back
    if (GridCPS->fila_cambiada() && !GridCPS->guarda_fila())
        return;
    idpoblacion_elegida = GridCPS->valor("IdPoblacion").toInt();
    accept();
}
