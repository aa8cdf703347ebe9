#pragma once
// Opening of the next fiscal year: a new company-year folder whose database keeps parties,
// tables and the due items not fully paid (companies/apertura.h), registered in the index.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
namespace bd { class Conexion; }

class frmcierre : public QDialog {
    Q_OBJECT
public:
    explicit frmcierre(QWidget *padre = nullptr);

    QLabel *lbltitulo, *lblempresa, *lblejercicio, *lblactual, *lblstatus;
    QProgressBar *bprog;
    QPushButton *cmdaceptar, *cmdcancelar;

public Q_SLOTS:
    void cmdaceptar_Click();
    void cmdcancelar_Click();

private:
    void carga();
    // False when refused (nothing done); throws bd::ErrorBD when a step fails.
    bool abre_ejercicio();
    // On a server: the new year's schema, its clearing and its index row in one transaction.
    // nombre: the company folder's own spelling, kept by the new index row
    bool abre_ejercicio_servidor(bd::Conexion &indice, const QString &nombre, const QString &ruta_nueva, int nuevo);
    // Clears the server's copy of the old year of its invoices and of the due items paid in full.
    void limpia_en(bd::Conexion &cn, int anyo);
    void estado(const QString &texto);
    // Tells how many billing records of the closed year still wait to be sent.
    void avisa_pendientes(int anyo);
};
