#pragma once
// Collections and payments: the due items of issued or received invoices with what
// is paid and pending, recording and cancelling payments, and their listings.

#include "payments/consultas_cobros.h"

#include <QHash>
#include <QWidget>
#include <memory>

namespace bd {
class Recordset;
}
class FormatoFila;
class QAction;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QToolBar;
class Rejilla;

class frmpagospendientes : public QWidget {
    Q_OBJECT
public:
    explicit frmpagospendientes(QWidget *padre = nullptr);
    ~frmpagospendientes() override;

    ModoCobros modo() const { return modo_; }
    // The selection formula and template "&Listado" would use now; an empty template
    // when there is nothing to list (the reason was shown to the user).
    QString formula_listado(OpcionListado opcion);

    QToolBar *Toolbar1;
    QAction *cobros, *pagos, *salir;
    QLabel *lbltitulo;
    QTabWidget *SSTab1;
    QSplitter *SSSplitter1;
    Rejilla *GridEX1, *GridEX2;

    // Tab "Busqueda"
    QLineEdit *txtidfactura, *txtidcliente, *txtidpago;
    QLabel *lblcliente, *lblnombrecliente, *lbldescpago;
    QPushButton *cmdcliente, *cmdpago, *cmdmes, *cmdano, *cmdfiltrar, *cmdlimpiar;
    QDateEdit *DTdesde, *DThasta;

    // Tab "Cobros y pagos"
    QLineEdit *txtfactura, *txtvencimiento, *txtbase, *txtiva, *txttotal, *txtcobrado, *txtacobrar;
    QLabel *lblformapago;
    QLineEdit *txtcantidad, *txtconcepto;
    QDateEdit *DTfecha;
    QPushButton *cmdcobrar, *cmdanular, *cmdlistado;
    QRadioButton *opttodos, *optpendientes, *optrecibos;

public Q_SLOTS:
    // The main window calls it when the screen becomes the active one.
    void activa();
    // Reads the due items and payments again (other screens changed them).
    void recarga();
    void cobros_Click();
    void pagos_Click();
    void salir_Click();
    void carga_combos();
    // The invoice-number value lists of the hidden idfactura columns.
    void carga_numeros_facturas();
    void carga_dato();
    void cmdfiltrar_Click();
    void cmdlimpiar_Click();
    void cmdmes_Click();
    void cmdano_Click();
    void txtidfactura_LostFocus();
    void txtidcliente_LostFocus();
    void txtidpago_LostFocus();
    void cmdcliente_Click();
    void cmdpago_Click();
    void cmdcobrar_Click();
    void cmdanular_Click();
    void cmdlistado_Click();

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    // The due item shown in the tab "Cobros y pagos", as read from its own row.
    struct Vencimiento {
        bool hay = false;
        qint64 idfactura = 0, idorden = 0, codgeneral = 0, idpago = 0;
        QString tipofactura, numfactura, nombre, descripcion;
        QVariant vencimiento;
        Importe cantidad;
    };

    void crea_controles();
    void cambia_modo(ModoCobros m);
    // Binds the dues grid and, after it, the payments grid; shows the first due item.
    void enlaza_vencimientos(const QString &sql);
    void enlaza_pagos(const QString &sql);
    // Paid amounts are read as rows are painted and kept until the next binding or write.
    void olvida_pagado();
    void lee_pagado_cerca(int fila, qint64 idfactura, const QString &tipofactura);
    void formatea(FormatoFila &f);
    QString nombre_tercero(qint64 codigo);
    Importe pagado_tercero(qint64 codigo);
    void limpia_detalle();
    // Pending of the due item shown, read from the database now.
    Importe pendiente_actual();
    void tras_escribir(const QList<Vencimiento> &afectados);

    ModoCobros modo_ = ModoCobros::Cobros;
    Vencimiento mostrado_;
    PagadoPorVencimiento pagado_;
    QPair<qint64, qint64> firma_;
    bool numeros_pendientes_ = false;   // the invoice-number lists wait for the first paint
    std::unique_ptr<bd::Recordset> numeros_;   // invoice numbers still to go into the lists
    // Party captions of grouped rows, read once per party.
    QHash<qint64, QString> nombres_;
    QHash<qint64, qint64> pagado_tercero_;
};
