// Every report template of the program over a small company with known rows:
// rendered to PDF and checked on the text of the result.
#include "comun/entorno.h"
#include "comun/pdf_prueba.h"
#include "data/declaraciones.h"
#include "views/informe.h"
#include "views/informe_datos.h"
#include "views/informe_documento.h"

#include <QtTest>

namespace {

// Every line of a report's text that contains `clave` (tabs kept).
QStringList lineas_con(const QString &texto, const QString &clave) {
    // Splits on form feeds as well as newlines, so a line on one side of a form feed is never
    // joined with a line on the other side into one match.
    QStringList r;
    for (const QString &l : texto.split(QRegularExpression("[\n\f]")))
        if (l.contains(clave))
            r << l;
    return r;
}

// How many lines are exactly `texto`.
int cuenta_lineas(const QString &informe, const QString &texto) {
    // Counts whole lines only, so "RECIBO" matches each receipt title and not a longer line such
    // as "Vencimientos · RECIBO A 30 Y 60 DIAS".
    return int(informe.split(QRegularExpression("[\n\f]")).count(texto));
}

// A template written into the company folder, and the request for it.
informes::Peticion plantilla_propia(const QString &nombre, const QByteArray &contenido) {
    // WriteOnly truncates any earlier file of that name, so each caller sees only its own
    // template. A failed open or short write only warns: the request is still returned, and the
    // later report generation is what fails on it.
    QFile f(ruta_empresa + nombre);
    if (!f.open(QIODevice::WriteOnly) || f.write(contenido) != contenido.size())
        qWarning() << "no se ha escrito" << nombre;
    // Only the file is set; callers add the selection formula or named formulas themselves.
    informes::Peticion p;
    p.fichero = ruta_empresa + nombre;
    return p;
}

// The fields of the single line that contains `clave`.
QStringList campos(const QString &texto, const QString &clave) {
    const QStringList l = lineas_con(texto, clave);
    // Anything but exactly one match gives an empty list, so the caller's QCOMPARE fails. The
    // warning prints the count and the whole text, so the failing report can be read in the log.
    if (l.size() != 1) {
        qWarning().noquote() << "líneas con" << clave << ":" << l.size() << "\n" << texto;
        return {};
    }
    // Cells are tab-separated: the F-001 row of the issued book gives ten fields, starting "1",
    // "15/01/2026", "F-001".
    return l.first().split('\t');
}

} // namespace

// All tests share one company filled in initTestCase. Tests that change its rows put them back or
// roll back before any check, so the totals other tests expect hold whatever the order.
class tst_informe_plantillas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void palabras_largas_dentro_de_su_columna_data();
    void palabras_largas_dentro_de_su_columna();
    void todas_dan_pdf_data();
    void todas_dan_pdf();
    void lista_de_clientes_y_seleccion();
    void fichas_con_todos_los_campos();
    void empresas_del_indice();
    void lista_de_facturas();
    void libro_repercutido();
    void libro_soportado_solo_lee_recibidas();
    void modelo_347_umbral_y_trimestres();
    void factura_con_dos_bases_y_retencion();
    void cobros_y_pagos();
    void recibos();
    void importe_en_letras_data();
    void importe_en_letras();
    void sumas_arrastradas_en_muchas_paginas();
    void fallos_con_mensaje_data();
    void fallos_con_mensaje();
    void formulas_con_nombre();
    void mismo_texto_en_fuentes_y_anchos_data();
    void mismo_texto_en_fuentes_y_anchos();
    void cuentas_en_singular_y_plural_data();
    void cuentas_en_singular_y_plural();

private:
    QString informe(const QString &plantilla, const QString &formula = {});
    std::unique_ptr<Entorno> entorno_;
    // Every exported PDF goes here and is removed with the test object.
    QTemporaryDir salida_;
    // idpendiente of the two collection rows inserted in initTestCase; recibos builds its
    // selection formula from them.
    qint64 pago_f007_ = 0, pago_f001_ = 0;
};

void tst_informe_plantillas::initTestCase() {
    // The environment creates the company whose path and connection (ruta_empresa, conexion) every
    // insert and request below uses.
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

    // Each row is one taxable base; idpago, Asiento and cuenta are fixed. The bound list puts
    // total before ret to follow the column order of the statement, not the parameter order.
    auto factura = [](int id, const QString &num, int cod, const QString &fecha, const QString &tipo, double base,
                      int tipoiva, double iva, const QVariant &ret, double total) {
        conexion.execute("insert into facturas (Idfactura, Numfactura, Codgeneral, Fecha, Tipo, Baseimp, Idtipoiva, IVA, "
                         "Total, retencion, idpago, Asiento, cuenta) values (?,?,?,?,?,?,?,?,?,?,1,1,0)",
                         {id, num, cod, fecha, tipo, base, tipoiva, iva, total, ret});
    };
    const QVariant sin;
    // customer 1 adds up to exactly 3.005,06 (not above the Modelo 347 threshold)
    factura(1, "F-001", 1, "2026-01-15", "emitida", 1000.00, 3, 210.00, sin, 1210.00);
    // 1.210,00 + 1.795,06 = 3.005,06 for customer 1.
    factura(5, "F-005", 1, "2026-08-01", "emitida", 1483.52, 3, 311.54, sin, 1795.06);
    // customer 2 adds up to 3.006,06, one cent above
    factura(2, "F-002", 2, "2026-02-10", "emitida", 2000.00, 3, 420.00, sin, 2420.00);
    // With F-002 and F-004: 2.420,00 + 550,00 + 36,06 = 3.006,06. The dates fall in February, May
    // and November, which gives the quarter cells 2.420,00, 550,00, 0,00 and 36,06 of this
    // customer's Modelo 347 row.
    factura(3, "F-003", 2, "2026-05-20", "emitida", 500.00, 2, 50.00, sin, 550.00);
    factura(4, "F-004", 2, "2026-11-03", "emitida", 29.80, 3, 6.26, sin, 36.06);
    // the two bases of issued invoice F-007, the first with a 15 % retention
    factura(6, "F-007", 3, "2026-06-30", "emitida", 3180.00, 3, 667.80, 477.00, 3370.80);
    // 3.180,00 + 667,80 − 477,00 (15 % of 3.180,00) = 3.370,80, and the second base adds 62,40, so
    // the invoice totals 3.433,20. Both rows carry F-007: the issued book counts them as one
    // invoice, while the invoice list counts seven issued rows.
    factura(8, "F-007", 3, "2026-06-30", "emitida", 60.00, 1, 2.40, sin, 62.40);
    // received invoices
    factura(20, "A-100", 10, "2026-03-05", "recibida", 2500.00, 6, 525.00, sin, 3025.00);
    // The received rows add up to 2.640,50 in bases, 536,62 in VAT and 3.177,12 in total. B-55 and
    // B-61 give supplier 11 only 152,12, which keeps it out of the Modelo 347.
    factura(21, "B-55", 11, "2026-04-12", "recibida", 100.00, 5, 10.00, sin, 110.00);
    factura(22, "B-61", 11, "2026-09-30", "recibida", 40.50, 4, 1.62, sin, 42.12);

    // Emission row 7 joins facturas rows 6 and 8 (idfactura1, idfactura2) into one printed invoice
    // of two bases. Here retencion1 holds the rate (15), while facturas.retencion holds the amount
    // (477). factura.rpt is selected by this row's Idfactura.
    conexion.execute("insert into emision_facturas (idfactura, numfactura, codgeneral, fecha, idpago, Baseimp1, Baseimp2, "
                     "idtipoiva1, idtipoiva2, iva1, iva2, total1, total2, retencion1, retencion2, cuenta1, cuenta2, "
                     "idfactura1, idfactura2, total, contabilizada, tipo) "
                     "values (7, 'F-007', 3, '2026-06-30', 3, 3180, 60, 3, 1, 667.8, 2.4, 3370.8, 62.4, 15, null, 0, 0, "
                     "6, 8, 3433.2, 0, 'emitida')");
    // Every line hangs from emission 7, the F-007 invoice, whichever base it falls under.
    auto linea = [](int n, const QString &desc, double precio, double cantidad, double dto, int idiva, double total) {
        conexion.execute("insert into lineasfac (idfactura, linea, Descripcion, precio, cantidad, dto, idiva, total) "
                         "values (7,?,?,?,?,?,?,?)",
                         {n, desc, precio, cantidad, dto, idiva, total});
    };
    linea(1, "Reparación de maquinaria", 300.00, 10, 0, 3, 3000.00);
    linea(2, "Manual técnico", 20.00, 3, 0, 1, 60.00);
    linea(3, "Piezas de recambio", 50.00, 4, 10, 3, 180.00);

    // Rows of kind "F" are due items and rows of kind "P" are collections or payments against
    // them. descripcion is built from the order and the number, e.g. "1º Cobro de la factura
    // F-007".
    auto pendiente = [](int idfactura, int orden, const QString &tipo, const QString &tipofac, int cod,
                        const QString &nombre, const QString &num, const QString &fecha, const QString &venc,
                        double cantidad, const QString &comentario) {
        conexion.execute("insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura, codgeneral, nombre, "
                         "numfactura, idpago, fecha, vencimiento, cantidad, descripcion, comentario) "
                         "values (?,?,?,?,?,?,?,3,?,?,?,?,?)",
                         {idfactura, orden, tipo, tipofac, cod, nombre, num, fecha, venc, cantidad,
                          QString("%1º Cobro de la factura %2").arg(orden).arg(num), comentario});
        // The new idpendiente, kept for the collection rows that recibos selects by id.
        return conexion.ultimo_id();
    };
    // The two dues of F-007 split its 3.433,20 total into 1.716,60 each.
    pendiente(7, 1, "F", "emitida", 3, "TALLERES O'NEILL SA", "F-007", "2026-06-30", "2026-07-30", 1716.60, "Cobro factura:F-007/1");
    pendiente(7, 2, "F", "emitida", 3, "TALLERES O'NEILL SA", "F-007", "2026-06-30", "2026-08-29", 1716.60, "Cobro factura:F-007/2");
    // A collection of 1.000,00 against the first due leaves 716,60 pending and the state
    // "Parcial". The end of its comment is what the receipt appends after the preset concept.
    pago_f007_ = pendiente(7, 1, "P", "emitida", 3, "TALLERES O'NEILL SA", "F-007", "2026-07-30", "2026-07-30", 1000.00,
                           "Cobro factura:F-007 /1 a cuenta");
    pendiente(1, 1, "F", "emitida", 1, "ANA GARCÍA LÓPEZ", "F-001", "2026-01-15", "2026-01-15", 1210.00, "Cobro factura:F-001/1");
    // F-001 is collected in full, so pendientescobro.rpt leaves it out.
    pago_f001_ = pendiente(1, 1, "P", "emitida", 1, "ANA GARCÍA LÓPEZ", "F-001", "2026-01-20", "2026-01-15", 1210.00,
                           "Cobro factura:F-001 /1");
    // The due of A-100 is paid in full by the next row, while B-55 below has no payment, leaving
    // 110,00 pending.
    pendiente(20, 1, "F", "recibida", 10, "PAPELERÍA CENTRAL SL", "A-100", "2026-03-05", "2026-04-04", 3025.00, "");
    pendiente(20, 1, "P", "recibida", 10, "PAPELERÍA CENTRAL SL", "A-100", "2026-04-04", "2026-04-04", 3025.00, "Pago factura:A-100 /1");
    pendiente(21, 1, "F", "recibida", 11, "SUMINISTROS NORTE SA", "B-55", "2026-04-12", "2026-05-12", 110.00, "");
}

// Releases the environment after the last test instead of waiting for the test object to be
// destroyed.
void tst_informe_plantillas::cleanupTestCase() { entorno_.reset(); }

// QVERIFY only works in functions returning void, so a missing or broken PDF is only warned about
// here; callers check the returned text.
QString tst_informe_plantillas::informe(const QString &plantilla, const QString &formula) {
    informes::Peticion p;
    p.fichero = ruta_empresa + plantilla;
    p.formula = formula;
    const auto doc = informes::genera(p);
    // Named after the template, so a later call with the same template overwrites the earlier
    // file.
    const QString pdf = salida_.filePath(plantilla + ".pdf");
    doc->exporta_pdf(pdf);
    QFile f(pdf);
    // The first five bytes of any PDF file are "%PDF-".
    if (!f.open(QIODevice::ReadOnly) || !f.read(5).startsWith("%PDF-"))
        qWarning() << "sin PDF de" << plantilla;
    return doc->texto();
}

// Each row gives a template, the selection formula its screen passes (a single space, an empty
// string or a condition) and a title that must appear in the text.
void tst_informe_plantillas::todas_dan_pdf_data() {
    QTest::addColumn<QString>("plantilla");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("titulo");
    // the formulas are the ones the screens build
    QTest::newRow("empresas") << "empresas.rpt" << " " << "Empresas y ejercicios";
    QTest::newRow("listaclientes") << "listaclientes.rpt" << "({generales.tipo}= 'cliente')" << "Listado de clientes";
    QTest::newRow("listaproveedores") << "listaproveedores.rpt" << "({generales.codgeneral}=10 or {generales.codgeneral}=11) "
                                      << "Listado de proveedores";
    QTest::newRow("listaclientes_f") << "listaclientes_f.rpt" << "({generales.codgeneral}=3) " << "Fichas de clientes";
    QTest::newRow("listaproveedores_f") << "listaproveedores_f.rpt" << "({generales.tipo}= 'proveedor')"
                                        << "Fichas de proveedores";
    QTest::newRow("facturasiva") << "facturasiva.rpt" << "" << "Lista de facturas";
    QTest::newRow("ivarepercutido") << "ivarepercutido.rpt" << "({facturas.idfactura}=1)  and ({facturas.Tipo}= 'emitida') "
                                    << "Libro registro de facturas expedidas";
    QTest::newRow("ivasoportado") << "ivasoportado.rpt" << "" << "Libro registro de facturas recibidas";
    QTest::newRow("facturas347") << "facturas347.rpt" << "" << "Modelo 347";
    QTest::newRow("factura") << "factura.rpt" << "{Emision_facturas.Idfactura}=7" << "FACTURA";
    // The same code twice, as the grid writes one term per listed row.
    QTest::newRow("todoscobro") << "todoscobro.rpt" << "({generales.codgeneral}=3 or {generales.codgeneral}=3)"
                                << "Listado de cobros";
    QTest::newRow("todospago") << "todospago.rpt" << "" << "Listado de pagos";
    QTest::newRow("pendientescobro") << "pendientescobro.rpt" << "" << "Cobros pendientes";
    QTest::newRow("pendientespago") << "pendientespago.rpt" << "({generales.codgeneral}=11)" << "Pagos pendientes";
    QTest::newRow("reciboss") << "reciboss.rpt" << "" << "RECIBO";
    // A template name written with a leading backslash must still reach factura.rpt.
    QTest::newRow("con barra invertida") << "\\factura.rpt" << "{Emision_facturas.Idfactura}=7" << "FACTURA";
}

// One request goes down three paths: genera_pdf writing the file directly, genera with
// exporta_pdf, and genera_texto.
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
    // A lower bound on the size, enough to reject a PDF with only a header and no content.
    QVERIFY(f.size() > 1000);
    // the same text, in the same places, as the report painted through QPdfWriter
    const auto doc = informes::genera(p);
    // Overwrites the file genera_pdf wrote, so diferencias_con_pintado compares this document with
    // its own export.
    doc->exporta_pdf(pdf);
    const QString diferencias = diferencias_con_pintado(*doc, pdf);
    QVERIFY2(diferencias.isEmpty(), qPrintable(diferencias));
    // every template carries the company in its header and page numbers in its footer
    const QString texto = informes::genera_texto(p);
    QVERIFY2(texto.contains("Ferretería López"), qPrintable(texto));
    // No party inserted here has this NIF, so it can only come from the company shown in the
    // header.
    QVERIFY2(texto.contains("B12345678"), qPrintable(texto));
    QVERIFY2(texto.contains(titulo), qPrintable(texto));
    QVERIFY2(texto.contains("Página 1 de "), qPrintable(texto));
    // Taken from today's date when the check runs.
    QVERIFY2(texto.contains("Impreso el " + QDate::currentDate().toString("dd/MM/yyyy")), qPrintable(texto));
}

void tst_informe_plantillas::lista_de_clientes_y_seleccion() {
    const QString todos = informe("listaclientes.rpt", "({generales.tipo}= 'cliente')");
    // Only code, name and NIF are fixed; later cells are not checked.
    QCOMPARE(campos(todos, "12345678Z").mid(0, 3), (QStringList{"1", "ANA GARCÍA LÓPEZ", "12345678Z"}));
    QVERIFY(todos.contains("TALLERES O'NEILL SA"));
    QVERIFY(!todos.contains("PAPELERÍA"));
    // Customers 1, 2 and 3 only; suppliers 10 and 11 fail the tipo condition.
    QVERIFY(todos.contains("Total: 3 clientes"));
    // texts with markup characters or control characters pasted into them print as they are
    conexion.execute("update generales set Direccion = ? where Codgeneral = 2", {QString("Avda. <Rioja> & \"10\"\x0b")});
    const QString marcas = informe("listaclientes.rpt", "({generales.codgeneral}=2) ");
    // Restored before any check, so a failed check still leaves the original address for later
    // tests.
    conexion.execute("update generales set Direccion = 'Avda. Rioja 10' where Codgeneral = 2");
    // Right after the closing quote comes the cell separator: the markup prints as written, and
    // the vertical tab does not reach the text.
    QVERIFY2(marcas.contains("Avda. <Rioja> & \"10\"\t"), qPrintable(marcas));
    const QString dos = informe("listaclientes.rpt", "({generales.codgeneral}=3 or {generales.codgeneral}=10) ");
    QVERIFY(dos.contains("TALLERES O'NEILL SA"));
    QVERIFY2(!dos.contains("PAPELERÍA"), "una lista de clientes no muestra proveedores");
    QVERIFY(!dos.contains("ANA GARCÍA"));
    // Supplier 10 is selected but not listed, so one row remains and the word is singular.
    QCOMPARE(lineas_con(dos, "Total:"), QStringList{"Total: 1 cliente"});
}

void tst_informe_plantillas::fichas_con_todos_los_campos() {
    // Customer 1's card shows every inserted field, and the "Cuenta contable" label even with
    // Codcuenta 0.
    const QString t = informe("listaclientes_f.rpt", "({generales.codgeneral}=1) ");
    for (const QString &c : {"ANA GARCÍA LÓPEZ", "Código 1", "12345678Z", "Calle Sol 3", "28002", "Madrid", "600111222",
                              "ana@example.es", "Cliente desde 2020", "Cuenta contable"})
        QVERIFY2(t.contains(c), qPrintable(c));
    QVERIFY(!t.contains("BODEGAS"));
}

void tst_informe_plantillas::empresas_del_indice() {
    // With false the first company stays open, as the check at the end confirms; the new company
    // is the second row of the index.
    entorno_->crea_empresa("Otra Empresa", 2025, false);
    const QString t = informe("empresas.rpt", " ");
    QCOMPARE(campos(t, "Otra Empresa").mid(0, 3), (QStringList{"2", "Otra Empresa", "2025"}));
    // The tab and year in the key pick the index row and not the page header, which also carries
    // the company name. The last cell is the open flag that the next query filters on.
    QCOMPARE(campos(t, "Ferretería López\t2026").last(), QString("Sí"));
    QCOMPARE(campos(t, "Otra Empresa").last(), QString("No"));
    QVERIFY(t.contains("Total: 2 empresas, 2 ejercicios"));
    // Filtering on the open flag leaves only the current company, in the singular.
    const QString abiertas = informe("empresas.rpt", "{empresas.abierta}=true");
    QVERIFY(abiertas.contains("Total: 1 empresa, 1 ejercicio"));
    QVERIFY(!abiertas.contains("Otra Empresa"));
    // the open company is still the first one
    QVERIFY(ruta_empresa.contains("Ferretería López"));
}

void tst_informe_plantillas::palabras_largas_dentro_de_su_columna_data() {
    QTest::addColumn<QString>("plantilla");
    QTest::addColumn<QString>("palabra");
    QTest::newRow("correo en la lista de clientes")
        << "listaclientes.rpt" << "administracion.facturacion@talleresysuministrosdelnorte.example.com";
    QTest::newRow("número de factura en la lista") << "facturasiva.rpt" << "FV2025SERIEA0001234";
}

// Text without spaces is broken inside its column instead of running past its edge.
void tst_informe_plantillas::palabras_largas_dentro_de_su_columna() {
    QFETCH(QString, plantilla);
    QFETCH(QString, palabra);
    bd::Transaccion t(conexion);  // never confirmed: the shared data stay as they were
    // Party 90 carries the word as its email and invoice 90 as its number, so whichever of the two
    // templates runs finds it in a data row.
    conexion.execute("insert into generales (Codgeneral, Nombre, NIF, tipo, Email) values (90, 'LARGO SL', "
                     "'B90909090', 'cliente', ?)", {palabra});
    conexion.execute("insert into facturas (Idfactura, Numfactura, Codgeneral, Fecha, Tipo, Baseimp, Idtipoiva, IVA, "
                     "Total) values (90, ?, 90, '2026-12-01', 'emitida', 10, 3, 2.1, 12.1)", {palabra});
    informes::Peticion p;
    p.fichero = ruta_empresa + plantilla;
    // Works on the drawn strokes rather than the text, because only a stroke has the column width
    // and font to measure against.
    const auto doc = informes::genera(p);
    int vistas = 0;
    for (const auto &pagina : doc->paginas)
        for (const informes::Trazo &tr : pagina) {
            // Wrapping inserts newlines, so they are removed before matching the first twelve
            // letters; otherwise a broken word would not be found.
            if (tr.tipo != informes::Trazo::Tipo::Texto || !QString(tr.texto).remove('\n').contains(palabra.left(12)))
                continue;
            ++vistas;
            // Each wrapped line is measured in the stroke's own font; half a unit allows for
            // rounding.
            const QFontMetricsF fm(doc->fuentes[tr.fuente]);
            for (const QString &l : tr.texto.split('\n'))
                QVERIFY2(fm.horizontalAdvance(l) <= tr.w + 0.5,
                         qPrintable(QString("«%1» mide %2 en %3").arg(l).arg(fm.horizontalAdvance(l)).arg(tr.w)));
        }
    // At least one stroke must hold the word, so the test cannot pass by finding none.
    QVERIFY(vistas > 0);
}

void tst_informe_plantillas::lista_de_facturas() {
    const QString t = informe("facturasiva.rpt", "");
    // purchases and sales are never added together: totals per kind only
    QVERIFY(!t.contains("Total (10 facturas)"));
    // These are issued and received added together: 8.253,32 + 2.640,50 = 10.893,82 and 9.444,32 +
    // 3.177,12 = 12.621,44.
    QVERIFY(!t.contains("10.893,82") && !t.contains("12.621,44"));
    // 7 issued rows: bases 8.253,32, VAT 1.668,00, retention 477,00 (F-007 base 1 only), total
    // 9.444,32.
    QCOMPARE(campos(t, "Emitidas"), (QStringList{"Emitidas", "7", "8.253,32", "1.668,00", "477,00", "9.444,32"}));
    // The count after the tab makes the key match only the totals row.
    QCOMPARE(campos(t, "Recibidas\t3"), (QStringList{"Recibidas", "3", "2.640,50", "536,62", "0,00", "3.177,12"}));
    const QString dos = informe("facturasiva.rpt", "({facturas.idfactura}=2 or {facturas.idfactura}=21) ");
    // 2.420,00 + 110,00, the two selected kinds added together, must not appear.
    QVERIFY(!dos.contains("2.530,00"));
    QCOMPARE(campos(dos, "Emitidas\t1"), (QStringList{"Emitidas", "1", "2.000,00", "420,00", "0,00", "2.420,00"}));
    QCOMPARE(campos(dos, "Recibidas\t1"), (QStringList{"Recibidas", "1", "100,00", "10,00", "0,00", "110,00"}));
}

void tst_informe_plantillas::libro_repercutido() {
    const QString t = informe("ivarepercutido.rpt", "");
    // From the earliest to the latest issued date: F-001 on 15/01 and F-004 on 03/11.
    QVERIFY(t.contains("Periodo: del 15/01/2026 al 03/11/2026"));
    QCOMPARE(campos(t, "F-001"), (QStringList{"1", "15/01/2026", "F-001", "ANA GARCÍA LÓPEZ", "12345678Z", "1.000,00",
                                              "21", "210,00", "0,00", "1.210,00"}));
    // mid(5) skips number, date, invoice, name and NIF of the first F-007 row.
    QCOMPARE(campos(t, "3.180,00").mid(5), (QStringList{"3.180,00", "21", "667,80", "477,00", "3.370,80"}));
    // Six invoices for seven rows, because both F-007 rows count as one.
    QCOMPARE(campos(t, "Total del libro"), (QStringList{"Total del libro (6 facturas)", "8.253,32", "1.668,00", "477,00",
                                                        "9.444,32"}));
    // summary per rate, and its total equal to the book's
    QCOMPARE(campos(t, "21 %\t5"), (QStringList{"21 %", "5", "7.693,32", "1.615,60", "477,00", "8.831,92"}));
    // The 21 % group holds five rows: 1.000,00 + 1.483,52 + 2.000,00 + 29,80 + 3.180,00 =
    // 7.693,32. With 500,00 and 60,00 the groups add back to the book's 8.253,32.
    QCOMPARE(campos(t, "10 %\t1"), (QStringList{"10 %", "1", "500,00", "50,00", "0,00", "550,00"}));
    QCOMPARE(campos(t, "4 %\t1"), (QStringList{"4 %", "1", "60,00", "2,40", "0,00", "62,40"}));
    QCOMPARE(campos(t, "Total\t8.253,32"), (QStringList{"Total", "8.253,32", "1.668,00", "477,00", "9.444,32"}));
    QVERIFY(!t.contains("A-100"));
}

void tst_informe_plantillas::libro_soportado_solo_lee_recibidas() {
    const QString t = informe("ivasoportado.rpt", "");
    QCOMPARE(campos(t, "Total del libro"), (QStringList{"Total del libro (3 facturas)", "2.640,50", "536,62", "0,00",
                                                        "3.177,12"}));
    // "F-00" matches every issued number inserted.
    QVERIFY(!t.contains("F-00"));
    // a selection of issued and received rows without the kind appended still gives received ones only
    const QString mezcla = informe("ivasoportado.rpt", "({facturas.idfactura}=1 or {facturas.idfactura}=20) ");
    QVERIFY(mezcla.contains("A-100"));
    QVERIFY(!mezcla.contains("F-001"));
    QVERIFY(mezcla.contains("Total del libro (1 factura)"));
    // the issued list passes ids of issued invoices with the received kind: nothing to list
    const QString ninguna = informe("ivasoportado.rpt", "({facturas.idfactura}=1)  and ({facturas.Tipo}= 'recibida') ");
    // With no rows the totals are zero, and the count takes the plural, as in "0 facturas".
    QVERIFY(ninguna.contains("Total del libro (0 facturas)\t0,00\t0,00\t0,00\t0,00"));
    QVERIFY(ninguna.contains("Sin facturas en la selección"));
}

void tst_informe_plantillas::modelo_347_umbral_y_trimestres() {
    const QString t = informe("facturas347.rpt", "");
    QVERIFY(t.contains("Ejercicio 2026"));
    // 3.006,06 is above the threshold, exactly 3.005,06 is not
    QCOMPARE(campos(t, "BODEGAS RÍO SL"), (QStringList{"B11111111", "BODEGAS RÍO SL", "La Rioja", "3", "2.420,00", "550,00",
                                                       "0,00", "36,06", "3.006,06"}));
    // Customer 1's 3.005,06 is equal to the threshold, not above it.
    QVERIFY(!t.contains("ANA GARCÍA"));
    // operations with an income tax retention go to another return
    QVERIFY(!t.contains("TALLERES"));
    // One received invoice of 3.025,00 dated in March, so all of it falls in the first quarter.
    QCOMPARE(campos(t, "PAPELERÍA CENTRAL SL"), (QStringList{"B33333333", "PAPELERÍA CENTRAL SL", "Zaragoza", "1",
                                                             "3.025,00", "0,00", "0,00", "0,00", "3.025,00"}));
    // Supplier 11's 152,12 is below the threshold.
    QVERIFY(!t.contains("SUMINISTROS"));
    // customers and suppliers apart
    QVERIFY(t.indexOf("Clave B") < t.indexOf("BODEGAS"));
    // The customers' block, headed "Clave B", comes before the suppliers' block, headed "Clave A";
    // the positions of headings and names check that order.
    QVERIFY(t.indexOf("BODEGAS") < t.indexOf("Clave A"));
    QVERIFY(t.indexOf("Clave A") < t.indexOf("PAPELERÍA"));
    // One customer counted, with the same quarter sums as its row.
    QVERIFY(t.contains("Total clientes (1)\t2.420,00\t550,00\t0,00\t36,06\t3.006,06"));

    // exactly 3.005,06 for customer 2 as well, and it leaves the listing
    conexion.execute("update facturas set Baseimp = 28.80, Total = 35.06 where Idfactura = 4");
    const QString menos = informe("facturas347.rpt", "");
    // Restored before the checks, so a failure here cannot change later reports.
    conexion.execute("update facturas set Baseimp = 29.80, Total = 36.06 where Idfactura = 4");
    QVERIFY(!menos.contains("BODEGAS"));
    QVERIFY(menos.contains("Ningún cliente supera el importe anual de 3.005,06 euros."));
}

void tst_informe_plantillas::factura_con_dos_bases_y_retencion() {
    const QString t = informe("factura.rpt", "{Emision_facturas.Idfactura}=7");
    QCOMPARE(campos(t, "Número"), (QStringList{"Número", "F-007"}));
    // The tab in the key keeps out any other line that holds "Fecha".
    QCOMPARE(campos(t, "Fecha\t"), (QStringList{"Fecha", "30/06/2026"}));
    QVERIFY(t.contains("TALLERES O'NEILL SA"));
    QVERIFY(t.contains("NIF A22222222"));
    QVERIFY(t.contains("41001 Sevilla (Sevilla)"));
    // issuer
    QVERIFY(t.contains("Calle Mayor 1"));
    // lines under their base, in line order within it
    const int b1 = t.indexOf("Base 1 · IVA 21 %"), b2 = t.indexOf("Base 2 · IVA 4 %");
    QVERIFY(b1 >= 0 && b2 > b1);
    QVERIFY(t.indexOf("Reparación de maquinaria") > b1 && t.indexOf("Reparación de maquinaria") < b2);
    QVERIFY(t.indexOf("Piezas de recambio") > b1 && t.indexOf("Piezas de recambio") < b2);
    QVERIFY(t.indexOf("Manual técnico") > b2);
    QCOMPARE(campos(t, "Piezas de recambio"), (QStringList{"3", "Piezas de recambio", "4", "50,00", "10", "180,00"}));
    // per base: base, rate, VAT, retention and total
    QCOMPARE(campos(t, "Base 1\t"), (QStringList{"Base 1", "3.180,00", "21 %", "667,80", "15 %", "477,00", "3.370,80"}));
    QCOMPARE(campos(t, "Base 2\t"), (QStringList{"Base 2", "60,00", "4 %", "2,40", "62,40"}));
    // 3.180,00 + 60,00 = 3.240,00; 667,80 + 2,40 = 670,20; 3.240,00 + 670,20 − 477,00 = 3.433,20.
    // Base 2 above has no retention cells.
    QCOMPARE(campos(t, "Suma\t"), (QStringList{"Suma", "3.240,00", "670,20", "477,00", "3.433,20"}));
    QVERIFY(t.contains("3.433,20 €"));
    QVERIFY(t.contains("Vencimientos · RECIBO A 30 Y 60 DIAS"));
    // The dues come from the two "F" rows of F-007, numbered by idorden.
    QCOMPARE(campos(t, "30/07/2026"), (QStringList{"1", "30/07/2026", "1.716,60"}));
    QCOMPARE(campos(t, "29/08/2026"), (QStringList{"2", "29/08/2026", "1.716,60"}));

    // There is no emission 99; genera returns a document with a message instead of throwing.
    const QString ninguna = informe("factura.rpt", "{Emision_facturas.Idfactura}=99");
    QVERIFY(ninguna.contains("No se ha encontrado la factura pedida."));
}

void tst_informe_plantillas::cobros_y_pagos() {
    const QString todos = informe("todoscobro.rpt", "");
    // Her single due is collected in full: 1.210,00 due, 1.210,00 collected, 0,00 pending.
    QCOMPARE(campos(todos, "Total ANA"), (QStringList{"Total ANA GARCÍA LÓPEZ", "1.210,00", "1.210,00", "0,00"}));
    QCOMPARE(campos(todos, "29/08/2026").mid(5), (QStringList{"1.716,60", "0,00", "1.716,60", "Pendiente"}));
    // 1.716,60 − 1.000,00 = 716,60 pending, hence "Parcial".
    QCOMPARE(campos(todos, "30/07/2026").mid(5), (QStringList{"1.716,60", "1.000,00", "716,60", "Parcial"}));
    // Dues 1.716,60 × 2 + 1.210,00 = 4.643,20; collected 1.000,00 + 1.210,00 = 2.210,00; pending
    // 2.433,20. The count is the three "F" rows.
    QCOMPARE(campos(todos, "Total general"), (QStringList{"Total general (3 vencimientos)", "4.643,20", "2.210,00",
                                                         "2.433,20"}));
    QVERIFY(!todos.contains("PAPELERÍA"));

    // only what is not fully collected
    const QString pendientes = informe("pendientescobro.rpt", "");
    QVERIFY(!pendientes.contains("ANA GARCÍA"));
    QCOMPARE(campos(pendientes, "Total general"), (QStringList{"Total general (2 vencimientos)", "3.433,20", "1.000,00",
                                                              "2.433,20"}));
    // the formula of the dues grid: one term per listed due item, repeated codes included
    const QString uno = informe("todoscobro.rpt", "({generales.codgeneral}=1 or {generales.codgeneral}=1)");
    QVERIFY(!uno.contains("TALLERES"));
    QVERIFY(uno.contains("Total general (1 vencimiento)\t1.210,00\t1.210,00\t0,00"));

    const QString pagos = informe("todospago.rpt", "");
    // A-100 (3.025,00, paid) and B-55 (110,00, unpaid): 3.135,00 due, 3.025,00 paid.
    QCOMPARE(campos(pagos, "Total general"), (QStringList{"Total general (2 vencimientos)", "3.135,00", "3.025,00",
                                                         "110,00"}));
    QCOMPARE(campos(pagos, "A-100").last(), QString("Pagado"));
    QVERIFY(!pagos.contains("F-007"));
    const QString pend_pagos = informe("pendientespago.rpt", "");
    QVERIFY(!pend_pagos.contains("PAPELERÍA"));
    QCOMPARE(campos(pend_pagos, "Total general"), (QStringList{"Total general (1 vencimiento)", "110,00", "0,00",
                                                              "110,00"}));
}

void tst_informe_plantillas::recibos() {
    const QString todos = informe("reciboss.rpt", "");
    // Three "P" rows exist, two of them for issued invoices; two receipts are expected.
    QCOMPARE(cuenta_lineas(todos, "RECIBO"), 2);
    // the formula as the collections screen writes it for payments 5 and 7
    const QString formula = QString("({pagos_pendientes.idpendiente}= %1 or {pagos_pendientes.idpendiente}=%2 "
                                    "and {pagos_pendientes.tipo}= 'P')")
                                .arg(pago_f001_)
                                .arg(pago_f007_);
    // Both ids are "P" rows, so each gives a receipt.
    const QString dos = informe("reciboss.rpt", formula);
    QCOMPARE(cuenta_lineas(dos, "RECIBO"), 2);
    const QString uno = informe("reciboss.rpt", QString("({pagos_pendientes.idpendiente}= %1 and {pagos_pendientes.tipo}= 'P')")
                                                    .arg(pago_f007_));
    QCOMPARE(cuenta_lineas(uno, "RECIBO"), 1);
    QVERIFY(uno.contains("1.000,00 €"));
    // 1.000,00 spelled out in the same words that importe_en_letras gives for 100000 cents.
    QCOMPARE(campos(uno, "La cantidad de"), (QStringList{"La cantidad de", "mil euros"}));
    QCOMPARE(campos(uno, "Recibí de"), (QStringList{"Recibí de", "TALLERES O'NEILL SA · NIF A22222222"}));
    // the invoice and the instalment settled, then what the user added to the preset concept
    QCOMPARE(campos(uno, "En concepto de"),
             (QStringList{"En concepto de", "Cobro de la factura F-007, vencimiento 1 de 2: a cuenta"}));
    // The date is that of the collection row, 2026-07-30.
    QVERIFY(uno.contains("En Madrid, a 30 de julio de 2026"));
    QVERIFY(uno.contains("Conforme · firma del cliente"));
    // a due item is no collection: no receipt for it
    const QString vencimiento = informe("reciboss.rpt", "({pagos_pendientes.idpendiente}= 1)");
    QVERIFY(vencimiento.contains("No hay ningún cobro seleccionado."));
}

void tst_informe_plantillas::importe_en_letras_data() {
    // Amounts go in cents: 121050 is 1.210,50.
    QTest::addColumn<qint64>("centimos");
    QTest::addColumn<QString>("letras");
    QTest::newRow("0,99") << qint64(99) << "cero euros con noventa y nueve céntimos";
    QTest::newRow("1") << qint64(100) << "un euro";
    // "Un" shortens to "un"/"veintiún" before the noun, and "euro" stays singular only for exactly
    // one.
    QTest::newRow("21") << qint64(2100) << "veintiún euros";
    QTest::newRow("100") << qint64(10000) << "cien euros";
    QTest::newRow("101,01") << qint64(10101) << "ciento un euros con un céntimo";
    QTest::newRow("1.210,50") << qint64(121050) << "mil doscientos diez euros con cincuenta céntimos";
    QTest::newRow("21.000") << qint64(2100000) << "veintiún mil euros";
    // After "millón" the noun takes "de".
    QTest::newRow("1.000.000") << qint64(100000000) << "un millón de euros";
    QTest::newRow("2.021.031,21") << qint64(202103121)
                                  << "dos millones veintiún mil treinta y un euros con veintiún céntimos";
    // A negative amount is spelled as its absolute value with "menos" in front.
    QTest::newRow("-15") << qint64(-1500) << "menos quince euros";
}

void tst_informe_plantillas::importe_en_letras() {
    QFETCH(qint64, centimos);
    QFETCH(QString, letras);
    QCOMPARE(informes::importe_en_letras(centimos), letras);
}

// A book of many pages: the header on every page, and the sums carried from page to
// page equal to the rows printed so far.
void tst_informe_plantillas::sumas_arrastradas_en_muchas_paginas() {
    // back to the first company however the test ends
    struct Vuelta {
        // Captured when the object is built, before crea_empresa below changes ruta_empresa.
        QString ruta = ruta_empresa;
        // The destructor also runs when a QVERIFY or QCOMPARE returns early, so later tests always
        // get the first company's connection back.
        ~Vuelta() {
            conexion.close();
            ruta_empresa = ruta;
            cadena_conexion = cadena_empresa(ruta);
            conexion.open(cadena_conexion);
        }
    } vuelta;
    // With true the new company becomes the current one, so the inserts and the template path
    // below are its own.
    entorno_->crea_empresa("Muchas Facturas", 2026, true);
    {
        bd::Transaccion t(conexion);
        conexion.execute("insert into generales (Codgeneral, Nombre, NIF, tipo) values (1, 'CLIENTE ÚNICO', 'B99999999', 'cliente')");
        // Row i gets base i plus i % 100 cents: row 7 gets 7,07 and row 100 gets 100,00. The cents
        // vary, and a sum carried wrong shows.
        for (int i = 1; i <= 150; ++i)
            conexion.execute("insert into facturas (Idfactura, Numfactura, Codgeneral, Fecha, Tipo, Baseimp, Idtipoiva, "
                             "IVA, Total) values (?,?,1,?,'emitida',?,3,?,?)",
                             {i, QString("M-%1").arg(i, 3, 10, QChar('0')), QDate(2026, 1, 1).addDays(i).toString(Qt::ISODate),
                              i + 0.01 * (i % 100), 0.21 * i, 1.21 * i + 0.01 * (i % 100)});
        t.confirma();
    }
    informes::Peticion p;
    p.fichero = ruta_empresa + "ivarepercutido.rpt";
    const auto doc = informes::genera(p);
    // 150 rows must span at least three pages, so some page has both a sum brought forward and one
    // carried on.
    QVERIFY(doc->num_paginas() >= 3);
    qint64 acumulado = 0;
    for (int pag = 0; pag < doc->num_paginas(); ++pag) {
        const QString texto = doc->texto_pagina(pag);
        QVERIFY2(texto.contains("Nº\tFecha\tFactura\tDestinatario"), "cabecera de la tabla en cada página");
        QVERIFY(texto.contains(QString("Página %1 de %2").arg(pag + 1).arg(doc->num_paginas())));
        // Every page after the first that still lists rows must open with the sum of all bases
        // printed on earlier pages.
        if (pag > 0 && texto.contains("M-"))
            QCOMPARE(campos(texto, "Suma anterior").at(1), Importe::centimos(acumulado).texto_moneda());
        // Field 5 is the base, as in the F-001 row (number, date, invoice, recipient, NIF, base).
        for (const QString &l : lineas_con(texto, "\tM-"))
            acumulado += Importe::analiza(l.split('\t').at(5))->en_centimos();
        if (texto.contains("Suma y sigue"))
            QCOMPARE(campos(texto, "Suma y sigue").at(1), Importe::centimos(acumulado).texto_moneda());
    }
    // Rounding each base to cents in the query matches the cents parsed from each printed cell.
    const QVariant esperado = conexion.escalar("select sum(round(Baseimp*100)) from facturas");
    QCOMPARE(acumulado, esperado.toLongLong());
    QCOMPARE(campos(doc->texto(), "Total del libro").at(1), Importe::centimos(acumulado).texto_moneda());
}

void tst_informe_plantillas::fallos_con_mensaje_data() {
    QTest::addColumn<QString>("plantilla");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("mensaje");
    QTest::newRow("sin plantilla") << "noexiste.rpt" << "" << "No se encuentra la plantilla del informe";
    QTest::newRow("formula rechazada") << "listaclientes.rpt" << "{generales.codgeneral}=1; delete from generales"
                                       << "La fórmula de selección no es válida";
    QTest::newRow("campo que no existe") << "listaclientes.rpt" << "{generales.noexiste}=1"
                                         << "que no existe en la tabla «generales»";
    QTest::newRow("tabla que el informe no lee") << "listaclientes.rpt" << "{facturas.idfactura}=1"
                                                 << "no puede seleccionar";
    QTest::newRow("informe sin seleccion") << "roto_sin_seleccion.rpt" << "{generales.codgeneral}=1"
                                           << "no admite una fórmula de selección";
    QTest::newRow("pagina mal escrita") << "roto_pagina.rpt" << "" << "no se conoce el elemento <parrafo>";
    QTest::newRow("consulta mal escrita") << "roto_consulta.rpt" << "" << "no se ha podido ejecutar (consulta «datos»";
    QTest::newRow("dos sentencias") << "roto_dos.rpt" << "" << "sólo puede tener una sentencia";
    QTest::newRow("seccion desconocida") << "roto_ajuste.rpt" << "" << "no se conoce el ajuste «colores»";
}

void tst_informe_plantillas::fallos_con_mensaje() {
    QFETCH(QString, plantilla);
    QFETCH(QString, formula);
    QFETCH(QString, mensaje);
    // Each broken template breaks one rule of the template reader: a query without a selection
    // target, an unknown page element, bad SQL, two statements and an unknown setting.
    const QHash<QString, QString> rotas{
        {"roto_sin_seleccion.rpt", "[consulta datos]\nsql = select 1 as uno\n[pagina]\n<informe/>\n"},
        {"roto_pagina.rpt", "[pagina]\n<informe><parrafo>x</parrafo></informe>\n"},
        {"roto_consulta.rpt", "[consulta datos]\nsql = select nada from ninguna\n[pagina]\n<informe/>\n"},
        {"roto_dos.rpt", "[consulta datos]\nsql = select 1; delete from generales\n[pagina]\n<informe/>\n"},
        {"roto_ajuste.rpt", "[informe]\ncolores = si\n[pagina]\n<informe/>\n"},
    };
    // Written on each run, over any earlier copy, before the request is built.
    if (rotas.contains(plantilla)) {
        QFile f(ruta_empresa + plantilla);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(rotas[plantilla].toUtf8());
    }
    informes::Peticion p;
    p.fichero = ruta_empresa + plantilla;
    p.formula = formula;
    // genera must throw ErrorInforme; reaching QFAIL means it returned normally.
    try {
        informes::genera(p);
        QFAIL("el informe debía fallar");
    } catch (const informes::ErrorInforme &e) {
        QVERIFY2(e.mensaje().contains(mensaje), qPrintable(e.mensaje()));
    }
    // Still five parties after every case: neither the formula with "; delete" nor the
    // two-statement template ran its delete.
    QCOMPARE(conexion.escalar("select count(*) from generales").toInt(), 5);
}

void tst_informe_plantillas::formulas_con_nombre() {
    // [formulas] defines named values that {{@name}} prints; {{clientes_filas}} is the row count
    // of query "clientes".
    informes::Peticion p = plantilla_propia(
        "formulas.rpt",
        "[formulas]\nfechas = 'Del 1 al 31'\ntotalsaldeudor = 12\ntotalsalacreedor = 'x'\n"
        "otra = Hay {{clientes_filas}} clientes\n"
        "[consulta clientes]\nsql = select * from generales where tipo = 'cliente'\n"
        "[pagina]\n<informe><texto>[{{@fechas}}]</texto><texto>D={{@totalsaldeudor}}</texto>"
        "<texto>A={{@totalsalacreedor}}</texto><texto>{{@otra}}</texto><texto>P={{@propia}}</texto></informe>\n");
    // The value is a quoted literal and prints without its quotes.
    p.formulas.insert("propia", "'del que llama'");
    const QString t = informes::genera_texto(p);
    // every run empties "fechas" and sets both balance totals to '0'
    QVERIFY2(t.contains("[]"), qPrintable(t));
    QVERIFY(t.contains("D=0"));
    QVERIFY(t.contains("A=0"));
    QVERIFY(t.contains("Hay 3 clientes"));
    QVERIFY(t.contains("P=del que llama"));
}

void tst_informe_plantillas::mismo_texto_en_fuentes_y_anchos_data() {
    QTest::addColumn<QString>("texto");
    QTest::newRow("importe con el euro") << "1.234,56 €";
    QTest::newRow("acentos y eñes") << "Ñandú Pérez Güell, S.L.";
    QTest::newRow("letras que se unen") << "suministros de oficina y filtros";
    QTest::newRow("parejas que se acercan") << "AVATAR TAVERNA Yoyo";
    QTest::newRow("otra escritura") << "Αθήνα Ωμέγα";
}

// The same text in a plain row, a bold row, a larger table and a narrow column: each is
// measured and drawn in its own font, right-aligned ones end on the column's edge, the narrow
// one wraps and the wide ones do not, and the PDF gives back the very letters.
void tst_informe_plantillas::mismo_texto_en_fuentes_y_anchos() {
    QFETCH(QString, texto);
    // Two right-aligned columns at size 9 (plain and total rows), the same at size 12, and a
    // narrow single-column table.
    informes::Peticion p = plantilla_propia(
        "textos.rpt",
        "[informe]\ntitulo = Textos\nmargenes = 15\ntam = 9\n[pagina]\n<informe><cuerpo>\n"
        "<tabla borde=\"no\"><columna ancho=\"3\"/><columna ancho=\"5\" alinea=\"derecha\"/>"
        "<fila><c>normal</c><c>{{@texto}}</c></fila><fila tipo=\"total\"><c>negrita</c><c>{{@texto}}</c></fila>"
        "</tabla>\n<tabla borde=\"no\" tam=\"12\"><columna ancho=\"3\"/><columna ancho=\"5\" alinea=\"derecha\"/>"
        "<fila><c>grande</c><c>{{@texto}}</c></fila></tabla>\n"
        "<tabla borde=\"no\" ancho=\"6\"><columna/><fila><c>{{@texto}}</c></fila></tabla>\n</cuerpo></informe>\n");
    p.formulas.insert("texto", "'" + texto + "'");
    const QString pdf = salida_.filePath("textos.pdf");
    // twice over one document: the second drawing comes from what the first kept
    const auto doc = informes::genera(p);
    // The first export only primes the document; the checks read the second one.
    doc->exporta_pdf(salida_.filePath("primero.pdf"));
    doc->exporta_pdf(pdf);
    // Each word comes with its box; an empty list means pdftotext could not read the file.
    const QList<Palabra> palabras = palabras_pdf(pdf);
    QVERIFY2(!palabras.isEmpty(), "pdftotext no lee el PDF");

    struct Linea {
        QStringList palabras;
        double x0 = 1e9, x1 = 0;
    };
    // the words on the line of a marker, right of it
    auto linea_de = [&](const QString &marca) {
        // x0 starts high and x1 at zero so the first word sets both. A missing marker gives an
        // empty line, which fails the comparison below.
        Linea l;
        const auto m = std::find_if(palabras.begin(), palabras.end(), [&](const Palabra &w) { return w.texto == marca; });
        if (m == palabras.end())
            return l;
        for (const Palabra &w : palabras)
            if (&w != &*m && std::abs(w.y1 - m->y1) < 3 && w.x0 > m->x1) {
                l.palabras << w.texto;
                l.x0 = std::min(l.x0, w.x0);
                l.x1 = std::max(l.x1, w.x1);
            }
        return l;
    };
    const Linea normal = linea_de("normal"), negrita = linea_de("negrita"), grande = linea_de("grande");
    for (const Linea *l : {&normal, &negrita, &grande})
        QCOMPARE(l->palabras.join(' '), texto);
    // bold and larger letters are wider, and still end on the same edge
    QVERIFY2(negrita.x1 - negrita.x0 > normal.x1 - normal.x0 + 0.5,
             qPrintable(QString("negrita %1, normal %2").arg(negrita.x1 - negrita.x0).arg(normal.x1 - normal.x0)));
    // The size 12 row must be wider again than the bold one.
    QVERIFY(grande.x1 - grande.x0 > negrita.x1 - negrita.x0);
    // Right-aligned text must end on the column edge within 0.75, whatever its font.
    QVERIFY2(std::abs(negrita.x1 - normal.x1) < 0.75 && std::abs(grande.x1 - normal.x1) < 0.75,
             qPrintable(QString("bordes %1, %2, %3").arg(normal.x1).arg(negrita.x1).arg(grande.x1)));

    // the narrow column: every letter, over several lines, inside the column
    const double bajo = std::find_if(palabras.begin(), palabras.end(), [](const Palabra &w) {
                            return w.texto == "grande";
                        })->y1;
    // Words more than one unit below the "grande" baseline belong to the narrow table.
    QString estrecho;
    QSet<int> lineas;
    for (const Palabra &w : palabras)
        if (w.y0 > bajo + 1) {
            estrecho += w.texto;
            // Each wrapped line adds its rounded baseline; more than one distinct value proves the
            // text wrapped.
            lineas.insert(qRound(w.y1));
            // Must end well left of the wide tables' right edge, at under a fifth of it.
            QVERIFY2(w.x1 < normal.x1 * 0.2, qPrintable(w.texto));
        }
    // Spaces are removed on both sides, because the PDF words carry none and a break may fall
    // inside a word.
    QCOMPARE(estrecho, QString(texto).remove(' '));
    QVERIFY2(lineas.size() > 1, qPrintable(estrecho));
}

// Every count printed in a total goes with its word in singular or plural: one row
// selected, then two.
void tst_informe_plantillas::cuentas_en_singular_y_plural_data() {
    QTest::addColumn<QString>("plantilla");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("total");
    QTest::newRow("un cliente") << "listaclientes.rpt" << "({generales.codgeneral}=2) " << "Total: 1 cliente";
    QTest::newRow("dos clientes") << "listaclientes.rpt" << "({generales.codgeneral}=1 or {generales.codgeneral}=2) "
                                  << "Total: 2 clientes";
    QTest::newRow("un proveedor") << "listaproveedores.rpt" << "({generales.codgeneral}=10) " << "Total: 1 proveedor";
    QTest::newRow("dos proveedores") << "listaproveedores.rpt"
                                     << "({generales.codgeneral}=10 or {generales.codgeneral}=11) "
                                     << "Total: 2 proveedores";
    QTest::newRow("una empresa") << "empresas.rpt" << "{empresas.Idempresa}=1" << "Total: 1 empresa, 1 ejercicio";
    QTest::newRow("un vencimiento") << "todospago.rpt" << "({generales.codgeneral}=11)"
                                    << "Total general (1 vencimiento)";
    QTest::newRow("dos vencimientos") << "pendientescobro.rpt" << "" << "Total general (2 vencimientos)";
    QTest::newRow("un vencimiento pendiente") << "pendientespago.rpt" << "" << "Total general (1 vencimiento)";
    QTest::newRow("un cobro") << "todoscobro.rpt" << "({generales.codgeneral}=1)" << "Total general (1 vencimiento)";
    QTest::newRow("libro, una factura") << "ivarepercutido.rpt" << "({facturas.idfactura}=1) "
                                        << "Total del libro (1 factura)";
    // Rows 6 and 8 share F-007, so they count as one invoice.
    QTest::newRow("libro, una factura de dos bases") << "ivarepercutido.rpt"
                                                     << "({facturas.idfactura}=6 or {facturas.idfactura}=8) "
                                                     << "Total del libro (1 factura)";
    QTest::newRow("libro, dos facturas") << "ivasoportado.rpt"
                                         << "({facturas.idfactura}=20 or {facturas.idfactura}=21) "
                                         << "Total del libro (2 facturas)";
}

void tst_informe_plantillas::cuentas_en_singular_y_plural() {
    QFETCH(QString, plantilla);
    QFETCH(QString, formula);
    QFETCH(QString, total);
    const QString t = informe(plantilla, formula);
    // The key is the text before "(", or before ":" when there is no bracket: "Total general (1
    // vencimiento)" gives "Total general " and "Total: 1 cliente" gives "Total".
    const QString clave = total.left(total.indexOf(total.contains('(') ? '(' : ':'));
    const QStringList lineas = lineas_con(t, clave);
    // Exactly one total line, whose first cell must equal the expected text, so a wrong number or
    // word form fails.
    QCOMPARE(lineas.size(), 1);
    QCOMPARE(lineas.first().split('\t').first(), total);
}

QTEST_MAIN(tst_informe_plantillas)
#include "tst_informe_plantillas.moc"
