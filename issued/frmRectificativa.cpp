/*
 * Builds the dialog that asks what kind of rectifying invoice to create and how it corrects the
 * original. Each combo entry carries its enum value as item data. tipo() and forma() turn the
 * current item's data back into that enum, so they are read once exec() has returned. Aceptar
 * accepts the dialog and Cancelar rejects it.
 */
#include "issued/frmRectificativa.h"
#include "app/controles.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using controles::etiqueta;

frmRectificativa::frmRectificativa(bool simplificada, QWidget *padre) : QDialog(padre) {
    setObjectName("frmRectificativa");
    setWindowTitle("Factura rectificativa");
    combotipo = new QComboBox(this);
    combotipo->setObjectName("combotipo");
    // A simplified invoice is rectified only with R5, so the type combo then holds that single
    // entry. Otherwise it offers R1 to R4, and R1, being first, is preselected.
    if (simplificada) {
        combotipo->addItem("R5 · Rectificativa de factura simplificada", int(facturacion::TipoFactura::R5));
    } else {
        combotipo->addItem("R1 · Error fundado en derecho y art. 80 Uno, Dos y Seis LIVA", int(facturacion::TipoFactura::R1));
        combotipo->addItem("R2 · Art. 80 Tres LIVA (concurso de acreedores)", int(facturacion::TipoFactura::R2));
        combotipo->addItem("R3 · Art. 80 Cuatro LIVA (créditos incobrables)", int(facturacion::TipoFactura::R3));
        combotipo->addItem("R4 · Resto de causas", int(facturacion::TipoFactura::R4));
    }
    comboforma = new QComboBox(this);
    comboforma->setObjectName("comboforma");
    comboforma->addItem("Por sustitución", int(facturacion::Rectificacion::Sustitucion));
    comboforma->addItem("Por diferencias", int(facturacion::Rectificacion::Diferencias));
    cmdaceptar = controles::boton("Aceptar", "cmdaceptar", this);
    cmdcancelar = controles::boton("Cancelar", "cmdcancelar", this);
    // Labels sit in column 0 and combos in column 1, and the buttons row spans both columns,
    // pushed right by the stretch.
    auto *rejilla = new QGridLayout(this);
    rejilla->addWidget(etiqueta("Tipo:", combotipo, this), 0, 0);
    rejilla->addWidget(combotipo, 0, 1);
    rejilla->addWidget(etiqueta("Forma:", comboforma, this), 1, 0);
    rejilla->addWidget(comboforma, 1, 1);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(cmdaceptar);
    botones->addWidget(cmdcancelar);
    rejilla->addLayout(botones, 2, 0, 1, 2);
    connect(cmdaceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdcancelar, &QPushButton::clicked, this, &QDialog::reject);
}

facturacion::TipoFactura frmRectificativa::tipo() const {
    return facturacion::TipoFactura(combotipo->currentData().toInt());
}

facturacion::Rectificacion frmRectificativa::forma() const {
    return facturacion::Rectificacion(comboforma->currentData().toInt());
}
