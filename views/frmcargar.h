#pragma once
// "Cargar Consulta": the layouts saved for the active screen, loaded into its grid.

#include <QDialog>
#include <QPointer>

class QListWidget;
class QPushButton;
class Rejilla;

class frmcargar : public QDialog {
    Q_OBJECT
public:
    // titulo: the title strip of the active screen; the files offered are
    // carpeta + titulo + "_*.ini".
    frmcargar(Rejilla *grid, const QString &carpeta, const QString &titulo, QWidget *padre = nullptr);
    // Shows the dialog modally; without a grid it closes at once.
    void muestra();

    QListWidget *filList;
    QPushButton *cmdSeleccionar, *cmdCerrar;

private:
    void seleccionar();

    QPointer<Rejilla> grid_;
    QString carpeta_;
};
