/*
 * A dialog for choosing sort levels over the columns of a Rejilla. Each level has a column combo
 * and ascending/descending radio buttons. The levels form a chain: a combo is enabled only while
 * the level above has a column, and columna_elegida clears every level below an emptied one.
 * muestra loads a list of ClaveOrden into the controls, and elegidos reads them back, stopping at
 * the first empty level.
 */
#include "views/niveles_orden.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Each combo starts with "(Ninguno)" carrying -1, then one entry per grid column carrying its
// index, or only groupable columns when solo_agrupables is set. So currentData is either -1 or a
// column number, and a null grid offers only "(Ninguno)".
NivelesOrden::NivelesOrden(Rejilla *grid, bool solo_agrupables, QWidget *padre) : QDialog(padre), grid_(grid) {
    auto *rejilla = new QGridLayout;
    static const char *titulos[Niveles] = {"&Ordenar por:", "&Luego por:", "L&uego por:", "Lu&ego por:"};
    for (int n = 0; n < Niveles; ++n) {
        auto *etiqueta = new QLabel(titulos[n], this);
        cmbColumna[n] = new QComboBox(this);
        cmbColumna[n]->setObjectName(QString("cmbColumna%1").arg(n + 1));
        cmbColumna[n]->setMinimumWidth(180);
        etiqueta->setBuddy(cmbColumna[n]);
        cmbColumna[n]->addItem("(Ninguno)", -1);
        if (grid_)
            for (int c = 0; c < grid_->columnas(); ++c) {
                const ColumnaRejilla &col = grid_->columna(c);
                if (!solo_agrupables || col.agrupable())
                    cmbColumna[n]->addItem(col.titulo(), c);
            }
        optAscendente[n] = new QRadioButton("Ascendente", this);
        optAscendente[n]->setObjectName(QString("optAscendente%1").arg(n + 1));
        optDescendente[n] = new QRadioButton("Descendente", this);
        optDescendente[n]->setObjectName(QString("optDescendente%1").arg(n + 1));
        auto *grupo = new QButtonGroup(this);
        grupo->addButton(optAscendente[n]);
        grupo->addButton(optDescendente[n]);
        // The radio buttons start disabled and set to ascending, and only the first combo starts
        // enabled.
        optAscendente[n]->setChecked(true);
        optAscendente[n]->setEnabled(false);
        optDescendente[n]->setEnabled(false);
        cmbColumna[n]->setEnabled(n == 0);
        rejilla->addWidget(etiqueta, n, 0);
        rejilla->addWidget(cmbColumna[n], n, 1);
        rejilla->addWidget(optAscendente[n], n, 2);
        rejilla->addWidget(optDescendente[n], n, 3);
        // n is captured by value so that each combo reports its own level.
        connect(cmbColumna[n], &QComboBox::currentIndexChanged, this, [this, n] { columna_elegida(n); });
    }
    // extra_ starts empty and sits between the levels and the buttons.
    extra_ = new QVBoxLayout;
    cmdLimpiar = new QPushButton("Limpiar", this);
    cmdLimpiar->setObjectName("cmdLimpiar");
    cmdAceptar = new QPushButton("Aceptar", this);
    cmdAceptar->setObjectName("cmdAceptar");
    cmdAceptar->setDefault(true);
    cmdCancelar = new QPushButton("Cancelar", this);
    cmdCancelar->setObjectName("cmdCancelar");
    auto *botones = new QHBoxLayout;
    botones->addWidget(cmdLimpiar);
    botones->addStretch();
    botones->addWidget(cmdAceptar);
    botones->addWidget(cmdCancelar);
    auto *capa = new QVBoxLayout(this);
    capa->addLayout(rejilla);
    capa->addLayout(extra_);
    capa->addLayout(botones);

    // Resets only the first level; the cascade in columna_elegida clears the rest.
    connect(cmdLimpiar, &QPushButton::clicked, this, [this] { cmbColumna[0]->setCurrentIndex(0); });
    connect(cmdAceptar, &QPushButton::clicked, this, [this] { aceptar(); });
    connect(cmdCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// Any change of column resets the direction to ascending. Choosing a column only enables the next
// level and keeps that level's choice. Choosing none sets the next level to "(Ninguno)", recurses
// down to the last level, then disables it.
void NivelesOrden::columna_elegida(int nivel) {
    const bool con_columna = cmbColumna[nivel]->currentData().toInt() >= 0;
    optAscendente[nivel]->setEnabled(con_columna);
    optDescendente[nivel]->setEnabled(con_columna);
    optAscendente[nivel]->setChecked(true);
    if (nivel + 1 >= Niveles)
        return;
    if (con_columna) {
        cmbColumna[nivel + 1]->setEnabled(true);
    } else {
        // Clearing a level clears every level below it.
        cmbColumna[nivel + 1]->setCurrentIndex(0);
        // This direct call updates the lower level even when the combo was already at index 0,
        // since setCurrentIndex emits currentIndexChanged only when the index actually changes.
        columna_elegida(nivel + 1);
        cmbColumna[nivel + 1]->setEnabled(false);
    }
}

// Clears all levels first, then fills them in order. A key whose column is not in the combo, for
// example one left out by solo_agrupables, stops loading, and that level and the rest stay empty.
// The direction is set after columna_elegida because that call forces ascending.
void NivelesOrden::muestra(const QList<ClaveOrden> &claves) {
    cmbColumna[0]->setCurrentIndex(0);
    columna_elegida(0);
    for (int n = 0; n < Niveles && n < claves.size(); ++n) {
        const int i = cmbColumna[n]->findData(claves[n].columna);
        if (i < 0)
            break;
        cmbColumna[n]->setEnabled(true);
        cmbColumna[n]->setCurrentIndex(i);
        columna_elegida(n);
        (claves[n].orden == Orden::Ascendente ? optAscendente[n] : optDescendente[n])->setChecked(true);
    }
}

// Stops at the first "(Ninguno)", so the result has no gaps: level 1 on column 3 descending with
// level 2 empty gives [{3, Descendente}].
QList<ClaveOrden> NivelesOrden::elegidos() const {
    QList<ClaveOrden> r;
    for (int n = 0; n < Niveles; ++n) {
        const int c = cmbColumna[n]->currentData().toInt();
        if (c < 0)
            break;
        r.append({c, optDescendente[n]->isChecked() ? Orden::Descendente : Orden::Ascendente});
    }
    return r;
}
