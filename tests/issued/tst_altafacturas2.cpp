// The issued-invoice editor driven as a person would: header fields, VAT types picked
// from the combos, lines typed into the grids' new-record rows, the lines toolbars,
// Aceptar and Cancelar; then the rows in lineasfac, facturas, emision_facturas and
// pagos_pendientes.
#include "comun/emitida_prueba.h"
#include "issued/pruebas_emision.h"
#include "registros/registro.h"
#include "parties/frmAltaGenerales.h"
#include "parties/frmbusqueda.h"
#include "parties/pruebas_pantallas.h"

#include <QCheckBox>
#include <QLabel>

using mensajes::Respuesta;

namespace {

const QString kMensajeTipo = "El tipo de IVA elegido ya se encuentra seleccionado en la otra base imponible";

// Customer 1, supplier 2.
void prepara_datos() {
    conexion.execute("insert into generales (Codgeneral, Nombre, NIF, tipo) values "
                     "(1, 'Talleres Sur SA', 'A22222222', 'cliente'),"
                     "(2, 'Suministros Norte SL', 'B11111111', 'proveedor')");
}

} // namespace

class tst_altafacturas2 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void factura_nueva_vacia_data();
    void factura_nueva_vacia();
    void id_maximo_se_rechaza();
    void importes_de_base_data();
    void importes_de_base();
    void cifras_de_las_lineas();
    void numeracion_entre_bases();
    void arriba_y_abajo();
    void linea_sin_tipo_de_iva();
    void cambio_de_tipo_de_iva();
    void tipo_de_la_otra_base();
    void botones_de_la_barra();
    void guardar_solo_base_2();
    void guardar_dos_bases_con_retencion();
    void vencimientos_30_60_90();
    void pagada_lleva_su_fecha();
    void campos_requeridos();
    void cliente_inexistente();
    void busqueda_y_alta_de_cliente();
    void edicion_recalcula_y_reescribe();
    void edicion_de_factura_cobrada();
    void edicion_sin_su_fila_del_libro();
    void cancelar_y_lineas_huerfanas();
    void fallo_a_medias_no_deja_nada();
    void cancelar_deja_la_base_intacta_data();
    void cancelar_deja_la_base_intacta();
    void un_enter_guarda_la_linea();
    void importe_de_linea_demasiado_grande();
    void numero_tomado_por_otro_puesto();
    void cambiada_por_otro_puesto();
    void fecha_escrita_y_alt_a_data();
    void fecha_escrita_y_alt_a();

private:
    std::unique_ptr<Entorno> e_;
};

void tst_altafacturas2::init() {
    e_ = std::make_unique<Entorno>();
    e_->crea_empresa("PRUEBAS");
    prepara_datos();
    // A company not yet in the VERI*FACTU mode: its invoices stay editable until recorded.
    registros::fija_modo_verifactu(conexion, false);
}

void tst_altafacturas2::cleanup() { e_.reset(); }

void tst_altafacturas2::factura_nueva_vacia_data() {
    QTest::addColumn<QString>("previo");
    QTest::addColumn<QString>("id");
    QTest::newRow("empresa vacia") << "" << "1";
    QTest::newRow("cabeceras") << "insert into emision_facturas (idfactura, numfactura) values (4, 'A-4')"
                               << "5";
    QTest::newRow("cobros mas altos") << "insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura) "
                                         "values (9, 1, 'F', 'emitida')"
                                      << "10";
    QTest::newRow("pagos recibidos no cuentan") << "insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura) "
                                                   "values (9, 1, 'F', 'recibida')"
                                                << "1";
}

void tst_altafacturas2::factura_nueva_vacia() {
    QFETCH(QString, previo);
    QFETCH(QString, id);
    if (!previo.isEmpty())
        conexion.execute(previo);
    auto f = abre("AÑADIR");
    QCOMPARE(f->windowTitle(), QString("Facturas Emitidas"));
    QCOMPARE(f->lbltitulo->text(), QString("  NUEVA FACTURA"));
    QCOMPARE(f->txtcodigo->text(), id);
    QCOMPARE(f->combotipoiva->currentIndex(), -1);
    QCOMPARE(f->combotipoiva2->currentIndex(), -1);
    // only the types that are not input VAT
    QCOMPARE(f->combotipoiva->count(), 5);
    QCOMPARE(f->combotipoiva->findText("IVA 21% SOPORTADO"), -1);
    QCOMPARE(f->combovenc->currentText(), QString("CONTADO"));
    QCOMPARE(importes(f.get(), 1), QString("0|0|0"));
    QCOMPARE(importes(f.get(), 2), QString("0|0|0"));
    QCOMPARE(f->txttotal->text(), QString("0"));
    QVERIFY(f->chkpagada->isEnabled());
    QVERIFY(!f->chkpagada->isChecked());
    QVERIFY(!f->DTPpagada->isEnabled());
    QVERIFY(!f->lblfechapago->isEnabled());
    QCOMPARE(f->DTPfecha->date(), QDate::currentDate());
    QVERIFY(f->XTab->isTabEnabled(0) && f->XTab->isTabEnabled(1));
    QCOMPARE(f->XTab->tabText(0), QString("Base imponible 1"));
    QCOMPARE(f->XTab->tabText(1), QString("Base imponible 2"));
    QCOMPARE(f->ShortcutCaption1->text(), QString("    Tipo de Iva"));
    QCOMPARE(f->ShortcutCaption2->buddy(), f->combotipoiva);
    // the toolbar offers only buttons that do something
    QStringList claves;
    for (QAction *a : f->toolbar->actions())
        claves << a->objectName();
    QCOMPARE(claves, QStringList({"Nuevo", "Guardar", "Borrar", "arriba", "abajo", "Duplicar"}));
    QCOMPARE(f->boton(2, "arriba")->toolTip(), QString("Aumentar posición en la lista"));
    QVERIFY(e_->mostrados().isEmpty());
}

void tst_altafacturas2::id_maximo_se_rechaza() {
    conexion.execute("insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura) values (99999999, 1, 'F', 'emitida')");
    auto f = abre("AÑADIR");
    QVERIFY(!f->puede_abrirse());
    QCOMPARE(f->exec(), int(QDialog::Rejected));
    QCOMPARE(e_->mostrados().size(), 1);
    QVERIFY(e_->textos()[0].contains("99999999"));

    // the VAT-book rows take their ids from every due item: none left there either
    conexion.execute("delete from pagos_pendientes");
    conexion.execute("insert into facturas (idfactura, numfactura, tipo) values (99999999, 'R-1', 'recibida')");
    e_->olvida();
    auto g = abre("AÑADIR");
    QVERIFY(g->puede_abrirse());
    cabecera(g.get(), "A-1", "1", QDate(2026, 3, 1));
    elige_tipo(g.get(), 1, kIva21);
    teclea_linea(g.get(), 1, "", "Tornillos", "10", "1");
    acepta(g.get());
    QVERIFY(g->isVisible());
    QCOMPARE(e_->mostrados().size(), 1);
    QVERIFY(e_->textos()[0].contains("99999999"));
    QCOMPARE(cuenta("select count(*) from facturas"), 1);
    QCOMPARE(cuenta("select count(*) from emision_facturas"), 0);
    QCOMPARE(cuenta("select count(*) from pagos_pendientes"), 0);
}

void tst_altafacturas2::importes_de_base_data() {
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("precio");
    QTest::addColumn<QString>("cantidad");
    QTest::addColumn<QString>("dto");
    QTest::addColumn<QString>("retencion");
    QTest::addColumn<QString>("esperado");   // base|iva|total of the base
    QTest::newRow("ejemplo resuelto") << kIva21 << "100" << "3" << "10" << "15" << "270|56,7|286,2";
    QTest::newRow("retencion sobre 200") << kIva21 << "200" << "1" << "" << "15" << "200|42|212";
    QTest::newRow("sin retencion") << kIva10 << "12,5" << "2" << "" << "" << "25|2,5|27,5";
    QTest::newRow("precio negativo") << kIva21 << "-50" << "2" << "" << "" << "-100|-21|-121";
}

void tst_altafacturas2::importes_de_base() {
    QFETCH(QString, tipo);
    QFETCH(QString, precio);
    QFETCH(QString, cantidad);
    QFETCH(QString, dto);
    QFETCH(QString, retencion);
    QFETCH(QString, esperado);
    for (int base : {1, 2}) {
        auto f = abre("AÑADIR");
        elige_tipo(f.get(), base, tipo);
        teclea_linea(f.get(), base, "", "Trabajo", precio, cantidad, dto);
        if (!retencion.isEmpty())
            teclea_y_sal(base == 1 ? f->txtretencion : f->txtretencion2, retencion);
        QCOMPARE(importes(f.get(), base), esperado);
        QCOMPARE(importes(f.get(), 3 - base), QString("0|0|0"));
        QCOMPARE(f->txttotal->text(), esperado.section('|', 2));
        f->reject();
    }
}

void tst_altafacturas2::cifras_de_las_lineas() {
    auto f = abre("AÑADIR");
    elige_tipo(f.get(), 1, kIva21);
    // keys as typed: a full stop becomes a comma, a second comma and a late minus are dropped
    teclea_linea(f.get(), 1, "", "Pieza", "1.5,5-", "2");
    QCOMPARE(f->GridExlineas1->dato(1, "precio").toDouble(), 1.55);
    QCOMPARE(importe(f->GridExlineas1->dato(1, "total")), QString("3,1"));
    // 10 × 3 at 50 %, and one without quantity
    teclea_linea(f.get(), 1, "", "Medio", "10", "3", "50");
    teclea_linea(f.get(), 1, "", "Sin cantidad", "10", "");
    QCOMPARE(importe(conexion.escalar("select total from borrador_lineas where Descripcion='Medio'")), QString("15"));
    QCOMPARE(importe(conexion.escalar("select total from borrador_lineas where Descripcion='Sin cantidad'")), QString("0"));
    // a description alone is a line too (a heading on the invoice)
    teclea_linea(f.get(), 1, "", "Capitulo 2", "", "");
    QCOMPARE(cuenta("select count(*) from borrador_lineas where Descripcion='Capitulo 2' and idiva=3"), 1);
    f->reject();

    // three lines of 0,333: each shows 0,33 and the base is what they add up to
    auto g = abre("AÑADIR");
    elige_tipo(g.get(), 2, kIva0);
    for (int i = 0; i < 3; ++i)
        teclea_linea(g.get(), 2, "", "Tercio", "0,333", "1");
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(importe(g->GridEXlineas2->dato(i, "total")), QString("0,33"));
    QCOMPARE(importes(g.get(), 2), QString("0,99|0|0,99"));

    // changing the quantity of a stored line writes it at once and recomputes
    situa(g.get(), 2, "Tercio");
    teclea_celda(g->GridEXlineas2, "cantidad", "3");
    QTRY_COMPARE(importe(conexion.escalar("select total from borrador_lineas where linea=1")), QString("1"));
    // 1 + 0,33 + 0,33
    QCOMPARE(importes(g.get(), 2), QString("1,66|0|1,66"));
}

void tst_altafacturas2::numeracion_entre_bases() {
    auto f = abre("AÑADIR");
    const qint64 id = f->txtcodigo->text().toLongLong();
    elige_tipo(f.get(), 1, kIva21);
    elige_tipo(f.get(), 2, kIva10);
    teclea_linea(f.get(), 1, "", "A", "1", "1");
    teclea_linea(f.get(), 2, "", "B", "1", "1");
    teclea_linea(f.get(), 1, "", "C", "1", "1");
    QCOMPARE(borrador(), QStringList({"1:A:3", "2:B:2", "3:C:3"}));

    // typed with 2 in base 2: it takes number 2, the others move down
    teclea_linea(f.get(), 2, "2", "D", "1", "1");
    QCOMPARE(borrador(), QStringList({"1:A:3", "2:D:2", "3:B:2", "4:C:3"}));
    // a number past the end goes to the end
    teclea_linea(f.get(), 1, "9", "E", "1", "1");
    QCOMPARE(borrador(), QStringList({"1:A:3", "2:D:2", "3:B:2", "4:C:3", "5:E:3"}));
    // the grids show their own base's lines in number order
    QCOMPARE(f->GridExlineas1->filas(), 3);
    QCOMPARE(f->GridExlineas1->dato(2, "Descripcion").toString(), QString("C"));
    QCOMPARE(f->GridEXlineas2->dato(1, "Descripcion").toString(), QString("D"));

    // a stored line keeps its number; the total is never typed
    for (const auto &[fila, clave] : {std::pair{1, "linea"}, std::pair{1, "total"}, std::pair{-1, "total"}}) {
        QVERIFY(f->GridExlineas1->fija_fila_actual(fila));
        f->GridExlineas1->fija_columna_actual(f->GridExlineas1->indice_columna(clave));
        f->GridExlineas1->vista_tabla()->setFocus();
        QTest::keyClick(f->GridExlineas1->vista_tabla(), Qt::Key_F2);
        QCOMPARE(QApplication::focusWidget(), f->GridExlineas1->vista_tabla());
    }

    // deleting line 2, after a No and then a Yes
    situa(f.get(), 2, "D");
    e_->responde(Respuesta::No);
    pulsa(f.get(), 2, "Borrar");
    QCOMPARE(e_->mostrados().last().texto, QString("¿Esta seguro de borrar el elemento seleccionado?"));
    QCOMPARE(e_->mostrados().last().titulo, QString("AVISO"));
    QCOMPARE(e_->mostrados().last().botones, mensajes::Botones::SiNo);
    QCOMPARE(borrador().size(), 5);
    e_->responde(Respuesta::Si);
    situa(f.get(), 2, "D");
    pulsa(f.get(), 2, "Borrar");
    QCOMPARE(borrador(), QStringList({"1:A:3", "2:B:2", "3:C:3", "4:E:3"}));
    QCOMPARE(importes(f.get(), 2), QString("1|0,1|1,1"));
    QCOMPARE(importes(f.get(), 1), QString("3|0,63|3,63"));
    QCOMPARE(f->txttotal->text(), QString("4,73"));
}

void tst_altafacturas2::arriba_y_abajo() {
    auto f = abre("AÑADIR");
    const qint64 id = f->txtcodigo->text().toLongLong();
    elige_tipo(f.get(), 1, kIva21);
    elige_tipo(f.get(), 2, kIva10);
    teclea_linea(f.get(), 1, "", "A", "1", "1");
    teclea_linea(f.get(), 1, "", "B", "1", "1");
    teclea_linea(f.get(), 2, "", "C", "1", "1");

    // "abajo" twice on A: the line follows, and crosses the other base's line
    situa(f.get(), 1, "A");
    pulsa(f.get(), 1, "abajo");
    QCOMPARE(borrador(), QStringList({"1:B:3", "2:A:3", "3:C:2"}));
    QCOMPARE(f->GridExlineas1->valor("Descripcion").toString(), QString("A"));
    pulsa(f.get(), 1, "abajo");
    QCOMPARE(borrador(), QStringList({"1:B:3", "2:C:2", "3:A:3"}));
    // on the invoice's last line it does nothing
    pulsa(f.get(), 1, "abajo");
    QCOMPARE(borrador(), QStringList({"1:B:3", "2:C:2", "3:A:3"}));

    situa(f.get(), 2, "C");
    pulsa(f.get(), 2, "arriba");
    QCOMPARE(borrador(), QStringList({"1:C:2", "2:B:3", "3:A:3"}));
    pulsa(f.get(), 2, "arriba");
    QCOMPARE(borrador(), QStringList({"1:C:2", "2:B:3", "3:A:3"}));
    QVERIFY(e_->mostrados().isEmpty());
}

void tst_altafacturas2::linea_sin_tipo_de_iva() {
    auto f = abre("AÑADIR");
    teclea_linea(f.get(), 1, "", "Sin tipo", "10", "1");
    QCOMPARE(e_->mostrados().size(), 1);
    QCOMPARE(e_->mostrados()[0].texto, QString("Elija el tipo de IVA de la base imponible"));
    QCOMPARE(e_->mostrados()[0].titulo, QString("Atención"));
    QCOMPARE(e_->mostrados()[0].icono, mensajes::Icono::Informacion);
    QCOMPARE(cuenta("select count(*) from borrador_lineas"), 0);
    // once a type is chosen the line that is still there can be stored
    elige_tipo(f.get(), 1, kIva21);
    teclea_linea(f.get(), 1, "", "Con tipo", "10", "1");
    QCOMPARE(cuenta("select count(*) from borrador_lineas where idiva=3"), 1);
}

void tst_altafacturas2::cambio_de_tipo_de_iva() {
    auto f = abre("AÑADIR");
    const qint64 id = f->txtcodigo->text().toLongLong();
    // a line of another invoice with the same type must not move
    conexion.execute("insert into emision_facturas (idfactura, numfactura) values (" + QString::number(id + 1) + ", 'X')");
    conexion.execute("insert into lineasfac (idfactura, linea, Descripcion, idiva) values (" + QString::number(id + 1) +
                     ", 1, 'Otra factura', 3)");
    elige_tipo(f.get(), 1, kIva21);
    teclea_linea(f.get(), 1, "", "A", "100", "1");
    teclea_linea(f.get(), 1, "", "B", "100", "1");
    QCOMPARE(importes(f.get(), 1), QString("200|42|242"));
    elige_tipo(f.get(), 1, kIva10);
    QCOMPARE(borrador(), QStringList({"1:A:2", "2:B:2"}));
    QCOMPARE(importes(f.get(), 1), QString("200|20|220"));
    QCOMPARE(f->GridExlineas1->filas(), 2);
    QCOMPARE(cuenta("select count(*) from lineasfac where Descripcion='Otra factura' and idiva=3"), 1);

    // base 2 may not take the type that base 1's lines carry: with no lines its choice is emptied
    elige_tipo(f.get(), 2, kIva10);
    QCOMPARE(e_->textos(), QStringList({kMensajeTipo}));
    QCOMPARE(e_->mostrados()[0].titulo, QString("Atención"));
    QCOMPARE(f->combotipoiva2->currentIndex(), -1);
    // with lines, its combo goes back to its lines' type
    elige_tipo(f.get(), 2, kIva0);
    teclea_linea(f.get(), 2, "", "C", "50", "1");
    e_->olvida();
    elige_tipo(f.get(), 2, kIva10);
    QCOMPARE(e_->textos(), QStringList({kMensajeTipo}));
    QCOMPARE(f->combotipoiva2->currentText(), kIva0);
    QCOMPARE(borrador(), QStringList({"1:A:2", "2:B:2", "3:C:7"}));
}

void tst_altafacturas2::tipo_de_la_otra_base() {
    auto f = abre("AÑADIR");
    const qint64 id = f->txtcodigo->text().toLongLong();
    // only lines block a type: base 1 has it chosen but no lines, so base 2 may take it...
    elige_tipo(f.get(), 1, kIva21);
    elige_tipo(f.get(), 2, kIva21);
    QVERIFY(e_->mostrados().isEmpty());
    QCOMPARE(f->combotipoiva2->currentText(), kIva21);
    // ...and base 1 lets go of it, so that a line of base 2 never shows in base 1
    QCOMPARE(f->combotipoiva->currentIndex(), -1);
    teclea_linea(f.get(), 2, "", "Solo en la 2", "10", "1");
    QCOMPARE(f->GridEXlineas2->filas(), 1);
    QCOMPARE(f->GridExlineas1->filas(), 0);
    QCOMPARE(borrador(), QStringList({"1:Solo en la 2:3"}));
}

void tst_altafacturas2::botones_de_la_barra() {
    auto f = abre("AÑADIR");
    const qint64 id = f->txtcodigo->text().toLongLong();
    elige_tipo(f.get(), 1, kIva21);
    teclea_linea(f.get(), 1, "", "A", "10", "2", "10");
    teclea_linea(f.get(), 1, "", "B", "5", "1");
    Rejilla *g = f->GridExlineas1;

    // "Duplicar" copies the current line to the end, numbered and stored like a typed line
    situa(f.get(), 1, "A");
    pulsa(f.get(), 1, "Duplicar");
    QCOMPARE(borrador(), QStringList({"1:A:3", "2:B:3", "3:A:3"}));
    QCOMPARE(importe(conexion.escalar("select total from borrador_lineas where linea=3")), QString("18"));
    QCOMPARE(importes(f.get(), 1), QString("41|8,61|49,61"));

    // "Nuevo" goes to the empty row, ready for a description; "Guardar" stores what was typed
    situa(f.get(), 1, "B");
    pulsa(f.get(), 1, "Nuevo");
    QCOMPARE(g->fila_actual(), int(Rejilla::FilaNueva));
    QCOMPARE(g->columna_actual(), g->indice_columna("Descripcion"));
    teclea_celda(g, "Descripcion", "Guardada");
    teclea_celda(g, "precio", "7");
    pulsa(f.get(), 1, "Guardar");
    QCOMPARE(borrador().last(), QString("4:Guardada:3"));

    // on the empty row the line buttons do nothing
    pulsa(f.get(), 1, "Nuevo");
    pulsa(f.get(), 1, "Borrar");
    pulsa(f.get(), 1, "Duplicar");
    pulsa(f.get(), 1, "arriba");
    QCOMPARE(borrador().size(), 4);
    QVERIFY(e_->mostrados().isEmpty());
}

void tst_altafacturas2::guardar_solo_base_2() {
    auto f = abre("AÑADIR");
    cabecera(f.get(), "A-17", "1", QDate(2026, 3, 1));
    elige_tipo(f.get(), 2, kIva21);
    teclea_linea(f.get(), 2, "", "Reparacion", "100", "1");
    acepta(f.get());
    QCOMPARE(f->result(), int(QDialog::Accepted));
    QVERIFY(e_->mostrados().isEmpty());

    QCOMPARE(cuenta("select count(*) from facturas"), 1);
    bd::Recordset fa("select * from facturas", conexion, bd::Cursor::ClavesLectura);
    QCOMPARE(fa.valor("idfactura").toLongLong(), 1);
    QCOMPARE(fa.texto("numfactura"), QString("A-17"));
    QCOMPARE(fa.valor("codgeneral").toInt(), 1);
    QCOMPARE(fa.fecha("fecha"), QDate(2026, 3, 1));
    QCOMPARE(importe(fa.valor("Baseimp")), QString("100"));
    QCOMPARE(fa.valor("idtipoiva").toInt(), 3);
    QCOMPARE(importe(fa.valor("iva")), QString("21"));
    QCOMPARE(importe(fa.valor("total")), QString("121"));
    QCOMPARE(fa.texto("tipo"), QString("emitida"));
    QCOMPARE(fa.valor("asiento").toInt(), 1);
    QCOMPARE(fa.valor("cuenta").toInt(), 0);
    QCOMPARE(fa.valor("idpago").toInt(), 1);
    QVERIFY(fa.es_nulo("retencion"));

    bd::Recordset em("select * from emision_facturas", conexion, bd::Cursor::ClavesLectura);
    QCOMPARE(em.valor("idfactura").toLongLong(), 1);
    QVERIFY(em.es_nulo("idfactura1"));
    QCOMPARE(em.valor("idfactura2").toLongLong(), 1);
    QCOMPARE(em.valor("idtipoiva1").toInt(), 0);
    QCOMPARE(em.valor("idtipoiva2").toInt(), 3);
    QCOMPARE(importe(em.valor("Baseimp1")), QString("0"));
    QCOMPARE(importe(em.valor("Baseimp2")), QString("100"));
    QCOMPARE(importe(em.valor("total")), QString("121"));
    QCOMPARE(em.valor("contabilizada").toInt(), 0);
    QCOMPARE(em.texto("tipo"), QString("emitida"));
    QVERIFY(em.es_nulo("retencion1") && em.es_nulo("retencion2"));
    // CONTADO: one due of the whole total on the invoice date
    bd::Recordset pp("select * from pagos_pendientes", conexion, bd::Cursor::ClavesLectura);
    QCOMPARE(pp.RecordCount(), 1);
    QCOMPARE(importe(pp.valor("cantidad")), QString("121"));
    QCOMPARE(pp.fecha("vencimiento"), QDate(2026, 3, 1));
    QCOMPARE(pp.texto("nombre"), QString("TALLERES SUR SA"));
}

void tst_altafacturas2::guardar_dos_bases_con_retencion() {
    // ids of new VAT-book rows follow the received invoices and every due item
    conexion.execute("insert into facturas (idfactura, numfactura, tipo) values (3, 'R-3', 'recibida')");
    conexion.execute("insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura) values (6, 1, 'F', 'recibida')");
    auto f = abre("AÑADIR");
    QCOMPARE(f->txtcodigo->text(), QString("1"));
    cabecera(f.get(), "A-18", "1", QDate(2026, 4, 2));
    elige_tipo(f.get(), 1, kIva21);
    teclea_linea(f.get(), 1, "", "Trabajo", "200", "1");
    teclea_y_sal(f->txtretencion, "15");
    elige_tipo(f.get(), 2, kIva10);
    teclea_linea(f.get(), 2, "", "Material", "50", "1");
    QCOMPARE(f->txttotal->text(), QString("267"));
    acepta(f.get());
    QCOMPARE(f->result(), int(QDialog::Accepted));

    bd::Recordset em("select * from emision_facturas where idfactura=1", conexion, bd::Cursor::ClavesLectura);
    QCOMPARE(em.valor("idfactura1").toLongLong(), 7);
    QCOMPARE(em.valor("idfactura2").toLongLong(), 8);
    QCOMPARE(importe(em.valor("retencion1")), QString("15"));   // the percentage
    QVERIFY(em.es_nulo("retencion2"));
    QCOMPARE(importe(em.valor("total1")), QString("212"));
    QCOMPARE(importe(em.valor("total2")), QString("55"));
    QCOMPARE(importe(em.valor("total")), QString("267"));
    QCOMPARE(importe(conexion.escalar("select retencion from facturas where idfactura=7")), QString("30"));   // the amount
    QCOMPARE(importe(conexion.escalar("select total from facturas where idfactura=7")), QString("212"));
    QCOMPARE(importe(conexion.escalar("select retencion from facturas where idfactura=8")), QString("null"));
    QCOMPARE(conexion.escalar("select idtipoiva from facturas where idfactura=8").toInt(), 2);
}

void tst_altafacturas2::vencimientos_30_60_90() {
    auto f = abre("AÑADIR");
    cabecera(f.get(), "A-17", "1", QDate(2026, 3, 1));
    forma_pago(f.get(), "RECIBO A 30, 60 Y 90 DIAS");
    elige_tipo(f.get(), 1, kIva0);
    teclea_linea(f.get(), 1, "", "Cuota", "100", "1");
    acepta(f.get());
    QCOMPARE(f->result(), int(QDialog::Accepted));
    QStringList filas;
    bd::Recordset rs("select * from pagos_pendientes order by idpendiente", conexion, bd::Cursor::ClavesLectura);
    for (; !rs.EOF_(); rs.MoveNext())
        filas << QStringList{rs.texto("idorden"),        importe(rs.valor("cantidad")),
                             rs.fecha("vencimiento").toString("dd/MM"), rs.texto("descripcion"),
                             rs.texto("comentario"),     rs.texto("tipo"),
                             rs.texto("tipofactura"),    rs.texto("numfactura"),
                             rs.fecha("fecha").toString("dd/MM"), rs.texto("idfactura")}
                     .join('|');
    // the last due takes the remainder, so that the three add up to the total
    QCOMPARE(filas, QStringList({
                        "3|33,34|30/05|3º Cobro de la factura A-17|Cobro factura:A-17/3|F|emitida|A-17|01/03|1",
                        "2|33,33|30/04|2º Cobro de la factura A-17|Cobro factura:A-17/2|F|emitida|A-17|01/03|1",
                        "1|33,33|31/03|1º Cobro de la factura A-17|Cobro factura:A-17/1|F|emitida|A-17|01/03|1",
                    }));
    QCOMPARE(conexion.escalar("select idpago from pagos_pendientes limit 1").toInt(), 4);
}

void tst_altafacturas2::pagada_lleva_su_fecha() {
    auto f = abre("AÑADIR");
    cabecera(f.get(), "A-20", "1", QDate(2026, 3, 1));
    elige_tipo(f.get(), 1, kIva21);
    teclea_linea(f.get(), 1, "", "Venta", "100", "1");
    QTest::mouseClick(f->chkpagada, Qt::LeftButton);
    QVERIFY(f->DTPpagada->isEnabled() && f->lblfechapago->isEnabled());
    f->DTPpagada->setDate(QDate(2026, 3, 5));
    acepta(f.get());
    QCOMPARE(f->result(), int(QDialog::Accepted));
    bd::Recordset p("select * from pagos_pendientes where tipo='P'", conexion, bd::Cursor::ClavesLectura);
    QCOMPARE(p.RecordCount(), 1);
    QCOMPARE(p.fecha("fecha"), QDate(2026, 3, 5));
    QCOMPARE(p.fecha("vencimiento"), QDate(2026, 3, 1));
    QCOMPARE(importe(p.valor("cantidad")), QString("121"));
    QCOMPARE(p.valor("idorden").toInt(), 1);
    QCOMPARE(p.texto("descripcion"), QString());
    QCOMPARE(p.valor("asiento").toInt(), 1);
    QCOMPARE(p.texto("tipofactura"), QString("emitida"));
    QCOMPARE(cuenta("select count(*) from pagos_pendientes where tipo='F' and cantidad=121"), 1);
    // an edit never offers it
    auto g = abre("MODIFICAR", "1");
    QVERIFY(!g->chkpagada->isEnabled());
}

void tst_altafacturas2::campos_requeridos() {
    auto f = abre("AÑADIR");
    elige_tipo(f.get(), 1, kIva21);
    teclea_linea(f.get(), 1, "", "Venta", "100", "1");
    acepta(f.get());
    QCOMPARE(e_->textos(), QStringList({"Campos 'Número Factura', 'Cliente/proveedor' y 'Total' requeridos"}));
    QCOMPARE(e_->mostrados()[0].icono, mensajes::Icono::Exclamacion);
    teclea(f->txtnumfac, "A-1");
    acepta(f.get());
    QCOMPARE(e_->mostrados().size(), 2);
    QVERIFY(f->isVisible());
    QCOMPARE(cuenta("select count(*) from emision_facturas"), 0);
    QCOMPARE(cuenta("select count(*) from facturas"), 0);
    // a line still being typed when Aceptar is pressed is part of the invoice
    teclea_y_sal(f->txtcodgeneral, "1");
    f->GridExlineas1->fija_fila_actual(Rejilla::FilaNueva);
    teclea_celda(f->GridExlineas1, "Descripcion", "Ultima");
    teclea_celda(f->GridExlineas1, "precio", "10");
    teclea_celda(f->GridExlineas1, "cantidad", "1");
    acepta(f.get());
    QCOMPARE(f->result(), int(QDialog::Accepted));
    QCOMPARE(importe(conexion.escalar("select total from emision_facturas")), QString("133,1"));
}

void tst_altafacturas2::cliente_inexistente() {
    auto f = abre("AÑADIR");
    teclea_y_sal(f->txtcodgeneral, "2");   // a supplier
    QCOMPARE(e_->textos(), QStringList({"El Código del Proveedor/Cliente introducido no existe"}));
    QCOMPARE(e_->mostrados()[0].icono, mensajes::Icono::Ninguno);
    QCOMPARE(f->txtcodgeneral->text(), QString());
    QCOMPARE(f->txtnombre->text(), QString());
    teclea(f->txtcodgeneral, "1a");   // letters do not get in
    QCOMPARE(f->txtcodgeneral->text(), QString("1"));
    QTest::keyClick(f->txtcodgeneral, Qt::Key_Tab);
    QCOMPARE(f->txtnombre->text(), QString("TALLERES SUR SA"));
}

void tst_altafacturas2::busqueda_y_alta_de_cliente() {
    conexion.execute("insert into generales (Codgeneral, Nombre, NIF, tipo) values (3, 'Ópticas Ñandú SL', 'B3', 'cliente')");
    auto f = abre("AÑADIR");
    // F2 in the customer code: the search lists customers only, the choice lands in the field
    QStringList listados;
    cuando_aparezca<frmbusqueda>([&](frmbusqueda *b) {
        QVERIFY(b->lbltitulo->text().contains("Clientes"));
        for (int i = 1; i <= b->GridEX->filas(); ++i)
            listados << b->GridEX->dato(i, 0).toString();
        b->GridEX->fija_fila_actual(2);
        QTest::mouseClick(b->cmdsalir, Qt::LeftButton);
    });
    f->txtcodgeneral->setFocus();
    QTest::keyClick(f->txtcodgeneral, Qt::Key_F2);
    QCOMPARE(listados, QStringList({"1", "3"}));
    QCOMPARE(f->txtcodgeneral->text(), QString("3"));
    QCOMPARE(f->txtnombre->text(), QString("ÓPTICAS ÑANDÚ SL"));
    // "..." does the same; closing without a choice leaves the customer as it was
    cuando_aparezca<frmbusqueda>([](frmbusqueda *b) { b->reject(); });
    QTest::mouseClick(f->cmdbuscageneral, Qt::LeftButton);
    QCOMPARE(f->txtcodgeneral->text(), QString("3"));
    QVERIFY(e_->mostrados().isEmpty());

    // "+" opens a new customer, whatever mode the invoice is in, and leaves the invoice's customer alone
    modo_edicion = "MODIFICAR";
    cuando_aparezca<frmAltaGenerales>([](frmAltaGenerales *g) {
        QCOMPARE(modo_edicion, QString("AÑADIR"));
        QCOMPARE(tipo_general, QString("cliente"));
        teclea_texto(g->txtnif, "B44444446");
        teclea_texto(g->txtnombre, "Nuevo Cliente");
        QTest::mouseClick(g->cmdaceptar, Qt::LeftButton);
    });
    QTest::mouseClick(f->cmdanadirgeneral, Qt::LeftButton);
    QCOMPARE(modo_edicion, QString("MODIFICAR"));
    QCOMPARE(cuenta("select count(*) from generales where tipo='cliente' and Nombre='Nuevo Cliente'"), 1);
    QCOMPARE(f->txtcodgeneral->text(), QString("3"));
}

void tst_altafacturas2::edicion_recalcula_y_reescribe() {
    {
        auto f = abre("AÑADIR");
        cabecera(f.get(), "A-30", "1", QDate(2026, 3, 1));
        forma_pago(f.get(), "RECIBO A 30, 60 Y 90 DIAS");
        elige_tipo(f.get(), 1, kIva21);
        teclea_linea(f.get(), 1, "", "Uno", "100", "1");
        teclea_y_sal(f->txtretencion, "15");
        elige_tipo(f.get(), 2, kIva10);
        teclea_linea(f.get(), 2, "", "Dos", "10", "1");
        acepta(f.get());
        QCOMPARE(f->result(), int(QDialog::Accepted));
    }
    QCOMPARE(cuenta("select count(*) from facturas"), 2);
    QCOMPARE(cuenta("select count(*) from pagos_pendientes"), 3);
    // stored amounts that disagree with the lines are not what the editor shows
    conexion.execute("update emision_facturas set Baseimp1=999, total=999");

    auto f = abre("MODIFICAR", "1");
    QCOMPARE(f->lbltitulo->text(), QString("  EDITAR FACTURA"));
    QCOMPARE(f->txtnumfac->text(), QString("A-30"));
    QCOMPARE(f->txtnombre->text(), QString("TALLERES SUR SA"));
    QCOMPARE(f->DTPfecha->date(), QDate(2026, 3, 1));
    QCOMPARE(f->combotipoiva->currentText(), kIva21);
    QCOMPARE(f->combotipoiva2->currentText(), kIva10);
    QCOMPARE(f->txtretencion->text(), QString("15"));
    QCOMPARE(f->combovenc->currentText(), QString("RECIBO A 30, 60 Y 90 DIAS"));
    QCOMPARE(importes(f.get(), 1), QString("100|21|106"));
    QCOMPARE(importes(f.get(), 2), QString("10|1|11"));
    QCOMPARE(f->txttotal->text(), QString("117"));

    // base 2 loses its only line; the payment method becomes a single due
    e_->responde(Respuesta::Si);
    situa(f.get(), 2, "Dos");
    pulsa(f.get(), 2, "Borrar");
    forma_pago(f.get(), "CONTADO");
    acepta(f.get());
    QCOMPARE(f->result(), int(QDialog::Accepted));
    // its VAT-book row goes and its link is emptied; base 1's row is updated in place
    QCOMPARE(cuenta("select count(*) from facturas"), 1);
    bd::Recordset em("select * from emision_facturas", conexion, bd::Cursor::ClavesLectura);
    QCOMPARE(em.valor("idfactura1").toLongLong(), 1);
    QVERIFY(em.es_nulo("idfactura2"));
    QCOMPARE(importe(em.valor("Baseimp1")), QString("100"));
    QCOMPARE(importe(em.valor("total")), QString("106"));
    QCOMPARE(em.valor("idpago").toInt(), 1);
    QCOMPARE(importe(conexion.escalar("select total from facturas where idfactura=1")), QString("106"));
    QCOMPARE(cuenta("select count(*) from pagos_pendientes"), 1);
    QCOMPARE(importe(conexion.escalar("select cantidad from pagos_pendientes")), QString("106"));

    // in an edit a base without lines cannot be given any
    auto g = abre("MODIFICAR", "1");
    QVERIFY(g->XTab->isTabEnabled(0));
    QVERIFY(!g->XTab->isTabEnabled(1));
}

void tst_altafacturas2::edicion_de_factura_cobrada() {
    {
        auto f = abre("AÑADIR");
        cabecera(f.get(), "A-40", "1", QDate(2026, 3, 1));
        elige_tipo(f.get(), 1, kIva21);
        teclea_linea(f.get(), 1, "", "Venta", "100", "1");
        QTest::mouseClick(f->chkpagada, Qt::LeftButton);
        acepta(f.get());
        QCOMPARE(f->result(), int(QDialog::Accepted));
    }
    // A collected invoice opens read-only and says why: nothing in it can be changed.
    auto f = abre("MODIFICAR", "1");
    QVERIFY(f->solo_lectura());
    QCOMPARE(e_->textos().size(), 1);
    QVERIFY(e_->textos()[0].contains("tiene cobros"));
    QCOMPARE(e_->mostrados()[0].titulo, QString("Atención"));
    QVERIFY(f->txtnumfac->isReadOnly());
    QVERIFY(!f->combotipoiva->isEnabled());
    QVERIFY(!f->toolbar->isEnabled());
    QVERIFY(!f->cmdaceptar->isEnabled());
    QVERIFY(f->txtretencion->isReadOnly());
    QVERIFY(!f->GridExlineas1->fila_nueva_visible());
    // a cell of a line does not open for typing
    f->GridExlineas1->fija_fila_actual(1);
    f->GridExlineas1->fija_columna_actual(f->GridExlineas1->indice_columna("precio"));
    f->GridExlineas1->vista_tabla()->setFocus();
    QTest::keyClick(f->GridExlineas1->vista_tabla(), Qt::Key_F2);
    QCOMPARE(QApplication::focusWidget(), f->GridExlineas1->vista_tabla());
    QTest::keyClick(f->GridExlineas1->vista_tabla(), Qt::Key_Delete);
    QCOMPARE(f->GridExlineas1->filas(), 1);
    f->reject();
    QCOMPARE(conexion.escalar("select numfactura from emision_facturas").toString(), QString("A-40"));
    QCOMPARE(lineas(1), QStringList({"1:Venta:3"}));
    QCOMPARE(conexion.escalar("select numfactura from facturas").toString(), QString("A-40"));
    QCOMPARE(cuenta("select count(*) from pagos_pendientes"), 2);
}

void tst_altafacturas2::edicion_sin_su_fila_del_libro() {
    {
        auto f = abre("AÑADIR");
        cabecera(f.get(), "A-60", "1", QDate(2026, 3, 1));
        elige_tipo(f.get(), 1, kIva21);
        teclea_linea(f.get(), 1, "", "Venta", "100", "1");
        acepta(f.get());
    }
    // the VAT-book row went missing: saving the edit gives the base a new one
    conexion.execute("delete from facturas");
    auto f = abre("MODIFICAR", "1");
    acepta(f.get());
    QCOMPARE(f->result(), int(QDialog::Accepted));
    bd::Recordset fa("select * from facturas", conexion, bd::Cursor::ClavesLectura);
    QCOMPARE(fa.RecordCount(), 1);
    QCOMPARE(fa.texto("tipo"), QString("emitida"));
    QCOMPARE(importe(fa.valor("total")), QString("121"));
    QCOMPARE(conexion.escalar("select idfactura1 from emision_facturas").toLongLong(), fa.valor("idfactura").toLongLong());
}

void tst_altafacturas2::cancelar_y_lineas_huerfanas() {
    // lines left by an invoice that was never saved (by an older version, stopped with it open)
    conexion.execute("insert into lineasfac (idfactura, linea, Descripcion, idiva) values (1, 1, 'Huerfana', 3)");
    {
        auto f = abre("AÑADIR");
        QCOMPARE(f->txtcodigo->text(), QString("1"));
        elige_tipo(f.get(), 1, kIva21);
        QCOMPARE(f->GridExlineas1->filas(), 0);
        teclea_linea(f.get(), 1, "", "A", "1", "1");
        teclea_linea(f.get(), 1, "", "B", "1", "1");
        // typed lines stay in the draft
        QCOMPARE(cuenta("select count(*) from lineasfac"), 1);
        QCOMPARE(borrador().size(), 2);
        QTest::mouseClick(f->cmdcancelar, Qt::LeftButton);
        QCOMPARE(f->result(), int(QDialog::Rejected));
    }
    QCOMPARE(cuenta("select count(*) from lineasfac"), 1);
    QCOMPARE(cuenta("select count(*) from emision_facturas"), 0);
    {
        // Escape does what Cancelar does
        auto f = abre("AÑADIR");
        elige_tipo(f.get(), 1, kIva21);
        teclea_linea(f.get(), 1, "", "C", "1", "1");
        teclea(f->txtnumfac, "x");
        QTest::keyClick(f->txtnumfac, Qt::Key_Escape);
        QVERIFY(!f->isVisible());
    }
    QCOMPARE(cuenta("select count(*) from lineasfac"), 1);
    {
        auto f = abre("AÑADIR");
        cabecera(f.get(), "A-1", "1", QDate(2026, 3, 1));
        elige_tipo(f.get(), 1, kIva21);
        teclea_linea(f.get(), 1, "", "Guardada", "1", "1");
        acepta(f.get());
    }
    // the saved invoice has its own lines: the orphan is not adopted
    QCOMPARE(lineas(1), QStringList({"1:Guardada:3"}));
    // cancelling an edit discards its line changes too
    auto f = abre("MODIFICAR", "1");
    teclea_linea(f.get(), 1, "", "Nueva en edicion", "1", "1");
    f->reject();
    QCOMPARE(lineas(1), QStringList({"1:Guardada:3"}));
}

void tst_altafacturas2::fallo_a_medias_no_deja_nada() {
    Entorno::falla_al_insertar("pagos_pendientes");
    auto f = abre("AÑADIR");
    cabecera(f.get(), "A-50", "1", QDate(2026, 3, 1));
    elige_tipo(f.get(), 1, kIva21);
    teclea_linea(f.get(), 1, "", "Uno", "100", "1");
    elige_tipo(f.get(), 2, kIva10);
    teclea_linea(f.get(), 2, "", "Dos", "100", "1");
    acepta(f.get());
    QCOMPARE(e_->mostrados().size(), 1);
    QVERIFY(e_->textos()[0].contains("disco lleno"));
    QVERIFY(f->isVisible());
    QCOMPARE(cuenta("select count(*) from facturas"), 0);
    QCOMPARE(cuenta("select count(*) from emision_facturas"), 0);
    QCOMPARE(cuenta("select count(*) from lineasfac"), 0);
    QCOMPARE(borrador().size(), 2);
    Entorno::quita_fallo("pagos_pendientes");
    acepta(f.get());
    QCOMPARE(f->result(), int(QDialog::Accepted));
    QCOMPARE(cuenta("select count(*) from facturas"), 2);
    QCOMPARE(cuenta("select count(*) from emision_facturas where idfactura1=1 and idfactura2=2"), 1);
    QCOMPARE(lineas(1), QStringList({"1:Uno:3", "2:Dos:2"}));
}

namespace {

// The company file's bytes (on a file), and every row of every table, to compare before and after.
QByteArray volcado() {
    QByteArray r;
    QFile fichero(conexion.fichero());
    if (conexion.motor() == bd::Motor::SQLite && fichero.open(QIODevice::ReadOnly))
        r += fichero.readAll();
    bd::Recordset tablas(conexion.motor() == bd::Motor::PostgreSQL
                             ? "select table_name as name from information_schema.tables where table_schema = "
                               "current_schema() and table_type = 'BASE TABLE' order by 1"
                             : "select name from sqlite_master where type='table' order by name",
                         conexion, bd::Cursor::SoloAvance);
    for (; !tablas.EOF_(); tablas.MoveNext()) {
        bd::Recordset filas("select * from [" + tablas.texto("name") + "]", conexion, bd::Cursor::SoloAvance);
        for (; !filas.EOF_(); filas.MoveNext())
            for (int c = 0; c < filas.campos(); ++c)
                r += filas.valor(c).toString().toUtf8() + '|';
    }
    return r;
}

} // namespace

void tst_altafacturas2::cancelar_deja_la_base_intacta_data() {
    QTest::addColumn<QString>("como");
    QTest::newRow("Cancelar") << "cancelar";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("cerrar la ventana") << "cerrar";
}

// An edit thrown away leaves the database as it was, byte for byte: typed lines,
// deleted lines, a base's VAT type moved to another, a retention, a moved line.
void tst_altafacturas2::cancelar_deja_la_base_intacta() {
    QFETCH(QString, como);
    {
        auto f = abre("AÑADIR");
        cabecera(f.get(), "A-70", "1", QDate(2026, 3, 1));
        elige_tipo(f.get(), 1, kIva21);
        teclea_linea(f.get(), 1, "", "Uno", "100", "1");
        teclea_linea(f.get(), 1, "", "Dos", "50", "2");
        elige_tipo(f.get(), 2, kIva10);
        teclea_linea(f.get(), 2, "", "Tres", "10", "1");
        acepta(f.get());
        QCOMPARE(f->result(), int(QDialog::Accepted));
    }
    const QByteArray antes = volcado();
    {
        auto f = abre("MODIFICAR", "1");
        elige_tipo(f.get(), 1, kIva0);
        QCOMPARE(importes(f.get(), 1), QString("200|0|200"));
        teclea_linea(f.get(), 1, "", "Nueva", "7", "1");
        e_->responde(Respuesta::Si);
        situa(f.get(), 1, "Uno");
        pulsa(f.get(), 1, "Borrar");
        situa(f.get(), 2, "Tres");
        pulsa(f.get(), 2, "arriba");
        teclea_y_sal(f->txtretencion, "15");
        teclea(f->txtnumfac, "A-71");
        if (como == "cancelar")
            QTest::mouseClick(f->cmdcancelar, Qt::LeftButton);
        else if (como == "escape")
            QTest::keyClick(f->txtnumfac, Qt::Key_Escape);
        else
            f->close();
        procesa_eventos();
        QVERIFY(!f->isVisible());
    }
    QVERIFY(volcado() == antes);
    // and the invoice reopens as it was saved, each base with its own lines and type
    auto f = abre("MODIFICAR", "1");
    QCOMPARE(f->combotipoiva->currentText(), kIva21);
    QCOMPARE(importes(f.get(), 1), QString("200|42|242"));
    QCOMPARE(importes(f.get(), 2), QString("10|1|11"));
    QCOMPARE(f->GridExlineas1->filas(), 2);
    // and a save after that keeps what is in it
    acepta(f.get());
    QCOMPARE(f->result(), int(QDialog::Accepted));
    QCOMPARE(lineas(1), QStringList({"1:Uno:3", "2:Dos:3", "3:Tres:2"}));
    QCOMPARE(importe(conexion.escalar("select total from emision_facturas")), QString("253"));
}

// One Enter in a typed cell stores the line: numbered, with its amount, and the base
// recomputed, ready for the next line.
void tst_altafacturas2::un_enter_guarda_la_linea() {
    auto f = abre("AÑADIR");
    elige_tipo(f.get(), 1, kIva21);
    Rejilla *g = f->GridExlineas1;
    g->fija_fila_actual(Rejilla::FilaNueva);
    teclea_celda(g, "Descripcion", "Tornillos");
    teclea_celda(g, "precio", "2,5");
    QAbstractItemView *v = g->vista_tabla();
    g->fija_columna_actual(g->indice_columna("cantidad"));
    QTest::keyClick(v, Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != v);
    QTest::keyClicks(editor, "4");
    QTest::keyClick(editor, Qt::Key_Return);
    procesa_eventos();
    QTRY_COMPARE(g->filas(), 1);
    QCOMPARE(g->dato(1, "linea").toInt(), 1);
    QCOMPARE(importe(g->dato(1, "total")), QString("10"));
    QCOMPARE(importes(f.get(), 1), QString("10|2,1|12,1"));
    QCOMPARE(borrador(), QStringList({"1:Tornillos:3"}));
    QVERIFY(!g->fila_cambiada());
}

// A line whose amount the program cannot hold is refused with the largest it takes.
void tst_altafacturas2::importe_de_linea_demasiado_grande() {
    auto f = abre("AÑADIR");
    cabecera(f.get(), "A-80", "1", QDate(2026, 3, 1));
    elige_tipo(f.get(), 1, kIva21);
    teclea_linea(f.get(), 1, "", "Enorme", "1234567890123456", "1");
    QCOMPARE(e_->textos().size(), 1);
    QVERIFY(e_->textos()[0].contains("9.999.999.999.999,99"));
    QCOMPARE(f->GridExlineas1->filas(), 0);
    QCOMPARE(f->txttotal->text(), QString("0"));
    e_->olvida();
    acepta(f.get());
    QVERIFY(!e_->textos().isEmpty());
    QCOMPARE(cuenta("select count(*) from emision_facturas"), 0);
    QCOMPARE(cuenta("select count(*) from pagos_pendientes"), 0);
}

// Another desk saves an invoice with the number this editor proposed: the invoice left with
// the proposed number is saved with the next one, and the editor shows it.
void tst_altafacturas2::numero_tomado_por_otro_puesto() {
    auto f = abre("AÑADIR");
    teclea_y_sal(f->txtserie, "A-");
    QCOMPARE(f->txtnumfac->text(), QString("A-0001"));
    teclea_y_sal(f->txtcodgeneral, "1");
    elige_tipo(f.get(), 1, kIva21);
    teclea_linea(f.get(), 1, "", "Uno", "100", "1");
    facturacion::FacturaEmitida otra = emitida_de_prueba("A-0001", 50, "De otro puesto");
    facturacion::guarda(conexion, otra);

    acepta(f.get());
    QCOMPARE(f->result(), int(QDialog::Accepted));
    QVERIFY2(e_->textos().isEmpty(), qPrintable(e_->textos().join('\n')));
    QCOMPARE(f->txtnumfac->text(), QString("A-0002"));
    QCOMPARE(conexion.escalar("select numfactura from emision_facturas where idfactura=?", {f->txtcodigo->text()})
                 .toString(),
             QString("A-0002"));
    QCOMPARE(lineas(f->txtcodigo->text().toLongLong()), QStringList{"1:Uno:3"});
    QCOMPARE(cuenta("select count(distinct numfactura) from emision_facturas"), 2);
}

// Another desk changed the invoice while it was open here: saving says so and writes nothing.
void tst_altafacturas2::cambiada_por_otro_puesto() {
    {
        auto f = abre("AÑADIR");
        cabecera(f.get(), "A-30", "1", QDate(2026, 3, 1));
        elige_tipo(f.get(), 1, kIva21);
        teclea_linea(f.get(), 1, "", "Uno", "100", "1");
        acepta(f.get());
        QCOMPARE(f->result(), int(QDialog::Accepted));
    }
    auto f = abre("MODIFICAR", "1");
    facturacion::FacturaEmitida otra = facturacion::lee(conexion, 1);
    otra.lineas[0].precio = 200;
    facturacion::guarda(conexion, otra);

    teclea_linea(f.get(), 1, "", "Dos", "10", "1");
    acepta(f.get());
    QVERIFY(f->isVisible());
    QVERIFY2(e_->textos().last().contains("Otro puesto ha cambiado o borrado esta factura"),
             qPrintable(e_->textos().join('\n')));
    QCOMPARE(lineas(1), QStringList{"1:Uno:3"});
    QCOMPARE(conexion.escalar("select total from emision_facturas").toDouble(), 242.0);
}

// A date typed and the invoice accepted at once with Alt+A, without leaving the box: the
// invoice, its VAT-book row and its due item take the typed date; a date that does not
// exist is said and nothing is saved.
void tst_altafacturas2::fecha_escrita_y_alt_a_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QDate>("guardada");
    QTest::newRow("completa") << "15/03/2026" << QDate(2026, 3, 15);
    QTest::newRow("abreviada") << "2/4/26" << QDate(2026, 4, 2);
    QTest::newRow("inexistente") << "31/02/2026" << QDate();
}

void tst_altafacturas2::fecha_escrita_y_alt_a() {
    QFETCH(QString, texto);
    QFETCH(QDate, guardada);
    auto f = abre("AÑADIR");
    cabecera(f.get(), "A-90", "1", QDate(2026, 1, 10));
    elige_tipo(f.get(), 1, kIva21);
    teclea_linea(f.get(), 1, "", "Reparacion", "100", "1");
    f->DTPfecha->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(f->DTPfecha, texto);
    QTest::keyClick(f->DTPfecha, Qt::Key_A, Qt::AltModifier);
    procesa_eventos();
    if (!guardada.isValid()) {
        QCOMPARE(e_->textos().size(), 1);
        QVERIFY2(e_->textos()[0].startsWith("La fecha 31/02/2026 no existe"), qPrintable(e_->textos()[0]));
        QVERIFY(f->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f->DTPfecha));
        // mended, Alt+A saves it with the mended date
        e_->olvida();
        f->DTPfecha->findChild<QLineEdit *>()->selectAll();
        QTest::keyClicks(f->DTPfecha, "28/02/2026");
        QTest::keyClick(f->DTPfecha, Qt::Key_A, Qt::AltModifier);
        guardada = QDate(2026, 2, 28);
    }
    // the button is pressed as by the mouse, and let go a moment later
    QTRY_COMPARE(f->result(), int(QDialog::Accepted));
    QCOMPARE(e_->textos(), QStringList());
    QCOMPARE(cuenta("select count(*) from emision_facturas"), 1);
    QCOMPARE(conexion.escalar("select fecha from emision_facturas where numfactura='A-90'").toDate(), guardada);
    QCOMPARE(conexion.escalar("select fecha from facturas where numfactura='A-90'").toDate(), guardada);
    QCOMPARE(conexion.escalar("select vencimiento from pagos_pendientes where numfactura='A-90'").toDate(), guardada);
}

QTEST_MAIN(tst_altafacturas2)
#include "tst_altafacturas2.moc"
