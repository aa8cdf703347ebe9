#pragma once
// "Formato de la Tabla": fonts, colours, grid lines and automatic width of a grid in table view.

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class Muestra;
class Rejilla;

class frmTableview : public QDialog {
    Q_OBJECT
public:
    frmTableview(Rejilla *grid, QWidget *padre = nullptr);
    // Shows the dialog modally; the grid changes only on "Aceptar".
    void FormatGrid();

    QPushButton *cmdFuenteCabecera, *cmdFuenteFilas, *cmdAceptar, *cmdCancelar;
    QLabel *lblFuenteCabecera, *lblFuenteFilas;
    QCheckBox *chkAjuste;
    QComboBox *cmbLineas;
    Muestra *picImpar, *picPar, *picCabeceras;

private:
    void aceptar();

    QPointer<Rejilla> grid_;
    QFont fuente_cabecera_, fuente_filas_;
    QColor color_cabecera_, color_filas_;
};
