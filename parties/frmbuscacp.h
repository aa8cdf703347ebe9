#pragma once
// The town search of the party editor: by name or by postal code; a double-click
// on a town with a postal code hands its id back through idpoblacion_elegida.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;
class Rejilla;

class frmbuscacp : public QDialog {
    Q_OBJECT
public:
    // origen: the towns to list at first (every town when empty).
    explicit frmbuscacp(QWidget *padre = nullptr, const QString &origen = {});
    ~frmbuscacp() override;

    QRadioButton *optnombre, *optcp;
    QLineEdit *txtbusqueda;
    QPushButton *cmdbuscar;
    Rejilla *GridCPS;

public Q_SLOTS:
    void cmdbuscar_Click();
    // Chooses the current town when it has a postal code.
    void GridCPS_DblClick();

protected:
    bool event(QEvent *ev) override;
    void done(int r) override;

private:
    void enlaza(const QString &sql);
};
