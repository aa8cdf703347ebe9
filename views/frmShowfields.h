#pragma once
// "Mostrar Campos.": which columns a grid shows, and in what order.

#include <QDialog>
#include <QPointer>

class QListWidget;
class QPushButton;
class Rejilla;

class frmShowfields : public QDialog {
    Q_OBJECT
public:
    frmShowfields(Rejilla *grid, QWidget *padre = nullptr);
    void ShowFields();

    QListWidget *lstDisponibles, *lstMostrar;
    QPushButton *cmdAnadir, *cmdQuitar, *cmdSubir, *cmdBajar, *cmdAceptar, *cmdCancelar;

private:
    void mueve(QListWidget *desde, QListWidget *hacia);
    void desplaza(int paso);
    void habilita();
    void aceptar();

    QPointer<Rejilla> grid_;
};
