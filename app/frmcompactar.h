#pragma once
// The compaction window: rewrites the open company's database through the engine into a
// fresh file and puts it in place of the old one.

#include <QDialog>

class QLabel;
class QPushButton;

class frmcompactar : public QDialog {
    Q_OBJECT
public:
    explicit frmcompactar(QWidget *padre = nullptr);

    QLabel *lbltitulo, *lblinfo;
    QPushButton *cmdaceptar, *cmdcancelar;

    // "DBT_" + minute and second as two digits each + ".mdb"
    static QString nombre_temporal(const QTime &hora);

public Q_SLOTS:
    void cmdaceptar_Click();
    void cmdcancelar_Click();

private:
    void compacta();
};
