#pragma once
// Four levels of column + order, as the sort and group dialogs show them.

#include "views/rejilla.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

class NivelesOrden : public QDialog {
    Q_OBJECT
public:
    static constexpr int Niveles = 4;

    // Levels chosen: the levels with a column, in order.
    QList<ClaveOrden> elegidos() const;

    QComboBox *cmbColumna[Niveles];
    QRadioButton *optAscendente[Niveles], *optDescendente[Niveles];
    QPushButton *cmdLimpiar, *cmdAceptar, *cmdCancelar;

protected:
    // solo_agrupables: leave out the columns the grid does not group by.
    NivelesOrden(Rejilla *grid, bool solo_agrupables, QWidget *padre);
    // Shows the levels given (the grid's current state).
    void muestra(const QList<ClaveOrden> &claves);
    QVBoxLayout *capa_extra() const { return extra_; }
    virtual void aceptar() = 0;

    QPointer<Rejilla> grid_;

private:
    void columna_elegida(int nivel);

    QVBoxLayout *extra_;
};
