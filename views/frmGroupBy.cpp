#include "views/frmGroupBy.h"
#include "app/controles.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

frmGroupBy::frmGroupBy(Rejilla *grid, QWidget *padre) : NivelesOrden(grid, true, padre) {
    setObjectName("frmGroupBy");
    setWindowTitle("Agrupar por");
    auto *etiqueta = new QLabel("Expandir/Agrupar:", this);
    cmbExpandir = new QComboBox(this);
    cmbExpandir->setObjectName("cmbExpandir");
    cmbExpandir->addItems({"Todo Expandido", "Todo Agrupado"});
    etiqueta->setBuddy(cmbExpandir);
    auto *fila = new QHBoxLayout;
    fila->addWidget(etiqueta);
    fila->addWidget(cmbExpandir);
    fila->addStretch();
    capa_extra()->addLayout(fila);
    if (grid_)
        muestra(grid_->grupos());
}

void frmGroupBy::GroupGrid() { exec(); }

void frmGroupBy::aceptar() {
    const QList<ClaveOrden> nuevos = elegidos();
    if (grid_ && nuevos != grid_->grupos()) {
        controles::CursorEspera ocupado;
        grid_->cambia_grupos(nuevos, cmbExpandir->currentIndex() == 0);
    }
    accept();
}
