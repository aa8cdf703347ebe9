#pragma once
// The invoice editor: a received invoice (or, opened from the issued-invoice list, an
// issued invoice booked directly) as one facturas row, with its due schedule.
// The opener sets modo_edicion, tipo_factura and, to edit, codigo_seleccionado.

#include "data/importe.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class frmAltaFacturas : public QDialog {
    Q_OBJECT
public:
    explicit frmAltaFacturas(QWidget *padre = nullptr);

    // Returns Rejected at once when the invoice could not be loaded or no new id is left
    // (the reason was already shown).
    int exec() override;
    bool puede_abrirse() const { return puede_abrirse_; }

    // Ids above this one are refused: they fit the eight digits of the id box (a year may
    // hold many more than 32767 invoices and due items).
    static constexpr qint64 IdMaximo = 99999999;

    QLabel *lbltitulo, *lblgeneral, *Label1, *lblpagada;
    QLineEdit *txtnumfac, *txtcodgeneral, *txtnombre, *txtbaseimp, *txtretencion, *txtiva, *txttotal, *txtcodigo;
    QDateEdit *DTPfecha, *DTPpagada;
    QComboBox *combovenc, *combotipoiva;
    QCheckBox *chkpagada;
    QFrame *Framepago;
    // "+" (object name cmdañadirgeneral)
    QPushButton *cmdbuscageneral, *cmdanadirgeneral, *cmdaceptar, *cmdcancelar;
    // Offered for an issued invoice with its billing record: corrected or annulled, never edited.
    QPushButton *cmdrectificar, *cmdanular;
    bool solo_lectura() const { return solo_lectura_; }

public Q_SLOTS:
    void cmdaceptar_Click();
    void cmdcancelar_Click();
    void cmdrectificar_Click();
    void cmdanular_Click();
    void cmdbuscageneral_Click();
    void cmdanadirgeneral_Click();
    void chkpagada_Click();

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;
    void done(int r) override;

private:
    bool recibida() const { return recibida_; }
    // The invoice kind stored: any mode other than received books an issued invoice.
    QString tipo() const { return recibida_ ? QStringLiteral("recibida") : QStringLiteral("emitida"); }
    bool edicion() const { return edicion_; }
    void carga_nueva();
    // The next free invoice id; handed out again inside the save, where no other desk can take it.
    qint64 siguiente_id();
    void carga_edicion();
    // Looks the party code up; shows the message and empties code and name when it does
    // not exist. False only then.
    bool busca_general();
    // Clears a lone "-" of the box the user left and empties the other two when it is empty;
    // true with the VAT percentage when there is something to compute.
    // False (and says why) when an amount field holds more than the program can.
    bool importes_validos();
    bool prepara_calculo(QLineEdit *origen, QLineEdit *otro1, QLineEdit *otro2, double &pct);
    void calcula_desde_base();
    void calcula_desde_total();
    // What leaving a field does: the party looked up, the amounts worked out.
    void deja_campo(QObject *campo);
    double porcentaje_iva() const;
    Importe importe_de(QLineEdit *campo) const;
    void guarda();
    // Every field and "Aceptar" locked, and the reason said.
    void bloquea(const QString &motivo);

    bool recibida_ = true;
    bool edicion_ = false;
    bool puede_abrirse_ = true;
    bool cerrando_ = false;
    bool solo_lectura_ = false;
    qint64 id_ = 0;
    QString firma_; // the invoice row as read for editing: another desk's change shows as a difference
};
