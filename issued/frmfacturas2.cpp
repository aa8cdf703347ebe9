/*
 * Lists issued invoices in a grid and routes the list's keys to the editors, the reports and VAT
 * books, and deletion. Every statement starts from desde(), which selects the header plus
 * whole-invoice amounts worked out from both bases; the opening, clear, date and quick-filter
 * statements differ only in WHERE and ORDER BY. A FiltroFechas panel in the search frame drives
 * the date filter, and filtro_fechas() passes its period to the VAT books only while the grid
 * still shows that exact statement. Deleting first checks every chosen invoice, then removes each
 * one with its due items, lines and linked facturas rows in a single transaction.
 */
#include "issued/frmfacturas2.h"
#include "lists/libros_iva.h"
#include "lists/filtro_fechas.h"
#include "app/MDIPrincipal.h"
#include "app/mensajes.h"
#include "data/declaraciones.h"
#include "issued/frmAltaFacturas2.h"
#include "parties/frmbusqueda.h"
#include "received/frmAltaFacturas.h"
#include "received/frmfacturas.h"
#include "facturacion/registro.h"
#include "facturacion/vencimientos.h"
#include "views/rejilla.h"
#include "views/rutinas_rejilla.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// The header's columns, and the ones the list shows for the whole invoice: both bases
// added up, the type of its first base, no posting of its own.
QString columnas(const QString &t) {
    // For t = "em." this gives em.*, then em.Baseimp1 + em.Baseimp2 and em.iva1 + em.iva2 with
    // nulls counted as 0; an empty t gives bare column names. Idtipoiva is idtipoiva1 unless that
    // is null or 0, and then idtipoiva2.
    return t + "*, ifnull(" + t + "Baseimp1,0)+ifnull(" + t + "Baseimp2,0) as Baseimp, ifnull(" + t +
           "iva1,0)+ifnull(" + t + "iva2,0) as IVA, case when ifnull(" + t + "idtipoiva1,0)<>0 then " + t +
           "idtipoiva1 else " + t + "idtipoiva2 end as Idtipoiva, null as Asiento, " + t + "cuenta1 as cuenta";
}

// The opening, clear, date and search statements all begin with this select, so a column added in
// columnas() appears in each of them.
QString desde() { return "select " + columnas({}) + " from emision_facturas "; }

MiembroLista miembro_emitidas() {
    MiembroLista m;
    m.titulo_ventana = "Facturas";
    m.titulo = "EMISION DE FACTURAS";
    // "Limpiar" brings every invoice back oldest first; the screen opens newest first.
    m.sql_carga = frmfacturas2::sentencia_limpiar();
    m.sql_apertura = frmfacturas2::sentencia_carga();
    // the search may ask for the amounts of the whole invoice, which only the inner statement
    // names (a server does not take an output name in WHERE)
    m.busqueda_inicio = "select * from (" + desde() + ") as emision_facturas where ";
    m.pagina_ayuda = "facturas2.html";
    m.campo_formula = "{facturas.idfactura}";
    return m;
}

const QString kCobrada =
    QStringLiteral("No se puede borrar la factura porque ya se ha pagado/cobrado uno o varios de los vencimientos");

} // namespace

// Idfactura breaks ties between invoices of the same date, so the last invoice of a day comes
// first.
QString frmfacturas2::sentencia_carga() { return desde() + "order by fecha DESC, idfactura DESC"; }

QString frmfacturas2::sentencia_limpiar() { return desde() + "order by fecha ASC"; }

frmfacturas2::frmfacturas2(QWidget *padre) : frmlista(miembro_emitidas(), padre) {
    setObjectName("frmfacturas2");

    framefechas = new FiltroFechas(framebuscar);
    DTPfini = framefechas->DTPfini;
    DTPffin = framefechas->DTPffin;
    cmdmes = framefechas->cmdmes;
    cmdano = framefechas->cmdano;
    cmdfiltrarfecha = framefechas->cmdfiltrarfecha;
    // The panel takes row 3 of the search frame's layout, spanning four columns; the cast relies
    // on that layout being a QGridLayout.
    static_cast<QGridLayout *>(framebuscar->layout())->addWidget(framefechas, 3, 0, 1, 4);
    // The statement is built from the dates shown when Filtrar fires, which is the same text
    // filtro_fechas() later compares with.
    connect(framefechas, &FiltroFechas::filtrar, this, [this] { enlaza(sentencia_fechas()); });

    // The quick filter looks in the invoice number and in the customer's name.

    // Annulled invoices stay in the list, struck through.
    GridEx->define_estilo("Anulada", {QColor(), QColor(Qt::darkGray), false, true});
    // Group rows are skipped, as they do not stand for one invoice; any nonzero anulada gives the
    // row the gray struck-through style defined above.
    connect(GridEx, &Rejilla::formatear_fila, this, [](FormatoFila &fila) {
        if (!fila.es_grupo() && fila.valor("anulada").toInt() != 0)
            fila.fija_estilo("Anulada");
    });
    inicia();
    cmdano_Click();
    dtfecha->setDate(QDate::currentDate());
    carga_listas();
}

void frmfacturas2::disena_columnas() {
    // col() adds a column keyed by its field name and returns it, so that one more setting can be
    // chained on the call.
    auto col = [this](const QString &campo, const QString &titulo, int ancho) -> ColumnaRejilla & {
        ColumnaRejilla &c = GridEx->agrega_columna(campo, titulo, campo);
        c.fija_ancho(ancho);
        return c;
    };
    auto importe = [&](const QString &campo, const QString &titulo) -> ColumnaRejilla & {
        ColumnaRejilla &c = col(campo, titulo, 100);
        c.fija_tipo_orden(TipoOrden::Numerico);
        c.fija_formato(Formato::Moneda);
        c.fija_alineacion(Qt::AlignRight | Qt::AlignVCenter);
        return c;
    };
    col("Idfactura", "Idfactura", 60).fija_tipo_orden(TipoOrden::Numerico);
    col("Numfactura", "Num. Factura", 110);
    col("Codgeneral", "Cliente", 260).fija_tipo_orden(TipoOrden::Numerico);
    ColumnaRejilla &f = col("Fecha", "Fecha", 90);
    f.fija_tipo_orden(TipoOrden::Fecha);
    f.fija_tipo_edicion(TipoEdicion::Calendario);
    f.fija_formato(Formato::Fecha);
    col("Tipo", "Tipo", 70);
    importe("Baseimp", "Base Imponible");
    col("Idtipoiva", "Tipo de IVA", 150).fija_tipo_orden(TipoOrden::Numerico);
    importe("IVA", "IVA");
    importe("Total", "Total");
    col("Asiento", "Asiento asociado", 60).fija_tipo_orden(TipoOrden::Numerico);
    col("cuenta", "cuenta", 60).fija_tipo_orden(TipoOrden::Numerico);
    col("contabilizada", "Contabilizada", 60).fija_tipo_edicion(TipoEdicion::Casilla);
    col("anulada", "Anulada", 60).fija_tipo_edicion(TipoEdicion::Casilla);
    // These columns stay in the grid's data, where the row formatter reads anulada and printing
    // reads the id from column 0, but they are not shown.
    for (const char *oculta :
         {"Idfactura", "Tipo", "Baseimp", "Idtipoiva", "IVA", "Asiento", "cuenta", "contabilizada", "anulada"})
        GridEx->columna(oculta).fija_visible(false);
}

void frmfacturas2::carga_listas() { carga_nombres_facturas(GridEx, this); }

void frmfacturas2::recarga() {
    carga_listas();
    frmlista::recarga();
}

QString frmfacturas2::sentencia_fechas() const {
    // Dates are written as #MM-dd-yyyy# literals, month first, and between includes both ends of
    // the period.
    return desde() + "where fecha between #" + DTPfini->date().toString("MM-dd-yyyy") + "# and #" +
           DTPffin->date().toString("MM-dd-yyyy") + "# order by fecha ASC, idfactura ASC";
}

// As in the received list, each party's name is matched once, not once per invoice.
QString frmfacturas2::sentencia_filtro(const QString &texto) const {
    // One pattern serves both conditions. With al_principio_ it has no leading %, so only values
    // that start with the text match. The text is escaped so that its own % and _ are literal,
    // with backslash as the escape character; searching ab anywhere gives '%ab%'.
    const QString patron = "'" + (al_principio_ ? QString() : QString("%")) + bd::escapa_like(texto) + "%' escape '\\'";
    // The em. prefix goes into columnas(), so the worked-out amounts keep the same output names as
    // in desde().
    return "select " + columnas("em.") + " from emision_facturas as em where em.[Numfactura] like " + patron +
           " OR em.Codgeneral in (select Codgeneral from generales where [Nombre] like " + patron + ")";
}

void frmfacturas2::cmdmes_Click() { framefechas->mes(); }

void frmfacturas2::cmdano_Click() { framefechas->ano(); }

void frmfacturas2::cmdfiltrarfecha_Click() { framefechas->comprueba_y_filtra(); }

// ---------------------------------------------------------------- editors

void frmfacturas2::abre_editor(bool nuevo) {
    // Only a new invoice sets modo_edicion; otherwise the mode and code already set on the list
    // are left for the editor to read when it is built.
    if (nuevo)
        modo_edicion = "AÑADIR";
    tipo_factura = "emitida";
    frmAltaFacturas2 f(MDIPrincipal::dueno(this));
    f.exec();
}

// Always opens frmAltaFacturas in add mode, with tipo_factura set to the given kind before the
// editor is built.
void frmfacturas2::abre_recibidas(const QString &tipo) {
    modo_edicion = "AÑADIR";
    tipo_factura = tipo;
    frmAltaFacturas f(MDIPrincipal::dueno(this));
    f.exec();
}

QList<QPair<QString, QString>> frmfacturas2::menu_nuevo() const {
    return {{"facemitida", "Factura Emitida"}, {"facrecibida", "Factura Recibida"}};
}

// ---------------------------------------------------------------- printing

QList<QPair<QString, QString>> frmfacturas2::menu_preliminar() const {
    return {{"listafac", "Lista Facturas"},
            {"librosoportado", "Libro de IVA Soportado"},
            {"librorepercutido", "Libro de IVA Repercutido"},
            {"I347", "Modelo 347"},
            {"resumeniva", "Resumen trimestral de IVA"}};
}

// Printing here is one invoice at a time: no listings under "Imprimir".
QList<QPair<QString, QString>> frmfacturas2::menu_imprimir() const { return {}; }

void frmfacturas2::imprime_factura(bool directo) {
    // Nothing is printed unless the grid has rows and a current row above 0.
    if (GridEx->filas() == 0 || GridEx->fila_actual() <= 0)
        return;
    const QVariant id = GridEx->valor(0);
    if (id.isNull())
        return;
    // Column 0 holds the invoice id, so an id of 42 gives the formula
    // {Emision_facturas.Idfactura}=42.
    pide_informe("factura.rpt", "{Emision_facturas.Idfactura}=" + QString::number(id.toLongLong()), directo);
}

QList<int> frmfacturas2::filas_tomadas() const {
    // When nothing is selected the current row is taken instead, so deleting acts on the row under
    // the cursor.
    QList<int> filas = GridEx->filas_seleccionadas();
    if (filas.isEmpty() && GridEx->fila_actual() > 0)
        filas << GridEx->fila_actual();
    return filas;
}

QString frmfacturas2::formula_listados() const {
    // The listings read facturas: an issued invoice is there as the rows of its bases.
    QStringList ids;
    // Only selected rows count here. Each invoice adds the facturas ids of its one or two bases,
    // skipping null links; links 10, 11 and 12 give ({facturas.idfactura}=10 or
    // {facturas.idfactura}=11 or {facturas.idfactura}=12).
    for (int fila : GridEx->filas_seleccionadas())
        for (const char *enlace : {"idfactura1", "idfactura2"}) {
            const QVariant v = GridEx->dato(fila, enlace);
            if (!v.isNull())
                ids << QString::number(v.toLongLong());
        }
    if (ids.isEmpty())
        return {};
    return "({facturas.idfactura}=" + ids.join(" or {facturas.idfactura}=") + ") ";
}

void frmfacturas2::listado(const QString &fichero, const QString &tipo) {
    if (GridEx->filas() == 0)
        return;
    QString formula = formula_listados();
    // An empty formula with rows selected means none of them has a base row, and the listing is
    // refused. With nothing selected, the report is asked for with an empty formula.
    if (formula.isEmpty() && GridEx->seleccionadas() > 0) {
        mensajes::informa("Las facturas seleccionadas no tienen líneas que listar", "Atención", this);
        return;
    }
    if (!formula.isEmpty() && !tipo.isEmpty())
        formula += " and ({facturas.Tipo}= '" + tipo + "') ";
    pide_informe(fichero, formula, false);
}

std::optional<fiscal::Periodo> frmfacturas2::filtro_fechas() const {
    // in force when the list shows what "Filtrar" chose with the dates shown now
    if (GridEx->origen() != sentencia_fechas())
        return std::nullopt;
    return fiscal::Periodo{DTPfini->date(), DTPffin->date()};
}

bool frmfacturas2::accion(const QString &clave) {
    if (clave == "nuevo")
        abre_editor(true);
    else if (clave == "facemitida")
        abre_recibidas("emitida");
    else if (clave == "facrecibida")
        abre_recibidas("recibida");
    else if (clave == "preliminar")
        imprime_factura(false);
    else if (clave == "imprimir")
        imprime_factura(true);
    else if (clave == "listafac")
        listado("facturasiva.rpt", {});
    else if (clave == "librosoportado")
        libros_iva::libro(fiscal::Libro::Soportado, filtro_fechas(), this);
    else if (clave == "librorepercutido")
        libros_iva::libro(fiscal::Libro::Repercutido, filtro_fechas(), this);
    else if (clave == "I347")
        libros_iva::modelo347(this);
    else if (clave == "resumeniva")
        libros_iva::resumen_trimestral(this);
    else if (clave == "cualquier" || clave == "principio") {
        // where the quick filter looks for the text: anywhere, or at the start
        al_principio_ = clave == "principio";
        // Text already in the box is filtered again at once in the new mode; an empty box leaves
        // the list as it is.
        if (!txtfiltro->text().isEmpty())
            enlaza(sentencia_filtro(txtfiltro->text()));
    } else {
        return false;
    }
    return true;
}

void frmfacturas2::busca_f2(int columna) {
    busca_codigo_de_columna(GridEx->columna(columna).clave(), txtbusca, this);
}

// ---------------------------------------------------------------- deleting

void frmfacturas2::antes_de_borrar(bool &cancelar) {
    // The rows go here, with everything that hangs on them; the grid deletes nothing itself.
    cancelar = true;
    QList<qint64> ids;
    QStringList cobradas, registradas;
    try {
        // An invoice found recorded is not also checked for collections; a database error during
        // the checks stops the deletion before anything is deleted.
        for (int fila : filas_tomadas()) {
            const QVariant id = GridEx->dato(fila, 0);
            if (id.isNull())
                continue;
            ids << id.toLongLong();
            if (facturacion::registrada(conexion, ids.last()))
                registradas << GridEx->dato(fila, "Numfactura").toString();
            else if (facturacion::hay_pagos(conexion, ids.last(), "emitida"))
                cobradas << GridEx->dato(fila, "Numfactura").toString();
        }
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", this);
        return;
    }
    if (ids.isEmpty())
        return;
    // A recorded invoice stays: it is annulled or rectified from its editor.
    if (!registradas.isEmpty()) {
        QString texto = facturacion::texto_registrada_no_se_borra();
        // With several invoices chosen, the message names the ones that block it. Any single
        // blocked invoice stops the whole deletion.
        if (ids.size() > 1)
            texto += ":\n" + registradas.join("\n");
        mensajes::informa(texto, "Atención", this);
        return;
    }
    if (!cobradas.isEmpty()) {
        QString texto = kCobrada;
        if (ids.size() > 1)
            texto += ":\n" + cobradas.join("\n");
        mensajes::informa(texto, "Atención", this);
        return;
    }
    if (!mensajes::pregunta("¿Está seguro de borrar el elemento seleccionado?", "AVISO", mensajes::Icono::Informacion,
                            this))
        return;
    // borra_facturas reports its own errors; the selection is cleared and the reload scheduled in
    // either case.
    borra_facturas(ids);
    GridEx->limpia_seleccion();
    // The grid's own Delete key comes here too: the list is read again once it is done.
    QTimer::singleShot(0, this, [this] { frmlista::recarga(); });
}

void frmfacturas2::borra_facturas(const QList<qint64> &ids) {
    try {
        // All invoices go in one transaction that is confirmed only after the last one. An error
        // before confirma() skips the confirmation and is shown.
        bd::Transaccion t(conexion);
        for (qint64 n : ids) {
            const QString id = QString::number(n);
            // Dependants go before the header: the due items of type emitida, then the lines, then
            // the facturas rows linked through idfactura1 or idfactura2.
            conexion.execute("delete from pagos_pendientes where idfactura = " + id + " and tipofactura='emitida'");
            conexion.execute("delete from lineasfac where idfactura=" + id);
            // The inner joins keep only links whose facturas row still exists. The UNION drops a
            // duplicate when both links name the same row, so that row is deleted only once.
            bd::Recordset rs("SELECT em.idfactura1 as facasoc from (Emision_facturas as em inner join facturas as f "
                             "on em.idfactura1=f.idfactura) where em.idfactura=" +
                                 id +
                                 " and em.idfactura1 is not null "
                                 "UNION "
                                 "SELECT em.idfactura2 as facasoc from (Emision_facturas as em inner join facturas as f "
                                 "on em.idfactura2=f.idfactura) where em.idfactura=" +
                                 id + " and em.idfactura2 is not null",
                             conexion, bd::Cursor::ClavesLectura);
            for (; !rs.EOF_(); rs.MoveNext())
                conexion.execute("delete from facturas where idfactura=" +
                                 QString::number(rs.valor("facasoc").toLongLong()));
            conexion.execute("delete from emision_facturas where idfactura=" + id);
        }
        espera(1);
        t.confirma();
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", this);
    }
}
