/*
 * Dialog that splits a grid's columns into two lists: hidden columns on the left, visible ones on
 * the right in their display order. Each list item keeps its column index in Qt::UserRole, so
 * adding, removing and reordering items only rearranges the lists. The grid is untouched until
 * aceptar writes visibility and positions back; Cancelar rejects without writing anything. After
 * every change, habilita enables the buttons from the current rows of both lists.
 */
#include "views/frmShowfields.h"

#include "views/rejilla.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

frmShowfields::frmShowfields(Rejilla *grid, QWidget *padre) : QDialog(padre), grid_(grid) {
    setObjectName("frmShowfields");
    setWindowTitle("Mostrar Campos.");
    auto *lblDisponibles = new QLabel("Campos Disponibles", this);
    lstDisponibles = new QListWidget(this);
    lstDisponibles->setObjectName("lstDisponibles");
    lblDisponibles->setBuddy(lstDisponibles);
    auto *lblMostrar = new QLabel("Mostrar campos en este orden", this);
    lstMostrar = new QListWidget(this);
    lstMostrar->setObjectName("lstMostrar");
    lblMostrar->setBuddy(lstMostrar);
    auto boton = [this](const QString &texto, const QString &nombre) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(nombre);
        return b;
    };
    cmdAnadir = boton("&Añadir->", "cmdAnadir");
    cmdQuitar = boton("<- &Quitar", "cmdQuitar");
    cmdSubir = boton("&Subir", "cmdSubir");
    cmdBajar = boton("&Bajar", "cmdBajar");
    cmdAceptar = boton("Aceptar", "cmdAceptar");
    cmdAceptar->setDefault(true);
    cmdCancelar = boton("Cancelar", "cmdCancelar");

    auto *centro = new QVBoxLayout;
    centro->addStretch();
    centro->addWidget(cmdAnadir);
    centro->addWidget(cmdQuitar);
    centro->addStretch();
    auto *lado = new QVBoxLayout;
    lado->addStretch();
    lado->addWidget(cmdSubir);
    lado->addWidget(cmdBajar);
    lado->addStretch();
    auto *rejilla = new QGridLayout;
    rejilla->addWidget(lblDisponibles, 0, 0);
    rejilla->addWidget(lblMostrar, 0, 2);
    rejilla->addWidget(lstDisponibles, 1, 0);
    rejilla->addLayout(centro, 1, 1);
    rejilla->addWidget(lstMostrar, 1, 2);
    rejilla->addLayout(lado, 1, 3);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(cmdAceptar);
    botones->addWidget(cmdCancelar);
    auto *capa = new QVBoxLayout(this);
    capa->addLayout(rejilla);
    capa->addLayout(botones);

    // Without a grid both lists stay empty, so habilita leaves only Aceptar and Cancelar enabled.
    if (grid_) {
        QList<int> visibles;
        for (int c = 0; c < grid_->columnas(); ++c) {
            const ColumnaRejilla &col = grid_->columna(c);
            if (col.visible()) {
                visibles << c;
            } else {
                // Hidden columns go straight into the left list in column-index order.
                auto *e = new QListWidgetItem(col.titulo(), lstDisponibles);
                e->setData(Qt::UserRole, c);
            }
        }
        // Visible columns are gathered first and sorted by posicion, so the right list follows the
        // grid's display order rather than the index order; e.g. columns 0, 1, 2 with positions 3,
        // 1, 2 are listed as 1, 2, 0.
        std::sort(visibles.begin(), visibles.end(),
                  [this](int a, int b) { return grid_->columna(a).posicion() < grid_->columna(b).posicion(); });
        for (int c : visibles) {
            auto *e = new QListWidgetItem(grid_->columna(c).titulo(), lstMostrar);
            e->setData(Qt::UserRole, c);
        }
    }
    // The first rows are selected before any signal is connected, so these selections do not reach
    // habilita yet.
    if (lstDisponibles->count() > 0)
        lstDisponibles->setCurrentRow(0);
    if (lstMostrar->count() > 0)
        lstMostrar->setCurrentRow(0);

    connect(cmdAnadir, &QPushButton::clicked, this, [this] { mueve(lstDisponibles, lstMostrar); });
    connect(cmdQuitar, &QPushButton::clicked, this, [this] { mueve(lstMostrar, lstDisponibles); });
    connect(lstDisponibles, &QListWidget::itemDoubleClicked, this, [this] { mueve(lstDisponibles, lstMostrar); });
    connect(lstMostrar, &QListWidget::itemDoubleClicked, this, [this] { mueve(lstMostrar, lstDisponibles); });
    connect(cmdSubir, &QPushButton::clicked, this, [this] { desplaza(-1); });
    connect(cmdBajar, &QPushButton::clicked, this, [this] { desplaza(1); });
    connect(lstDisponibles, &QListWidget::currentRowChanged, this, &frmShowfields::habilita);
    connect(lstMostrar, &QListWidget::currentRowChanged, this, &frmShowfields::habilita);
    connect(cmdAceptar, &QPushButton::clicked, this, &frmShowfields::aceptar);
    connect(cmdCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // habilita is called once here because the initial selections were made before the
    // connections.
    habilita();
}

void frmShowfields::ShowFields() { exec(); }

// Moves the current item of desde to the end of hacia; with no current row in desde it does
// nothing.
void frmShowfields::mueve(QListWidget *desde, QListWidget *hacia) {
    const int fila = desde->currentRow();
    if (fila < 0)
        return;
    QListWidgetItem *e = desde->takeItem(fila);
    hacia->addItem(e);
    // What is added on the right stays selected there; the source keeps its place.
    if (hacia == lstMostrar)
        hacia->setCurrentItem(e);
    // The source list keeps the same row selected, or its new last row when the last item was
    // taken; e.g. taking row 4 of 5 items leaves 4 items and selects row 3.
    if (desde->count() > 0)
        desde->setCurrentRow(std::min(fila, desde->count() - 1));
    habilita();
}

// paso -1 moves the selected visible column up and +1 moves it down; a move past either end is
// ignored, e.g. row 0 with paso -1 gives destino -1 and returns.
void frmShowfields::desplaza(int paso) {
    const int fila = lstMostrar->currentRow();
    const int destino = fila + paso;
    if (fila < 0 || destino < 0 || destino >= lstMostrar->count())
        return;
    QListWidgetItem *e = lstMostrar->takeItem(fila);
    lstMostrar->insertItem(destino, e);
    lstMostrar->setCurrentRow(destino);
    habilita();
}

// Subir needs a row above the selection and Bajar a row below it; with 3 items and row 2 selected,
// 2 < 2 fails and Bajar is disabled.
void frmShowfields::habilita() {
    const int izquierda = lstDisponibles->currentRow();
    const int derecha = lstMostrar->currentRow();
    cmdAnadir->setEnabled(izquierda >= 0);
    cmdQuitar->setEnabled(derecha >= 0);
    cmdSubir->setEnabled(derecha > 0);
    cmdBajar->setEnabled(derecha >= 0 && derecha < lstMostrar->count() - 1);
}

// Hidden columns are switched off first; then each visible column gets the 1-based position of its
// row, so the right list's order becomes the grid's column order.
void frmShowfields::aceptar() {
    if (grid_) {
        for (int i = 0; i < lstDisponibles->count(); ++i)
            grid_->columna(lstDisponibles->item(i)->data(Qt::UserRole).toInt()).fija_visible(false);
        for (int i = 0; i < lstMostrar->count(); ++i) {
            ColumnaRejilla &c = grid_->columna(lstMostrar->item(i)->data(Qt::UserRole).toInt());
            c.fija_visible(true);
            c.fija_posicion(i + 1);
        }
    }
    accept();
}
