#pragma once
// What the invoice editors offer for an issued invoice that has its billing record,
// whether it was issued with lines or booked without them: it opens only to be
// consulted, and it is corrected by a rectifying invoice ("Rectificar") or annulled
// ("Anular"), never changed or deleted.

#include "facturacion/factura.h"

#include <QString>
#include <functional>

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace correccion {

// The foot of an invoice editor: "Rectificar" and "Anular" (hidden until the invoice
// has its billing record) on the left, "&Aceptar" and "&Cancelar" on the right, in a
// row the editor adds to its layout.
struct Botones {
    QPushButton *aceptar, *cancelar, *rectificar, *anular;
    QHBoxLayout *fila;
};
Botones botones(QWidget *padre);

// Said when such an invoice opens.
QString aviso_registrada();
// Said when an annulled invoice opens.
QString aviso_anulada();

// "Anular": asks for confirmation and the reason, annuls through `anula` (which writes
// the annulment record) and refreshes the open invoice lists. True when it is annulled.
bool anula(const QString &numero, const std::function<void(const QString &motivo)> &anula, QWidget *padre);

// "Rectificar": asks what kind of rectifying invoice and how it corrects, then opens
// the new issued invoice prefilled from the original, over the editor `padre`. True
// when the rectifying invoice was saved.
bool rectifica(const facturacion::FacturaEmitida &original, QWidget *padre);

} // namespace correccion
