#pragma once
// What a rectifying invoice is (R1–R4, or R5 for a simplified invoice) and how it
// corrects the original (by substitution or by differences).

#include "facturacion/factura.h"

#include <QDialog>

class QComboBox;
class QPushButton;

class frmRectificativa : public QDialog {
    Q_OBJECT
public:
    frmRectificativa(bool simplificada, QWidget *padre = nullptr);
    facturacion::TipoFactura tipo() const;
    facturacion::Rectificacion forma() const;

    QComboBox *combotipo, *comboforma;
    QPushButton *cmdaceptar, *cmdcancelar;
};
