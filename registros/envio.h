#pragma once
// Sending the billing records to the tax agency (VERI*FACTU): the queue of records not yet
// answered, the agency's answer of each record, the taxpayer's certificate and the sender.
//
// The queue is the record table itself: a record waits until envios_registros holds the
// agency's answer for it. The sender takes up to 1,000 waiting records in chain order,
// sends them over HTTPS with the certificate and stores each answer; a failure of the
// network, a timeout or a server error stores nothing, so the same records go again later,
// after a pause that grows with every failure. Between two sendings it waits the time the
// agency's answer sets (60 s when it sets none) unless 1,000 records are already waiting.
// Everything runs on Qt's event loop: no screen ever waits for the agency.

#include "registros/registro.h"
#include "registros/sistema.h"

#include <QDateTime>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

class QNetworkAccessManager;


namespace registros::envio {

// ---------------------------------------------------------------- state of each record

enum class Estado { Pendiente, Aceptado, AceptadoConErrores, Rechazado };
// "Pendiente", "Aceptado", "Aceptado con errores", "Rechazado"
QString texto(Estado e);

struct Situacion {
    qint64 numero = 0;
    Estado estado = Estado::Pendiente;
    int codigo = 0;          // the agency's error code (0: none)
    QString descripcion;     // the agency's text
    QString csv;             // CSV of the sending that carried it
    QDateTime momento;       // when the answer arrived
};

// The state of one record (Pendiente when it has no answer yet).
Situacion situacion(bd::Conexion &cn, const Registro &r);
// Records waiting to be sent, and records the agency rejected.
int pendientes(bd::Conexion &cn);
int rechazados(bd::Conexion &cn);
// Up to maximo waiting records, in chain order.
QList<Registro> siguientes(bd::Conexion &cn, int maximo);

// The earlier fiscal years of the company open on cn (the index's years in the same company
// folder), oldest first, as connection strings. An opening leaves the old year's records in
// its own database, the waiting ones too: they go before this year's, which chain on from
// them, and their answers are stored there.
QStringList ejercicios_anteriores(bd::Conexion &cn);
// Records of those years still waiting (a year that cannot be read counts none).
int pendientes_anteriores(bd::Conexion &cn);

// What the user is told about a rejected record: the agency's code and text and how to
// put it right (a corrected alta, "subsanación", or a new annulment).
QString como_corregir(const Registro &r, const Situacion &s);

// ---------------------------------------------------------------- certificate

struct Certificado {
    QSslCertificate certificado;
    QSslKey clave;
    QList<QSslCertificate> cadena;
    bool valido() const { return !certificado.isNull() && !clave.isNull(); }
};
// Reads a PKCS#12 file (.p12/.pfx). On failure, nullopt and a message for the user.
std::optional<Certificado> carga_certificado(const QString &fichero, const QString &clave, QString *error);

// ---------------------------------------------------------------- the agency's service

// The web service's address in each environment.
QUrl direccion(EntornoAeat e);

struct Destino {
    QUrl url;
    QList<QSslCertificate> autoridades;  // CAs trusted besides the system's (a test service)
    int espera_defecto_s = 60;           // between sendings when the answer sets no time
    int pausa_inicial_ms = 30 * 1000;    // after the first failure; doubles with each one
    int pausa_maxima_ms = 30 * 60 * 1000;
    int limite_ms = 120 * 1000;          // an answer slower than this is a failure
    // Periodic look at the queue (records written by any screen go without being told).
    int revision_ms = 60 * 1000;
};

class Enviador : public QObject {
    Q_OBJECT
public:
    Enviador(bd::Conexion &cn, const Destino &destino, QObject *padre = nullptr);
    ~Enviador() override;

    void fija_destino(const Destino &destino);
    const Destino &destino() const { return destino_; }
    void fija_certificado(const std::optional<Certificado> &c);
    bool tiene_certificado() const { return certificado_.has_value(); }

    bool enviando() const { return respuesta_ != nullptr; }
    // Earliest moment of the next sending (the agency's waiting time or the pause after a
    // failure); invalid when a sending may start at once.
    QDateTime proximo() const { return proximo_; }
    // The last failure, for the user; empty after a sending that got an answer.
    QString ultimo_error() const { return error_; }
    int enviados() const { return enviados_; }   // requests that got an answer

public Q_SLOTS:
    // Sends the waiting records now, or as soon as the waiting time allows.
    void envia();

Q_SIGNALS:
    // After every answer stored and every failure.
    void cambio();

private:
    void lanza();
    void terminado();
    void falla(const QString &motivo);
    void programa(int ms);
    int en_cola() const;
    // The database the batch was read from: the open one, or an earlier year's.
    bd::Conexion &origen() { return anterior_ ? *anterior_ : cn_; }

    bd::Conexion &cn_;
    Destino destino_;
    std::optional<Certificado> certificado_;
    QNetworkAccessManager *red_;
    QPointer<QNetworkReply> respuesta_;
    QList<Registro> lote_;
    QString base_lote_;          // database file open when the batch was read
    std::unique_ptr<bd::Conexion> anterior_;   // an earlier year's, while its batch is out
    QTimer temporizador_;
    QTimer revision_;
    QDateTime proximo_;
    int pausa_ms_ = 0;
    QString error_;
    int enviados_ = 0;
};

} // namespace registros::envio

namespace registros::envio {

// A corrected alta ("subsanación") of a rejected alta: the same invoice, marked as a
// correction after a rejection, with the customer's name and NIF as they are now in the
// customer's file. Written in its own transaction; it waits for the next sending.
Registro subsana(bd::Conexion &cn, const Registro &rechazado);

// ---------------------------------------------------------------- the program's sender

// The certificate file chosen (an installation setting; the file holds the key, the
// password never goes to disk in the clear) and the password typed in this session.
QString fichero_certificado();
void fija_fichero_certificado(const QString &fichero);
QString clave_de_sesion();
void fija_clave_de_sesion(const QString &clave);
// The password in the system's secret store (GNOME Keyring, KWallet...), under the
// certificate file's name. False, or an empty text, when the desktop has no such store:
// the password is then asked once per session.
bool guarda_clave_en_llavero(const QString &clave);
QString clave_del_llavero();

// The program's one sender, on the open company's connection, created on first use with
// the chosen environment and, when the session knows the password, the certificate.
Enviador &enviador();
// A record was written: send it as soon as the waiting time allows.
void avisa();

} // namespace registros::envio
