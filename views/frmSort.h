#pragma once
// "Ordenar": up to four sort keys of a grid.

#include "views/niveles_orden.h"

class frmSort : public NivelesOrden {
    Q_OBJECT
public:
    frmSort(Rejilla *grid, QWidget *padre = nullptr);
    void SortGrid();

protected:
    void aceptar() override;
};
