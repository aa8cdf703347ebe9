#pragma once
// The payment methods and their due offsets, edited in place in a grid.

#include <QDialog>
#include <QVariantList>

class MenuOperaciones;
class Rejilla;

class frmformaspago : public QDialog {
    Q_OBJECT
public:
    explicit frmformaspago(QWidget *padre = nullptr);
    ~frmformaspago() override;

    // "Campos vacios": no description, or a due offset after a blank one. A blank
    // or 0 offset ends the list of dues, so nothing may follow it.
    static bool campos_vacios(const QString &descripcion, const QVariantList &vencimientos);

    MenuOperaciones *XPSide;
    Rejilla *GridEx;

public Q_SLOTS:
    // "00" deletes the selected rows, "01" refreshes, "02" closes.
    void XPSide_ItemClick(const QString &clave);
    void reject() override;

protected:
    bool event(QEvent *ev) override;

private:
    void GridEx_BeforeUpdate(bool &cancelar);
    void GridEx_BeforeDelete(bool &cancelar);
};
