// Billing records: the agency's fingerprint examples, a long chain checked by a computation
// of the test's own from the stored columns, the append-only table, the refusals, the
// company's mode, the chain across a year opening and the integrity check.
#include "comun/entorno.h"
#include "comun/registros_prueba.h"
#include "companies/frmcierre.h"
#include "data/declaraciones.h"
#include "registros/registro.h"
#include "registros/sistema.h"

#include <QCryptographicHash>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimeZone>
#include <QtTest>

using namespace registros;

namespace {

const QString kNif = "B12345678";

DatosAnulacion anulacion(const DatosAlta &a) {
    DatosAnulacion n;
    n.idfactura = a.idfactura;
    n.id = a.id;
    n.motivo = "Error en el cliente";
    return n;
}

// The agency's published field list, joined and hashed here without the code under test.
QString huella_independiente(const QSqlQuery &q) {
    const auto t = [&](const char *c) { return q.value(c).toString(); };
    QString texto;
    if (t("tipo") == "alta")
        texto = "IDEmisorFactura=" + t("emisor") + "&NumSerieFactura=" + t("num_serie") +
                "&FechaExpedicionFactura=" + t("fecha_expedicion") + "&TipoFactura=" + t("tipo_factura") +
                "&CuotaTotal=" + t("cuota_total") + "&ImporteTotal=" + t("importe_total") + "&Huella=" +
                t("anterior_huella") + "&FechaHoraHusoGenRegistro=" + t("generado");
    else
        texto = "IDEmisorFacturaAnulada=" + t("emisor") + "&NumSerieFacturaAnulada=" + t("num_serie") +
                "&FechaExpedicionFacturaAnulada=" + t("fecha_expedicion") + "&Huella=" + t("anterior_huella") +
                "&FechaHoraHusoGenRegistro=" + t("generado");
    return QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha256).toHex().toUpper();
}

} // namespace

class tst_registros : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void huella_de_la_aeat_data();
    void huella_de_la_aeat();
    void formatos();
    void cadena_de_mil_registros();
    void registro_se_lee_como_se_escribio();
    void tabla_solo_admite_altas_data();
    void tabla_solo_admite_altas();
    void rechazos();
    void modo_verifactu_solo_se_apaga_sin_registros();
    void cadena_sigue_en_el_ejercicio_siguiente();
    void comprobacion_encuentra_el_registro_roto_data();
    void comprobacion_encuentra_el_registro_roto();
};

void tst_registros::huella_de_la_aeat_data() {
    QTest::addColumn<bool>("es_alta");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("anterior");
    QTest::addColumn<QString>("momento");
    QTest::addColumn<QString>("esperada");
    QTest::newRow("primera alta") << true << "12345678/G33" << "" << "2024-01-01T19:20:30+01:00"
                                  << "3C464DAF61ACB827C65FDA19F352A4E3BDC2C640E9E9FC4CC058073F38F12F60";
    QTest::newRow("alta encadenada") << true << "12345679/G34"
                                     << "3C464DAF61ACB827C65FDA19F352A4E3BDC2C640E9E9FC4CC058073F38F12F60"
                                     << "2024-01-01T19:20:35+01:00"
                                     << "F7B94CFD8924EDFF273501B01EE5153E4CE8F259766F88CF6ACB8935802A2B97";
    QTest::newRow("anulación") << false << "12345679/G34"
                               << "F7B94CFD8924EDFF273501B01EE5153E4CE8F259766F88CF6ACB8935802A2B97"
                               << "2024-01-01T19:20:40+01:00"
                               << "177547C0D57AC74748561D054A9CEC14B4C4EA23D1BEFD6F2E69E3A388F90C68";
}

void tst_registros::huella_de_la_aeat() {
    QFETCH(bool, es_alta);
    QFETCH(QString, numero);
    QFETCH(QString, anterior);
    QFETCH(QString, momento);
    QFETCH(QString, esperada);
    Registro r;
    const IdFactura id{"89890001K", numero, QDate(2024, 1, 1)};
    r.tipo = es_alta ? Tipo::Alta : Tipo::Anulacion;
    r.alta.id = id;
    r.alta.tipo_factura = "F1";
    r.alta.cuota_total = Importe::centimos(1235);
    r.alta.importe_total = Importe::centimos(12345);
    r.anulacion.id = id;
    r.anterior.huella = anterior;
    r.generado = QDateTime::fromString(momento, Qt::ISODate);
    QCOMPARE(fecha_hora_huso(r.generado), momento);
    QCOMPARE(calcula_huella(r), esperada);
}

void tst_registros::formatos() {
    QCOMPARE(importe_aeat(Importe::centimos(12345)), QString("123.45"));
    QCOMPARE(importe_aeat(Importe::centimos(-310)), QString("-3.10"));
    QCOMPARE(importe_aeat(Importe::centimos(5)), QString("0.05"));
    QCOMPARE(fecha_aeat(QDate(2027, 2, 3)), QString("03-02-2027"));
    // summer and winter time of Madrid
    const QTimeZone madrid("Europe/Madrid");
    QCOMPARE(fecha_hora_huso(QDateTime(QDate(2027, 7, 1), QTime(10, 0), madrid)), QString("2027-07-01T10:00:00+02:00"));
    QCOMPARE(fecha_hora_huso(QDateTime(QDate(2027, 1, 1), QTime(10, 0), madrid)), QString("2027-01-01T10:00:00+01:00"));
    QCOMPARE(ahora().timeZone(), madrid);
}

void tst_registros::cadena_de_mil_registros() {
    Entorno e;
    e.crea_empresa("Acme");
    // a savepoint per invoice, as a save makes it, inside one transaction per hundred
    for (int lote = 0; lote < 10; ++lote) {
        bd::Transaccion t(conexion);
        for (int i = lote * 100 + 1; i <= lote * 100 + 100; ++i) {
            bd::Transaccion guardado(conexion);
            const DatosAlta a = alta_de_prueba(i, Importe::centimos(1000 + i));
            QVERIFY(registra_alta(conexion, a));
            if (i % 100 == 0)  // an annulment now and then
                QVERIFY(registra_anulacion(conexion, anulacion(a)));
            guardado.confirma();
        }
        t.confirma();
    }
    QSqlQuery q(conexion.db());
    QVERIFY(q.exec("SELECT * FROM registros_facturacion ORDER BY numero"));
    int n = 0;
    QString anterior;
    while (q.next()) {
        ++n;
        QCOMPARE(q.value("anterior_huella").toString(), anterior);
        const QString huella = huella_independiente(q);
        QCOMPARE(q.value("huella").toString(), huella);
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+]0[12]:00$")
                    .match(q.value("generado").toString())
                    .hasMatch());
        anterior = huella;
    }
    QCOMPARE(n, 1010);
    QCOMPARE(cuenta(conexion), 1010);
    QCOMPARE(ultimo(conexion, kNif)->huella, anterior);
    const Comprobacion c = comprueba_cadena(conexion);
    QVERIFY2(c.integra(), qPrintable(c.texto()));
    QCOMPARE(c.registros, 1010);
    QVERIFY(c.texto().contains("Cadena íntegra"));
}

void tst_registros::registro_se_lee_como_se_escribio() {
    Entorno e;
    e.crea_empresa("Acme");
    DatosAlta a = alta_de_prueba(7);
    a.tipo_factura = "R1";
    a.tipo_rectificativa = "S";
    a.rectificadas = {{kNif, "A-3", QDate(2026, 2, 1)}, {kNif, "A-4", QDate(2026, 2, 2)}};
    a.base_rectificada = Importe::centimos(5000);
    a.cuota_rectificada = Importe::centimos(1050);
    a.fecha_operacion = QDate(2026, 2, 28);
    a.destinatarios.append({"Client SARL", {}, "FR", "02", "FR12345678901"});
    Detalle exenta;
    exenta.calificacion.clear();
    exenta.exenta = "E1";
    exenta.base = Importe::centimos(-250);
    a.desglose.append(exenta);
    a.cuota_total = a.desglose[0].cuota.value();
    a.importe_total = a.desglose[0].base + a.desglose[0].cuota.value() + exenta.base;
    const Registro escrito = registra_en_transaccion(a).value();
    QVERIFY(escrito.anterior.primero());
    QCOMPARE(escrito.sistema, sistema());
    QCOMPARE(escrito.sistema.nombre, QString("Tornavel"));

    const Registro leido = lee(conexion, escrito.numero).value();
    QCOMPARE(leido.alta, a);
    QCOMPARE(leido.sistema, escrito.sistema);
    QCOMPARE(fecha_hora_huso(leido.generado), fecha_hora_huso(escrito.generado));
    QCOMPARE(leido.huella, escrito.huella);
    QCOMPARE(calcula_huella(leido), leido.huella);
    QVERIFY(tiene_registro(conexion, 7));
    QVERIFY(tiene_registro(conexion, a.id));
    QVERIFY(!tiene_registro(conexion, 8));

    bd::Transaccion t(conexion);
    const Registro anulado = registra_anulacion(conexion, anulacion(a)).value();
    t.confirma();
    QCOMPARE(anulado.anterior.huella, escrito.huella);
    QCOMPARE(anulado.anterior.factura, a.id);
    QCOMPARE(lee(conexion, anulado.numero)->anulacion, anulacion(a));
    QVERIFY(anulada(conexion, a.id));
    QCOMPARE(de_factura(conexion, 7).size(), 2);
}

void tst_registros::tabla_solo_admite_altas_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("modificar") << "UPDATE registros_facturacion SET importe_total = '1.00'";
    QTest::newRow("borrar") << "DELETE FROM registros_facturacion";
    QTest::newRow("modificar desglose") << "UPDATE registros_desglose SET base = '0.00'";
    QTest::newRow("borrar desglose") << "DELETE FROM registros_desglose";
    QTest::newRow("borrar destinatario") << "DELETE FROM registros_destinatarios";
    QTest::newRow("modificar referencia") << "UPDATE registros_referencias SET num_serie = 'X'";
    QTest::newRow("borrar cadena previa") << "DELETE FROM registros_cadena_previa";
    QTest::newRow("sustituir") << "INSERT OR REPLACE INTO registros_facturacion SELECT * FROM registros_facturacion";
    if (Entorno::en_servidor())
        QTest::newRow("vaciar") << "TRUNCATE registros_desglose";
}

void tst_registros::tabla_solo_admite_altas() {
    QFETCH(QString, sql);
    // The server has no replacing insert: there the primary key refuses the copy.
    const bool copia = Entorno::en_servidor() && sql.startsWith("INSERT OR REPLACE");
    if (copia)
        sql.replace("INSERT OR REPLACE", "INSERT");
    Entorno e;
    e.crea_empresa("Acme");
    DatosAlta a = alta_de_prueba(1);
    a.rectificadas = {{kNif, "A-0", QDate(2026, 1, 1)}};
    registra_en_transaccion(a);
    conexion.execute("INSERT INTO registros_cadena_previa VALUES ('X', 'A-1', '01-01-2025', 'AB')");
    const QString antes = ultimo(conexion, kNif)->huella;
    try {
        conexion.ejecuta_guion(sql);
        QFAIL("the statement went through");
    } catch (const bd::ErrorBD &err) {
        QVERIFY2(copia ? err.numero() == bd::ErrorConcurrencia : err.descripcion().contains("no se pueden"),
                 qPrintable(err.descripcion()));
    }
    QCOMPARE(ultimo(conexion, kNif)->huella, antes);
    QCOMPARE(lee(conexion, 1)->alta, a);
    QVERIFY(comprueba_cadena(conexion).integra());
}

void tst_registros::rechazos() {
    Entorno e;
    e.crea_empresa("Acme");
    const DatosAlta a = alta_de_prueba(1);
    registra_en_transaccion(a);
    const auto rechaza = [&](auto &&accion, const QString &texto) {
        bd::Transaccion t(conexion);
        try {
            accion();
            QFAIL("not refused");
        } catch (const ErrorRegistro &err) {
            QVERIFY2(err.descripcion().contains(texto), qPrintable(err.descripcion()));
        }
    };
    rechaza([&] { registra_alta(conexion, a); }, "ya está registrada");
    DatosAlta otra = alta_de_prueba(2);
    otra.subsanacion = true;
    rechaza([&] { registra_alta(conexion, otra); }, "no tiene un registro de alta que subsanar");
    rechaza([&] { registra_anulacion(conexion, anulacion(alta_de_prueba(3))); }, "no tiene registro de alta");
    DatosAlta sin_desglose = alta_de_prueba(4);
    sin_desglose.desglose.clear();
    rechaza([&] { registra_alta(conexion, sin_desglose); }, "desglose");
    DatosAlta sin_nif = alta_de_prueba(5);
    sin_nif.id.emisor.clear();
    rechaza([&] { registra_alta(conexion, sin_nif); }, "NIF");
    QCOMPARE(cuenta(conexion), 1);

    // a corrected alta and the annulment are accepted; a second annulment is not
    DatosAlta corregida = a;
    corregida.subsanacion = true;
    corregida.descripcion = "Servicios de marzo";
    QVERIFY(registra_en_transaccion(corregida));
    {
        bd::Transaccion t(conexion);
        QVERIFY(registra_anulacion(conexion, anulacion(a)));
        t.confirma();
    }
    rechaza([&] { registra_anulacion(conexion, anulacion(a)); }, "ya está anulada");
    QCOMPARE(cuenta(conexion), 3);
    QVERIFY(comprueba_cadena(conexion).integra());
}

void tst_registros::modo_verifactu_solo_se_apaga_sin_registros() {
    Entorno e;
    e.crea_empresa("Acme");
    QVERIFY(modo_verifactu(conexion));
    fija_modo_verifactu(conexion, false);
    QVERIFY(!modo_verifactu(conexion));
    QVERIFY(!registra_en_transaccion(alta_de_prueba(1)));
    QCOMPARE(cuenta(conexion), 0);

    fija_modo_verifactu(conexion, true);
    QVERIFY(registra_en_transaccion(alta_de_prueba(1)));
    QVERIFY_THROWS_EXCEPTION(ErrorRegistro, fija_modo_verifactu(conexion, false));
    QVERIFY(modo_verifactu(conexion));
}

void tst_registros::cadena_sigue_en_el_ejercicio_siguiente() {
    Entorno e;
    const QString ruta = e.crea_empresa("Acme", 2026);
    registra_en_transaccion(alta_de_prueba(1));
    const Registro ultimo_2026 = registra_en_transaccion(alta_de_prueba(2)).value();
    conexion.close();

    frmcierre f;
    QTest::mouseClick(f.cmdaceptar, Qt::LeftButton);
    // no error; the one word is on the two records not sent yet
    QCOMPARE(e.textos().size(), 1);
    QVERIFY2(e.textos().first().startsWith("Quedan 2 registros de facturación del ejercicio 2026 sin enviar"),
             qPrintable(e.textos().join(" | ")));
    QCOMPARE(e.mostrados().first().icono, mensajes::Icono::Informacion);

    // the old year keeps its records
    {
        bd::Conexion vieja;
        vieja.open(cadena_empresa(ruta));
        QCOMPARE(cuenta(vieja), 2);
    }
    bd::Conexion nueva;
    nueva.open(cadena_empresa(e.carpeta() + "Acme/2027/"));
    QCOMPARE(cuenta(nueva), 0);
    // one mode row at most, however the new year's database was made
    QVERIFY(nueva.escalar("SELECT count(*) FROM verifactu").toInt() <= 1);
    // the mode cannot be turned off: the company has records, from last year
    QVERIFY_THROWS_EXCEPTION(ErrorRegistro, fija_modo_verifactu(nueva, false));
    DatosAlta a = alta_de_prueba(1);
    a.id.num_serie = "B-1";
    a.id.fecha = QDate(2027, 1, 2);
    bd::Transaccion t(nueva);
    const Registro primero_2027 = registra_alta(nueva, a).value();
    t.confirma();
    QCOMPARE(primero_2027.anterior.huella, ultimo_2026.huella);
    QCOMPARE(primero_2027.anterior.factura, ultimo_2026.alta.id);
    const Comprobacion c = comprueba_cadena(nueva);
    QVERIFY2(c.integra(), qPrintable(c.texto()));
    // and the guards are back in the new year
    QVERIFY_THROWS_EXCEPTION(bd::ErrorBD, nueva.ejecuta_guion("DELETE FROM registros_cadena_previa"));
    QVERIFY_THROWS_EXCEPTION(bd::ErrorBD, nueva.ejecuta_guion("UPDATE registros_facturacion SET huella = ''"));
}

void tst_registros::comprobacion_encuentra_el_registro_roto_data() {
    QTest::addColumn<QString>("ataque");
    QTest::addColumn<qint64>("roto");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("importe cambiado") << "UPDATE registros_facturacion SET importe_total = '1.00' WHERE numero = 5"
                                      << qint64(5) << "su huella no corresponde";
    QTest::newRow("fecha cambiada")
        << "UPDATE registros_facturacion SET generado = '2026-01-01T00:00:00+01:00' WHERE numero = 3" << qint64(3)
        << "su huella no corresponde";
    QTest::newRow("registro borrado") << "DELETE FROM registros_facturacion WHERE numero = 4" << qint64(5)
                                      << "no enlaza";
    QTest::newRow("huella recalculada a mano")
        << "UPDATE registros_facturacion SET huella = 'AA' WHERE numero = 8" << qint64(8) << "su huella";
}

void tst_registros::comprobacion_encuentra_el_registro_roto() {
    QFETCH(QString, ataque);
    QFETCH(qint64, roto);
    QFETCH(QString, motivo);
    Entorno e;
    e.crea_empresa("Acme");
    for (int i = 1; i <= 10; ++i)
        registra_en_transaccion(alta_de_prueba(i));
    QVERIFY(comprueba_cadena(conexion).integra());
    if (Entorno::en_servidor()) {
        // The server also checks the details' key: a record goes with its details.
        static const QStringList tablas{"registros_desglose", "registros_destinatarios", "registros_referencias",
                                        "registros_facturacion"};
        QString antes;
        for (const QString &tabla : tablas) {
            conexion.ejecuta_guion("ALTER TABLE " + tabla + " DISABLE TRIGGER USER");
            if (tabla != "registros_facturacion")
                antes += QString(ataque).replace("registros_facturacion", tabla) + ';';
        }
        if (ataque.startsWith("DELETE"))
            ataque.prepend(antes);
    } else {
        conexion.ejecuta_guion("DROP TRIGGER registros_facturacion_sin_cambios;"
                               "DROP TRIGGER registros_facturacion_sin_borrado;");
    }
    conexion.ejecuta_guion(ataque);
    const Comprobacion c = comprueba_cadena(conexion);
    QCOMPARE(c.roto, roto);
    QVERIFY2(c.motivo.contains(motivo), qPrintable(c.motivo));
    QVERIFY(c.texto().contains(QString("registro %1").arg(roto)));
}

QTEST_MAIN(tst_registros)
#include "tst_registros.moc"
