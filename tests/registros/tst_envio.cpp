// Sending the billing records to a stand-in of the tax agency's service: the XML against
// the agency's schemas, batches of at most 1,000 in chain order, the waiting time, a
// rejected record and its correction, the service down and back, the certificate.

#include "comun/entorno.h"
#include "comun/servicio_aeat.h"

#include "app/arranque.h"
#include "companies/frmcierre.h"
#include "data/declaraciones.h"
#include "registros/envio.h"
#include "registros/envio_aviso.h"
#include "registros/xml_aeat.h"

#include <QLabel>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QNetworkReply>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace registros;

namespace {

const QString nif_empresa = "B12345674";

// Writes the altas as the invoicing does: one transaction each.
QList<Registro> emite(const QStringList &numeros, const QString &nif_cliente = "12345678Z") {
    QList<Registro> r;
    bd::Transaccion t(conexion);
    for (const QString &n : numeros)
        r << *registra_alta(conexion, alta_de_prueba(n, nif_cliente));
    t.confirma();
    return r;
}

QStringList serie(const QString &prefijo, int cuantos) {
    QStringList r;
    for (int i = 1; i <= cuantos; ++i)
        r << QString("%1/%2").arg(prefijo).arg(i, 5, 10, QChar('0'));
    return r;
}

} // namespace

class tst_envio : public QObject {
    Q_OBJECT

    std::unique_ptr<ServicioAeat> servicio;
    std::unique_ptr<Entorno> entorno;

    envio::Destino destino() const {
        envio::Destino d;
        d.url = servicio->url();
        d.autoridades = servicio->autoridad();
        d.pausa_inicial_ms = 100;
        d.pausa_maxima_ms = 400;
        d.limite_ms = 3000;
        d.revision_ms = 60000;
        return d;
    }
    envio::Certificado certificado() const {
        QString error;
        auto c = envio::carga_certificado(servicio->certificado_cliente(), ServicioAeat::clave_certificado(), &error);
        if (!c)
            qFatal("%s", qPrintable(error));
        return *c;
    }
    // Records the service got whose number starts with the prefix.
    QList<QJsonObject> recibidos(const QString &prefijo) const {
        QList<QJsonObject> r;
        for (const QJsonObject &o : servicio->recibidos())
            if (o["num_serie"].toString().startsWith(prefijo + "/"))
                r << o;
        return r;
    }

private Q_SLOTS:
    void initTestCase() { servicio = std::make_unique<ServicioAeat>(); }
    void cleanupTestCase() { servicio.reset(); }
    void init() {
        entorno = std::make_unique<Entorno>();
        entorno->crea_empresa("PRUEBAS");
        servicio->control({{"espera", 1}});
    }
    void cleanup() { entorno.reset(); }

    void peticion_valida_data() {
        QTest::addColumn<int>("caso");
        QTest::newRow("alta a un cliente español") << 0;
        QTest::newRow("alta a un cliente extranjero") << 1;
        QTest::newRow("rectificativa por sustitución") << 2;
        QTest::newRow("anulación") << 3;
        QTest::newRow("subsanación tras rechazo") << 4;
        QTest::newRow("simplificada sin destinatario, exenta") << 5;
    }
    void peticion_valida() {
        QFETCH(int, caso);
        const Registro primera = emite({"V/1"}).first();
        DatosAlta d = alta_de_prueba("V/2");
        Registro r;
        bd::Transaccion t(conexion);
        switch (caso) {
        case 0: r = *registra_alta(conexion, d); break;
        case 1:
            d.destinatarios = {Destinatario{"CLIENT SARL", {}, "FR", "02", "FR12345678901"}};
            r = *registra_alta(conexion, d);
            break;
        case 2:
            d.tipo_factura = "R1";
            d.tipo_rectificativa = "S";
            d.rectificadas = {primera.alta.id};
            d.base_rectificada = Importe::centimos(10000);
            d.cuota_rectificada = Importe::centimos(2100);
            r = *registra_alta(conexion, d);
            break;
        case 3: {
            DatosAnulacion a;
            a.id = primera.alta.id;
            a.motivo = "Emitida por error";
            r = *registra_anulacion(conexion, a);
            break;
        }
        case 4: {
            DatosAlta s = primera.alta;
            s.subsanacion = true;
            s.rechazo_previo = "S";
            r = *registra_alta(conexion, s);
            break;
        }
        case 5:
            d.tipo_factura = "F2";
            d.destinatarios.clear();
            d.desglose.first().exenta = "E1";
            d.desglose.first().calificacion.clear();
            d.desglose.first().tipo.reset();
            d.desglose.first().cuota.reset();
            d.cuota_total = Importe();
            d.importe_total = Importe::centimos(10000);
            r = *registra_alta(conexion, d);
            break;
        }
        t.confirma();
        const QByteArray soap = xml::peticion({"EMPRESA DE PRUEBAS SL", nif_empresa}, {primera, r});
        QCOMPARE(xml::valida_peticion(soap), QString());
        // The text goes escaped and the chain link names the previous record.
        QVERIFY(soap.contains("CLIENTE &amp; HIJOS SA") || caso == 1 || caso == 5);
        QVERIFY(soap.contains("<sum1:Huella>" + primera.huella.toUtf8() + "</sum1:Huella>"));
    }

    // The check is real: a request that breaks the schema is refused before it leaves.
    void peticion_invalida_rechazada() {
        Registro r = emite({"I/1"}).first();
        r.alta.id.emisor = "B1234567";   // eight characters: NIFType wants nine
        QVERIFY(!xml::valida_peticion(xml::peticion({"EMPRESA DE PRUEBAS SL", nif_empresa}, {r})).isEmpty());
        QList<Registro> demasiados(1001, emite({"I/2"}).first());
        QVERIFY(xml::valida_peticion(xml::peticion({"EMPRESA DE PRUEBAS SL", nif_empresa}, demasiados))
                    .contains("RegistroFactura"));
    }

    void respuesta_con_fallo_soap() {
        const xml::Respuesta r = xml::analiza_respuesta(
            "<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\"><env:Body><env:Fault>"
            "<faultcode>env:Client</faultcode><faultstring>Codigo[4102].El XML no cumple el esquema.</faultstring>"
            "</env:Fault></env:Body></env:Envelope>");
        QVERIFY(!r.leida);
        QCOMPARE(r.error, QString("Codigo[4102].El XML no cumple el esquema."));
        QVERIFY(!xml::analiza_respuesta("<html>503</html>").leida);
    }

    void lotes_de_mil_en_orden_de_cadena_data() {
        QTest::addColumn<int>("registros");
        QTest::addColumn<QList<int>>("lotes");
        QTest::newRow("1000") << 1000 << QList<int>{1000};
        QTest::newRow("1001") << 1001 << QList<int>{1000, 1};
    }
    void lotes_de_mil_en_orden_de_cadena() {
        QFETCH(int, registros);
        QFETCH(QList<int>, lotes);
        const QString prefijo = QString("L%1").arg(registros);
        const QList<Registro> emitidos = emite(serie(prefijo, registros));
        const int antes = servicio->peticiones().size();
        envio::Enviador e(conexion, destino());
        e.fija_certificado(certificado());
        QCOMPARE(envio::pendientes(conexion), registros);
        e.envia();
        QTRY_COMPARE_WITH_TIMEOUT(envio::pendientes(conexion), 0, 30000);
        QList<int> vistos;
        const QList<QJsonObject> peticiones = servicio->peticiones().mid(antes);
        for (const QJsonObject &p : peticiones) {
            QVERIFY2(p["valida"].toBool(), qPrintable(p["errores"].toString()));
            vistos << p["registros"].toInt();
        }
        QCOMPARE(vistos, lotes);
        // The second sending waited the time the first answer set.
        if (peticiones.size() > 1)
            QVERIFY(peticiones[1]["momento"].toDouble() - peticiones[0]["momento"].toDouble() >= 0.95);
        const QList<QJsonObject> llegados = recibidos(prefijo);
        QCOMPARE(llegados.size(), registros);
        for (int i = 0; i < registros; ++i)
            QCOMPARE(llegados[i]["huella"].toString(), emitidos[i].huella);
        const envio::Situacion s = envio::situacion(conexion, emitidos.last());
        QCOMPARE(s.estado, envio::Estado::Aceptado);
        QVERIFY(s.csv.startsWith("A-PRUEBA"));
    }

    void espera_entre_envios() {
        servicio->control({{"espera", 2}});
        envio::Enviador e(conexion, destino());
        e.fija_certificado(certificado());
        emite({"E/1"});
        e.envia();
        QTRY_COMPARE_WITH_TIMEOUT(envio::pendientes(conexion), 0, 10000);
        const int antes = servicio->peticiones().size();
        const QList<Registro> segundo = emite({"E/2"});
        e.envia();   // asked at once, it goes when the two seconds are over
        QTest::qWait(500);
        QCOMPARE(servicio->peticiones().size(), antes);
        QCOMPARE(envio::situacion(conexion, segundo.first()).estado, envio::Estado::Pendiente);
        QVERIFY(e.proximo().isValid());
        QTRY_COMPARE_WITH_TIMEOUT(envio::pendientes(conexion), 0, 10000);
        const QList<QJsonObject> p = servicio->peticiones();
        QVERIFY(p.last()["momento"].toDouble() - p[antes - 1]["momento"].toDouble() >= 1.95);
    }

    void rechazo_y_subsanacion() {
        servicio->control({{"espera", 0}, {"rechaza_nif", QJsonArray{"00000000T"}}, {"errores_nif", QJsonArray{"11111111H"}}});
        envio::Enviador e(conexion, destino());
        e.fija_certificado(certificado());
        const Registro bueno = emite({"R/1"}).first();
        const Registro malo = emite({"R/2"}, "00000000T").first();
        const Registro dudoso = emite({"R/3"}, "11111111H").first();
        e.envia();
        QTRY_COMPARE_WITH_TIMEOUT(envio::pendientes(conexion), 0, 10000);
        QCOMPARE(envio::situacion(conexion, bueno).estado, envio::Estado::Aceptado);
        QCOMPARE(envio::situacion(conexion, dudoso).estado, envio::Estado::AceptadoConErrores);
        const envio::Situacion s = envio::situacion(conexion, malo);
        QCOMPARE(s.estado, envio::Estado::Rechazado);
        QCOMPARE(s.codigo, 1110);
        QCOMPARE(s.descripcion, QString("El NIF no está identificado en el censo de la AEAT."));
        QCOMPARE(envio::rechazados(conexion), 1);
        const QString ayuda = envio::como_corregir(malo, s);
        QVERIFY(ayuda.contains("1110"));
        QVERIFY(ayuda.contains("Subsanar"));

        // The corrected alta of the same invoice goes as a subsanación and is accepted.
        DatosAlta corregida = malo.alta;
        corregida.destinatarios.first().nif = "12345678Z";
        corregida.subsanacion = true;
        corregida.rechazo_previo = "S";
        bd::Transaccion t(conexion);
        const Registro subsanacion = *registra_alta(conexion, corregida);
        t.confirma();
        QCOMPARE(envio::pendientes(conexion), 1);
        QTRY_VERIFY_WITH_TIMEOUT((e.envia(), envio::pendientes(conexion) == 0), 10000);
        QCOMPARE(envio::situacion(conexion, subsanacion).estado, envio::Estado::Aceptado);
        QCOMPARE(envio::rechazados(conexion), 1);   // the rejected record keeps its answer
        const QList<QJsonObject> r2 = recibidos("R");
        QCOMPARE(r2.size(), 4);
        QVERIFY(r2.last()["subsanacion"].toBool());
    }

    void servicio_caido_y_de_vuelta() {
        envio::Enviador e(conexion, destino());
        e.fija_certificado(certificado());
        servicio->para();
        emite(serie("C", 3));
        QSignalSpy cambios(&e, &envio::Enviador::cambio);
        e.envia();
        QTRY_VERIFY_WITH_TIMEOUT(!e.ultimo_error().isEmpty(), 10000);
        QVERIFY2(e.ultimo_error().startsWith("No se ha podido conectar con la AEAT"), qPrintable(e.ultimo_error()));
        QCOMPARE(envio::pendientes(conexion), 3);
        emite(serie("D", 2));   // issued while the service is down
        QTest::qWait(600);      // several retries, each a longer pause
        QCOMPARE(envio::pendientes(conexion), 5);
        servicio->arranca();
        QTRY_COMPARE_WITH_TIMEOUT(envio::pendientes(conexion), 0, 10000);
        QVERIFY(e.ultimo_error().isEmpty());
        QCOMPARE(recibidos("C").size(), 3);
        QCOMPARE(recibidos("D").size(), 2);
    }

    void error_del_servidor_y_respuesta_lenta() {
        envio::Enviador e(conexion, destino());
        e.fija_certificado(certificado());
        const Registro r = emite({"S/1"}).first();
        servicio->control({{"espera", 0}, {"fallo", 500}});
        e.envia();
        QTRY_VERIFY_WITH_TIMEOUT(!e.ultimo_error().isEmpty(), 10000);
        QVERIFY2(e.ultimo_error().contains("Error interno del servidor"), qPrintable(e.ultimo_error()));
        QCOMPARE(envio::situacion(conexion, r).estado, envio::Estado::Pendiente);
        // Too slow: the sender gives up; the service did take the record, so the next
        // sending meets a duplicate, which the agency already holds as accepted.
        servicio->control({{"espera", 0}, {"retraso", 3.5}});
        QTRY_VERIFY_WITH_TIMEOUT(e.ultimo_error() == "La AEAT no ha contestado a tiempo.", 15000);
        QCOMPARE(envio::situacion(conexion, r).estado, envio::Estado::Pendiente);
        servicio->control({{"espera", 0}});
        QTRY_COMPARE_WITH_TIMEOUT(envio::situacion(conexion, r).estado, envio::Estado::Aceptado, 15000);
    }

    void sin_certificado_se_acumulan() {
        envio::Enviador e(conexion, destino());
        // a slow answer left by the test before may still be counted by the service: start once it is quiet
        int antes = -1;
        for (int i = 0; i < 8 && antes != servicio->peticiones().size(); ++i) {
            antes = servicio->peticiones().size();
            QTest::qWait(1000);
        }
        emite(serie("N", 2));
        e.envia();
        QTest::qWait(300);
        QCOMPARE(servicio->peticiones().size(), antes);
        QCOMPARE(envio::pendientes(conexion), 2);
        // With the company closed (compaction, switching) the sender just waits.
        e.fija_certificado(certificado());
        const QString cadena = conexion.cadena();
        conexion.close();
        e.envia();
        QTest::qWait(300);
        QCOMPARE(servicio->peticiones().size(), antes);
        conexion.open(cadena);
        e.envia();
        QTRY_COMPARE_WITH_TIMEOUT(envio::pendientes(conexion), 0, 10000);
    }

    // Records of a closed year that were never sent stay in its database. With the new year
    // open they go first, in chain order, the main window's note counts them, and each answer
    // is stored with its own record, even where both years have a record of the same number.
    void registros_del_ejercicio_cerrado() {
        const QList<Registro> viejos = emite({"C/1", "C/2", "C/3"});
        const QString ruta_vieja = ruta_empresa;
        conexion.close();
        {
            frmcierre f;
            QTest::mouseClick(f.cmdaceptar, Qt::LeftButton);
            QCOMPARE(entorno->textos().size(), 1);
            QVERIFY(entorno->textos().first().startsWith("Quedan 3 registros de facturación del ejercicio 2026"));
        }
        {
            bd::Conexion indice;
            indice.open(cadena_indice());
            indice.execute("update empresas set abierta = false");
            indice.execute("update empresas set abierta = true where ejercicio = '2027'");
            QVERIFY(!abre_empresa_abierta(indice).isEmpty());
        }
        QCOMPARE(ruta_empresa, entorno->carpeta() + "PRUEBAS/2027/");
        const QList<Registro> nuevos = emite({"N/1", "N/2"});
        // a company file numbers the new year's records from 1 again (the server goes on)
        if (!Entorno::en_servidor())
            QCOMPARE(nuevos.first().numero, viejos.first().numero);
        QCOMPARE(nuevos.first().anterior.huella, viejos.last().huella);
        QCOMPARE(envio::pendientes(conexion), 2);
        QCOMPARE(envio::pendientes_anteriores(conexion), 3);
        {
            QMainWindow ventana;
            AvisoEnvio aviso(&ventana);
            aviso.actualiza();
            QCOMPARE(aviso.etiqueta()->text(),
                     QString("5 registros de facturación pendientes de enviar a la AEAT (de ejercicios anteriores: 3) "
                             "(falta el certificado: Herramientas › Envío a la AEAT)."));
        }

        const int antes = servicio->recibidos().size();
        envio::Enviador e(conexion, destino());
        e.fija_certificado(certificado());
        e.envia();
        QTRY_COMPARE_WITH_TIMEOUT(envio::pendientes(conexion) + envio::pendientes_anteriores(conexion), 0, 20000);
        QStringList enviadas, esperadas;
        for (const QJsonObject &o : servicio->recibidos().mid(antes))
            enviadas << o["huella"].toString();
        for (const Registro &r : viejos + nuevos)
            esperadas << r.huella;
        QCOMPARE(enviadas, esperadas);

        bd::Conexion vieja;
        vieja.open(cadena_empresa(ruta_vieja));
        for (const Registro &r : viejos)
            QCOMPARE(envio::situacion(vieja, r).estado, envio::Estado::Aceptado);
        for (const Registro &r : nuevos)
            QCOMPARE(envio::situacion(conexion, r).estado, envio::Estado::Aceptado);
        QCOMPARE(vieja.escalar("select count(*) from envios_registros").toInt(), 3);
        QCOMPARE(conexion.escalar("select count(*) from envios_registros").toInt(), 2);
    }

    void certificado_y_clave() {
        QString error;
        QVERIFY(!envio::carga_certificado(servicio->certificado_cliente(), "equivocada", &error));
        QCOMPARE(error, QString("No se puede abrir el certificado «%1»: la contraseña no es correcta o el fichero "
                                "no es un certificado PKCS#12 (.p12 o .pfx) con su clave privada.")
                            .arg(servicio->certificado_cliente()));
        QVERIFY(!envio::carga_certificado(servicio->carpeta() + "/no_existe.p12", "x", &error));
        QVERIFY(error.startsWith("No se puede abrir el fichero del certificado"));
        QVERIFY(envio::carga_certificado(servicio->certificado_ajeno(), ServicioAeat::clave_certificado(), &error));
    }

    // The service refuses a connection without a certificate of its CA.
    void servicio_exige_certificado() {
        for (const bool ajeno : {false, true}) {
            QNetworkAccessManager red;
            QNetworkRequest p(servicio->url());
            QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
            ssl.addCaCertificates(servicio->autoridad());
            if (ajeno) {
                const auto c = envio::carga_certificado(servicio->certificado_ajeno(), ServicioAeat::clave_certificado(), nullptr);
                ssl.setLocalCertificate(c->certificado);
                ssl.setPrivateKey(c->clave);
            }
            p.setSslConfiguration(ssl);
            p.setTransferTimeout(5000);
            std::unique_ptr<QNetworkReply> r(red.post(p, QByteArray("<x/>")));
            QTRY_VERIFY_WITH_TIMEOUT(r->isFinished(), 10000);
            QVERIFY(r->error() != QNetworkReply::NoError);
            QCOMPARE(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 0);
        }
    }
};

QTEST_MAIN(tst_envio)
#include "tst_envio.moc"
