#pragma once
// The issued-invoice editor: header, customer, payment method and up to two VAT
// bases, each with its own VAT type, lines grid, retention and totals. It works on
// a draft: lines and VAT types change only in the draft, and "Aceptar" hands the
// whole invoice to the invoicing core, which writes it in one transaction;
// "Cancelar", Escape and closing the window discard the draft. An invoice with a
// collection opens read-only. Reads modo_edicion and codigo_seleccionado when built.

#include "data/importe.h"
#include "facturacion/factura.h"

#include <QDialog>
#include <QVariant>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolBar;
class Rejilla;
class BorradorLineas;

class frmAltaFacturas2 : public QDialog {
    Q_OBJECT
public:
    explicit frmAltaFacturas2(QWidget *padre = nullptr);
    ~frmAltaFacturas2() override;

    // The dialog may refuse to open (an invoice that no longer exists, no id left).
    int exec() override;
    bool puede_abrirse() const { return puede_abrirse_; }
    // Opened for reading only (a collected invoice): nothing can be changed.
    bool solo_lectura() const { return solo_lectura_; }

    // Invoice ids fit the eight digits of the id box (a year may hold many more than
    // 32767 invoices and due items).
    static constexpr qint64 IdMaximo = facturacion::IdMaximo;

    QLabel *lbltitulo, *lblfechapago, *Label4, *ShortcutCaption1, *ShortcutCaption2;
    QLineEdit *txtserie, *txtnumfac, *txtcodgeneral, *txtnombre, *txttotal, *txtcodigo;
    QLineEdit *txtbaseimp, *txtretencion, *txtiva, *txttotal1;
    QLineEdit *txtbaseimp2, *txtretencion2, *txtiva2, *txttotal2;
    QDateEdit *DTPfecha, *DTPpagada;
    QComboBox *combovenc, *combotipoiva, *combotipoiva2;
    QCheckBox *chkpagada;
    QFrame *Framepago;
    QTabWidget *XTab;
    QToolBar *toolbar, *Toolbar2;
    Rejilla *GridExlineas1, *GridEXlineas2;
    QPushButton *cmdbuscageneral, *cmdanadirgeneral, *cmdaceptar, *cmdcancelar;
    // Offered once the invoice has its billing record: it is corrected or annulled, never edited.
    QPushButton *cmdrectificar, *cmdanular;

    // A new rectifying invoice of a recorded one, prefilled from it: by substitution the
    // same lines, by differences the same lines with their quantities negated (an invoice
    // booked without lines gives its base as one line).
    void prepara_rectificativa(const facturacion::FacturaEmitida &original, facturacion::TipoFactura tipo,
                               facturacion::Rectificacion forma);

    // A lines-toolbar button of base 1 or 2 by its key ("Nuevo", "Borrar", "arriba"...).
    QAction *boton(int base, const QString &clave) const;

public Q_SLOTS:
    void cmdaceptar_Click();
    void cmdcancelar_Click();
    void cmdrectificar_Click();
    void cmdanular_Click();
    void cmdbuscageneral_Click();
    void cmdanadirgeneral_Click();
    void chkpagada_Click();
    // Base, VAT and total of base 1 or 2 from its lines, and the invoice total.
    void calcula_base(int base);
    // Both lines grids read again from the database.
    void carga_lineas();

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;
    // Every way of closing without saving (Cancelar, Escape, the title bar) cancels.
    void done(int r) override;

private:
    struct Base {
        QWidget *pagina = nullptr;
        QComboBox *combo = nullptr;
        QToolBar *barra = nullptr;
        Rejilla *rejilla = nullptr;
        QLineEdit *base = nullptr, *retencion = nullptr, *iva = nullptr, *total = nullptr;
        int linea_borrada = 0;   // number of the line being deleted, for closing its gap
        int hueco = 0;           // place opened for the line being inserted, 0 when none
    };

    bool edicion() const { return edicion_; }
    QWidget *crea_base(int b, const QString &nombre_rejilla, const QString &nombre_barra, const QString &sufijo);
    void configura_rejilla(int b);
    void enlaza_eventos(int b);
    void carga_nueva();
    void carga_edicion();
    void enlaza_rejilla(int b);
    int tipo_de(int b) const;          // id of the base's chosen VAT type, 0 when none
    QString sentencia_lineas(int b) const;
    void vacia_combo(int b);
    bool busca_general();
    void cambia_tipoiva(int b);
    void accion_barra(int b, const QString &clave);
    void mueve_linea(int b, bool arriba);
    void selecciona_linea(int b, qint64 idlinea);
    // Saves the line being typed in either grid; false when one was refused.
    bool guarda_pendientes();
    // Hands the invoice to the invoicing core; false when refused.
    bool guarda();
    // The invoice as the screen holds it now: header, the draft's lines, the bases.
    facturacion::FacturaEmitida construye() const;
    // Every field, line and button that could change the invoice is locked.
    void bloquea(const QString &motivo);
    // The next number of the series in the number field; kept, so that saving knows the
    // user left it as proposed.
    void propone_numero(const QString &serie);

    Base bases_[2];
    std::unique_ptr<BorradorLineas> borrador_;
    // What a rectifying invoice being created rectifies, and how.
    facturacion::TipoFactura tipo_ = facturacion::TipoFactura::F1;
    facturacion::Rectificacion rectificacion_ = facturacion::Rectificacion::Ninguna;
    qint64 rectificada_ = 0;
    qint64 rectificada_libro_ = 0;
    bool solo_lectura_ = false;
    bool edicion_ = false;
    bool puede_abrirse_ = true;
    bool cerrando_ = false;
    bool guardada_ = false;
    qint64 id_ = 0;
    QString numero_propuesto_;
    QString firma_;   // the stored invoice as it was opened for editing
};
