#pragma once
// The VAT types, edited in place in a grid; each row is written when it is left.

#include <QDialog>

class MenuOperaciones;
class Rejilla;

class frmtiposiva : public QDialog {
    Q_OBJECT
public:
    explicit frmtiposiva(QWidget *padre = nullptr);
    ~frmtiposiva() override;

    MenuOperaciones *XPSide;
    Rejilla *GridTipos;

public Q_SLOTS:
    // "00" deletes the selected rows, "01" refreshes, "02" closes.
    void XPSide_ItemClick(const QString &clave);
    void reject() override;

private:
    void GridTipos_BeforeUpdate(bool &cancelar);
    void GridTipos_BeforeDelete(bool &cancelar);
};
