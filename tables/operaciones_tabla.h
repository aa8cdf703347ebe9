#pragma once
// What the screens edited in a grid share.
//
// The side menu of the table screens: one group "Operaciones" with "Borrar",
// "Refrescar" and "Cerrar". A click reports the group and item numbers joined
// as two digits ("00", "01", "02").

#include <QFrame>

class QToolButton;
class Rejilla;

// The rows a deletion concerns: the selected ones, or the current row when none is selected.
QList<int> filas_a_borrar(const Rejilla *grid);

class MenuOperaciones : public QFrame {
    Q_OBJECT
public:
    explicit MenuOperaciones(QWidget *padre = nullptr);

    QToolButton *boton(int item) const;

Q_SIGNALS:
    void pulsado(const QString &clave);

private:
    QList<QToolButton *> botones_;
};
