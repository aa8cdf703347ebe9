/*
 * Sort dialog on NivelesOrden that loads the grid's current sort keys and applies the chosen keys
 * under a wait cursor, only when they differ.
 */
#include "views/frmSort.h"
#include "app/controles.h"

#include <QApplication>

frmSort::frmSort(Rejilla *grid, QWidget *padre) : NivelesOrden(grid, false, padre) {
    setObjectName("frmSort");
    setWindowTitle("Ordenar");
    if (grid_)
        muestra(grid_->orden());
}

void frmSort::SortGrid() { exec(); }

void frmSort::aceptar() {
    const QList<ClaveOrden> nuevos = elegidos();
    if (grid_ && nuevos != grid_->orden()) {
        controles::CursorEspera ocupado;
        grid_->fija_orden(nuevos);
    }
    accept();
}
