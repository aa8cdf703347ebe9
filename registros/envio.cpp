#include "registros/envio.h"

#include "registros/xml_aeat.h"

#include "data/ajustes.h"
#include "data/declaraciones.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSslConfiguration>
#include <QTimeZone>

#include <algorithm>

#include <qt6keychain/keychain.h>

namespace registros::envio {

namespace {

QSqlQuery consulta(bd::Conexion &cn, const QString &sql, const QVariantList &valores = {}) {
    QSqlQuery q(cn.db());
    q.prepare(sql);
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec())
        throw bd::ErrorBD(q.lastError().nativeErrorCode().toInt(), q.lastError().text());
    return q;
}

const char *clave_estado(Estado e) {
    switch (e) {
    case Estado::Aceptado: return "aceptado";
    case Estado::AceptadoConErrores: return "aceptado_errores";
    case Estado::Rechazado: return "rechazado";
    case Estado::Pendiente: break;
    }
    return "";
}

Estado estado_de_clave(const QString &c) {
    if (c == "aceptado")
        return Estado::Aceptado;
    if (c == "aceptado_errores")
        return Estado::AceptadoConErrores;
    if (c == "rechazado")
        return Estado::Rechazado;
    return Estado::Pendiente;
}

// A waiting record: no answer stored for this number and this fingerprint.
const char *sin_respuesta =
    "NOT EXISTS (SELECT 1 FROM envios_registros e WHERE e.numero = r.numero AND e.huella = r.huella)";

struct Clave {
    QString emisor, num_serie;
    QDate fecha;
    Tipo tipo;
    bool operator==(const Clave &) const = default;
};
size_t qHash(const Clave &c, size_t semilla = 0) {
    return qHashMulti(semilla, c.emisor, c.num_serie, c.fecha.toJulianDay(), int(c.tipo));
}

} // namespace

QString texto(Estado e) {
    switch (e) {
    case Estado::Pendiente: return "Pendiente";
    case Estado::Aceptado: return "Aceptado";
    case Estado::AceptadoConErrores: return "Aceptado con errores";
    case Estado::Rechazado: return "Rechazado";
    }
    return {};
}

Situacion situacion(bd::Conexion &cn, const Registro &r) {
    Situacion s;
    s.numero = r.numero;
    QSqlQuery q = consulta(cn, "SELECT estado, codigo, descripcion, csv, momento FROM envios_registros "
                               "WHERE numero = ? AND huella = ?",
                           {r.numero, r.huella});
    if (q.next()) {
        s.estado = estado_de_clave(q.value(0).toString());
        s.codigo = q.value(1).toInt();
        s.descripcion = q.value(2).toString();
        s.csv = q.value(3).toString();
        s.momento = QDateTime::fromString(q.value(4).toString(), Qt::ISODate);
    }
    return s;
}

int pendientes(bd::Conexion &cn) {
    return cn.escalar(QString("SELECT count(*) FROM registros_facturacion r WHERE %1").arg(sin_respuesta)).toInt();
}

int rechazados(bd::Conexion &cn) {
    return cn
        .escalar("SELECT count(*) FROM envios_registros e JOIN registros_facturacion r "
                 "ON r.numero = e.numero AND r.huella = e.huella WHERE e.estado = 'rechazado'")
        .toInt();
}

QList<Registro> siguientes(bd::Conexion &cn, int maximo) {
    QSqlQuery q = consulta(
        cn, QString("SELECT numero FROM registros_facturacion r WHERE %1 ORDER BY numero LIMIT ?").arg(sin_respuesta),
        {maximo});
    QList<qint64> numeros;
    while (q.next())
        numeros << q.value(0).toLongLong();
    if (numeros.isEmpty())
        return {};
    // One read of the span; the answered records inside it are left out.
    const QSet<qint64> elegidos(numeros.begin(), numeros.end());
    QList<Registro> r;
    for (Registro &reg : lee_desde(cn, numeros.first() - 1, int(numeros.last() - numeros.first() + 1)))
        if (elegidos.contains(reg.numero))
            r.append(std::move(reg));
    return r;
}

QStringList ejercicios_anteriores(bd::Conexion &cn) {
    if (!cn.abierta())
        return {};
    const QString fichero = QFileInfo(cn.fichero()).canonicalFilePath();
    const auto es_esta = [&](const QString &ruta) {
        return cn.motor() == bd::Motor::PostgreSQL ? bd::esquema_para(ruta) == cn.esquema()
                                                   : QFileInfo(ruta + "brisoltgestion.mdb").canonicalFilePath() == fichero;
    };
    // …/Nombre/2026/ → …/Nombre and 2026
    const auto empresa = [](const QString &ruta) { return QFileInfo(QDir::cleanPath(ruta)).path(); };
    const auto anyo = [](const QString &ruta) { return QFileInfo(QDir::cleanPath(ruta)).fileName().toInt(); };
    QStringList rutas;
    QString esta;
    try {
        bd::Conexion indice;
        indice.open(cadena_indice());
        for (bd::Recordset rs("SELECT ruta FROM empresas", indice, bd::Cursor::SoloAvance); !rs.EOF_(); rs.MoveNext()) {
            const QString ruta = rs.texto("ruta");
            if (esta.isEmpty() && es_esta(ruta))
                esta = ruta;
            rutas << ruta;
        }
    } catch (const bd::ErrorBD &) {
        return {};   // without the index no other year is known; this year's records still go
    }
    if (esta.isEmpty())
        return {};
    rutas.removeIf(
        [&](const QString &r) { return empresa(r) != empresa(esta) || anyo(r) <= 0 || anyo(r) >= anyo(esta); });
    std::sort(rutas.begin(), rutas.end(), [&](const QString &a, const QString &b) { return anyo(a) < anyo(b); });
    QStringList cadenas;
    for (const QString &r : rutas)
        cadenas << cadena_empresa(r);
    return cadenas;
}

int pendientes_anteriores(bd::Conexion &cn) {
    int n = 0;
    for (const QString &cadena : ejercicios_anteriores(cn)) {
        try {
            bd::Conexion otra;
            otra.open(cadena);
            n += pendientes(otra);
        } catch (const bd::ErrorBD &) {
            // a year removed from disk, or from before the billing records
        }
    }
    return n;
}

QString como_corregir(const Registro &r, const Situacion &s) {
    if (s.estado != Estado::Rechazado && s.estado != Estado::AceptadoConErrores)
        return {};
    QString t = QString("La AEAT %1 este registro").arg(s.estado == Estado::Rechazado ? "rechazó" : "aceptó con errores");
    if (s.codigo)
        t += QString(" con el código %1").arg(s.codigo);
    t += s.descripcion.isEmpty() ? "." : QString(": «%1».").arg(s.descripcion);
    t += "\n\n";
    if (r.tipo == Tipo::Anulacion) {
        t += "Cómo corregirlo: revise la factura anulada (su número, su fecha y el NIF del emisor) y "
             "anúlela de nuevo; el nuevo registro de anulación se envía indicando que hubo un rechazo previo.";
    } else if (s.estado == Estado::Rechazado) {
        t += "Cómo corregirlo: corrija el dato que indica la AEAT (por ejemplo, el NIF o el nombre del "
             "cliente en su ficha) y pulse «Subsanar». Se genera un registro de alta corregido de la misma "
             "factura (subsanación, con rechazo previo) que se envía en el próximo envío. Si el error está en "
             "los importes o en la propia factura, emita una factura rectificativa.";
    } else {
        t += "Cómo corregirlo: la factura consta en la AEAT. Corrija el dato que indica y pulse «Subsanar» "
             "para enviar un registro de alta corregido (subsanación) de la misma factura.";
    }
    return t;
}

std::optional<Certificado> carga_certificado(const QString &fichero, const QString &clave, QString *error) {
    auto falla = [&](const QString &t) -> std::optional<Certificado> {
        if (error)
            *error = t;
        return std::nullopt;
    };
    if (fichero.isEmpty())
        return falla("No se ha elegido ningún certificado.");
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly))
        return falla(QString("No se puede abrir el fichero del certificado «%1».").arg(fichero));
    Certificado c;
    if (!QSslCertificate::importPkcs12(&f, &c.clave, &c.certificado, &c.cadena, clave.toUtf8()) || !c.valido())
        return falla(QString("No se puede abrir el certificado «%1»: la contraseña no es correcta o el fichero "
                             "no es un certificado PKCS#12 (.p12 o .pfx) con su clave privada.")
                         .arg(fichero));
    if (c.certificado.expiryDate() < QDateTime::currentDateTimeUtc())
        return falla(QString("El certificado «%1» caducó el %2.")
                         .arg(c.certificado.subjectDisplayName(), c.certificado.expiryDate().toLocalTime().toString("dd/MM/yyyy")));
    return c;
}

QUrl direccion(EntornoAeat e) {
    // Addresses of the VERI*FACTU port of the agency's web-service description.
    return QUrl(e == EntornoAeat::Produccion
                    ? "https://www1.agenciatributaria.gob.es/wlpl/TIKE-CONT/ws/SistemaFacturacion/VerifactuSOAP"
                    : "https://prewww1.aeat.es/wlpl/TIKE-CONT/ws/SistemaFacturacion/VerifactuSOAP");
}

// ---------------------------------------------------------------- Enviador

Enviador::Enviador(bd::Conexion &cn, const Destino &destino, QObject *padre)
    : QObject(padre), cn_(cn), destino_(destino), red_(new QNetworkAccessManager(this)) {
    temporizador_.setSingleShot(true);
    connect(&temporizador_, &QTimer::timeout, this, &Enviador::envia);
    connect(&revision_, &QTimer::timeout, this, &Enviador::envia);
    revision_.start(destino_.revision_ms);
}

Enviador::~Enviador() {
    if (respuesta_) {
        // An answer that never arrives changes nothing: its records stay waiting.
        respuesta_->disconnect(this);
        respuesta_->abort();
    }
}

void Enviador::fija_destino(const Destino &destino) {
    destino_ = destino;
    revision_.start(destino_.revision_ms);
}

void Enviador::fija_certificado(const std::optional<Certificado> &c) { certificado_ = c; }

void Enviador::programa(int ms) {
    proximo_ = QDateTime::currentDateTimeUtc().addMSecs(ms);
    temporizador_.start(ms);
}

int Enviador::en_cola() const {
    try {
        return pendientes(cn_) + pendientes_anteriores(cn_);
    } catch (const bd::ErrorBD &) {
        return 0;   // no company open (or one being compacted): nothing to send now
    }
}

void Enviador::envia() {
    if (enviando() || !certificado_ || !cn_.abierta())
        return;
    const QDateTime ahora = QDateTime::currentDateTimeUtc();
    if (proximo_.isValid() && ahora < proximo_) {
        // The agency's waiting time gives way only to a full batch; a failure's pause never does.
        if (pausa_ms_ > 0 || en_cola() < xml::maximo_por_envio) {
            temporizador_.start(int(std::max<qint64>(1, ahora.msecsTo(proximo_))));
            return;
        }
    }
    lanza();
}

void Enviador::lanza() {
    anterior_.reset();
    lote_.clear();
    try {
        // Chain order: the earlier years' waiting records first, oldest year first.
        for (const QString &cadena : ejercicios_anteriores(cn_)) {
            auto otra = std::make_unique<bd::Conexion>();
            try {
                otra->open(cadena);
                lote_ = siguientes(*otra, xml::maximo_por_envio);
            } catch (const bd::ErrorBD &) {
                continue;   // a year removed from disk, or from before the billing records
            }
            if (!lote_.isEmpty()) {
                anterior_ = std::move(otra);
                break;
            }
        }
        if (lote_.isEmpty())
            lote_ = siguientes(cn_, xml::maximo_por_envio);
    } catch (const bd::ErrorBD &e) {
        falla(e.descripcion());
        return;
    }
    if (lote_.isEmpty())
        return;
    // One request speaks for one taxpayer: the batch keeps the first record's issuer.
    const QString nif = lote_.first().factura().emisor;
    lote_.removeIf([&](const Registro &r) { return r.factura().emisor != nif; });
    xml::Obligado o{{}, nif};
    try {
        o.nombre = origen()
                       .escalar("SELECT nombre_emisor FROM registros_facturacion WHERE emisor = ? AND tipo = 'alta' "
                                "ORDER BY numero DESC LIMIT 1",
                                {nif})
                       .toString();
    } catch (const bd::ErrorBD &e) {
        falla(e.descripcion());
        return;
    }
    const QByteArray cuerpo = xml::peticion(o, lote_);
    const QString invalida = xml::valida_peticion(cuerpo);
    if (!invalida.isEmpty()) {
        falla("El envío no cumple el esquema de la AEAT y no se ha enviado: " + invalida);
        return;
    }

    QNetworkRequest peticion(destino_.url);
    peticion.setHeader(QNetworkRequest::ContentTypeHeader, "text/xml; charset=utf-8");
    peticion.setRawHeader("SOAPAction", "\"\"");
    peticion.setTransferTimeout(destino_.limite_ms);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificate(certificado_->certificado);
    ssl.setPrivateKey(certificado_->clave);
    if (!certificado_->cadena.isEmpty())
        ssl.setLocalCertificateChain(QList<QSslCertificate>{certificado_->certificado} + certificado_->cadena);
    if (!destino_.autoridades.isEmpty())
        ssl.addCaCertificates(destino_.autoridades);
    peticion.setSslConfiguration(ssl);
    base_lote_ = cn_.fichero();
    respuesta_ = red_->post(peticion, cuerpo);
    connect(respuesta_, &QNetworkReply::finished, this, &Enviador::terminado);
    Q_EMIT cambio();
}

void Enviador::falla(const QString &motivo) {
    error_ = motivo;
    pausa_ms_ = pausa_ms_ == 0 ? destino_.pausa_inicial_ms : std::min(pausa_ms_ * 2, destino_.pausa_maxima_ms);
    lote_.clear();
    anterior_.reset();
    programa(pausa_ms_);
    Q_EMIT cambio();
}

void Enviador::terminado() {
    QNetworkReply *r = respuesta_;
    respuesta_ = nullptr;
    r->deleteLater();
    if (!cn_.abierta() || cn_.fichero() != base_lote_) {
        // Another company was opened meanwhile: the answer belongs to records of the one
        // that was open. They stay waiting there; sent again, the agency answers that it
        // already holds them.
        lote_.clear();
        anterior_.reset();
        programa(0);
        return;
    }
    const QByteArray cuerpo = r->isOpen() ? r->readAll() : QByteArray();
    const int http = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const xml::Respuesta respuesta = xml::analiza_respuesta(cuerpo);
    if (r->error() != QNetworkReply::NoError || http != 200 || !respuesta.leida) {
        QString motivo;
        if (!respuesta.error.isEmpty() && http != 0)
            motivo = QString("La AEAT no ha aceptado el envío: %1").arg(respuesta.error);
        else if (r->error() == QNetworkReply::OperationCanceledError || r->error() == QNetworkReply::TimeoutError)
            motivo = "La AEAT no ha contestado a tiempo.";
        else if (r->error() != QNetworkReply::NoError)
            motivo = QString("No se ha podido conectar con la AEAT: %1").arg(r->errorString());
        else
            motivo = respuesta.error;
        falla(motivo);
        return;
    }

    // Each line answers one record of the batch: same invoice, same operation, first unanswered.
    QHash<Clave, QList<int>> por_clave;
    for (int i = 0; i < lote_.size(); ++i) {
        const IdFactura &f = lote_[i].factura();
        por_clave[Clave{f.emisor, f.num_serie, f.fecha, lote_[i].tipo}].append(i);
    }
    QList<std::optional<Situacion>> situaciones(lote_.size());
    const QDateTime momento = ahora();
    for (const xml::Linea &l : respuesta.lineas) {
        QList<int> &indices = por_clave[Clave{l.factura.emisor, l.factura.num_serie, l.factura.fecha, l.operacion}];
        if (indices.isEmpty())
            continue;
        const int i = indices.takeFirst();
        Situacion s;
        s.numero = lote_[i].numero;
        s.codigo = l.codigo;
        s.descripcion = l.descripcion;
        s.csv = respuesta.csv;
        s.momento = momento;
        if (l.estado == xml::EstadoRegistro::Correcto)
            s.estado = Estado::Aceptado;
        else if (l.estado == xml::EstadoRegistro::AceptadoConErrores)
            s.estado = Estado::AceptadoConErrores;
        // Already held by the agency (an earlier answer was lost on the way): it is in.
        else if (l.duplicado == "Correcta" || l.duplicado == "Anulada")
            s.estado = Estado::Aceptado;
        else if (l.duplicado == "AceptadaConErrores")
            s.estado = Estado::AceptadoConErrores;
        else
            s.estado = Estado::Rechazado;
        situaciones[i] = s;
    }
    if (respuesta.estado_envio == "Correcto")
        for (int i = 0; i < lote_.size(); ++i)
            if (!situaciones[i])
                situaciones[i] = Situacion{lote_[i].numero, Estado::Aceptado, 0, {}, respuesta.csv, momento};

    try {
        // Each answer lands with its record, in the database the batch was read from.
        bd::Conexion &destino = origen();
        bd::Transaccion t(destino);
        for (int i = 0; i < lote_.size(); ++i) {
            if (!situaciones[i])
                continue;
            const Situacion &s = *situaciones[i];
            // An upsert both engines read: the newer answer replaces the older one. An answer
            // without text or CSV stores them empty.
            consulta(destino, "INSERT INTO envios_registros (numero, huella, estado, codigo, descripcion, csv, momento) "
                          "VALUES (?,?,?,?,coalesce(?, ''),coalesce(?, ''),?) ON CONFLICT (numero) DO UPDATE SET huella = excluded.huella, "
                          "estado = excluded.estado, codigo = excluded.codigo, descripcion = excluded.descripcion, "
                          "csv = excluded.csv, momento = excluded.momento",
                     {s.numero, lote_[i].huella, clave_estado(s.estado), s.codigo, s.descripcion, s.csv,
                      s.momento.toString(Qt::ISODate)});
        }
        t.confirma();
    } catch (const bd::ErrorBD &e) {
        falla(e.descripcion());
        return;
    }
    ++enviados_;
    error_.clear();
    pausa_ms_ = 0;
    lote_.clear();
    anterior_.reset();
    const int espera_s = respuesta.tiempo_espera >= 0 ? respuesta.tiempo_espera : destino_.espera_defecto_s;
    programa(espera_s * 1000);
    // A full batch waiting goes at once; the waiting time holds for the rest.
    if (espera_s > 0 && en_cola() >= xml::maximo_por_envio)
        temporizador_.start(0);
    Q_EMIT cambio();
}

// ---------------------------------------------------------------- subsanación

Registro subsana(bd::Conexion &cn, const Registro &rechazado) {
    if (rechazado.tipo != Tipo::Alta)
        throw ErrorRegistro("Solo se subsana un registro de alta; una anulación se repite anulando de nuevo.");
    DatosAlta d = rechazado.alta;
    d.subsanacion = true;
    d.rechazo_previo = "S";
    if (d.idfactura > 0 && !d.destinatarios.isEmpty() && !d.destinatarios.first().nif.isEmpty()) {
        QSqlQuery q = consulta(cn, "SELECT g.Nombre, g.NIF FROM emision_facturas f JOIN generales g "
                                   "ON g.Codgeneral = f.codgeneral WHERE f.idfactura = ?",
                               {d.idfactura});
        if (q.next()) {
            Destinatario &dest = d.destinatarios.first();
            dest.nombre = q.value(0).toString().trimmed().left(120);
            dest.nif = q.value(1).toString().trimmed().toUpper();
        }
    }
    bd::Transaccion t(cn);
    const std::optional<Registro> r = registra_alta(cn, d);
    if (!r)
        throw ErrorRegistro("El modo VERI*FACTU de la empresa está desactivado.");
    t.confirma();
    return *r;
}

// ---------------------------------------------------------------- the program's sender

namespace {
QString &clave_memoria() {
    static QString c;
    return c;
}
} // namespace

QString fichero_certificado() { return ajustes::valor("verifactu/certificado"); }

void fija_fichero_certificado(const QString &fichero) { ajustes::fija("verifactu/certificado", fichero); }

QString clave_de_sesion() { return clave_memoria(); }

void fija_clave_de_sesion(const QString &clave) { clave_memoria() = clave; }

namespace {
// Runs a job of the system's secret store and waits for it: the store answers in a moment,
// or at once when the desktop has none; one that never answers is given up after 5 s.
bool ejecuta_llavero(QKeychain::Job &job) {
    QEventLoop bucle;
    bool terminado = false;
    QObject::connect(&job, &QKeychain::Job::finished, &bucle, [&] {
        terminado = true;
        bucle.quit();
    });
    job.setAutoDelete(false);
    job.setKey(fichero_certificado());
    job.start();
    if (!terminado) {
        QTimer::singleShot(5000, &bucle, &QEventLoop::quit);
        bucle.exec();
    }
    return terminado && job.error() == QKeychain::NoError;
}
const QString servicio_llavero = QStringLiteral("Tornavel: certificado para la AEAT");
} // namespace

bool guarda_clave_en_llavero(const QString &clave) {
    QKeychain::WritePasswordJob job(servicio_llavero);
    job.setTextData(clave);
    return ejecuta_llavero(job);
}

QString clave_del_llavero() {
    QKeychain::ReadPasswordJob job(servicio_llavero);
    return ejecuta_llavero(job) ? job.textData() : QString();
}

Enviador &enviador() {
    static Enviador *e = [] {
        Destino d;
        d.url = direccion(entorno());
        auto *nuevo = new Enviador(conexion, d, QCoreApplication::instance());
        if (!fichero_certificado().isEmpty() && clave_de_sesion().isEmpty())
            fija_clave_de_sesion(clave_del_llavero());
        if (!fichero_certificado().isEmpty() && !clave_de_sesion().isEmpty())
            nuevo->fija_certificado(carga_certificado(fichero_certificado(), clave_de_sesion(), nullptr));
        return nuevo;
    }();
    return *e;
}

void avisa() { enviador().envia(); }

} // namespace registros::envio
