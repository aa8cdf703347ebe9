#include "registros/envio_aviso.h"

#include "app/mensajes.h"
#include "data/declaraciones.h"
#include "registros/envio.h"
#include "registros/frmcertificado.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

using namespace registros;

namespace {
bool &avisado() {
    static bool a = false;
    return a;
}
} // namespace

void AvisoEnvio::olvida_aviso() { avisado() = false; }

AvisoEnvio::AvisoEnvio(QMainWindow *principal) : QObject(principal), principal_(principal) {
    lbl_ = new QLabel(principal);
    lbl_->setObjectName("lblregistros");
    principal->statusBar()->addWidget(lbl_, 1);
    lbl_->hide();
    connect(&temporizador_, &QTimer::timeout, this, &AvisoEnvio::actualiza);
    temporizador_.start(5000);
    connect(&envio::enviador(), &envio::Enviador::cambio, this, [this] {
        relee_anteriores_ = true;
        actualiza();
    });
    QTimer::singleShot(0, this, &AvisoEnvio::actualiza);
}

void AvisoEnvio::actualiza() {
    int total = 0, pendientes = 0, rechazados = 0;
    try {
        if (!conexion.abierta())
            throw bd::ErrorBD(bd::ErrorSinConexion, {});
        total = registros::cuenta(conexion);
        pendientes = envio::pendientes(conexion);
        rechazados = envio::rechazados(conexion);
        if (relee_anteriores_ || conexion.cadena() != base_) {
            anteriores_ = envio::pendientes_anteriores(conexion);
            relee_anteriores_ = false;
        }
    } catch (const bd::ErrorBD &) {
        // No company open, or one whose database has no records: nothing to say.
        lbl_->hide();
        registros_ = -1;
        base_.clear();
        return;
    }
    pendientes += anteriores_;
    envio::Enviador &e = envio::enviador();
    if (conexion.cadena() != base_ || total != registros_) {
        // At start-up, on another company, after every new record: send what waits.
        base_ = conexion.cadena();
        registros_ = total;
        if (pendientes > 0)
            e.envia();
    }

    QStringList partes;
    if (pendientes > 0) {
        QString t = pendientes == 1 ? "1 registro de facturación pendiente de enviar a la AEAT"
                                    : QString("%1 registros de facturación pendientes de enviar a la AEAT").arg(pendientes);
        if (anteriores_ > 0)
            t += QString(" (de ejercicios anteriores: %1)").arg(anteriores_);
        if (!e.tiene_certificado())
            t += " (falta el certificado: Herramientas › Envío a la AEAT)";
        else if (!e.ultimo_error().isEmpty())
            t += " (" + e.ultimo_error() + " Se reintentará.)";
        partes << t;
    }
    if (rechazados > 0)
        partes << (rechazados == 1 ? "1 registro rechazado por la AEAT: véalo en Registros de facturación"
                                   : QString("%1 registros rechazados por la AEAT: véalos en Registros de facturación")
                                         .arg(rechazados));
    lbl_->setText(partes.join(". ") + (partes.isEmpty() ? "" : "."));
    lbl_->setStyleSheet(rechazados > 0 ? "color: rgb(180, 0, 0);" : "");
    lbl_->setVisible(!partes.isEmpty());

    // Told between two tasks of the user: never over an open dialog.
    if (pendientes > 0 && !e.tiene_certificado() && !avisado() && !QApplication::activeModalWidget() &&
        principal_->isVisible()) {
        avisado() = true;
        if (!envio::fichero_certificado().isEmpty()) {
            // A certificate was chosen in an earlier session: its password is asked once now.
            frmcertificado f(principal_);
            f.exec();
        } else {
            mensajes::informa(QString("Hay registros de facturación que no se han enviado a la AEAT porque no se ha "
                                      "elegido el certificado electrónico de la empresa. Se guardan y se enviarán "
                                      "en cuanto lo elija en Herramientas › Envío a la AEAT."),
                              "Registros de facturación", principal_);
        }
    }
}
