#pragma once
// "Agrupar por": up to four grouping levels of a grid, expanded or collapsed.

#include "views/niveles_orden.h"

class frmGroupBy : public NivelesOrden {
    Q_OBJECT
public:
    frmGroupBy(Rejilla *grid, QWidget *padre = nullptr);
    void GroupGrid();

    QComboBox *cmbExpandir;

protected:
    void aceptar() override;
};
