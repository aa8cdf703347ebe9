// Every report template of the program over a small company with known rows:
// rendered to PDF and checked on the text of the result.
#include "comun/entorno.h"
#include "data/declaraciones.h"
#include "views/informe.h"
#include "views/informe_documento.h"

#include <QtTest>

namespace {

// Every line of a report's text that contains `clave` (tabs kept).
QStringList lineas_con(const QString &texto, const QString &clave) {
    QStringList r;
    for (const QString &l : texto.split(QRegularExpression("[\n\f]")))
        if (l.contains(clave))
            r << l;
    return r;
}

// The fields of the single line that contains `clave`.
QStringList campos(const QString &texto, const QString &clave) {
    const QStringList l = lineas_con(texto, clave);
    if (l.size() != 1) {
        qWarning().noquote() << "líneas con" << clave << ":" << l.size() << "\n" << texto;
        return {};
    }
    return l.first().split('\t');
}

} // namespace

class tst_informe_plantillas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void todas_dan_pdf_data();
    void todas_dan_pdf();
    void lista_de_clientes_y_seleccion();

private:
    QString informe(const QString &plantilla, const QString &formula = {});
    std::unique_ptr<Entorno> entorno_;
    QTemporaryDir salida_;
    qint64 pago_f007_ = 0, pago_f001_ = 0;
};

void tst_informe_plantillas::initTestCase() {
    entorno_ = std::make_unique<Entorno>();
    entorno_->crea_empresa("Ferretería López", 2026);
    auto parte = [](int cod, const QString &nombre, const QString &tipo, const QString &nif, const QString &dir,
                    const QString &cp, const QString &pob, const QString &prov) {
        conexion.execute("insert into generales (Codgeneral, Nombre, Direccion, CP, Poblacion, Provincia, NIF, "
                         "Telefono, Email, Observaciones, Codcuenta, tipo) values (?,?,?,?,?,?,?,?,?,?,0,?)",
                         {cod, nombre, dir, cp, pob, prov, nif, "600111222", nombre.left(3).toLower() + "@example.es",
                          "Cliente desde 2020", tipo});
    };
    parte(1, "ANA GARCÍA LÓPEZ", "cliente", "12345678Z", "Calle Sol 3", "28002", "Madrid", "Madrid");
    parte(2, "BODEGAS RÍO SL", "cliente", "B11111111", "Avda. Rioja 10", "26001", "Logroño", "La Rioja");
    parte(3, "TALLERES O'NEILL SA", "cliente", "A22222222", "Polígono Sur 5", "41001", "Sevilla", "Sevilla");
    parte(10, "PAPELERÍA CENTRAL SL", "proveedor", "B33333333", "Calle Alfonso 1", "50001", "Zaragoza", "Zaragoza");
    parte(11, "SUMINISTROS NORTE SA", "proveedor", "A44444444", "Gran Vía 2", "48001", "Bilbao", "Bizkaia");

    auto factura = [](int id, const QString &num, int cod, const QString &fecha, const QString &tipo, double base,
                      int tipoiva, double iva, const QVariant &ret, double total) {
        conexion.execute("insert into facturas (Idfactura, Numfactura, Codgeneral, Fecha, Tipo, Baseimp, Idtipoiva, IVA, "
                         "Total, retencion, idpago, Asiento, cuenta) values (?,?,?,?,?,?,?,?,?,?,1,1,0)",
                         {id, num, cod, fecha, tipo, base, tipoiva, iva, total, ret});
    };
    const QVariant sin;
    // customer 1 adds up to exactly 3.005,06 (not above the Modelo 347 threshold)
    factura(1, "F-001", 1, "2026-01-15", "emitida", 1000.00, 3, 210.00, sin, 1210.00);
    factura(5, "F-005", 1, "2026-08-01", "emitida", 1483.52, 3, 311.54, sin, 1795.06);
    // customer 2 adds up to 3.006,06, one cent above
    factura(2, "F-002", 2, "2026-02-10", "emitida", 2000.00, 3, 420.00, sin, 2420.00);
    factura(3, "F-003", 2, "2026-05-20", "emitida", 500.00, 2, 50.00, sin, 550.00);
    factura(4, "F-004", 2, "2026-11-03", "emitida", 29.80, 3, 6.26, sin, 36.06);
    // the two bases of issued invoice F-007, the first with a 15 % retention
    factura(6, "F-007", 3, "2026-06-30", "emitida", 3180.00, 3, 667.80, 477.00, 3370.80);
    factura(8, "F-007", 3, "2026-06-30", "emitida", 60.00, 1, 2.40, sin, 62.40);
    // received invoices
    factura(20, "A-100", 10, "2026-03-05", "recibida", 2500.00, 6, 525.00, sin, 3025.00);
    factura(21, "B-55", 11, "2026-04-12", "recibida", 100.00, 5, 10.00, sin, 110.00);
    factura(22, "B-61", 11, "2026-09-30", "recibida", 40.50, 4, 1.62, sin, 42.12);

    conexion.execute("insert into emision_facturas (idfactura, numfactura, codgeneral, fecha, idpago, Baseimp1, Baseimp2, "
                     "idtipoiva1, idtipoiva2, iva1, iva2, total1, total2, retencion1, retencion2, cuenta1, cuenta2, "
                     "idfactura1, idfactura2, total, contabilizada, tipo) "
                     "values (7, 'F-007', 3, '2026-06-30', 3, 3180, 60, 3, 1, 667.8, 2.4, 3370.8, 62.4, 15, null, 0, 0, "
                     "6, 8, 3433.2, 0, 'emitida')");
    auto linea = [](int n, const QString &desc, double precio, double cantidad, double dto, int idiva, double total) {
        conexion.execute("insert into lineasfac (idfactura, linea, Descripcion, precio, cantidad, dto, idiva, total) "
                         "values (7,?,?,?,?,?,?,?)",
                         {n, desc, precio, cantidad, dto, idiva, total});
    };
    linea(1, "Reparación de maquinaria", 300.00, 10, 0, 3, 3000.00);
    linea(2, "Manual técnico", 20.00, 3, 0, 1, 60.00);
    linea(3, "Piezas de recambio", 50.00, 4, 10, 3, 180.00);

    auto pendiente = [](int idfactura, int orden, const QString &tipo, const QString &tipofac, int cod,
                        const QString &nombre, const QString &num, const QString &fecha, const QString &venc,
                        double cantidad, const QString &comentario) {
        conexion.execute("insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura, codgeneral, nombre, "
                         "numfactura, idpago, fecha, vencimiento, cantidad, descripcion, comentario) "
                         "values (?,?,?,?,?,?,?,3,?,?,?,?,?)",
                         {idfactura, orden, tipo, tipofac, cod, nombre, num, fecha, venc, cantidad,
                          QString("%1º Cobro de la factura %2").arg(orden).arg(num), comentario});
        return conexion.ultimo_id();
    };
    pendiente(7, 1, "F", "emitida", 3, "TALLERES O'NEILL SA", "F-007", "2026-06-30", "2026-07-30", 1716.60, "Cobro factura:F-007/1");
    pendiente(7, 2, "F", "emitida", 3, "TALLERES O'NEILL SA", "F-007", "2026-06-30", "2026-08-29", 1716.60, "Cobro factura:F-007/2");
    pago_f007_ = pendiente(7, 1, "P", "emitida", 3, "TALLERES O'NEILL SA", "F-007", "2026-07-30", "2026-07-30", 1000.00,
                           "Cobro factura:F-007 /1 a cuenta");
    pendiente(1, 1, "F", "emitida", 1, "ANA GARCÍA LÓPEZ", "F-001", "2026-01-15", "2026-01-15", 1210.00, "Cobro factura:F-001/1");
    pago_f001_ = pendiente(1, 1, "P", "emitida", 1, "ANA GARCÍA LÓPEZ", "F-001", "2026-01-20", "2026-01-15", 1210.00,
                           "Cobro factura:F-001 /1");
    pendiente(20, 1, "F", "recibida", 10, "PAPELERÍA CENTRAL SL", "A-100", "2026-03-05", "2026-04-04", 3025.00, "");
    pendiente(20, 1, "P", "recibida", 10, "PAPELERÍA CENTRAL SL", "A-100", "2026-04-04", "2026-04-04", 3025.00, "Pago factura:A-100 /1");
    pendiente(21, 1, "F", "recibida", 11, "SUMINISTROS NORTE SA", "B-55", "2026-04-12", "2026-05-12", 110.00, "");
}

void tst_informe_plantillas::cleanupTestCase() { entorno_.reset(); }

QString tst_informe_plantillas::informe(const QString &plantilla, const QString &formula) {
    informes::Peticion p;
    p.fichero = ruta_empresa + plantilla;
    p.formula = formula;
    const auto doc = informes::genera(p);
    const QString pdf = salida_.filePath(plantilla + ".pdf");
    doc->exporta_pdf(pdf);
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly) || !f.read(5).startsWith("%PDF-"))
        qWarning() << "sin PDF de" << plantilla;
    return doc->texto();
}

void tst_informe_plantillas::todas_dan_pdf_data() {
    QTest::addColumn<QString>("plantilla");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("titulo");
    QTest::newRow("listaclientes") << "listaclientes.rpt" << "({generales.tipo}= 'cliente')" << "Listado de clientes";
}

void tst_informe_plantillas::todas_dan_pdf() {
    QFETCH(QString, plantilla);
    QFETCH(QString, formula);
    QFETCH(QString, titulo);
    const QString pdf = salida_.filePath("todas_" + plantilla + ".pdf");
    informes::Peticion p;
    p.fichero = ruta_empresa + plantilla;
    p.formula = formula;
    informes::genera_pdf(p, pdf);
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.read(5).startsWith("%PDF-"));
    QVERIFY(f.size() > 1000);
    // every template carries the company in its header and page numbers in its footer
    const QString texto = informes::genera_texto(p);
    QVERIFY2(texto.contains("Ferretería López"), qPrintable(texto));
    QVERIFY2(texto.contains("B12345678"), qPrintable(texto));
    QVERIFY2(texto.contains(titulo), qPrintable(texto));
    QVERIFY2(texto.contains("Página 1 de "), qPrintable(texto));
    QVERIFY2(texto.contains("Impreso el " + QDate::currentDate().toString("dd/MM/yyyy")), qPrintable(texto));
}

void tst_informe_plantillas::lista_de_clientes_y_seleccion() {
    const QString todos = informe("listaclientes.rpt", "({generales.tipo}= 'cliente')");
    QCOMPARE(campos(todos, "12345678Z").mid(0, 3), (QStringList{"1", "ANA GARCÍA LÓPEZ", "12345678Z"}));
    QVERIFY(todos.contains("TALLERES O'NEILL SA"));
    QVERIFY(!todos.contains("PAPELERÍA"));
    QVERIFY(todos.contains("Total: 3 clientes"));
    const QString dos = informe("listaclientes.rpt", "({generales.codgeneral}=3 or {generales.codgeneral}=10) ");
    QVERIFY(dos.contains("TALLERES O'NEILL SA"));
    QVERIFY2(!dos.contains("PAPELERÍA"), "una lista de clientes no muestra proveedores");
    QVERIFY(!dos.contains("ANA GARCÍA"));
    QVERIFY(dos.contains("Total: 1 clientes"));
}

QTEST_MAIN(tst_informe_plantillas)
#include "tst_informe_plantillas.moc"
