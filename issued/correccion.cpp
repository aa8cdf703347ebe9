/*
 * Builds the shared foot of the invoice editors and carries out the two corrections offered for an
 * issued invoice that has its billing record. Annulment confirms, asks for a reason and hands it
 * to the caller's writer. Rectification asks for the kind and form, then opens a fresh editor
 * prefilled from the original.
 */
#include "issued/correccion.h"
#include "app/MDIPrincipal.h"
#include "app/controles.h"
#include "app/mensajes.h"
#include "data/declaraciones.h"
#include "issued/frmAltaFacturas2.h"
#include "issued/frmRectificativa.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace correccion {

// Rectificar and Anular start hidden, so an editor shows them only by calling show() itself. The
// stretch between the two pairs keeps them on the left and the dialog buttons on the right. The
// row is created without a parent; the layout it is added to takes ownership.
Botones botones(QWidget *padre) {
    Botones b;
    // Alt+A and Alt+C, as in any dialog of the desktop
    b.aceptar = controles::boton("&Aceptar", "cmdaceptar", padre);
    b.cancelar = controles::boton("&Cancelar", "cmdcancelar", padre);
    b.rectificar = controles::boton("Rectificar", "cmdrectificar", padre);
    b.anular = controles::boton("Anular", "cmdanular", padre);
    b.rectificar->hide();
    b.anular->hide();
    b.fila = new QHBoxLayout;
    b.fila->addWidget(b.rectificar);
    b.fila->addWidget(b.anular);
    b.fila->addStretch();
    b.fila->addWidget(b.aceptar);
    b.fila->addWidget(b.cancelar);
    return b;
}

QString aviso_registrada() {
    return "Esta factura ya tiene su registro de facturación: se abre solo para consultarla. Para corregirla, "
           "emita una factura rectificativa («Rectificar») o anúlela («Anular»).";
}

QString aviso_anulada() { return "Esta factura está anulada: se abre solo para consultarla."; }

// Stops at the first failing step: a declined question, a reason that is blank after trimming, or
// a Rechazo or ErrorBD thrown by `anula`. Each of these returns false, with a message where one
// applies.
bool anula(const QString &numero, const std::function<void(const QString &motivo)> &anula, QWidget *padre) {
    if (!mensajes::pregunta("¿Anular la factura " + numero + "? La anulación queda registrada y no se puede deshacer.",
                            "Anular factura", mensajes::Icono::Pregunta, padre))
        return false;
    // A reason made only of spaces counts as empty.
    const QString motivo = mensajes::entrada("Motivo de la anulación:", "Anular factura", {}, padre).trimmed();
    if (motivo.isEmpty()) {
        mensajes::informa("La factura no se ha anulado: hace falta un motivo.", "Atención", padre);
        return false;
    }
    try {
        anula(motivo);
    } catch (const facturacion::Rechazo &r) {
        mensajes::avisa(r.texto(), "Atención", padre);
        return false;
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", padre);
        return false;
    }
    // Reached only after the write succeeded, so the lists are never refreshed for an annulment
    // that did not happen.
    MDIPrincipal::recarga_facturas();
    return true;
}

bool rectifica(const facturacion::FacturaEmitida &original, QWidget *padre) {
    // The question dialog is only told whether the original is of type F2.
    frmRectificativa pregunta(original.tipo == facturacion::TipoFactura::F2, padre);
    if (pregunta.exec() != QDialog::Accepted)
        return false;
    // frmAltaFacturas2 reads the global modo_edicion in its constructor to choose between new and
    // edit. So the global is set to AÑADIR just for the construction and restored straight after,
    // before any early return.
    const QString modo = modo_edicion;
    modo_edicion = "AÑADIR";
    // The new editor is placed over the editor's own parent, not over the editor that is about to
    // close.
    frmAltaFacturas2 nueva(padre ? padre->parentWidget() : nullptr);
    modo_edicion = modo;
    // False when the constructor found no free id or hit a database error; then nothing is
    // prepared or shown.
    if (!nueva.puede_abrirse())
        return false;
    nueva.prepara_rectificativa(original, pregunta.tipo(), pregunta.forma());
    return nueva.exec() == QDialog::Accepted;
}

} // namespace correccion
