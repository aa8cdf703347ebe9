/*
 * Builds the invoice dialog, then loads either a fresh id with defaults or an existing facturas
 * row, and keeps base, VAT and total consistent as fields are left. The event filter turns a
 * focus-out into deja_campo, which recomputes forward from the base or backward from the total,
 * both through prepara_calculo. cmdaceptar_Click refuses edits of invoices with payments, of
 * invoices generated by the issuing screen, and of registered issued invoices. Then guarda writes
 * the row, the billing record of a new issued invoice and the due schedule in one transaction. An
 * annulled or registered issued invoice is locked by bloquea, leaving only rectify or annul.
 */
#include "received/frmAltaFacturas.h"
#include "app/MDIPrincipal.h"
#include "app/controles.h"
#include "app/mensajes.h"
#include "data/declaraciones.h"
#include "parties/frmAltaGenerales.h"
#include "parties/frmbusqueda.h"
#include "facturacion/calculo.h"
#include "facturacion/registro.h"
#include "facturacion/vencimientos.h"
#include "issued/correccion.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QVBoxLayout>

using namespace facturacion;

using controles::CursorEspera;
using controles::etiqueta;

namespace {

// The party editor, for the party kind and mode already set in the globals.
void abre_alta_general(QWidget *padre) {
    // Runs modally. Its party kind and mode come from the globals, which cmdanadirgeneral_Click
    // sets just before this call.
    frmAltaGenerales f(padre);
    f.exec();
}

} // namespace

frmAltaFacturas::frmAltaFacturas(QWidget *padre) : QDialog(padre) {
    setObjectName("frmAltaFacturas");
    setModal(true);
    // Both flags are fixed here from the opener's globals. Any tipo_factura other than "recibida"
    // books an issued invoice, and any mode other than "MODIFICAR" creates a new one.
    recibida_ = tipo_factura == "recibida";
    edicion_ = modo_edicion == "MODIFICAR";
    setWindowTitle(recibida() ? "Facturas Recibidas" : "Facturas Emitidas");

    lbltitulo = controles::cabecera("  NUEVA FACTURA", this);

    auto caja = [this](const char *nombre, int maximo) { return controles::caja(nombre, maximo, this); };
    auto fecha = [this](const char *nombre) { return controles::fecha(nombre, this); };
    auto boton = [this](const QString &texto, const char *nombre) { return controles::boton(texto, nombre, this); };

    txtnumfac = caja("txtnumfac", 50);
    DTPfecha = fecha("DTPfecha");
    combovenc = new QComboBox(this);
    combovenc->setObjectName("combovenc");
    combovenc->setEditable(true);
    combovenc->setInsertPolicy(QComboBox::NoInsert);
    txtcodgeneral = caja("txtcodgeneral", 9);
    instala_solo_numeros(txtcodgeneral);
    cmdbuscageneral = boton("...", "cmdbuscageneral");
    cmdanadirgeneral = boton("+", "cmdañadirgeneral");
    cmdbuscageneral->setFixedWidth(32);
    cmdanadirgeneral->setFixedWidth(32);
    txtnombre = caja("txtnombre", 40);
    txtnombre->setReadOnly(true);
    txtnombre->setFocusPolicy(Qt::NoFocus);

    // Amounts: digits and one decimal comma; base and total may carry a leading minus.
    static const QRegularExpression con_signo(R"(-?\d*,?\d*)");
    // The retention pattern allows no minus, so a typed retention is never negative;
    // calcula_desde_base subtracts it from the total.
    static const QRegularExpression sin_signo(R"(\d*,?\d*)");
    txtbaseimp = caja("txtbaseimp", 16);
    txtbaseimp->setValidator(new QRegularExpressionValidator(con_signo, txtbaseimp));
    txtretencion = caja("txtretencion", 16);
    txtretencion->setValidator(new QRegularExpressionValidator(sin_signo, txtretencion));
    combotipoiva = new QComboBox(this);
    combotipoiva->setObjectName("combotipoiva");
    txtiva = caja("txtiva", 0);
    txtiva->setReadOnly(true);
    txttotal = caja("txttotal", 16);
    txttotal->setValidator(new QRegularExpressionValidator(con_signo, txttotal));
    QFont negrita = txttotal->font();
    negrita.setBold(true);
    txttotal->setFont(negrita);
    for (QLineEdit *importe : {txtbaseimp, txtretencion, txttotal}) {
        importe->setAlignment(Qt::AlignRight);
        instala_solo_importes(importe);
    }
    txtiva->setAlignment(Qt::AlignRight);

    chkpagada = new QCheckBox(" Pagada", this);
    chkpagada->setObjectName("chkpagada");
    const auto pago = controles::marco_pago("lblpagada", this);
    Framepago = pago.marco;
    lblpagada = pago.etiqueta;
    DTPpagada = pago.fecha;
    Label1 = new QLabel("* Solo para facturas con un único vencimiento", this);
    Label1->setObjectName("Label1");

    txtcodigo = caja("txtcodigo", 8);
    txtcodigo->setReadOnly(true);
    auto *lblcodigo = etiqueta("Código:", txtcodigo, this);
    // The invoice's id is internal: it is not shown.
    txtcodigo->hide();
    lblcodigo->hide();

    // The footer row brings Aceptar and Cancelar plus the rectify and annul buttons. carga_edicion
    // calls show() on those two only for an issued invoice that has its billing record.
    const correccion::Botones pie = correccion::botones(this);
    cmdaceptar = pie.aceptar;
    cmdcancelar = pie.cancelar;
    cmdrectificar = pie.rectificar;
    cmdanular = pie.anular;

    lblgeneral = etiqueta(recibida() ? "Proveedor:" : "Clientes", txtcodgeneral, this);
    lblgeneral->setObjectName("lblgeneral");
    auto *lbltotal = etiqueta("TOTAL", txttotal, this);
    lbltotal->setFont(negrita);

    auto *rejilla = new QGridLayout;
    rejilla->addWidget(etiqueta("Nº Factura:", txtnumfac, this), 0, 0);
    rejilla->addWidget(txtnumfac, 0, 1);
    rejilla->addWidget(etiqueta("Fecha: ", DTPfecha, this), 0, 2);
    rejilla->addWidget(DTPfecha, 0, 3);
    rejilla->addWidget(etiqueta("Forma pago:", combovenc, this), 1, 0);
    rejilla->addWidget(combovenc, 1, 1, 1, 3);
    rejilla->addWidget(lblgeneral, 2, 0);
    auto *fila_general = new QHBoxLayout;
    fila_general->addWidget(txtcodgeneral, 1);
    fila_general->addWidget(cmdbuscageneral);
    fila_general->addWidget(cmdanadirgeneral);
    rejilla->addLayout(fila_general, 2, 1);
    rejilla->addWidget(etiqueta("Nombre:", txtnombre, this), 2, 2);
    rejilla->addWidget(txtnombre, 2, 3);
    rejilla->addWidget(etiqueta("Base imponible: ", txtbaseimp, this), 3, 0);
    rejilla->addWidget(txtbaseimp, 3, 1);
    rejilla->addWidget(etiqueta("Importe retencion:", txtretencion, this), 3, 2);
    rejilla->addWidget(txtretencion, 3, 3);
    rejilla->addWidget(etiqueta("Tipo Iva:", combotipoiva, this), 4, 0);
    rejilla->addWidget(combotipoiva, 4, 1);
    rejilla->addWidget(etiqueta("IVA :", txtiva, this), 4, 2);
    rejilla->addWidget(txtiva, 4, 3);
    rejilla->addWidget(lbltotal, 5, 2);
    rejilla->addWidget(txttotal, 5, 3);
    rejilla->addWidget(chkpagada, 6, 0);
    rejilla->addWidget(Framepago, 6, 1);
    rejilla->addWidget(Label1, 7, 0, 1, 4);
    rejilla->addWidget(lblcodigo, 8, 0);
    rejilla->addWidget(txtcodigo, 8, 1);
    rejilla->setColumnMinimumWidth(1, 160);
    rejilla->setColumnMinimumWidth(3, 200);

    auto *capa = new QVBoxLayout(this);
    capa->addWidget(lbltitulo);
    capa->addLayout(rejilla);
    capa->addLayout(pie.fila);

    connect(cmdaceptar, &QPushButton::clicked, this, &frmAltaFacturas::cmdaceptar_Click);
    connect(cmdcancelar, &QPushButton::clicked, this, &frmAltaFacturas::cmdcancelar_Click);
    connect(cmdrectificar, &QPushButton::clicked, this, &frmAltaFacturas::cmdrectificar_Click);
    connect(cmdanular, &QPushButton::clicked, this, &frmAltaFacturas::cmdanular_Click);
    connect(cmdbuscageneral, &QPushButton::clicked, this, &frmAltaFacturas::cmdbuscageneral_Click);
    connect(cmdanadirgeneral, &QPushButton::clicked, this, &frmAltaFacturas::cmdanadirgeneral_Click);
    connect(chkpagada, &QCheckBox::toggled, this, &frmAltaFacturas::chkpagada_Click);

    // Leaving a field runs its computation; F2 and the minus sign are handled here.
    for (QLineEdit *campo : {txtcodgeneral, txtbaseimp, txtretencion, txttotal})
        campo->installEventFilter(this);
    enter_como_tab(this);

    try {
        const bool combo_signals = combotipoiva->blockSignals(true);
        // Received invoices exclude the 'repercutido' rates and issued ones exclude 'soportado'.
        carga_combo(recibida() ? "select * from tipoiva where tipo <> 'repercutido'"
                               : "select * from tipoiva where tipo <> 'soportado'",
                    combotipoiva);
        carga_combo("select * from formas_pago", combovenc);
        combotipoiva->blockSignals(combo_signals);
        if (edicion())
            carga_edicion();
        else
            carga_nueva();
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", this);
        // With this false, exec() returns Rejected without showing the dialog, and the error has
        // already been shown.
        puede_abrirse_ = false;
    }
    // The box is unchecked from construction, so setChecked(false) emits no toggled signal.
    // chkpagada_Click is therefore called directly to disable the paid date and its label.
    chkpagada->setChecked(false);
    chkpagada_Click();
    // Connected only after loading, so selecting the stored or default rate does not recompute.
    // From here on, every rate change recomputes from the base.
    connect(combotipoiva, &QComboBox::currentIndexChanged, this, &frmAltaFacturas::calcula_desde_base);

    setFixedSize(sizeHint());
}

int frmAltaFacturas::exec() {
    if (!puede_abrirse_)
        return QDialog::Rejected;
    return QDialog::exec();
}

void frmAltaFacturas::done(int r) {
    // Closing moves the focus away: no field is "left" by the user then.
    cerrando_ = true;
    QDialog::done(r);
}

qint64 frmAltaFacturas::siguiente_id() {
    // An empty table reads as 0, so the first id is 1. Example: a facturas maximum of 40 and a
    // received due-item maximum of 45 give the id 46, which clashes with neither table.
    const qint64 ultima = conexion.escalar("select max(Idfactura) from facturas").toLongLong();
    qint64 ultimo_id_pagos =
        conexion.escalar("select max(idfactura) from pagos_pendientes WHERE tipofactura='recibida'").toLongLong();
    if (!recibida()) {
        // The due items of an issued invoice booked here share their numbering with those of
        // the issued invoices with lines: the id stays clear of both, so neither can take the
        // other's due items when one of them is edited or deleted.
        ultimo_id_pagos = std::max(
            {ultimo_id_pagos, conexion.escalar("select max(idfactura) from pagos_pendientes").toLongLong(),
             conexion.escalar("select max(idfactura) from emision_facturas").toLongLong()});
    }
    return std::max(ultima, ultimo_id_pagos) + 1;
}

void frmAltaFacturas::carga_nueva() {
    id_ = siguiente_id();
    // Past IdMaximo the dialog does not open. guarda checks again after re-reading the id under
    // the numbering reservation.
    if (id_ > IdMaximo) {
        mensajes::avisa(QString("No se pueden dar de alta más facturas en este ejercicio: se ha llegado al "
                                "número de factura máximo (%1).")
                            .arg(IdMaximo),
                        "Atención", parentWidget());
        puede_abrirse_ = false;
        return;
    }
    txtcodigo->setText(QString::number(id_));
    chkpagada->setEnabled(true);
    DTPfecha->setDate(QDate::currentDate());
    DTPpagada->setDate(QDate::currentDate());
    // findData gives -1 when the id is absent, which leaves the combo with no selection. For the
    // VAT combo, prepara_calculo then computes nothing.
    combovenc->setCurrentIndex(combovenc->findData(1));
    const QSignalBlocker bloqueo(combotipoiva);
    combotipoiva->setCurrentIndex(combotipoiva->findData(recibida() ? 6 : 3));
    // Runs once explicitly. The base is still empty, so this only clears VAT and total.
    calcula_desde_base();
}

void frmAltaFacturas::carga_edicion() {
    lbltitulo->setText("  EDITAR FACTURA");
    txtcodigo->setText(codigo_seleccionado);
    bool ok = false;
    // A code that does not parse, or matches no row, ends with a warning and puede_abrirse_ false.
    id_ = codigo_seleccionado.trimmed().toLongLong(&ok);
    bd::Recordset rs;
    if (ok)
        rs.open("select * from facturas where idfactura=" + QString::number(id_), conexion, bd::Cursor::ClavesLectura);
    if (!ok || rs.EOF_()) {
        mensajes::avisa("La factura seleccionada ya no existe", "Atención", parentWidget());
        puede_abrirse_ = false;
        return;
    }
    // Kept so guarda can detect, before overwriting, that another desk changed the row since it
    // was read.
    firma_ = conexion.firma_fila("facturas", "Idfactura", id_);
    txtnumfac->setText(rs.texto("numfactura"));
    txtcodgeneral->setText(rs.texto("codgeneral"));
    busca_general();
    const QDate f = rs.fecha("fecha");
    DTPfecha->setDate(f.isValid() ? f : QDate::currentDate());
    // A null amount stays empty rather than 0. An empty base makes the recomputation below clear
    // VAT and total.
    txtbaseimp->setText(rs.es_nulo("Baseimp") ? QString() : Importe::desde_variant(rs.valor("Baseimp")).texto());
    txtretencion->setText(rs.es_nulo("retencion") ? QString()
                                                  : Importe::desde_variant(rs.valor("retencion")).texto());
    {
        const QSignalBlocker bloqueo(combotipoiva);
        combotipoiva->setCurrentIndex(combotipoiva->findData(rs.valor("idtipoiva").toInt()));
    }
    // VAT and total are recomputed from the stored base, type and retention.
    calcula_desde_base();
    const int pago = combovenc->findData(rs.valor("idpago").toInt());
    combovenc->setCurrentIndex(pago);
    // The combo is editable, so without this its text could still show something that matches no
    // stored payment form.
    if (pago < 0)
        combovenc->clearEditText();
    // A paid date is only used when creating: guarda sets pagada_el for a new invoice only.
    chkpagada->setEnabled(false);
    // An issued invoice booked here follows the rules of every issued invoice.
    if (recibida())
        return;
    // An annulled invoice is locked without the rectify and annul buttons. A registered one has
    // them shown before it is locked.
    if (rs.valor("anulada").toInt() != 0) {
        bloquea(correccion::aviso_anulada());
    } else if (registrada(conexion, txtnumfac->text(), f)) {
        cmdrectificar->show();
        cmdanular->show();
        bloquea(correccion::aviso_registrada());
    }
}

void frmAltaFacturas::bloquea(const QString &motivo) {
    // cmdaceptar_Click tests this flag and returns at once, so a save cannot go through even
    // though the slot exists apart from the disabled button.
    solo_lectura_ = true;
    for (QLineEdit *e : {txtnumfac, txtcodgeneral, txtbaseimp, txtretencion, txttotal})
        e->setReadOnly(true);
    for (QWidget *w : std::initializer_list<QWidget *>{DTPfecha, combovenc, combotipoiva, cmdbuscageneral,
                                                       cmdanadirgeneral, cmdaceptar})
        w->setEnabled(false);
    mensajes::informa(motivo, "Atención", parentWidget());
}

void frmAltaFacturas::cmdanular_Click() {
    // correccion::anula gets the number and a callback that annuls this row without lines. The
    // dialog closes with Accepted only when it reports true.
    if (correccion::anula(txtnumfac->text(), [this](const QString &motivo) { anula_sin_lineas(conexion, id_, motivo); },
                          this))
        accept();
}

void frmAltaFacturas::cmdrectificar_Click() {
    FacturaEmitida original;
    try {
        // Read as an issued invoice without lines. On a database error, the error is shown and
        // nothing is rectified.
        original = lee_sin_lineas(conexion, id_);
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", this);
        return;
    }
    if (correccion::rectifica(original, this))
        accept();
}

bool frmAltaFacturas::busca_general() {
    return comprueba_tercero(txtcodgeneral, txtnombre, recibida() ? "proveedor" : "cliente", this);
}

double frmAltaFacturas::porcentaje_iva() const {
    const QVariant id = combotipoiva->currentData();
    // With no rate selected, the percentage counts as 0.
    if (!id.isValid())
        return 0.0;
    // The rate's iva column is read by the combo's idtipo. A database error propagates to
    // prepara_calculo, which shows it.
    return porcentaje(busca_valor(QString::number(id.toInt()), "idtipo", "tipoiva", "iva", "1"));
}

Importe frmAltaFacturas::importe_de(QLineEdit *campo) const {
    const auto i = Importe::analiza(campo->text());
    // Text that does not parse reads as zero. Oversized text is caught earlier by
    // importes_validos, before any computation or save.
    return i ? *i : Importe();
}

bool frmAltaFacturas::importes_validos() {
    // An amount beyond what the program holds is said, never read as 0.
    for (QLineEdit *campo : {txtbaseimp, txtretencion, txttotal})
        if (!lee_importe(campo->text()).ok) {
            mensajes::avisa(texto_importe_excesivo(), "Atención", this);
            return false;
        }
    return true;
}

bool frmAltaFacturas::prepara_calculo(QLineEdit *origen, QLineEdit *otro1, QLineEdit *otro2, double &pct) {
    const QString texto = origen->text().trimmed();
    // A lone minus, or minus and comma, is not an amount. It is cleared, and the other two boxes
    // are then emptied as for an empty field.
    if (texto == "-" || texto == "-,")
        origen->clear();
    if (origen->text().trimmed().isEmpty()) {
        otro1->clear();
        otro2->clear();
        return false;
    }
    if (!importes_validos())
        return false;
    // With no VAT type selected, nothing is computed and the boxes keep their text.
    if (combotipoiva->currentIndex() < 0)
        return false;
    try {
        pct = porcentaje_iva();
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", this);
        return false;
    }
    return true;
}

void frmAltaFacturas::calcula_desde_base() {
    double pct = 0.0;
    // Example: base 100,00 at 21 % with retention 15,00 gives VAT 21,00 and total 100 + 21 − 15 =
    // 106,00.
    if (!prepara_calculo(txtbaseimp, txtiva, txttotal, pct))
        return;
    const Importe b = importe_de(txtbaseimp);
    // Base and retention are rewritten in the amount's own format, so the boxes show what will be
    // stored.
    txtbaseimp->setText(b.texto());
    if (!txtretencion->text().isEmpty())
        txtretencion->setText(importe_de(txtretencion).texto());
    const Importe iva = cuota_iva(b, pct);
    txtiva->setText(iva.texto());
    txttotal->setText((b + iva - importe_de(txtretencion)).texto());
}

void frmAltaFacturas::calcula_desde_total() {
    double pct = 0.0;
    if (!prepara_calculo(txttotal, txtbaseimp, txtiva, pct))
        return;
    const Importe t = importe_de(txttotal);
    txttotal->setText(t.texto());
    // The inverse of the base computation. Total 106,00 with retention 15,00 at 21 % gives base
    // 121,00 × 100 / 121 = 100,00, and VAT 21,00. At −100 % no base exists and the boxes are left
    // as they were.
    const auto base = base_de_total(t, importe_de(txtretencion), pct);
    if (!base)
        return;
    txtbaseimp->setText(base->texto());
    txtiva->setText(cuota_iva(*base, pct).texto());
}

void frmAltaFacturas::deja_campo(QObject *campo) {
    // Any other object, including a null focus widget, does nothing, so cmdaceptar_Click can pass
    // whatever has focus.
    if (campo == txtcodgeneral)
        busca_general();
    else if (campo == txtbaseimp || campo == txtretencion)
        calcula_desde_base();
    else if (campo == txttotal)
        calcula_desde_total();
}

bool frmAltaFacturas::eventFilter(QObject *obj, QEvent *ev) {
    if (ev->type() == QEvent::FocusOut) {
        const auto razon = static_cast<QFocusEvent *>(ev)->reason();
        // Only a move to another field of this dialog leaves the field; "Cancelar" does
        // not check what it is about to throw away.
        const bool sale = !cerrando_ && isVisible() && razon != Qt::ActiveWindowFocusReason &&
                          razon != Qt::PopupFocusReason && QApplication::focusWidget() != cmdcancelar;
        if (sale)
            deja_campo(obj);
        // The focus event is never consumed, so the line edit still handles it.
        return false;
    }
    if (ev->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(ev);
        // F2 in the party code opens the search, as the "..." button does.
        if (obj == txtcodgeneral && k->key() == Qt::Key_F2) {
            cmdbuscageneral_Click();
            return true;
        }
        if ((obj == txtbaseimp || obj == txttotal) && k->text() == "-") {
            // One minus sign, always in front of the number.
            auto *campo = static_cast<QLineEdit *>(obj);
            if (campo->hasSelectedText())
                campo->del(); // typing replaces the selection, as with any key
            if (!campo->text().contains('-')) {
                // A second minus is swallowed. When one is prepended, the cursor moves one place
                // right to stay on the same character.
                const int cursor = campo->cursorPosition();
                campo->setText("-" + campo->text());
                campo->setCursorPosition(cursor + 1);
            }
            // The key is consumed in every case, so a minus is never inserted where the cursor
            // stands.
            return true;
        }
    }
    return QDialog::eventFilter(obj, ev);
}

void frmAltaFacturas::chkpagada_Click() {
    const bool si = chkpagada->isChecked();
    DTPpagada->setEnabled(si);
    lblpagada->setEnabled(si);
}

void frmAltaFacturas::cmdbuscageneral_Click() {
    // Whether or not a party was chosen, the code is looked up again to fill or clear the name.
    busca_tercero(recibida() ? "proveedor" : "cliente", txtcodgeneral, this);
    busca_general();
}

void frmAltaFacturas::cmdanadirgeneral_Click() {
    const QString modo = modo_edicion;
    // The global mode is put back when this function returns or throws, so whatever reads
    // modo_edicion afterwards sees the invoice's mode again.
    const auto restaura = qScopeGuard([modo] { modo_edicion = modo; });
    modo_edicion = "AÑADIR";
    tipo_general = recibida() ? "proveedor" : "cliente";
    abre_alta_general(this);
}

void frmAltaFacturas::cmdcancelar_Click() { reject(); }

void frmAltaFacturas::cmdaceptar_Click() {
    if (solo_lectura_)
        return;
    // Alt+A leaves no field: the one being typed in is worked out as when it is left
    deja_campo(QApplication::focusWidget());
    try {
        if (edicion()) {
            // The checks below refuse an edit in three cases: any due item already paid, an
            // invoice the issuing screen generated (it appears there as idfactura1 or idfactura2),
            // or an issued invoice with its billing record. The last check reads number and date
            // from the database, not from the boxes.
            if (hay_pagos(conexion, id_, tipo())) {
                mensajes::informa(
                    "No se puede editar la factura porque ya se ha pagado/cobrado uno o varios de los vencimientos",
                    "Atención", this);
                return;
            }
            if (conexion
                    .escalar("select idfactura from Emision_facturas where idfactura1=? or idfactura2=?", {id_, id_})
                    .isValid()) {
                mensajes::informa("Edite esta factura desde la pantalla de emisión de facturas para realizar los cambios",
                                  "Atención", this);
                return;
            }
            // An issued invoice booked here follows the rules of every issued invoice.
            if (!recibida() &&
                facturacion::registrada(
                    conexion, conexion.escalar("select numfactura from facturas where idfactura=?", {id_}).toString(),
                    conexion.escalar("select fecha from facturas where idfactura=?", {id_}).toDate())) {
                mensajes::informa("Esta factura ya tiene su registro de facturación: no puede modificarse.",
                                  "Atención", this);
                return;
            }
        }
        // Checked after deja_campo, so a total just worked out from the base counts as filled in.
        if (txtnumfac->text().trimmed().isEmpty() || txtcodgeneral->text().trimmed().isEmpty() ||
            txttotal->text().trimmed().isEmpty()) {
            mensajes::avisa("Campos 'Número Factura', 'Cliente/proveedor' y 'Total' requeridos", "Atención", this);
            return;
        }
        // An unknown party has its code cleared by busca_general, and an oversized amount is
        // rejected by importes_validos; each shows its own message.
        if (!busca_general() || !importes_validos())
            return;
        if (!edicion() && id_ > IdMaximo)
            return;
        // A business refusal arrives as Rechazo and is shown as a warning. Database and
        // concurrency problems arrive as ErrorBD and are shown as an error. In both cases
        // t.confirma() is never reached and the dialog stays open.
        guarda();
    } catch (const facturacion::Rechazo &r) {
        mensajes::avisa(r.texto(), "Atención", this);
        return;
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", this);
        return;
    }
    // Open invoice lists are asked to reload only after a successful save.
    MDIPrincipal::recarga_facturas({"frmfacturas"});
    accept();
}

void frmAltaFacturas::guarda() {
    const CursorEspera cursor;
    const Importe total = importe_de(txttotal);
    // An empty retention is stored as NULL, not as 0.
    const QVariant retencion =
        txtretencion->text().trimmed().isEmpty() ? QVariant() : QVariant(importe_de(txtretencion).a_double());
    // The order matches the columns of both the update and the insert. id_ is appended last, for
    // the where clause or for the Idfactura column.
    const QVariantList valores{txtnumfac->text(),
                               txtcodgeneral->text().trimmed().toLongLong(),
                               DTPfecha->date(),
                               importe_de(txtbaseimp).a_double(),
                               id_tipoiva(combotipoiva->currentText()),
                               importe_de(txtiva).a_double(),
                               total.a_double(),
                               tipo(),
                               retencion,
                               id_formapago(combovenc->currentText())};

    // The invoice and its whole schedule are one unit.
    bd::Transaccion t(conexion);
    if (edicion()) {
        // The signature read now must equal the one taken on loading. Otherwise the save stops as
        // a concurrency error, before anything is written.
        if (conexion.firma_fila("facturas", "Idfactura", id_, true) != firma_)
            throw bd::ErrorBD(bd::ErrorConcurrencia, facturacion::texto_cambiada());
        const int filas = conexion.execute("update facturas set Numfactura=?, Codgeneral=?, Fecha=?, Baseimp=?, "
                                           "Idtipoiva=?, IVA=?, Total=?, Tipo=?, retencion=?, idpago=?, "
                                           "Asiento=NULL, cuenta=0 where Idfactura=?",
                                           QVariantList(valores) << id_);
        if (filas == 0)
            throw bd::ErrorBD(bd::ErrorSinFila, "La factura ya no existe.");
        // The old due items are deleted and rebuilt whole by crea_vencimientos below.
        // cmdaceptar_Click has already refused edits of invoices with payments.
        borra_vencimientos(conexion, id_, tipo());
    } else {
        // Another desk may have saved an invoice since this one was opened.
        conexion.reserva_numeracion();
        // The id is recomputed after the reservation, so two desks saving at once do not take the
        // same id. The hidden box then holds the id actually used.
        id_ = siguiente_id();
        if (id_ > IdMaximo)
            throw bd::ErrorBD(bd::ErrorConcurrencia, QString("Se ha llegado al número de factura máximo (%1).").arg(IdMaximo));
        txtcodigo->setText(QString::number(id_));
        conexion.execute("insert into facturas (Numfactura, Codgeneral, Fecha, Baseimp, Idtipoiva, IVA, Total, Tipo, "
                         "retencion, idpago, Asiento, cuenta, Idfactura) values (?,?,?,?,?,?,?,?,?,?,1,0,?)",
                         QVariantList(valores) << id_);
    }

    // Issuing an invoice records it, in the same transaction.
    if (!recibida() && !edicion())
        registra_alta_sin_lineas(conexion, txtnumfac->text(), DTPfecha->date(),
                                 txtcodgeneral->text().trimmed().toLongLong(), id_tipoiva(combotipoiva->currentText()),
                                 importe_de(txtbaseimp), importe_de(txtiva));

    DatosVencimientos d;
    d.idfactura = id_;
    d.codgeneral = txtcodgeneral->text().trimmed().toLongLong();
    d.nombre = txtnombre->text();
    d.numfactura = txtnumfac->text();
    d.fecha = DTPfecha->date();
    d.total = total;
    d.idpago = id_formapago(combovenc->currentText());
    d.tipofactura = tipo();
    if (!edicion() && chkpagada->isChecked())
        d.pagada_el = DTPpagada->date();
    crea_vencimientos(conexion, d);
    // The transaction commits only here, with the row, the billing record and the due schedule
    // together.
    t.confirma();
}
