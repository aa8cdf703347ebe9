#pragma once
// Maintenance of the towns and their postal codes, edited in place in the grid.

#include <QDialog>

class QLabel;
class MenuOperaciones;
class Rejilla;

class frmcps : public QDialog {
    Q_OBJECT
public:
    explicit frmcps(QWidget *padre = nullptr);
    ~frmcps() override;

    QLabel *lbltitulo;
    MenuOperaciones *XPSide;
    Rejilla *GridCPS;

public Q_SLOTS:
    // "00" deletes the selected rows, "01" refreshes, "02" closes.
    void XPSide_ItemClick(const QString &clave);
    void reject() override;

protected:
    bool event(QEvent *ev) override;

private:
    void GridCPS_BeforeDelete(bool &cancelar);
};
