#pragma once
// "Formato de las Tarjetas": fonts of the card header and body and the card width.

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class Rejilla;

class frmCardView : public QDialog {
    Q_OBJECT
public:
    frmCardView(Rejilla *grid, QWidget *padre = nullptr);
    void FormatGrid();

    QPushButton *cmdFuenteCabecera, *cmdFuenteCuerpo, *cmdAceptar, *cmdCancelar;
    QLabel *lblFuenteCabecera, *lblFuenteCuerpo;
    QLineEdit *txtAncho;

private:
    void aceptar();

    QPointer<Rejilla> grid_;
    QFont fuente_cabecera_, fuente_cuerpo_;
    QColor color_cabecera_, color_cuerpo_;
};
